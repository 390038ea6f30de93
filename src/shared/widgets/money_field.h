#pragma once

#include "shared/widgets/app_text_field.h"

#include <QtGlobal>

#include <optional>

class QLabel;

namespace borvik {


// An amount of so'm: payments icon in front, the currency suffix behind,
// MoneyInputFormatter as its only formatter. Read it back with value()
// (Money::parse).
// @code
//   auto* amount = new MoneyField;  // label "Amount"
//   amount->setValidator(&MoneyField::amountRule);
//   amount->setValue(debt.remaining);
//   qint64 tiyin = amount->value().value_or(0);
// @endcode
class MoneyField : public AppTextField {
    Q_OBJECT
public:
    // An empty label shows "Amount" in the active language.
    explicit MoneyField(const QString& label = {}, QWidget* parent = nullptr);

    // Money::format of the amount, the cursor at its end.
    void setValue(qint64 tiyin);
    static void setValue(QLineEdit* edit, qint64 tiyin);
    std::optional<qint64> value() const;
    // The text behind the amount: a currency's code in place of so'm; empty
    // goes back to so'm in the active language.
    void setSuffix(const QString& suffix);

    // The amount rule of the ledger forms: "Amount is too large" past the
    // field's digits, "Enter an amount" for text that is not an amount,
    // "Amount must be greater than zero" for 0 or less.
    static std::optional<QString> amountRule(const QString& text);
    // "Amount is too large" for an amount of more whole digits than the
    // field takes; none otherwise. The first check of every amount rule.
    static std::optional<QString> tooLargeRule(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void retranslate();
    void placeSuffix();

    QString m_customLabel;
    QString m_customSuffix;
    QLabel* m_suffix;
};

}  // namespace borvik
