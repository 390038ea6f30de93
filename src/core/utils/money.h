#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace borvik {

// Amounts are whole numbers of minor units (tiyin, or cents in a dollar
// wallet). Nothing here ever goes through floating point except shortText,
// which only rounds for a chart axis.
//
// @code
//   Money::format(125'000'050);          // "1 250 000,50"
//   Money::parse(u"1 250 000,5"_s);      // 125000050
//   Money::formatWithSuffix(150'000, "so'm");  // "1 500 so'm"
// @endcode
class Money {
public:
    // "-" for a negative amount, whole units grouped by three with a space,
    // then "," and two minor digits when they are not zero or showTiyin() is on.
    static QString format(qint64 amount);
    static QString formatWithSuffix(qint64 amount, const QString& suffix);

    // Reads user text back. Spaces (also no-break spaces) are ignored and ","
    // reads as ".". Gives nothing for text that is not an amount, including
    // amounts that do not fit in 64 bits and non-ASCII digits.
    static std::optional<qint64> parse(const QString& text);

    // Compact text for chart axes, with format's marks: 999, "1,5 K",
    // "250 K", "3 M", "1 250 M".
    static QString shortText(qint64 amount, const QString& millionSuffix, const QString& thousandSuffix);

    // Process-wide money-format preference; only its controller writes it.
    static bool showTiyin();
    static void setShowTiyin(bool on);
};

}  // namespace borvik
