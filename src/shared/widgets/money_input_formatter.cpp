#include "shared/widgets/money_input_formatter.h"

namespace borvik::MoneyInputFormatter {

QString format(const QString& edited) {
    QString kept;
    kept.reserve(edited.size());
    for (const QChar ch : edited) {
        if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) kept.append(ch);
        else if (ch == QLatin1Char(',') || ch == QLatin1Char('.')) kept.append(QLatin1Char(','));
    }
    if (kept.isEmpty()) return {};

    const QStringList pieces = kept.split(QLatin1Char(','));
    QString whole = pieces.first();
    qsizetype firstSignificant = 0;
    while (firstSignificant < whole.size() - 1 && whole.at(firstSignificant) == QLatin1Char('0')) ++firstSignificant;
    whole = whole.mid(firstSignificant).left(kMaxWholeDigits);

    QString grouped;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0) grouped.append(QLatin1Char(' '));
        grouped.append(whole.at(i));
    }
    if (pieces.size() > 1) grouped += QLatin1Char(',') + pieces.at(1).left(2);
    return grouped;
}

TextEditResult apply(const QString& edited, int) {
    const QString text = format(edited);
    return {text, int(text.size())};
}

}  // namespace borvik::MoneyInputFormatter
