#pragma once

#include <QString>

namespace borvik {

// The stored form of a phone: "+" followed by the ASCII digits of the text,
// with the Uzbek country code 998 put in front of a bare 9-digit number.
// Every form and the debt import store and compare phones in this form.
QString normalizePhone(const QString& text);

// A stored phone as every screen shows it: an Uzbek number grouped as the
// form shapes it ("+998 93 555 12 34"), any other as stored.
QString displayPhone(const QString& phone);

// The ASCII digits of a text, in order; every other character dropped.
QString asciiDigits(const QString& text);

// Keeps a phone field in the spaced form of an Uzbek number while the user
// types: "+998 90 123 45 67". The previous value plays no part, so a paste
// and a keystroke are shaped alike.
//
// @code
//   connect(edit, &QLineEdit::textEdited, [edit](const QString& t) {
//       const auto v = UzPhoneInputFormatter::format(t);
//       edit->setText(v.text);
//       edit->setCursorPosition(v.cursor);
//   });
// @endcode
class UzPhoneInputFormatter {
public:
    struct Value {
        QString text;
        int cursor = 0;  // caret position; nothing is selected
        bool operator==(const Value&) const = default;
    };

    static Value format(const QString& newText);
};

}  // namespace borvik
