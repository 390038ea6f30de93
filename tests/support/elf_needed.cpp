/*
 * Lists the libraries an ELF64 file names as needed by walking its section headers to the dynamic
 * section, and matches such a list by prefix. An empty list means a dynamic section without such
 * entries; nullopt means none could be read.
 */
#include "support/elf_needed.h"

#include <QByteArray>
#include <QFile>

#include <elf.h>

#include <algorithm>
#include <cstring>

namespace borvik::testing {

std::optional<QStringList> neededLibraries(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const qint64 size = file.size();
    // The mapping goes away with the local QFile, so names are copied into QStrings before
    // returning.
    const uchar* bytes = file.map(0, size);
    if (!bytes || size < qint64(sizeof(Elf64_Ehdr))) return std::nullopt;
    Elf64_Ehdr header;
    std::memcpy(&header, bytes, sizeof header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
        return std::nullopt;
    auto section = [&](quint64 index) -> std::optional<Elf64_Shdr> {
        const quint64 at = header.e_shoff + index * header.e_shentsize;
        if (index >= header.e_shnum || at + sizeof(Elf64_Shdr) > quint64(size)) return std::nullopt;
        Elf64_Shdr s;
        // Copied out because an offset taken from the file need not be aligned for the struct.
        std::memcpy(&s, bytes + at, sizeof s);
        return s;
    };
    for (quint64 i = 0; i < header.e_shnum; ++i) {
        const std::optional<Elf64_Shdr> dynamic = section(i);
        if (!dynamic || dynamic->sh_type != SHT_DYNAMIC) continue;
        // A dynamic section's sh_link is the index of the string table its name offsets point
        // into.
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
            // The length stops at the table's end: offset 90 in a 100-byte table reads at most 10
            // bytes.
            needed << QString::fromLatin1(name, qstrnlen(name, strings->sh_size - entry.d_un.d_val));
        }
        return needed;
    }
    return std::nullopt;
}

bool needsLibrary(const QStringList& needed, const QString& stem) {
    // A stem of "libz" would also match "libzip.so.4", so include the ".so".
    return std::any_of(needed.begin(), needed.end(), [&](const QString& name) { return name.startsWith(stem); });
}

}  // namespace borvik::testing
