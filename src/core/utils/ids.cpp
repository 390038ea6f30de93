#include "core/utils/ids.h"

#include <QRandomGenerator>

#include <array>

namespace borvik {

QString newId() {
    std::array<quint32, 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    std::array<unsigned char, 16> bytes{};
    for (int i = 0; i < 16; ++i) {
        bytes[i] = static_cast<unsigned char>(words[i / 4] >> (8 * (i % 4)));
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);

    static constexpr char hex[] = "0123456789abcdef";
    QString out;
    out.reserve(36);
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            out.append(QLatin1Char('-'));
        }
        out.append(QLatin1Char(hex[bytes[i] >> 4]));
        out.append(QLatin1Char(hex[bytes[i] & 0x0F]));
    }
    return out;
}

}  // namespace borvik
