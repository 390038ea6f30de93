#include "core/utils/ids.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QUuid>

#include <array>

namespace borvik {

namespace {

constexpr int kIdLength = 36;

void formatBytes(const std::array<unsigned char, 16>& bytes, char* out);

// The text of the version-4 id made of four random words.
void formatId(const quint32* words, char* out) {
    std::array<unsigned char, 16> bytes{};
    for (int i = 0; i < 16; ++i) {
        bytes[i] = static_cast<unsigned char>(words[i / 4] >> (8 * (i % 4)));
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    formatBytes(bytes, out);
}

void formatBytes(const std::array<unsigned char, 16>& bytes, char* out) {
    static constexpr char hex[] = "0123456789abcdef";
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            *out++ = '-';
        }
        *out++ = hex[bytes[i] >> 4];
        *out++ = hex[bytes[i] & 0x0F];
    }
}

}  // namespace

QString newId() {
    std::array<quint32, 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    char text[kIdLength];
    formatId(words.data(), text);
    return QString::fromLatin1(text, kIdLength);
}

QString newTimeOrderedId() {
    // Its random part keeps ids of one moment apart and need not be
    // unguessable: the generator seeded once from the system's is used, not
    // the system's own, which took a hardware instruction a word and cost a
    // pulled conflict (its note and its activity-log entry) about 6 % of the
    // database worker's time (17 Dec 2026, lost_edits_bench, 10 000 conflicts).
    std::array<quint32, 4> words{};
    QRandomGenerator::global()->fillRange(words.data(), words.size());
    std::array<unsigned char, 16> bytes{};
    for (int i = 0; i < 16; ++i) {
        bytes[i] = static_cast<unsigned char>(words[i / 4] >> (8 * (i % 4)));
    }
    const quint64 ms = quint64(QDateTime::currentMSecsSinceEpoch());
    for (int i = 0; i < 6; ++i) bytes[i] = static_cast<unsigned char>(ms >> (8 * (5 - i)));
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x70);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    char text[kIdLength];
    formatBytes(bytes, text);
    return QString::fromLatin1(text, kIdLength);
}

QString derivedId(const QString& scope, const QString& key) {
    // A namespace of this program's own: no other name-based id shares it.
    static const QUuid kNamespace(QStringLiteral("6f1c2a5e-3b7d-4c89-9e21-0d4b8a7f5c13"));
    return QUuid::createUuidV5(kNamespace, scope + QLatin1Char('/') + key).toString(QUuid::WithoutBraces);
}

std::vector<QByteArray> newIdsUtf8(qsizetype count) {
    std::vector<quint32> words(size_t(count) * 4);
    QRandomGenerator::system()->fillRange(words.data(), qsizetype(words.size()));
    std::vector<QByteArray> out(static_cast<size_t>(count));
    for (size_t i = 0; i < out.size(); ++i) {
        out[i].resize(kIdLength);
        formatId(words.data() + 4 * i, out[i].data());
    }
    return out;
}

}  // namespace borvik
