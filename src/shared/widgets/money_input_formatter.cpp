#include "shared/widgets/money_input_formatter.h"

#include "core/utils/money.h"

namespace borvik::MoneyInputFormatter {

namespace {

qsizetype significantWholeDigits(const QString& kept) {
    const qsizetype end = kept.indexOf(QLatin1Char(','));
    QString whole = end < 0 ? kept : kept.left(end);
    if (whole.startsWith(QLatin1Char('-'))) whole.remove(0, 1);
    qsizetype firstSignificant = 0;
    while (firstSignificant < whole.size() && whole.at(firstSignificant) == QLatin1Char('0')) ++firstSignificant;
    return whole.size() - firstSignificant;
}

// The text without its blanks, when it is digits with at most one decimal
// separator and at most two decimals, however many whole digits, after at
// most a leading minus (a balance counted below zero); otherwise nothing.
std::optional<QString> shapeOf(const QString& edited) {
    QString kept;
    kept.reserve(edited.size());
    int separators = 0;
    int decimals = 0;
    for (const QChar ch : edited) {
        if (ch.isSpace() || ch == QChar(0x00A0)) continue;
        if (ch == QLatin1Char('-') && kept.isEmpty()) {
            kept.append(ch);
        } else if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) {
            if (separators > 0) ++decimals;
            kept.append(ch);
        } else if (ch == QLatin1Char(',') || ch == QLatin1Char('.')) {
            ++separators;
            kept.append(QLatin1Char(','));
        } else {
            return std::nullopt;
        }
    }
    if (separators > 1 || decimals > 2) return std::nullopt;
    return kept;
}

// The same, within kMaxWholeDigits significant whole digits.
std::optional<QString> compact(const QString& edited) {
    std::optional<QString> kept = shapeOf(edited);
    if (kept && significantWholeDigits(*kept) > kMaxWholeDigits) return std::nullopt;
    return kept;
}

}  // namespace

bool isWellFormed(const QString& text) { return compact(text).has_value(); }

std::optional<qint64> read(const QString& text) {
    if (!isWellFormed(text)) return std::nullopt;
    return Money::parse(text);
}

bool isMisshapen(const QString& text) { return !shapeOf(text).has_value(); }

bool isTooLarge(const QString& text) {
    const std::optional<QString> kept = shapeOf(text);
    return kept && significantWholeDigits(*kept) > kMaxWholeDigits;
}

QString format(const QString& edited) {
    // What is not an amount stays as typed, for the field's rule to refuse:
    // dropping a sign, a letter or digits would save another amount than the
    // one the user typed.
    // An amount of too many digits is grouped all the same (the field's
    // rule calls it too large): grouped only up to the bound, the rest ran
    // on ungrouped and read as another number.
    const std::optional<QString> kept = shapeOf(edited);
    if (!kept) return edited;
    if (kept->isEmpty()) return {};

    const bool negative = kept->startsWith(QLatin1Char('-'));
    const QStringList pieces = kept->mid(negative ? 1 : 0).split(QLatin1Char(','));
    QString whole = pieces.first();
    qsizetype firstSignificant = 0;
    while (firstSignificant < whole.size() - 1 && whole.at(firstSignificant) == QLatin1Char('0')) ++firstSignificant;
    whole = whole.mid(firstSignificant);

    QString grouped = negative ? QStringLiteral("-") : QString();
    for (qsizetype i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0) grouped.append(QLatin1Char(' '));
        grouped.append(whole.at(i));
    }
    if (pieces.size() > 1) grouped += QLatin1Char(',') + pieces.at(1);
    return grouped;
}

TextEditResult apply(const QString& edited, int cursor) {
    // Text left as typed keeps its cursor, so a slip can be mended in place.
    if (!shapeOf(edited)) return {edited, cursor};
    const QString text = format(edited);
    return {text, int(text.size())};
}

}  // namespace borvik::MoneyInputFormatter
