/*
 * Keeps a label's text, colour and font in step with its amount and options. The setters store
 * their value and end in refresh(), which the language, theme and money format signals also call,
 * so each change rebuilds text and style together. textFor and colorFor are static and take what
 * they need as arguments, so they work without a label.
 */
#include "shared/widgets/money_text.h"

#include "core/theme/balance_colors.h"
#include "core/utils/money.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/shared_texts.h"

namespace borvik {

MoneyText::MoneyText(qint64 amount, QWidget* parent) : QLabel(parent), m_amount(amount) {
    connect(AppL10n::notifier(), &L10nNotifier::changed, this, &MoneyText::refresh);
    connect(AppTheme::notifier(), &AppearanceNotifier::themeChanged, this, &MoneyText::refresh);
    connect(AppTheme::notifier(), &AppearanceNotifier::moneyFormatChanged, this, &MoneyText::refresh);
    // The signals report only later changes, so the first text and style are set here.
    refresh();
}

void MoneyText::setAmount(qint64 amount) {
    if (amount == m_amount) return;
    m_amount = amount;
    refresh();
}

void MoneyText::setStyleRole(TextStyleRole role) {
    m_role = role;
    refresh();
}

void MoneyText::setColoured(bool coloured) {
    m_coloured = coloured;
    refresh();
}

void MoneyText::setSuffix(bool suffix) {
    m_suffix = suffix;
    refresh();
}

void MoneyText::setSigned(bool signedAmount) {
    m_signed = signedAmount;
    refresh();
}

QString MoneyText::textFor(qint64 amount, bool suffix, bool signedAmount) {
    // Only an amount above zero gets the prefix: 500 does, 0 and -500 do not.
    const QString sign = signedAmount && amount > 0 ? QStringLiteral("+") : QString();
    return sign + (suffix ? Money::formatWithSuffix(amount, texts::shared::currencySuffix()) : Money::format(amount));
}

QColor MoneyText::colorFor(qint64 amount, const ThemeData& theme, bool coloured, TextStyleRole style) {
    // The text style's own colour counts only when coloured is false.
    return coloured ? BalanceColors::of(theme).balanceColor(amount) : theme.textStyle(style).color;
}

void MoneyText::refresh() {
    const ThemeData& theme = AppTheme::current();
    const TextStyle style = theme.textStyle(m_role);
    setText(textFor(m_amount, m_suffix, m_signed));
    // Qt 6.4 cannot ask Inter for tabular figures; the amounts are right-aligned
    // by their containers instead.
    setStyleSheet(QStringLiteral("color: %1; font-size: %2px; font-weight: %3;")
                      .arg(colorFor(m_amount, theme, m_coloured, m_role).name())
                      .arg(style.size)
                      .arg(style.weight));
}

}  // namespace borvik

#include "moc_money_text.cpp"
