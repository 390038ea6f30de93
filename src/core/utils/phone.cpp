#include "core/utils/phone.h"

namespace borvik {

QString asciiDigits(const QString& text) {
    QString digits;
    digits.reserve(text.size());
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digits.append(c);
        }
    }
    return digits;
}

QString displayPhone(const QString& phone) {
    const QString digits = asciiDigits(phone);
    const bool uzbek = digits.size() == 12 && digits.startsWith(QStringLiteral("998")) &&
                       (phone.startsWith(QLatin1Char('+')) || phone.startsWith(QStringLiteral("998")));
    return uzbek ? UzPhoneInputFormatter::format(QLatin1Char('+') + digits).text : phone;
}

QString normalizePhone(const QString& text) {
    QString digits = asciiDigits(text);
    if (digits.size() == 9) {
        digits.prepend(QStringLiteral("998"));
    }
    return QLatin1Char('+') + digits;
}

UzPhoneInputFormatter::Value UzPhoneInputFormatter::format(const QString& newText) {
    QString digits = asciiDigits(newText);
    // Someone typing "+998 90 …" key by key passes through "+9", "+99" and
    // "+998". Shaping "+9" into "+998 9" would make the next two keys local
    // digits and the number another one, so a country code being typed after
    // "+" stays as typed. Our own shaped text always holds a blank, which
    // keeps a backspace over "+998 9" emptying the field.
    if (newText.startsWith(QLatin1Char('+')) && !newText.contains(QLatin1Char(' ')) && digits.size() < 4 &&
        QStringLiteral("998").startsWith(digits)) {
        const QString text = QLatin1Char('+') + digits;
        return {text, int(text.size())};
    }
    if (digits.startsWith(QStringLiteral("998"))) {
        digits.remove(0, 3);
    }
    digits.truncate(9);
    if (digits.isEmpty()) {
        return {};
    }
    QString text = QStringLiteral("+998 ");
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // Groups of 2, 3, 2 and 2: a space before the 3rd, 6th and 8th digit.
        if (i == 2 || i == 5 || i == 7) {
            text.append(QLatin1Char(' '));
        }
        text.append(digits.at(i));
    }
    return {text, int(text.size())};
}

}  // namespace borvik
