#include "shared/widgets/money_input_formatter.h"

namespace borvik::MoneyInputFormatter {

namespace {

// The text without its blanks, when it is digits with at most one decimal
// separator, at most two decimals and at most kMaxWholeDigits significant
// whole digits; otherwise nothing.
std::optional<QString> compact(const QString& edited) {
    QString kept;
    kept.reserve(edited.size());
    int separators = 0;
    int decimals = 0;
    QString whole;
    for (const QChar ch : edited) {
        if (ch.isSpace() || ch == QChar(0x00A0)) continue;
        if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) {
            if (separators > 0) ++decimals;
            else whole.append(ch);
            kept.append(ch);
        } else if (ch == QLatin1Char(',') || ch == QLatin1Char('.')) {
            ++separators;
            kept.append(QLatin1Char(','));
        } else {
            return std::nullopt;
        }
    }
    qsizetype firstSignificant = 0;
    while (firstSignificant < whole.size() && whole.at(firstSignificant) == QLatin1Char('0')) ++firstSignificant;
    if (separators > 1 || decimals > 2 || whole.size() - firstSignificant > kMaxWholeDigits) return std::nullopt;
    return kept;
}

}  // namespace

bool isWellFormed(const QString& text) { return compact(text).has_value(); }

QString format(const QString& edited) {
    // What is not an amount stays as typed, for the field's rule to refuse:
    // dropping a sign, a letter or digits would save another amount than the
    // one the user typed.
    const std::optional<QString> kept = compact(edited);
    if (!kept) return edited;
    if (kept->isEmpty()) return {};

    const QStringList pieces = kept->split(QLatin1Char(','));
    QString whole = pieces.first();
    qsizetype firstSignificant = 0;
    while (firstSignificant < whole.size() - 1 && whole.at(firstSignificant) == QLatin1Char('0')) ++firstSignificant;
    whole = whole.mid(firstSignificant);

    QString grouped;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0) grouped.append(QLatin1Char(' '));
        grouped.append(whole.at(i));
    }
    if (pieces.size() > 1) grouped += QLatin1Char(',') + pieces.at(1);
    return grouped;
}

TextEditResult apply(const QString& edited, int cursor) {
    // Text left as typed keeps its cursor, so a slip can be mended in place.
    if (!isWellFormed(edited)) return {edited, cursor};
    const QString text = format(edited);
    return {text, int(text.size())};
}

}  // namespace borvik::MoneyInputFormatter
