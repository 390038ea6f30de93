// Every money field of the app reads a typed amount the one way: blanks group
// thousands, a comma or a point before one or two final digits marks the
// decimals, and anything else is refused with the form the field takes,
// never read as a smaller amount.

#include "features/cash/cash_labels.h"
#include "features/personal/personal_rules.h"
#include "l10n/app_l10n.h"
#include "shared/widgets/money_field.h"

#include <gtest/gtest.h>

#include <functional>

namespace borvik {
namespace {

// A money field as a form sets it up: its own rule, and what it reads back.
struct FieldKind {
    const char* name;
    FieldValidator rule;  // empty: the field's own form alone (a goods line's price)
};

std::vector<FieldKind> everyMoneyField() {
    const auto en = [] { return AppL10n::of().kind(); };
    const auto optionalRate = [](const QString& text) -> std::optional<QString> {
        return text.trimmed().isEmpty() ? std::nullopt : rateRule(text);
    };
    return {
        {"credit, payment, instalment, cash entry and bill amount", &MoneyField::amountRule},
        {"cash entry and bill rate", &rateRule},
        {"count's rate", optionalRate},
        {"order's agreed amount", &agreedAmountRule},
        {"repayment", [en](const QString& t) { return repaymentError(t, 1'000'000'000'000'000, en()); }},
        {"borrowing", [en](const QString& t) { return borrowingAmountError(t, 0, en()); }},
        {"personal item's price", [en](const QString& t) { return personalPriceError(t, en()); }},
        {"goods line's price", {}},
    };
}

class MoneyFields : public ::testing::Test {
protected:
    void SetUp() override { AppL10n::setActive(L10nKind::en); }
    void TearDown() override { AppL10n::setActive(L10nKind::uz); }
};

TEST_F(MoneyFields, everyFieldReadsAnAmountOneWayAndRefusesAnyOtherForm) {
    const QString refused = QStringLiteral("Write 350 000 or 350000,50");
    const struct {
        const char* typed;
        std::optional<qint64> reads;  // nothing: refused with the form expected
    } inputs[] = {
        {"350,000", std::nullopt},
        {"1 234 567,89", 123'456'789},
        {"1\u00A0234\u00A0567.89", 123'456'789},
        {"1,234,567.89", std::nullopt},
        {"12e5", std::nullopt},
        {"150,000", std::nullopt},
        {"12,850", std::nullopt},
        {"12 850", 1'285'000},
        {"350000,5", 35'000'050},
    };
    for (const FieldKind& kind : everyMoneyField()) {
        for (const auto& input : inputs) {
            SCOPED_TRACE(std::string(kind.name) + " <- " + input.typed);
            MoneyField field;
            field.setValidator(kind.rule);
            field.setText(QString::fromUtf8(input.typed));
            const bool valid = field.validate();
            EXPECT_EQ(field.value(), input.reads);
            if (input.reads) {
                EXPECT_TRUE(valid) << field.errorText().toStdString();
            } else {
                EXPECT_FALSE(valid);
                EXPECT_EQ(field.errorText(), refused);
            }
        }
    }
}

// The form is named in the user's language, also by the rules that are asked
// in a language of their own.
TEST_F(MoneyFields, theFormExpectedIsNamedInEachLanguage) {
    const struct {
        L10nKind kind;
        const char* text;
    } languages[] = {{L10nKind::en, "Write 350 000 or 350000,50"},
                     {L10nKind::ru, "Пишите так: 350 000 или 350000,50"},
                     {L10nKind::uz, "Shunday yozing: 350 000 yoki 350000,50"}};
    for (const auto& language : languages) {
        AppL10n::setActive(language.kind);
        const QString expected = QString::fromUtf8(language.text);
        EXPECT_EQ(MoneyField::amountRule(QStringLiteral("150,000")), expected);
        EXPECT_EQ(repaymentError(QStringLiteral("150,000"), 100, language.kind), expected);
        EXPECT_EQ(personalPriceError(QStringLiteral("12e5"), language.kind), expected);
    }
}

}  // namespace
}  // namespace borvik
