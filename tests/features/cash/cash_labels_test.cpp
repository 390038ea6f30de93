/*
 * Pins down the wording and colour tones of the cash screens: percentages, spending verdicts,
 * comparison rows, bill status, entry titles and subtitles, so'm equivalents and input rules. The
 * label functions take plain data and return text, or text with a tone, so the tests build small
 * values and compare whole strings. The language is not passed to most of them: they read the
 * active AppL10n, which the fixture sets to English and puts back afterwards. Amounts are integers
 * in hundredths, so 10000 reads as "100".
 */
#include "core/utils/clock.h"
#include "core/utils/money.h"
#include "features/cash/cash_labels.h"
#include "l10n/app_l10n.h"

#include <gtest/gtest.h>

namespace borvik {
namespace {

// English, tiyin hidden unless there are some.
class CashLabelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must be read before setActive, or TearDown would put English back instead of the
        // language that was active earlier.
        m_before = AppL10n::of().kind();
        AppL10n::setActive(L10nKind::en);
    }
    // Runs after a failed expectation too, so a test may switch to Russian or Uzbek midway without
    // leaking that language into the next one.
    void TearDown() override { AppL10n::setActive(m_before); }
    L10nKind m_before = L10nKind::uz;
};

// Both amounts are in hundredths of a so'm; the other fields of the comparison, if it has any,
// keep their defaults.
SpendingComparison spending(qint64 current, qint64 previous) {
    SpendingComparison c;
    c.currentExpense = current;
    c.previousExpense = previous;
    return c;
}

TEST_F(CashLabelsTest, percentRoundsHalvesAwayFromZeroAndDropsTheSign) {
    EXPECT_EQ(percentText(std::nullopt), "");
    // The argument is a fraction, not a percentage, and the sign is dropped because the
    // surrounding words already say "less" or "more".
    EXPECT_EQ(percentText(-0.25), "25%");
    EXPECT_EQ(percentText(1.0 / 300.0), "0%");
    EXPECT_EQ(percentText(-0.0), "0%");
    // 12.5 goes up to 13, and below, -0.5 goes to 1 rather than 0: the half moves away from zero
    // before the sign is dropped.
    EXPECT_EQ(percentText(0.125), "13%");
    EXPECT_EQ(percentText(-0.005), "1%");
}

TEST_F(CashLabelsTest, spendingVerdictByThePreviousExpense) {
    const struct {
        qint64 current;
        qint64 previous;
        QString text;
        CashTone tone;
        // Three states: true points down, false points up, and nullopt means no arrow is due, as
        // when nothing changed or there is nothing to compare with.
        std::optional<bool> arrowDown;
    } cases[] = {
        {50000, 0, "No expenses recorded last period", CashTone::plain, std::nullopt},
        {40000, 40000, "Same as last period", CashTone::advance, std::nullopt},
        {30000, 40000, "100 so'm less than last period (25%)", CashTone::advance, true},
        {50000, 40000, "100 so'm more than last period (25%)", CashTone::debt, false},
        {0, 0, "No expenses recorded last period", CashTone::plain, std::nullopt},
    };
    // The share is taken of the previous amount: 30000 against 40000 differs by 10000, shown as
    // 100 so'm, and 10000 / 40000 is 25%. A previous amount of zero leaves nothing to divide by
    // and is decided before equality, which is why 0 against 0 gives "No expenses recorded last
    // period" and not "Same as last period".
    for (const auto& c : cases) {
        const SpendingVerdict verdict = spendingVerdict(spending(c.current, c.previous));
        EXPECT_EQ(verdict.text, c.text) << c.current << " vs " << c.previous;
        EXPECT_EQ(verdict.tone, c.tone) << c.current << " vs " << c.previous;
        EXPECT_EQ(verdict.arrowDown, c.arrowDown) << c.current << " vs " << c.previous;
    }
    AppL10n::setActive(L10nKind::ru);
    EXPECT_EQ(spendingVerdict(spending(30000, 40000)).text, "На 100 сум меньше, чем в прошлый период (25%)");
}

TEST_F(CashLabelsTest, comparisonRowsColourTheBadWayRed) {
    // The fields are name, current, previous: 0 after 10000 is a fall of 100. The second argument
    // of comparisonChange is true for spending and flips which direction is bad. The minus is
    // U+2212, not an ASCII hyphen.
    const CategoryComparison fell{QStringLiteral("Ovqat"), 0, 10000};
    EXPECT_EQ(comparisonChange(fell, false).text, "\u2212100");
    EXPECT_EQ(comparisonChange(fell, false).tone, CashTone::debt);     // income fell
    EXPECT_EQ(comparisonChange(fell, true).tone, CashTone::advance);   // spending fell
    const CategoryComparison rose{QStringLiteral("Ovqat"), 25000, 10000};
    EXPECT_EQ(comparisonChange(rose, true).text, "+150");
    EXPECT_EQ(comparisonChange(rose, true).tone, CashTone::debt);
    const ComparisonChange same = comparisonChange({QStringLiteral("Ovqat"), 500, 500}, true);
    EXPECT_EQ(same.text, "=");
    EXPECT_EQ(same.tone, CashTone::muted);
}

TEST_F(CashLabelsTest, billStatusByDaysUntilDue) {
    // Days are counted between calendar dates, so the 10:00 here does not matter: a bill due on
    // the 15th is still "Today", and one due on the 14th is a full day overdue.
    const QDateTime now(QDate(2024, 3, 15), QTime(10, 0));
    ScheduledPayment bill;
    const struct {
        QDate due;
        QString text;
        CashTone tone;
    } cases[] = {
        {QDate(2024, 3, 15), "Today", CashTone::warning},
        {QDate(2024, 3, 14), "1 day overdue", CashTone::debt},
        {QDate(2024, 3, 10), "5 days overdue", CashTone::debt},
        {QDate(2024, 3, 16), "in 1 day", CashTone::plain},
        {QDate(2024, 3, 18), "in 3 days", CashTone::plain},
    };
    for (const auto& c : cases) {
        bill.dueDate = c.due;
        EXPECT_EQ(billStatus(bill, now).text, c.text);
        EXPECT_EQ(billStatus(bill, now).tone, c.tone);
    }
    // The due date is still 18 March from the last case, so this shows that a payment outranks "in
    // 3 days".
    bill.paidEntryId = QStringLiteral("e1");
    EXPECT_EQ(billStatus(bill, now).text, "Paid");
    EXPECT_EQ(billStatus(bill, now).tone, CashTone::advance);
    AppL10n::setActive(L10nKind::ru);
    // The payment has to be cleared first, otherwise the status would stay paid whatever the due
    // date.
    bill.paidEntryId.reset();
    bill.dueDate = QDate(2024, 3, 13);
    EXPECT_EQ(billStatus(bill, now).text, "просрочено на 2 дн.");
}

TEST_F(CashLabelsTest, entryRowsNameWhatTheEntryIsAbout) {
    CashEntryView view;
    view.accountName = QStringLiteral("Naqd");
    // Stored in UTC but expected as 09:05, so the subtitle must convert back to local time;
    // building it from local time keeps the test independent of the machine's time zone.
    view.entry.occurredAt = QDateTime(QDate(2024, 3, 15), QTime(9, 5)).toUTC();
    // Without note or category the wallet is title and subtitle alike.
    EXPECT_EQ(entryTitle(view), "Naqd");
    EXPECT_EQ(entrySubtitle(view, QStringLiteral("en")), "09:05 · Naqd");
    view.categoryName = QStringLiteral("Ovqat");
    EXPECT_EQ(entryTitle(view), "Ovqat");
    EXPECT_EQ(entrySubtitle(view, QStringLiteral("en")), "09:05 · Naqd");
    // The note is trimmed and takes over the title, which pushes the category down into the
    // subtitle. Its parts keep a fixed order: time, category, wallet, counterparty, order.
    view.entry.note = QStringLiteral("  non ");
    view.entry.counterparty = QStringLiteral("Ali");
    view.orderTitle = QStringLiteral("Eshik");
    EXPECT_EQ(entryTitle(view), "non");
    EXPECT_EQ(entrySubtitle(view, QStringLiteral("en")), "09:05 · Ovqat · Naqd · Ali · Eshik");
    // A count of the drawer that a later one from the same entries stands for says so.
    view.countedAgain = true;
    EXPECT_EQ(entrySubtitle(view, QStringLiteral("en")),
              "09:05 · counted again later: not added · Ovqat · Naqd · Ali · Eshik");
    // An entry dated before a count that never saw it is inside that count.
    view.countedAgain = false;
    // 26 minutes after 09:05 gives the 09:31 expected below; being on the entry's own day, the
    // count is shown by time alone.
    view.insideCountAt = view.entry.occurredAt.addSecs(26 * 60);
    EXPECT_TRUE(view.leftOut());
    EXPECT_EQ(entrySubtitle(view, QStringLiteral("en")),
              "09:05 · inside the count of 09:31: not added · Ovqat · Naqd · Ali · Eshik");
    // A count of another day says which: the row sits under its own day.
    const FixedClock clock(QDateTime(QDate(2024, 3, 20), QTime(12, 0)));
    view.insideCountAt = QDateTime(QDate(2024, 3, 16), QTime(9, 1));
    EXPECT_EQ(entrySubtitle(view, QStringLiteral("en")),
              "09:05 · inside the count of 16 March 09:01: not added · Ovqat · Naqd · Ali · Eshik");
}

// A balance adjustment's name is stored alike on every device, and shown in
// the app's language wherever a row or a figure names it.
TEST_F(CashLabelsTest, aBalanceAdjustmentIsNamedInTheAppsLanguage) {
    CashEntryView view;
    view.accountName = QStringLiteral("Naqd");
    view.entry.occurredAt = QDateTime(QDate(2024, 3, 15), QTime(9, 5)).toUTC();
    view.categoryName = QString::fromLatin1(kAdjustmentName);
    view.entry.note = QString::fromLatin1(kAdjustmentName);
    const struct {
        L10nKind kind;
        const char* name;
    } cases[] = {{L10nKind::en, "Balance adjustment"}, {L10nKind::ru, "Исправление остатка"}, {L10nKind::uz, "Qoldiq tuzatish"}};
    for (const auto& c : cases) {
        // Only the stored name stays fixed; the title is looked up at each call, so switching the
        // language changes it without touching the view.
        AppL10n::setActive(c.kind);
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(entryTitle(view), name);
        // The note says what the category would: the row names it once.
        EXPECT_EQ(entrySubtitle(view, QStringLiteral("en")), QStringLiteral("09:05 · Naqd"));
        EXPECT_EQ(statisticsCategoryName(QString::fromLatin1(kAdjustmentName)), name);
    }
    // A name of the owner's own stays as written.
    AppL10n::setActive(L10nKind::en);
    EXPECT_EQ(shownCashName(QStringLiteral("Ovqat")), "Ovqat");
}

TEST_F(CashLabelsTest, foreignAmountsAndTheirSomValue) {
    CashEntry entry;
    entry.amount = 10000;
    entry.rateToUzs = 1270000;
    // 10000 cents are 100 USD, and the rate 1270000 is 12 700 so'm per dollar, which makes 1 270
    // 000. The sign comes from the direction, not from the amount.
    EXPECT_EQ(signedAmount(CashDirection::income, amountInCurrency(entry.amount, Currency::usd)), "+100 USD");
    EXPECT_EQ(approximateSom(entry), "≈ 1 270 000");
    // Without a usable rate the cents are never shown as so'm.
    entry.rateToUzs.reset();
    EXPECT_EQ(approximateSom(entry), "");
    // 999,99 so'm, one hundredth under the 1 000 that rateRule accepts, so it counts as no usable
    // rate.
    entry.rateToUzs = 99999;
    EXPECT_EQ(approximateSom(entry), "");
    // "Internet" 123 456,78 so'm paid from dollars at 12 845: 9,61 USD, whose
    // own so'm figure is the bill's, as every total counts it.
    entry.amount = 961;
    entry.rateToUzs = 1284500;
    // The stored value wins over multiplying: 9,61 × 12 845 would give 123 440,45.
    entry.uzsValue = 12345678;
    EXPECT_EQ(approximateSom(entry), "≈ 123 456,78");
    EXPECT_EQ(signedAmount(CashDirection::expense, amountInCurrency(5000, Currency::uzs)), "\u221250");
}

TEST_F(CashLabelsTest, anAgreedAmountIsEmptyOrAnAmountNotBelowZero) {
    // nullopt means the text is accepted. Blank passes because the amount is optional, and zero
    // passes too. Spaces group thousands and a comma starts the decimals, so dots used as grouping
    // are refused.
    const struct {
        const char* text;
        std::optional<QString> error;
    } cases[] = {
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"0", std::nullopt},
        {"1 000 000", std::nullopt},
        {"250,50", std::nullopt},
        {"1.000.000", QStringLiteral("Write 350 000 or 350000,50")},
        {"abc", QStringLiteral("Write 350 000 or 350000,50")},
        {"-500", QStringLiteral("Amount must be greater than zero")},
    };
    for (const auto& c : cases) EXPECT_EQ(agreedAmountRule(QString::fromLatin1(c.text)), c.error) << c.text;
}

TEST_F(CashLabelsTest, rateAndOtherNoteRules) {
    EXPECT_EQ(rateRule(""), "Enter the rate");
    EXPECT_EQ(rateRule("abc"), "Write 350 000 or 350000,50");
    // Three digits after the comma could mean 12 850 or 12,85, so the text is refused rather than
    // guessed at.
    EXPECT_EQ(rateRule("12,850"), "Write 350 000 or 350000,50");
    EXPECT_EQ(rateRule("999,99"), "The rate is too small. Enter how many so'm 1 unit is worth.");
    EXPECT_EQ(rateRule("1 000"), std::nullopt);
    // Spaces alone count as no note; without "Other" chosen, an empty note is fine.
    EXPECT_EQ(otherNoteRule(true, "  "), "If you choose \"Other\", write what it's for");
    EXPECT_EQ(otherNoteRule(true, "taksi"), std::nullopt);
    EXPECT_EQ(otherNoteRule(false, ""), std::nullopt);
}

}  // namespace
}  // namespace borvik
