#pragma once

#include "core/theme/app_theme.h"

#include <QLabel>
#include <QtGlobal>


namespace borvik {


// One amount as text. It follows the active language (suffix), the theme
// (colour) and the money format (tiyin) live. Lists that paint amounts
// themselves use the same two functions, textFor and colorFor.
class MoneyText : public QLabel {
    Q_OBJECT
public:
    explicit MoneyText(qint64 amount = 0, QWidget* parent = nullptr);

    void setAmount(qint64 amount);
    // Default body medium.
    void setStyleRole(TextStyleRole role);
    // In BalanceColors::balanceColor of the amount.
    void setColoured(bool coloured);
    // With the currency suffix.
    void setSuffix(bool suffix);
    // "+" before an amount above zero.
    void setSigned(bool signedAmount);
    qint64 amount() const { return m_amount; }

    static QString textFor(qint64 amount, bool suffix, bool signedAmount);
    static QColor colorFor(qint64 amount, const ThemeData& theme, bool coloured, TextStyleRole style);

private:
    void refresh();

    qint64 m_amount;
    TextStyleRole m_role = TextStyleRole::bodyMedium;
    bool m_coloured = false;
    bool m_suffix = false;
    bool m_signed = false;
};

}  // namespace borvik
