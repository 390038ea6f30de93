#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QStringList>

#include <elf.h>

#include <cstring>
#include <optional>

namespace {

// The libraries an ELF64 shared object names as needed (its DT_NEEDED
// entries), read from its dynamic section; none when the file is not one.
std::optional<QStringList> neededLibraries(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const qint64 size = file.size();
    const uchar* bytes = file.map(0, size);
    if (!bytes || size < qint64(sizeof(Elf64_Ehdr))) return std::nullopt;
    Elf64_Ehdr header;
    std::memcpy(&header, bytes, sizeof header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) return std::nullopt;
    auto section = [&](quint64 index) -> std::optional<Elf64_Shdr> {
        const quint64 at = header.e_shoff + index * header.e_shentsize;
        if (index >= header.e_shnum || at + sizeof(Elf64_Shdr) > quint64(size)) return std::nullopt;
        Elf64_Shdr s;
        std::memcpy(&s, bytes + at, sizeof s);
        return s;
    };
    for (quint64 i = 0; i < header.e_shnum; ++i) {
        const std::optional<Elf64_Shdr> dynamic = section(i);
        if (!dynamic || dynamic->sh_type != SHT_DYNAMIC) continue;
        const std::optional<Elf64_Shdr> strings = section(dynamic->sh_link);
        if (!strings || dynamic->sh_offset + dynamic->sh_size > quint64(size) ||
            strings->sh_offset + strings->sh_size > quint64(size))
            return std::nullopt;
        QStringList needed;
        for (quint64 at = dynamic->sh_offset; at + sizeof(Elf64_Dyn) <= dynamic->sh_offset + dynamic->sh_size;
             at += sizeof(Elf64_Dyn)) {
            Elf64_Dyn entry;
            std::memcpy(&entry, bytes + at, sizeof entry);
            if (entry.d_tag == DT_NULL) break;
            if (entry.d_tag != DT_NEEDED || entry.d_un.d_val >= strings->sh_size) continue;
            const char* name = reinterpret_cast<const char*>(bytes + strings->sh_offset + entry.d_un.d_val);
            needed << QString::fromLatin1(name, qstrnlen(name, strings->sh_size - entry.d_un.d_val));
        }
        return needed;
    }
    return std::nullopt;
}

}  // namespace

// Qt Network with the GSSAPI, proxy and resolver libraries under it costs
// milliseconds of every start; the app library leaves it to the network
// module, which is loaded with the first request.
TEST(AppLibrary, needsQtNetworkOnlyThroughTheNetworkModule) {
    const std::optional<QStringList> app = neededLibraries(QStringLiteral(BORVIK_APP_LIBRARY));
    ASSERT_TRUE(app) << BORVIK_APP_LIBRARY;
    EXPECT_TRUE(app->contains(QStringLiteral("libQt6Core.so.6"))) << app->join(u' ').toStdString();
    EXPECT_FALSE(app->contains(QStringLiteral("libQt6Network.so.6"))) << app->join(u' ').toStdString();
    const std::optional<QStringList> network = neededLibraries(QStringLiteral(BORVIK_NETWORK_MODULE));
    ASSERT_TRUE(network) << BORVIK_NETWORK_MODULE;
    EXPECT_TRUE(network->contains(QStringLiteral("libQt6Network.so.6"))) << network->join(u' ').toStdString();
}
