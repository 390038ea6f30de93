/*
 * Checks the morning plan: planReminders turns debts, installments and bills into at most one
 * entry a day, at 09:00, for the seven days from today to six days on. A day with nothing to say
 * has no entry, and today is left out once it is 09:00. A table of cases covers the counting day
 * by day, and single tests cover the steps around it: owedDates spreads payments over
 * installments, planBody words an entry, and planHorizon gives the last due date that matters.
 */
#include "features/reminders/reminder_plan.h"
#include "features/reminders/reminder_test_support.h"

#include <gtest/gtest.h>

#include <vector>

using namespace borvik;

namespace {

// The amount is what was lent and remaining what is still owed; the plan's totals follow the
// latter. A null due date stands for a debt without one.
Debt openDebt(const QString& id, qint64 amount, qint64 remaining, std::optional<QDate> due,
              DebtStatus status = DebtStatus::open) {
    Debt d;
    d.id = id;
    d.amount = amount;
    d.remaining = remaining;
    d.dueDate = due;
    d.status = status;
    return d;
}

// The days here feed the morning plan, unlike the hours of a bill's own reminders. The id also
// appears as the title when a morning names its one bill.
ScheduledPayment bill(const QString& id, qint64 amount, const QDate& due, QList<int> remindDays = {},
                      const QString& currency = QStringLiteral("UZS")) {
    return borvik::testing::billOf(id, due, {.amount = amount, .remindDays = std::move(remindDays), .currency = currency});
}

// What one planned day should hold.
struct Day {
    // The total covers debts only; bills have a count of their own and add nothing to it.
    QDate date;
    int overdue = 0, today = 0, soon = 0;
    qint64 total = 0;
    int bills = 0;
};

// The cases fill this with positional braces, so the order of the fields is part of the table: a
// new field in the middle would shift every case.
struct PlanCase {
    const char* name;
    QDateTime now;
    QSet<int> daysBefore;
    bool repeatOverdue;
    QList<Debt> debts;
    QList<Installment> lines;
    QList<ScheduledPayment> bills;
    std::vector<Day> days;
};

// GoogleTest finds this by the argument's type and prints the name of a failing case; without it
// the parameter would be shown as raw bytes.
void PrintTo(const PlanCase& c, std::ostream* os) { *os << c.name; }

// The table's days are offsets from this date, except in the cases about month ends, year ends and
// clock changes.
const QDate kMay10(2024, 5, 10);
QDateTime at(const QDate& day, int hour, int minute = 0) { return QDateTime(day, QTime(hour, minute)); }

// Holds no state; it exists to tie the test body to the table's parameter type.
class ReminderPlanTable : public ::testing::TestWithParam<PlanCase> {};

TEST_P(ReminderPlanTable, plansTheDays) {
    const PlanCase& c = GetParam();
    // The order of the arguments differs from the order of the fields in PlanCase.
    const QList<PlannedReminder> plan = planReminders(c.bills, c.daysBefore, c.debts, c.now, c.lines, c.repeatOverdue);
    // Stops the test here, because the loop below indexes the plan by the expected days and would
    // run past the end of a shorter one.
    ASSERT_EQ(plan.size(), qsizetype(c.days.size())) << c.name;
    for (std::size_t i = 0; i < c.days.size(); ++i) {
        const PlannedReminder& r = plan[qsizetype(i)];
        const Day& want = c.days[i];
        // The hour is part of the rule, so each entry is checked against 09:00 of its day.
        EXPECT_EQ(r.at, at(want.date, 9)) << c.name << " entry " << i;
        EXPECT_EQ(r.overdueCount, want.overdue) << c.name << " entry " << i;
        EXPECT_EQ(r.dueTodayCount, want.today) << c.name << " entry " << i;
        EXPECT_EQ(r.dueSoonCount, want.soon) << c.name << " entry " << i;
        EXPECT_EQ(r.debtTotal, want.total) << c.name << " entry " << i;
        EXPECT_EQ(r.billCount, want.bills) << c.name << " entry " << i;
    }
}

// Days from 10 May; a negative number gives a date already past.
QDate d(int plus) { return kMay10.addDays(plus); }

// In "today then overdue once" 300 of 500 is left, due on the 12th: the 12th counts it as today,
// the 13th once as overdue, and later days say nothing. In "three days before only" the due day is
// missing because 0 is not among the offsets, yet overdue days still count. In "bills", "late"
// counts on each day and "soon" joins it from two days before its date, which makes 2 throughout,
// while "far" is first reminded 18 days ahead, outside the week.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReminderPlanTable,
    ::testing::Values(
        PlanCase{"nothingOwed", at(kMay10, 8), {0, 1}, true, {openDebt("paid", 100, 0, d(0))}, {}, {}, {}},
        // Before 09:00 today is planned; from 09:00 on the plan starts tomorrow.
        PlanCase{"before nine",
                 at(kMay10, 8, 59),
                 {0, 1},
                 true,
                 {openDebt("a", 500, 500, d(-1))},
                 {},
                 {},
                 {{d(0), 1, 0, 0, 500}, {d(1), 1, 0, 0, 500}, {d(2), 1, 0, 0, 500}, {d(3), 1, 0, 0, 500},
                  {d(4), 1, 0, 0, 500}, {d(5), 1, 0, 0, 500}, {d(6), 1, 0, 0, 500}}},
        PlanCase{"at nine",
                 at(kMay10, 9),
                 {0, 1},
                 true,
                 {openDebt("a", 500, 500, d(-1))},
                 {},
                 {},
                 {{d(1), 1, 0, 0, 500}, {d(2), 1, 0, 0, 500}, {d(3), 1, 0, 0, 500}, {d(4), 1, 0, 0, 500},
                  {d(5), 1, 0, 0, 500}, {d(6), 1, 0, 0, 500}}},
        PlanCase{"overdue once", at(kMay10, 7), {0, 1}, false, {openDebt("a", 500, 500, d(-3))}, {}, {},
                 {{d(0), 1, 0, 0, 500}}},
        PlanCase{"today then overdue once",
                 at(kMay10, 7),
                 {0},
                 false,
                 {openDebt("a", 500, 300, d(2))},
                 {},
                 {},
                 {{d(2), 0, 1, 0, 300}, {d(3), 1, 0, 0, 300}}},
        PlanCase{"soon the day before",
                 at(kMay10, 7),
                 {0, 1},
                 true,
                 {openDebt("a", 500, 500, d(3))},
                 {},
                 {},
                 {{d(2), 0, 0, 1, 500}, {d(3), 0, 1, 0, 500}, {d(4), 1, 0, 0, 500}, {d(5), 1, 0, 0, 500},
                  {d(6), 1, 0, 0, 500}}},
        PlanCase{"three days before only",
                 at(kMay10, 7),
                 {3},
                 true,
                 {openDebt("a", 500, 500, d(3))},
                 {},
                 {},
                 {{d(0), 0, 0, 1, 500}, {d(4), 1, 0, 0, 500}, {d(5), 1, 0, 0, 500}, {d(6), 1, 0, 0, 500}}},
        // 30 April: the plan's days roll into May.
        PlanCase{"month end",
                 at(QDate(2024, 4, 30), 10),
                 {0},
                 true,
                 {openDebt("a", 500, 500, QDate(2024, 5, 2))},
                 {},
                 {},
                 {{QDate(2024, 5, 2), 0, 1, 0, 500}, {QDate(2024, 5, 3), 1, 0, 0, 500},
                  {QDate(2024, 5, 4), 1, 0, 0, 500}, {QDate(2024, 5, 5), 1, 0, 0, 500},
                  {QDate(2024, 5, 6), 1, 0, 0, 500}}},
        PlanCase{"year end",
                 at(QDate(2024, 12, 31), 8),
                 {1},
                 true,
                 {openDebt("a", 500, 500, QDate(2025, 1, 2))},
                 {},
                 {},
                 {{QDate(2025, 1, 1), 0, 0, 1, 500}, {QDate(2025, 1, 3), 1, 0, 0, 500},
                  {QDate(2025, 1, 4), 1, 0, 0, 500}, {QDate(2025, 1, 5), 1, 0, 0, 500},
                  {QDate(2025, 1, 6), 1, 0, 0, 500}}},
        // New York moves its clocks on 10 March 2024: 9 March to 12 March is
        // three calendar days, though only 71 hours.
        PlanCase{"spring forward",
                 at(QDate(2024, 3, 9), 8),
                 {3},
                 true,
                 {openDebt("a", 500, 500, QDate(2024, 3, 12))},
                 {},
                 {},
                 {{QDate(2024, 3, 9), 0, 0, 1, 500}, {QDate(2024, 3, 13), 1, 0, 0, 500},
                  {QDate(2024, 3, 14), 1, 0, 0, 500}, {QDate(2024, 3, 15), 1, 0, 0, 500}}},
        PlanCase{"fall back",
                 at(QDate(2024, 11, 2), 8),
                 {3},
                 true,
                 {openDebt("a", 500, 500, QDate(2024, 11, 5))},
                 {},
                 {},
                 {{QDate(2024, 11, 2), 0, 0, 1, 500}, {QDate(2024, 11, 6), 1, 0, 0, 500},
                  {QDate(2024, 11, 7), 1, 0, 0, 500}, {QDate(2024, 11, 8), 1, 0, 0, 500}}},
        // A bill due or overdue counts every day; before that on its remind days.
        PlanCase{"bills",
                 at(kMay10, 8),
                 {0},
                 true,
                 {},
                 {},
                 {bill("late", 100, d(-1)), bill("soon", 200, d(2), {2, 1}), bill("far", 300, d(20), {2})},
                 {{d(0), 0, 0, 0, 0, 2}, {d(1), 0, 0, 0, 0, 2}, {d(2), 0, 0, 0, 0, 2}, {d(3), 0, 0, 0, 0, 2},
                  {d(4), 0, 0, 0, 0, 2}, {d(5), 0, 0, 0, 0, 2}, {d(6), 0, 0, 0, 0, 2}}}));

// Each item fails for one reason of its own: the bill is paid, two debts still show 100 remaining
// but are closed or cancelled, one has no due date, and the last has nothing left to pay.
TEST(ReminderPlan, paidBillsAndClosedDebtsGiveNothing) {
    ScheduledPayment paid = bill("paid", 100, d(0));
    paid.paidEntryId = QStringLiteral("entry");
    const QList<Debt> debts = {openDebt("closed", 100, 100, d(0), DebtStatus::closed),
                               openDebt("cancelled", 100, 100, d(0), DebtStatus::cancelled),
                               openDebt("noDue", 100, 100, std::nullopt),
                               openDebt("scheduledPaid", 300, 0, std::nullopt)};
    // Empty as a whole, not seven entries with zero counts.
    EXPECT_TRUE(planReminders({paid}, {0, 1}, debts, at(kMay10, 8), {}, true).isEmpty());
}

TEST(ReminderPlan, spreadsPaymentsOverTheSchedule) {
    // 120'000 of 150'000 has been paid. It covers the earliest line, 100'000, in full and puts
    // 20'000 towards the next, so 30'000 stays owed on the fifth day. The lines are given out of
    // order to show that dates decide, and the debt's own date, day 30, does not appear.
    const Debt debt = openDebt("s", 150'000, 30'000, d(30), DebtStatus::partial);
    const QList<Installment> lines = {{"l2", "s", d(5), 50'000}, {"l1", "s", d(1), 100'000}};
    EXPECT_EQ(owedDates({debt}, lines), (QList<OwedDate>{{d(5), 30'000}}));
    // A fully paid schedule owes nothing; its own due date is never read.
    const Debt paid = openDebt("p", 150'000, 0, d(1), DebtStatus::partial);
    EXPECT_TRUE(owedDates({paid}, {{"x", "p", d(1), 150'000}}).isEmpty());
}

// Both bills count towards the number, but each currency keeps its own sum and nothing is
// converted.
TEST(ReminderPlan, keepsDollarBillsApartFromSom) {
    const QList<ScheduledPayment> bills = {bill("rent", 50'000'00, d(0)),
                                           bill("server", 20'00, d(0), {}, QStringLiteral("USD"))};
    const QList<PlannedReminder> plan = planReminders(bills, {0}, {}, at(kMay10, 8), {}, true);
    ASSERT_FALSE(plan.isEmpty());
    EXPECT_EQ(plan[0].billCount, 2);
    EXPECT_EQ(plan[0].billTotal, 50'000'00);
    EXPECT_EQ(plan[0].billTotalUsd, 20'00);
    // The two sums are joined by a plus sign behind a single count.
    EXPECT_EQ(planBody(plan[0], L10nKind::en), QStringLiteral("2 utility bills — 50 000 so'm + 20 USD"));
}

// The 09:00 reminder with one bill names it; with more it counts them.
TEST(ReminderPlan, aMorningWithOneBillNamesIt) {
    const QList<PlannedReminder> one = planReminders({bill("Internet", 50'000'00, d(0))}, {0}, {}, at(kMay10, 8), {}, true);
    ASSERT_FALSE(one.isEmpty());
    EXPECT_EQ(planBody(one[0], L10nKind::en), QStringLiteral("Internet — 50 000 so'm"));
    EXPECT_EQ(planBody(one[0], L10nKind::ru), QString::fromUtf8("Internet — 50 000 сум"));
    // A second bill takes the names away: the text gives the number and the sum, 50 000 and 10 000
    // making 60 000.
    const QList<PlannedReminder> two = planReminders(
        {bill("Internet", 50'000'00, d(0)), bill("Gaz", 10'000'00, d(0))}, {0}, {}, at(kMay10, 8), {}, true);
    ASSERT_FALSE(two.isEmpty());
    EXPECT_EQ(planBody(two[0], L10nKind::en), QStringLiteral("2 utility bills — 60 000 so'm"));
}

// Built by hand to test the wording alone. A count of zero leaves its part out, so nothing is said
// about debts due today.
TEST(ReminderPlan, wordsTheDayInEachLanguage) {
    PlannedReminder r;
    r.overdueCount = 2;
    r.dueSoonCount = 1;
    r.debtTotal = 150'000'00;
    EXPECT_EQ(planBody(r, L10nKind::en), QStringLiteral("2 overdue · 1 due soon — 150 000 so'm"));
    EXPECT_EQ(planBody(r, L10nKind::ru), QString::fromUtf8("просрочено 2 · скоро срок у 1 — 150 000 сум"));
    EXPECT_EQ(planBody(r, L10nKind::uz), QString::fromUtf8("2 ta muddati o'tgan · 1 taga muddat yaqin — 150 000 so'm"));
    // This entry has a count but no bill's name, so the text falls back to "1 utility bill",
    // unlike the planned morning with one bill above.
    r.billCount = 1;
    r.billTotal = 300'00;
    // Debts come first and bills follow on a line of their own, each with its own sum.
    EXPECT_EQ(planBody(r, L10nKind::en),
              QStringLiteral("2 overdue · 1 due soon — 150 000 so'm\n1 utility bill — 300 so'm"));
    // Without debts the text starts directly with the bills, with no empty line before them. Three
    // also needs the Russian plural form for few.
    PlannedReminder billsOnly;
    billsOnly.billCount = 3;
    billsOnly.billTotal = 900'00;
    EXPECT_EQ(planBody(billsOnly, L10nKind::ru), QString::fromUtf8("3 коммунальных платежа — 900 сум"));
}

// The last planned day is the sixth from today, and a debt counts as soon up to the largest offset
// before its date: 6 + 1 gives day 7, and 6 + 7 gives day 13. Anything due later cannot change the
// plan.
TEST(ReminderPlan, horizonCoversTheLastDayAndTheLargestOffset) {
    EXPECT_EQ(planHorizon(at(kMay10, 8), {0, 1}), d(7));
    EXPECT_EQ(planHorizon(at(kMay10, 8), {0, 7}), d(13));
}

}  // namespace
