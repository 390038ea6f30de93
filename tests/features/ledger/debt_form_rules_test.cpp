/*
 * Checks the arithmetic and date rules behind the ledger's debt forms as plain function calls,
 * with no window or database. Most tests run a table of cases and print the case's name on
 * failure, so a new rule usually means a new row. Input amounts are text as typed, with spaces or
 * a decimal comma, while results are whole hundredths in qint64: "200,50" becomes 20050. The
 * schedule tests go from building dates and parts, through validating rows, to deciding what is
 * sent and how payments cover it. Goods lines and the sign of a balance come last.
 */
#include "features/ledger/debt_form_rules.h"
#include "features/ledger/presentation/debts_screen.h"
#include "features/ledger/presentation/payment_form_sheet.h"

#include <gtest/gtest.h>

namespace borvik {
namespace {

// One call of monthlySchedule and the rows it must give. A months value of 0 stands for a single
// payment, and an empty due makes the first date count from debtDate.
struct MonthsCase {
    const char* name;
    QString amount;
    int months;
    std::optional<QDate> due;
    QDate debtDate;
    QList<InstallmentDraft> expected;
};

// Order matters here: the same rows in another order are different. The size check comes first so
// that b[i] stays in range.
bool sameDrafts(const QList<InstallmentDraft>& a, const QList<InstallmentDraft>& b) {
    if (a.size() != b.size()) return false;
    for (int i = 0; i < a.size(); ++i) {
        if (a[i].dueDate != b[i].dueDate || a[i].amount != b[i].amount) return false;
    }
    return true;
}

// The last row takes the rounding remainder: 100000 hundredths over 3 months give 33333, 33333 and
// 33334, which add up again. Thirty days after 31 January 2025 is 2 March. When the due date is 31
// January, February clamps to the 28th but March returns to the 31st, so months must be counted
// from the first date and not from the row before.
TEST(ScheduleRules, monthChipsSplitTheAmountFromTheDueDateOrThirtyDaysOn) {
    const QDate jan31(2025, 1, 31);
    const MonthsCase cases[] = {
        {"noDueDateStartsThirtyDaysAfterTheDebt", QStringLiteral("1 000"), 3, std::nullopt, jan31,
         {{QDate(2025, 3, 2), 33333}, {QDate(2025, 4, 2), 33333}, {QDate(2025, 5, 2), 33334}}},
        {"dueDateStartsAndMonthEndsClamp", QStringLiteral("1000"), 3, jan31, jan31,
         {{QDate(2025, 1, 31), 33333}, {QDate(2025, 2, 28), 33333}, {QDate(2025, 3, 31), 33334}}},
        {"emptyAmountGivesNoRows", QString(), 3, std::nullopt, jan31, {}},
        {"zeroAmountGivesNoRows", QStringLiteral("0"), 6, std::nullopt, jan31, {}},
        {"inOnePaymentGivesNoRows", QStringLiteral("500"), 0, std::nullopt, jan31, {}},
    };
    for (const MonthsCase& c : cases) {
        EXPECT_TRUE(sameDrafts(monthlySchedule(c.amount, c.months, c.due, c.debtDate), c.expected)) << c.name;
    }
}

TEST(ScheduleRules, anAddedRowFallsInTheNextMonthOnTheSchedulesDay) {
    // Every row has the same filler amount, so the cases differ in their dates alone.
    const auto row = [](int y, int m, int d) { return ScheduleRowInput{QDate(y, m, d), QStringLiteral("1")}; };
    // Decides the result just in the case with neither rows nor a due date, where 1 January leads
    // to 1 February.
    const QDate debt(2025, 1, 1);
    const struct {
        const char* name;
        QList<ScheduleRowInput> rows;
        std::optional<QDate> due;
        QDate expected;
    } cases[] = {
        {"dueDateMidMonth", {}, QDate(2025, 5, 10), QDate(2025, 6, 10)},
        {"debtDateWithoutDueDate", {}, std::nullopt, QDate(2025, 2, 1)},
        {"yearEnd", {row(2024, 12, 15)}, std::nullopt, QDate(2025, 1, 15)},
        // February is never skipped: the day is kept within the month.
        {"januaryEnd", {row(2025, 1, 31)}, std::nullopt, QDate(2025, 2, 28)},
        {"januaryEndInALeapYear", {row(2024, 1, 31)}, std::nullopt, QDate(2024, 2, 29)},
        {"dueDateJanuaryEnd", {}, QDate(2025, 1, 31), QDate(2025, 2, 28)},
        {"marchEnd", {row(2025, 3, 31)}, std::nullopt, QDate(2025, 4, 30)},
        // After a clamped February the schedule's own day comes back.
        {"afterLeapFebruary", {row(2024, 1, 31), row(2024, 2, 29)}, std::nullopt, QDate(2024, 3, 31)},
        {"afterApril", {row(2025, 1, 31), row(2025, 2, 28), row(2025, 3, 31)}, std::nullopt, QDate(2025, 4, 30)},
        // A last row re-dated by hand keeps its own day.
        {"redatedLastRow", {row(2025, 1, 10), row(2025, 2, 20)}, std::nullopt, QDate(2025, 3, 20)},
        {"lastRowOnAShortMonthsEnd", {row(2025, 1, 15), row(2025, 2, 28)}, std::nullopt, QDate(2025, 3, 28)},
    };
    for (const auto& c : cases) EXPECT_EQ(nextScheduleDate(c.rows, c.due, debt), c.expected) << c.name;
}

// Two routes to a schedule must agree. Starting on 31 January 2024 makes this strict, since a
// clamped day carried forward would turn 31 March into 29 March.
TEST(ScheduleRules, rowsAddedOneByOneFallWhereTheChipsPutThem) {
    const QDate due(2024, 1, 31);
    const QList<InstallmentDraft> chips = monthlySchedule(QStringLiteral("1200"), 12, due, QDate(2024, 1, 1));
    // Stops the test here on a wrong size, because first() below needs a non-empty list.
    ASSERT_EQ(chips.size(), 12);
    // The first row has to be seeded: with no rows, nextScheduleDate steps a month past the due
    // date and would begin at 29 February.
    QList<ScheduleRowInput> rows{{chips.first().dueDate, QStringLiteral("100")}};
    while (rows.size() < chips.size()) {
        // Each date is worked out from the rows gathered so far, so an error in one row would
        // carry into the later ones.
        rows.append({nextScheduleDate(rows, due, QDate(2024, 1, 1)), QStringLiteral("100")});
    }
    for (int i = 0; i < chips.size(); ++i) EXPECT_EQ(rows[i].dueDate, chips[i].dueDate) << i;
}

TEST(ScheduleRules, theBaseOfAnAddedRowIsTheLastRowThenTheDueDateThenTheDebtDate) {
    const QDate debt(2025, 1, 1);
    const QDate due(2025, 5, 10);
    EXPECT_EQ(scheduleBaseDate({}, std::nullopt, debt), debt);
    EXPECT_EQ(scheduleBaseDate({}, due, debt), due);
    // The base is returned as it is, with no month added, and the row's 1 July wins although a due
    // date is given too.
    EXPECT_EQ(scheduleBaseDate({{QDate(2025, 7, 1), QStringLiteral("1")}}, due, debt), QDate(2025, 7, 1));
}

// Matching totals and valid rows are separate questions. Rows of 0, -5 and 5 sum to 0 and match an
// amount of "0", yet rows 0 and 1 are invalid, so a caller needs both answers.
TEST(ScheduleRules, totalMismatchAndInvalidRows) {
    const QDate d(2025, 1, 1);
    const struct {
        const char* name;
        QList<ScheduleRowInput> rows;
        QString amount;
        qint64 total;
        bool mismatch;
        // Zero-based positions of the faulty rows, in ascending order.
        QList<int> invalid;
    } cases[] = {
        {"noRowsNeverMismatch", {}, QStringLiteral("abc"), 0, false, {}},
        {"equalSum", {{d, QStringLiteral("100")}, {d, QStringLiteral("200,50")}}, QStringLiteral("300,5"), 30050, false, {}},
        {"differentSum", {{d, QStringLiteral("100")}, {d, QStringLiteral("100")}}, QStringLiteral("300"), 20000, true, {}},
        {"unreadableAmountAlwaysMismatches", {{d, QStringLiteral("100")}}, QStringLiteral("x"), 10000, true, {}},
        {"emptyRowIsAnErrorNotAPartOfZero", {{d, QStringLiteral("300")}, {d, QString()}}, QStringLiteral("300"), 30000,
         false, {1}},
        {"zeroAndNegativeRowsAreErrors", {{d, QStringLiteral("0")}, {d, QStringLiteral("-5")}, {d, QStringLiteral("5")}},
         QStringLiteral("0"), 0, false, {0, 1}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(scheduleTotal(c.rows), c.total) << c.name;
        EXPECT_EQ(scheduleMismatch(c.rows, c.amount), c.mismatch) << c.name;
        EXPECT_EQ(invalidScheduleRows(c.rows), c.invalid) << c.name;
    }
}

// An empty optional means nothing changed, while an optional holding an empty list means all rows
// were removed. Rows are compared one by one: 15000 and 15000 differ from the stored 10000 and
// 20000 despite the equal sum.
TEST(ScheduleRules, onlyAChangedScheduleIsSent) {
    const QList<Installment> stored{{QStringLiteral("i1"), QStringLiteral("d"), QDate(2025, 2, 1), 10000},
                                    {QStringLiteral("i2"), QStringLiteral("d"), QDate(2025, 3, 1), 20000}};
    const QList<InstallmentDraft> same{{QDate(2025, 2, 1), 10000}, {QDate(2025, 3, 1), 20000}};
    EXPECT_FALSE(changedSchedule(same, stored).has_value());
    const struct {
        const char* name;
        QList<InstallmentDraft> drafts;
    } changed[] = {
        {"amount", {{QDate(2025, 2, 1), 15000}, {QDate(2025, 3, 1), 15000}}},
        {"date", {{QDate(2025, 2, 2), 10000}, {QDate(2025, 3, 1), 20000}}},
        {"count", {{QDate(2025, 2, 1), 30000}}},
        {"removedAll", {}},
    };
    for (const auto& c : changed) {
        const auto sent = changedSchedule(c.drafts, stored);
        // Must stop on failure, as the next line dereferences the optional.
        ASSERT_TRUE(sent.has_value()) << c.name;
        EXPECT_TRUE(sameDrafts(*sent, c.drafts)) << c.name;
    }
}

// Payment fills rows from the front: 15000 over three rows of 10000 leaves 10000, 5000 and 0. A
// negative payment covers nothing, and any surplus over the rows' sum is dropped.
TEST(ScheduleRules, paidMarksCoverRowsInOrder) {
    EXPECT_EQ(coveredParts({10000, 10000, 10000}, 15000), (QList<qint64>{10000, 5000, 0}));
    EXPECT_EQ(coveredParts({10000, 10000}, 0), (QList<qint64>{0, 0}));
    EXPECT_EQ(coveredParts({10000}, -5), (QList<qint64>{0}));
    EXPECT_EQ(coveredParts({100, 200}, 1000), (QList<qint64>{100, 200}));
}

// A total is thousandths of quantity times hundredths of price, divided by 1000: 333 * 100 / 1000
// gives 33. The largest case would overflow qint64, so it gives no total instead of a wrapped one.
TEST(ItemLineRules, completeLinesTotalAndIncompleteLinesAreIgnored) {
    const struct {
        const char* name;
        ItemLineInput line;
        // Text that is no number and a quantity below one thousandth both read as 0.
        qint64 qtyMilli;
        std::optional<qint64> total;
    } cases[] = {
        {"oneAndAHalfAtTenThousand", {QStringLiteral("Rice"), QStringLiteral("1,5"), {}, QStringLiteral("10 000")}, 1500,
         1500000},
        {"thousandthsRoundDown", {QStringLiteral("Salt"), QStringLiteral("0,333"), {}, QStringLiteral("1")}, 333, 33},
        {"tooSmallQuantityIsZero", {QStringLiteral("Salt"), QStringLiteral("0,0004"), {}, QStringLiteral("1")}, 0,
         std::nullopt},
        {"blankName", {QStringLiteral("  "), QStringLiteral("1"), {}, QStringLiteral("5")}, 1000, std::nullopt},
        {"emptyPrice", {QStringLiteral("Tea"), QStringLiteral("2"), {}, QString()}, 2000, std::nullopt},
        {"quantityNotANumber", {QStringLiteral("Tea"), QStringLiteral("two"), {}, QStringLiteral("5")}, 0, std::nullopt},
        {"productTooLarge", {QStringLiteral("Gold"), QStringLiteral("999999999999"), {}, QStringLiteral("999 999 999 999")},
         999999999999000, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.line.qtyMilli(), c.qtyMilli) << c.name;
        EXPECT_EQ(c.line.total(), c.total) << c.name;
    }
    // Lines are picked by position, so reordering the table changes this check. The blank-named
    // line adds nothing: 1500000 + 33 = 1500033.
    const QList<ItemLineInput> lines{cases[0].line, cases[3].line, cases[1].line};
    EXPECT_EQ(itemsTotal(lines), 1500033);
    EXPECT_TRUE(hasCompleteItem(lines));
    EXPECT_FALSE(hasCompleteItem({cases[3].line, cases[4].line}));
    const DebtItemDraft draft = ItemLineInput{QStringLiteral(" Rice "), QStringLiteral("2"), QStringLiteral(" kg "),
                                              QStringLiteral("5")}
                                    .toDraft();
    EXPECT_EQ(draft.name, QStringLiteral("Rice"));
    EXPECT_EQ(draft.unit, QStringLiteral("kg"));
    EXPECT_EQ(draft.qtyMilli, 2000);
    EXPECT_EQ(draft.price, 500);
    // A unit of spaces becomes no unit, not an empty string.
    const ItemLineInput blankUnit{QStringLiteral("Rice"), QStringLiteral("1"), QStringLiteral("  "), QStringLiteral("5")};
    EXPECT_FALSE(blankUnit.toDraft().unit.has_value());
}

// The sign moves into the tone and the amount stays positive: -2000 is shown as an advance of
// 2000.
TEST(LedgerFigures, debtLeftShowsAnAdvanceAsAnAdvance) {
    EXPECT_EQ(debtLeftLine(150000).amount, 150000);
    EXPECT_EQ(debtLeftLine(150000).tone, DebtLeftLine::Tone::debt);
    EXPECT_EQ(debtLeftLine(-2000).amount, 2000);
    EXPECT_EQ(debtLeftLine(-2000).tone, DebtLeftLine::Tone::advance);
    EXPECT_EQ(debtLeftLine(0).tone, DebtLeftLine::Tone::settled);
}

}  // namespace
}  // namespace borvik
