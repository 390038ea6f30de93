#pragma once

#include "l10n/l10n_kind.h"
#include "shared/widgets/app_text_field.h"

#include <QtGlobal>

#include <optional>

class QLabel;

namespace borvik {


// An amount of so'm: payments icon in front, the currency suffix behind,
// MoneyInputFormatter as its only formatter. Read it back with value()
// (MoneyInputFormatter::read, the one reading of every money field).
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

    // The field's rule: the field's own form (shapeRule), which every money
    // field checks even without a rule, then the caller's.
    void setValidator(FieldValidator rule);

    // The amount rule of the ledger forms: "Amount is too large" past the
    // field's digits, "Amount must be greater than zero" for 0 or less, the
    // form it expects ("Write 350 000 or 350000,50") for text that is not
    // in it, "Enter an amount" for nothing typed.
    static std::optional<QString> amountRule(const QString& text);
    // The form of every money field, whatever else its rule asks: "Amount is
    // too large" past its digits, "Write 350 000 or 350000,50" for text
    // that is not an amount in its form; none for an amount or no text.
    static std::optional<QString> shapeRule(const QString& text);
    static std::optional<QString> shapeRule(const QString& text, L10nKind kind);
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
