/*
 * Turns amounts in minor units into text and user text back into amounts. Both directions work on
 * an unsigned magnitude with the sign kept apart, so the most negative 64-bit value is handled
 * like the rest. Parsing first unifies blanks and the decimal mark, then reads the whole and
 * fraction parts separately and joins them under overflow checks. The tiyin preference is the only
 * shared state, and only format reads it.
 */
#include "core/utils/money.h"

#include <QStringList>
#include <QtNumeric>

#include <atomic>
#include <cmath>
#include <limits>

namespace borvik {

namespace {

// Relaxed order is enough for this flag because no other data is published through it.
std::atomic<bool> g_showTiyin{false};

// |amount| without overflowing on the most negative value.
quint64 magnitude(qint64 amount) {
    // Unsigned subtraction wraps, so -5 gives 5 and the minimum gives 2^63, which a signed
    // negation could not hold.
    return amount < 0 ? quint64(0) - quint64(amount) : quint64(amount);
}

QString groupedDigits(quint64 value) {
    const QString digits = QString::number(value);
    QString out;
    out.reserve(digits.size() + digits.size() / 3);
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // The digits still to come decide the place of a blank: 1250000 gets one with six left and
        // one with three left, giving "1 250 000".
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            out.append(QLatin1Char(' '));
        }
        out.append(digits.at(i));
    }
    return out;
}

bool isAsciiDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Reads [+-]?[0-9]+ into an unsigned magnitude, refusing anything that does
// not fit or is not plain ASCII decimal.
bool readWhole(const QString& part, bool& negative, quint64& value) {
    qsizetype i = 0;
    negative = false;
    if (!part.isEmpty() && (part.at(0) == QLatin1Char('-') || part.at(0) == QLatin1Char('+'))) {
        negative = part.at(0) == QLatin1Char('-');
        i = 1;
    }
    // An empty part or a lone sign is refused, so ",5" is not an amount, while "5," is read as 500
    // minor units.
    if (i >= part.size()) {
        return false;
    }
    value = 0;
    for (; i < part.size(); ++i) {
        const QChar c = part.at(i);
        if (!isAsciiDigit(c)) {
            return false;
        }
        if (qMulOverflow(value, quint64(10), &value) || qAddOverflow(value, quint64(c.unicode() - '0'), &value)) {
            return false;
        }
    }
    return true;
}

// Written as format writes amounts, so an axis reads like the rest of the
// app: a comma before the one decimal, whole values grouped by three.
QString trimmedValue(double x) {
    // From 100 up the decimal is dropped by rounding; below that 99.96 becomes "100.0" and loses
    // its zero decimal.
    if (x >= 100) {
        return groupedDigits(quint64(std::llround(x)));
    }
    QString text = QString::number(x, 'f', 1);
    if (text.endsWith(QLatin1String(".0"))) {
        text.chop(2);
    }
    return text.replace(QLatin1Char('.'), QLatin1Char(','));
}

}  // namespace

bool Money::showTiyin() {
    return g_showTiyin.load(std::memory_order_relaxed);
}

void Money::setShowTiyin(bool on) {
    g_showTiyin.store(on, std::memory_order_relaxed);
}

QString Money::format(qint64 amount) {
    const quint64 m = magnitude(amount);
    const quint64 whole = m / 100;
    const quint64 cents = m % 100;
    QString out;
    // The sign is written on its own because the whole part may be zero: -5 becomes "-0,05".
    if (amount < 0) {
        out.append(QLatin1Char('-'));
    }
    out.append(groupedDigits(whole));
    if (cents != 0 || showTiyin()) {
        out.append(QLatin1Char(','));
        out.append(QStringLiteral("%1").arg(cents, 2, 10, QLatin1Char('0')));
    }
    return out;
}

QString Money::formatWithSuffix(qint64 amount, const QString& suffix) {
    return format(amount) + QLatin1Char(' ') + suffix;
}

std::optional<qint64> Money::parse(const QString& text) {
    QString cleaned;
    cleaned.reserve(text.size());
    for (const QChar c : text) {
        if (c.isSpace() || c == QChar(0x00A0)) {
            continue;
        }
        cleaned.append(c == QLatin1Char(',') ? QLatin1Char('.') : c);
    }
    if (cleaned.isEmpty()) {
        return std::nullopt;
    }
    const QStringList parts = cleaned.split(QLatin1Char('.'));
    if (parts.size() > 2) {
        return std::nullopt;
    }

    bool negative = false;
    quint64 whole = 0;
    if (!readWhole(parts.at(0), negative, whole)) {
        return std::nullopt;
    }

    quint64 fraction = 0;
    if (parts.size() == 2) {
        const QString& digits = parts.at(1);
        // Every fraction character must be a digit, also those past the
        // second that are dropped: "1,5a" is not an amount.
        for (const QChar c : digits) {
            if (!isAsciiDigit(c)) {
                return std::nullopt;
            }
        }
        // Padding makes "5" mean 50 minor units, and digits past the second are cut, not rounded:
        // "1,567" gives 156. An empty fraction becomes "00", so both positions read below exist.
        const QString two = digits.leftJustified(2, QLatin1Char('0')).left(2);
        fraction = quint64(two.at(0).unicode() - '0') * 10 + quint64(two.at(1).unicode() - '0');
    }

    quint64 total = 0;
    if (qMulOverflow(whole, quint64(100), &total) || qAddOverflow(total, fraction, &total)) {
        return std::nullopt;
    }
    constexpr quint64 maxPositive = quint64(std::numeric_limits<qint64>::max());
    if (negative) {
        // The negative side reaches one further than the positive. That last value, 2^63, is
        // returned as the minimum directly, since converting it to signed and negating would
        // overflow.
        if (total > maxPositive + 1) {
            return std::nullopt;
        }
        return total == maxPositive + 1 ? std::numeric_limits<qint64>::min() : -qint64(total);
    }
    if (total > maxPositive) {
        return std::nullopt;
    }
    return qint64(total);
}

QString Money::shortText(qint64 amount, const QString& millionSuffix, const QString& thousandSuffix) {
    // Minor units are cut off before a scale is chosen, so 99 999 is shown as 999 and not rounded
    // up to a thousand.
    const quint64 whole = magnitude(amount) / 100;
    const QString sign = amount < 0 ? QStringLiteral("-") : QString();
    if (whole < 1000) {
        return sign + QString::number(whole);
    }
    if (whole < 1000000) {
        return sign + trimmedValue(double(whole) / 1000.0) + QLatin1Char(' ') + thousandSuffix;
    }
    return sign + trimmedValue(double(whole) / 1000000.0) + QLatin1Char(' ') + millionSuffix;
}

}  // namespace borvik
