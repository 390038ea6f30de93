#include "core/utils/money.h"
#include "l10n/app_l10n.h"
#include "shared/widgets/money_field.h"
#include "shared/widgets/money_input_formatter.h"
#include "shared/widgets/money_text.h"
#include "core/theme/balance_colors.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace borvik {
namespace {

// An amount is shaped; anything else is left exactly as typed for the rule
// to refuse, never turned into another amount.
TEST(MoneyInputFormatter, shapesAmountsAndLeavesAnythingElseAsTyped) {
    struct Case {
        const char* typed;
        const char* expected;
    };
    const Case cases[] = {
        {"1.5", "1,5"},
        {",5", ",5"},
        {",", ","},
        {"0005", "5"},
        {"000", "0"},
        {"0,50", "0,50"},
        {"1234567", "1 234 567"},
        {"1 234 5678", "12 345 678"},
        {"", ""},
        {"999.", "999,"},
        {"000123456789012345", "123 456 789 012 345"},
        {"12,345", "12,345"},
        {"1,2,3", "1,2,3"},
        {"abc", "abc"},
        {"12a3b", "12a3b"},
        {"-500", "-500"},
        {"1e999", "1e999"},
        {"1234567890123456", "1 234 567 890 123 456"},  // grouped whole; the rule calls it too large
        {"1234567890123456789,5", "1 234 567 890 123 456 789,5"},
        {"１２３", "１２３"},  // full-width digits are not 0-9
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MoneyInputFormatter::format(QString::fromUtf8(c.typed)), QString::fromUtf8(c.expected))
            << "typed " << c.typed;
    }
    const TextEditResult slip = MoneyInputFormatter::apply(QStringLiteral("12a3"), 3);
    EXPECT_EQ(slip.text, QStringLiteral("12a3"));
    EXPECT_EQ(slip.cursor, 3);
}

TEST(MoneyInputFormatter, putsTheCursorAtTheEnd) {
    const TextEditResult r = MoneyInputFormatter::apply(QStringLiteral("12345"), 2);
    EXPECT_EQ(r.text, QStringLiteral("12 345"));
    EXPECT_EQ(r.cursor, 6);
}

class MoneyFieldTest : public ::testing::Test {
protected:
    void SetUp() override { AppL10n::setActive(L10nKind::en); }
    void TearDown() override {
        AppL10n::setActive(L10nKind::uz);
        Money::setShowTiyin(false);
    }
};

// Past 15 whole digits the amount stays grouped as what it is and the rule
// says it is too large: grouped only up to the bound, 17 to 19 digits read
// as another number ("123 456 789 012 34567"), and "Enter an amount" under
// an amount told the user nothing.
TEST_F(MoneyFieldTest, typingPastFifteenDigitsIsToldTooLargeNeverCut) {
    MoneyField field;
    field.show();
    QTest::keyClicks(field.lineEdit(), QStringLiteral("123456789012345"));
    EXPECT_EQ(field.text(), QStringLiteral("123 456 789 012 345"));
    EXPECT_EQ(field.lineEdit()->cursorPosition(), field.text().size());
    const struct {
        const char* more;
        const char* shown;
    } cases[] = {{"67", "12 345 678 901 234 567"}, {"8", "123 456 789 012 345 678"}, {"9", "1 234 567 890 123 456 789"}};
    for (const auto& c : cases) {
        QTest::keyClicks(field.lineEdit(), QString::fromLatin1(c.more));
        EXPECT_EQ(field.text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(field.value(), std::nullopt);
        EXPECT_EQ(MoneyField::amountRule(field.text()), QStringLiteral("Amount is too large"));
    }

}

// Letters never enter an amount: each is refused as it is typed, in any
// script, and a paste that holds one is refused whole. Slips that are not
// letters stay for the rule to name.
TEST_F(MoneyFieldTest, lettersAreRefusedAsTheyAreTyped) {
    const struct {
        const char* typed;
        const char* shown;
    } cases[] = {{"77,85Dollar", "77,85"}, {"1e9", "19"}, {"-5", "-5"}};
    for (const auto& c : cases) {
        MoneyField field;
        field.show();
        QTest::keyClicks(field.lineEdit(), QString::fromUtf8(c.typed));
        EXPECT_EQ(field.text(), QString::fromUtf8(c.shown)) << c.typed;
    }
    MoneyField pasted;
    pasted.show();
    QTest::keyClicks(pasted.lineEdit(), QStringLiteral("12"));
    pasted.lineEdit()->insert(QStringLiteral("0 so'm"));
    EXPECT_EQ(pasted.text(), QStringLiteral("12"));
    pasted.lineEdit()->insert(QString::fromUtf8("0 сум"));
    EXPECT_EQ(pasted.text(), QStringLiteral("12"));
    EXPECT_EQ(pasted.value(), std::optional<qint64>(1200));
}

// What is refused as it is typed or pasted is told at once with the form the
// field takes, not dropped without a word nor first named at the save.
TEST_F(MoneyFieldTest, aRefusedPasteOrSlipIsToldAtOnce) {
    const QString form = QStringLiteral("Write 350 000 or 350000,50");
    MoneyField pasted;
    pasted.show();
    pasted.lineEdit()->insert(QStringLiteral("12e5"));
    EXPECT_TRUE(pasted.text().isEmpty());
    EXPECT_EQ(pasted.errorText(), form);
    QTest::keyClicks(pasted.lineEdit(), QStringLiteral("1200000"));
    EXPECT_TRUE(pasted.errorText().isEmpty()) << "an amount typed after it clears the message";
    EXPECT_EQ(pasted.value(), std::optional<qint64>(120'000'000));

    for (const char* typed : {"350,000", "1,234,567.89", "5-"}) {
        MoneyField field;
        field.show();
        QTest::keyClicks(field.lineEdit(), QString::fromLatin1(typed));
        EXPECT_EQ(field.text(), QString::fromLatin1(typed));
        EXPECT_EQ(field.errorText(), form) << typed;
        EXPECT_EQ(field.value(), std::nullopt) << typed;
    }
}

// A letter typed inside a figure ("12e5", a Cyrillic "б" struck for the
// comma) is refused, and the figure left behind ("125") is not taken for the
// one meant: the form stays named and the field refuses to be saved until
// the figure is corrected. A letter refused in an empty field leaves nothing
// to mistake.
TEST_F(MoneyFieldTest, aFigureALetterBrokeIsNotTakenForTheOneMeant) {
    const QString form = QStringLiteral("Write 350 000 or 350000,50");
    // The Cyrillic letter is put in as a keyboard of that script puts it.
    for (const QString& letter : {QStringLiteral("e"), QString(QChar(0x0431))}) {
        SCOPED_TRACE(letter.toStdString());
        MoneyField field;
        field.setValidator(&MoneyField::amountRule);
        field.show();
        QTest::keyClicks(field.lineEdit(), QStringLiteral("12"));
        field.lineEdit()->insert(letter);
        QTest::keyClicks(field.lineEdit(), QStringLiteral("5"));
        EXPECT_EQ(field.text(), QStringLiteral("125"));
        EXPECT_EQ(field.errorText(), form);
        EXPECT_FALSE(field.validate());
        EXPECT_EQ(field.errorText(), form);
        QTest::keyClick(field.lineEdit(), Qt::Key_Backspace);
        EXPECT_TRUE(field.errorText().isEmpty());
        QTest::keyClicks(field.lineEdit(), QStringLiteral(",5"));
        EXPECT_TRUE(field.validate());
        EXPECT_EQ(field.value(), std::optional<qint64>(1250));
    }
    MoneyField fresh;
    fresh.setValidator(&MoneyField::amountRule);
    fresh.show();
    QTest::keyClicks(fresh.lineEdit(), QStringLiteral("x15"));
    EXPECT_EQ(fresh.text(), QStringLiteral("15"));
    EXPECT_TRUE(fresh.validate());
}

TEST_F(MoneyFieldTest, editingInTheMiddleRegroupsAndReadsBack) {
    MoneyField field;
    field.show();
    QTest::keyClicks(field.lineEdit(), QStringLiteral("12345"));
    field.lineEdit()->setCursorPosition(1);
    QTest::keyClicks(field.lineEdit(), QStringLiteral("9"));
    EXPECT_EQ(field.text(), QStringLiteral("192 345"));
    QTest::keyClicks(field.lineEdit(), QStringLiteral(".5"));
    EXPECT_EQ(field.value(), std::optional<qint64>(19'234'550));
}

TEST_F(MoneyFieldTest, enterMovesOnToTheNextField) {
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* amount = new MoneyField;
    auto* note = new AppTextField(QStringLiteral("Note"));
    layout->addWidget(amount);
    layout->addWidget(note);
    form.show();
    QApplication::setActiveWindow(&form);
    amount->lineEdit()->setFocus();
    ASSERT_TRUE(amount->lineEdit()->hasFocus());
    QTest::keyClick(amount->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(note->lineEdit()->hasFocus());
}

TEST_F(MoneyFieldTest, setValueFormatsTheAmountWithTheCursorAtTheEnd) {
    MoneyField field;
    field.setValue(125'000'050);
    EXPECT_EQ(field.text(), QStringLiteral("1 250 000,50"));
    EXPECT_EQ(field.lineEdit()->cursorPosition(), field.text().size());
    EXPECT_EQ(field.value(), std::optional<qint64>(125'000'050));
}

TEST_F(MoneyFieldTest, amountRuleNamesTheProblemInTheActiveLanguage) {
    EXPECT_EQ(MoneyField::amountRule(QString()), QStringLiteral("Enter an amount"));
    EXPECT_EQ(MoneyField::amountRule(QStringLiteral("0")), QStringLiteral("Amount must be greater than zero"));
    EXPECT_EQ(MoneyField::amountRule(QStringLiteral("0,00")), QStringLiteral("Amount must be greater than zero"));
    EXPECT_EQ(MoneyField::amountRule(QStringLiteral("1 000")), std::nullopt);
    EXPECT_EQ(MoneyField::amountRule(QStringLiteral("-5")), QStringLiteral("Amount must be greater than zero"));
    EXPECT_EQ(MoneyField::amountRule(QStringLiteral("1234567890123456")), QStringLiteral("Amount is too large"));
    // Text in another form than an amount's is told the form expected.
    for (const char* notAnAmount : {"1e999", "12,345", "5 so'm"}) {
        EXPECT_EQ(MoneyField::amountRule(QString::fromUtf8(notAnAmount)), QStringLiteral("Write 350 000 or 350000,50"))
            << notAnAmount;
    }
    AppL10n::setActive(L10nKind::ru);
    EXPECT_EQ(MoneyField::amountRule(QStringLiteral(",")), QStringLiteral("Введите сумму"));

    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* field = new MoneyField;
    auto* hidden = new MoneyField;
    field->setValidator(&MoneyField::amountRule);
    hidden->setValidator(&MoneyField::amountRule);
    hidden->hide();
    layout->addWidget(field);
    layout->addWidget(hidden);
    EXPECT_FALSE(AppTextField::validateAll(&form));
    EXPECT_EQ(field->errorText(), QStringLiteral("Введите сумму"));
    EXPECT_TRUE(hidden->errorText().isEmpty()) << "a hidden field is not checked";
    field->setText(QStringLiteral("5"));
    EXPECT_TRUE(field->errorText().isEmpty()) << "a corrected field clears its error";
    EXPECT_TRUE(AppTextField::validateAll(&form));
}

TEST_F(MoneyFieldTest, labelAndSuffixFollowTheLanguage) {
    MoneyField field;
    EXPECT_EQ(field.findChild<QLabel*>()->text(), QStringLiteral("Amount"));
    AppL10n::setActive(L10nKind::ru);
    EXPECT_EQ(field.findChild<QLabel*>()->text(), QStringLiteral("Сумма"));
    QStringList texts;
    for (auto* label : field.findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("сум")));
}

TEST_F(MoneyFieldTest, moneyTextSignColourSuffixAndLiveFormat) {
    EXPECT_EQ(MoneyText::textFor(0, false, true), QStringLiteral("0"));
    EXPECT_EQ(MoneyText::textFor(150'000, true, true), QStringLiteral("+1 500 so'm"));
    EXPECT_EQ(MoneyText::textFor(-5'000'000, false, true), QStringLiteral("-50 000"));
    const ThemeData light = AppTheme::light();
    EXPECT_EQ(MoneyText::colorFor(-5'000'000, light, true, TextStyleRole::bodyMedium),
              BalanceColors(Brightness::light).advanceColor());
    EXPECT_EQ(MoneyText::colorFor(-5'000'000, light, false, TextStyleRole::bodyMedium), light.colors.onSurface);

    MoneyText text(125'000'000);
    text.setSuffix(true);
    EXPECT_EQ(text.text(), QStringLiteral("1 250 000 so'm"));
    AppL10n::setActive(L10nKind::ru);
    EXPECT_EQ(text.text(), QStringLiteral("1 250 000 сум"));
    Money::setShowTiyin(true);
    Q_EMIT AppTheme::notifier()->moneyFormatChanged();
    EXPECT_EQ(text.text(), QStringLiteral("1 250 000,00 сум"));
}

}  // namespace
}  // namespace borvik
