/*
 * Checks the money and calendar rules of the cash book: reading stored texts, valuing dollar
 * amounts in so'm, grouping entries by local day, comparing spending periods and planning bills.
 * Day totals and somValue are held to the same rule, by which a dollar entry without a usable rate
 * adds nothing. Entries hold UTC instants while days and periods follow the local zone, so the
 * date tests start from local clocks. In the copyWith tests a clear flag beats a value given with
 * it.
 */
#include <gtest/gtest.h>

#include "domain/entities/cash_entities.h"
#include "domain/entities/cash_order.h"
#include "domain/entities/cash_statistics.h"
#include "domain/entities/scheduled_payment.h"
#include "support/scoped_zone.h"

#include <limits>

using namespace borvik;

namespace {

QDateTime local(int y, int m, int d, int h = 0, int min = 0) { return QDateTime(QDate(y, m, d), QTime(h, min)); }

// Texts that match nothing fall back to a fixed value instead of failing. Case matters for the
// direction and the account kind ("IN" reads as out, "Card" as cash), but lower-case "usd" is
// accepted as dollars.
TEST(CashEnums, storedTextsReadBackWithTheirFallbacks) {
    EXPECT_EQ(toName(CashDirection::income), "in");
    EXPECT_EQ(toName(CashDirection::expense), "out");
    EXPECT_EQ(parseCashDirection("in"), CashDirection::income);
    EXPECT_EQ(parseCashDirection("IN"), CashDirection::expense);
    EXPECT_EQ(currencyCode(Currency::usd), "USD");
    EXPECT_EQ(parseCurrency("usd"), Currency::usd);
    EXPECT_EQ(parseCurrency("EUR"), Currency::uzs);
    EXPECT_EQ(parseAccountKind("bank"), AccountKind::bank);
    EXPECT_EQ(parseAccountKind("Card"), AccountKind::cash);
    EXPECT_EQ(parseOrderStatus("cancelled"), OrderStatus::cancelled);
    EXPECT_EQ(parseOrderStatus("closed"), OrderStatus::open);
    EXPECT_EQ(parseRepeatRule("monthly"), RepeatRule::monthly);
    EXPECT_EQ(parseRepeatRule("weekly"), RepeatRule::none);
}

TEST(CashRateRule, somValueByWalletCurrencyAndRate) {
    // The rate is in hundredths of a so'm per dollar and the amount in cents, so the product is
    // divided by 100: 1000 x 1 265 000 / 100 = 12 650 000 tiyin. A rate under 100 000 counts as no
    // rate, which is why 99 999 gives 0.
    const struct {
        Currency currency;
        qint64 amount;
        std::optional<qint64> rate;
        qint64 som;
    } cases[] = {
        {Currency::uzs, 50000, std::nullopt, 50000},
        {Currency::uzs, 50000, 1265000, 50000},         // a so'm entry ignores any rate
        {Currency::usd, 1000, 1265000, 12650000},       // 10.00 dollars at 12 650
        {Currency::usd, 100, 99999, 0},                 // below the least rate: nothing in so'm
        {Currency::usd, 100, 100000, 100000},
        {Currency::usd, 1000, std::nullopt, 0},         // no rate: never its cents as tiyin
        {Currency::usd, -300, 1000000, -3000000},       // truncation toward zero of a negative product
        {Currency::usd, 3, 1234567, 37037},             // 3 x 1 234 567 / 100 = 37 037.01, truncated
    };
    for (const auto& c : cases) EXPECT_EQ(somValue(c.currency, c.amount, c.rate), c.som) << c.amount;
    // About 9.2 x 10^17 times a million does not fit in 64 bits, even after the division by 100.
    // convertedAmount reports that with an empty result, while atRate stops at the largest qint64.
    EXPECT_FALSE(convertedAmount(std::numeric_limits<qint64>::max() / 10, 1000000));
    EXPECT_EQ(atRate(std::numeric_limits<qint64>::max() / 10, 1000000), std::numeric_limits<qint64>::max());
}

TEST(CashSummary, totalAndMixedCurrency) {
    CashSummary summary;
    EXPECT_EQ(summary.totalUzs(), 0);
    EXPECT_FALSE(summary.isMixedCurrency());
    // The last number of each row is the so'm value that totalUzs adds up, here 500 - 200. The
    // dollar account appended below therefore adds 1 270 000 and not its own 100.
    summary.accounts = {{CashAccount{"a", "Naqd", AccountKind::cash, Currency::uzs, {}}, 500, 500},
                        {CashAccount{"b", "Karta", AccountKind::card, Currency::uzs, {}}, -200, -200}};
    EXPECT_EQ(summary.totalUzs(), 300);
    EXPECT_FALSE(summary.isMixedCurrency());
    summary.accounts.append({CashAccount{"c", "Dollar", AccountKind::cash, Currency::usd, {}}, 100, 1270000});
    EXPECT_EQ(summary.totalUzs(), 1270300);
    EXPECT_TRUE(summary.isMixedCurrency());
}

TEST(CashQuery, copyWithKeepsTheOrderAndClearsOnlyWhatIsAsked) {
    const CashQuery start{QStringLiteral("w1"), CashDirection::income, QStringLiteral("o1")};
    EXPECT_EQ(start.copyWith({.clearAccount = true}), (CashQuery{std::nullopt, CashDirection::income, "o1"}));
    EXPECT_EQ(start.copyWith({.direction = CashDirection::expense}), (CashQuery{"w1", CashDirection::expense, "o1"}));
    EXPECT_EQ(start.copyWith({.accountId = QStringLiteral("w2"), .clearDirection = true}),
              (CashQuery{"w2", std::nullopt, "o1"}));
    // Clearing wins over a value given with it.
    EXPECT_EQ(start.copyWith({.accountId = QStringLiteral("w2"), .clearAccount = true}).accountId, std::nullopt);
}

// The moment is stored in UTC, so groupByDay has to turn it back into local time to find the day.
// The account currency stays at its default, which the day totals count as so'm.
CashEntryView viewAt(const QString& id, const QDateTime& when, CashDirection direction, qint64 amount) {
    CashEntryView view;
    view.entry.id = id;
    view.entry.occurredAt = when.toUTC();
    view.entry.direction = direction;
    view.entry.amount = amount;
    return view;
}

TEST(CashDayGroups, localDaysInTheOrderFirstSeenWithTheirTotals) {
    // Newest first, as the query gives them: 00:30 and 23:30 lie on two days.
    const QList<CashDayGroup> groups = groupByDay({
        viewAt("c", local(2024, 3, 16, 0, 30), CashDirection::expense, 200000),
        viewAt("b", local(2024, 3, 15, 23, 30), CashDirection::income, 500000),
        viewAt("a", local(2024, 3, 15, 9, 0), CashDirection::expense, 200000),
    });
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].day, QDate(2024, 3, 16));
    EXPECT_EQ(groups[1].day, QDate(2024, 3, 15));
    ASSERT_EQ(groups[1].entries.size(), 2);
    EXPECT_EQ(groups[1].entries[0].entry.id, "b");
    EXPECT_EQ(groups[1].totalIn(), 500000);
    EXPECT_EQ(groups[1].totalOut(), 200000);
    EXPECT_EQ(groups[0].totalIn(), 0);
}

TEST(CashDayGroups, dayTotalsCountForeignEntriesByTheRateRule) {
    CashEntryView rated = viewAt("r", local(2024, 3, 15, 10, 0), CashDirection::income, 1000);
    rated.accountCurrency = Currency::usd;
    rated.entry.rateToUzs = 1265000;
    CashEntryView rateless = viewAt("n", local(2024, 3, 15, 11, 0), CashDirection::income, 1000);
    rateless.accountCurrency = Currency::usd;
    CashEntryView tooLow = viewAt("l", local(2024, 3, 15, 12, 0), CashDirection::expense, 1000);
    tooLow.accountCurrency = Currency::usd;
    tooLow.entry.rateToUzs = 99999;
    CashEntryView som = viewAt("s", local(2024, 3, 15, 13, 0), CashDirection::expense, 70000);
    // A rate on a so'm entry changes nothing.
    som.entry.rateToUzs = 1265000;
    const QList<CashDayGroup> groups = groupByDay({som, tooLow, rateless, rated});
    ASSERT_EQ(groups.size(), 1);
    // Only rated adds here, 1000 x 1 265 000 / 100; rateless would add 1000 more if its cents were
    // taken for tiyin.
    EXPECT_EQ(groups[0].totalIn(), 12650000);
    // The rate of 99 999 lies just under the least one accepted, so tooLow adds 0 and the 70 000
    // is som alone.
    EXPECT_EQ(groups[0].totalOut(), 70000);
}

// The previous span is cut to the part already elapsed in the current one, so both cover a like
// stretch. Wednesday 15:00 is two days and 15 hours after Monday 11 March, and the same distance
// from 4 March ends on 6 March at 15:00. By that count 31 March 15:00 would reach 2 March, so the
// cap keeps the two spans from overlapping.
TEST(SpendingWindows, weeksStartOnMondayAndMonthsOnTheFirst) {
    const struct {
        SpendingPeriod period;
        QDateTime now;
        QDateTime currentStart;
        QDateTime previousStart;
        QDateTime previousEnd;
    } cases[] = {
        // Wednesday 15:00.
        {SpendingPeriod::week, local(2024, 3, 13, 15), local(2024, 3, 11), local(2024, 3, 4), local(2024, 3, 6, 15)},
        // Sunday: the week began six days before.
        {SpendingPeriod::week, local(2024, 3, 17, 10), local(2024, 3, 11), local(2024, 3, 4), local(2024, 3, 10, 10)},
        // Monday 00:30.
        {SpendingPeriod::week, local(2024, 3, 11, 0, 30), local(2024, 3, 11), local(2024, 3, 4),
         local(2024, 3, 4, 0, 30)},
        // 31 March against all of February: capped at the current start.
        {SpendingPeriod::month, local(2024, 3, 31, 15), local(2024, 3, 1), local(2024, 2, 1), local(2024, 3, 1)},
        {SpendingPeriod::month, local(2024, 3, 15, 12), local(2024, 3, 1), local(2024, 2, 1), local(2024, 2, 15, 12)},
        // January looks back into December of the year before.
        {SpendingPeriod::month, local(2025, 1, 10, 8), local(2025, 1, 1), local(2024, 12, 1), local(2024, 12, 10, 8)},
        // A week that began in the year before.
        {SpendingPeriod::week, local(2025, 1, 1, 10), local(2024, 12, 30), local(2024, 12, 23), local(2024, 12, 25, 10)},
        // Across a change of clocks where the zone has one: still midnights.
        {SpendingPeriod::week, local(2024, 11, 4, 9), local(2024, 11, 4), local(2024, 10, 28), local(2024, 10, 28, 9)},
    };
    for (const auto& c : cases) {
        const SpendingWindows w = spendingWindows(c.period, c.now);
        const std::string at = c.now.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(w.currentStart, c.currentStart) << at;
        EXPECT_EQ(w.previousStart, c.previousStart) << at;
        EXPECT_EQ(w.previousEnd, c.previousEnd) << at;
    }
}

// Last week's or month's span ends at now's clock a period ago; on a spring
// change that clock did not exist, and the span ends at the first moment
// after the jump instead of matching nothing.
TEST(SpendingWindows, aPreviousEndTheClocksSkippedIsTheFirstMomentAfterTheJump) {
    // Expected ends are UTC instants, so they mean the same whichever zone is in force when the
    // table is built.
    const auto utc = [](int y, int m, int d, int h, int min) { return QDateTime(QDate(y, m, d), QTime(h, min), Qt::UTC); };
    const struct {
        const char* zone;
        SpendingPeriod period;
        // Kept as a date and a clock, not a QDateTime, because the zone is switched only inside
        // the loop and now must be built after that.
        QDate day;
        QTime time;
        // A skipped clock is read at the offset from before the jump: 02:30 at -05:00 is 07:30
        // UTC, which shows as 03:30 once the clocks have moved. Chatham's 03:00 at +12:45 is
        // likewise 14:15 UTC on the day before.
        QDateTime previousEnd;  // UTC
    } cases[] = {
        // New York skipped 02:00-03:00 on Sunday 9 March 2025: 03:30 EDT.
        {"America/New_York", SpendingPeriod::week, QDate(2025, 3, 16), QTime(2, 30), utc(2025, 3, 9, 7, 30)},
        {"America/New_York", SpendingPeriod::month, QDate(2025, 4, 9), QTime(2, 30), utc(2025, 3, 9, 7, 30)},
        // Chatham skipped 02:45-03:45 on Sunday 28 September 2025: 04:00 +13:45.
        {"Pacific/Chatham", SpendingPeriod::week, QDate(2025, 10, 5), QTime(3, 0), utc(2025, 9, 27, 14, 15)},
        {"Pacific/Chatham", SpendingPeriod::month, QDate(2025, 10, 28), QTime(3, 0), utc(2025, 9, 27, 14, 15)},
        // A clock that existed stays as it is.
        {"Pacific/Chatham", SpendingPeriod::week, QDate(2025, 10, 5), QTime(4, 0), utc(2025, 9, 27, 14, 15)},
        {"America/New_York", SpendingPeriod::week, QDate(2025, 3, 16), QTime(1, 30), utc(2025, 3, 9, 6, 30)},
    };
    for (const auto& c : cases) {
        borvik::testing::ScopedZone zone(c.zone);
        const QDateTime now(c.day, c.time);
        ASSERT_TRUE(now.isValid()) << c.zone;
        const SpendingWindows w = spendingWindows(c.period, now);
        const std::string at = std::string(c.zone) + " " + now.toString(Qt::ISODate).toStdString();
        EXPECT_TRUE(w.previousEnd.isValid()) << at;
        EXPECT_EQ(w.previousEnd.toUTC(), c.previousEnd) << at;
        // An end at or before the start would make a span that matches no entry.
        EXPECT_LT(w.previousStart, w.previousEnd) << at;
    }
}

TEST(SpendingComparison, mergesByNameAndPutsTheBiggestChangeFirst) {
    // Rows with the same name are summed first, so Ovqat becomes 10 000 + 500, and a name found on
    // one side only gets 0 on the other. Sorting goes by the size of the change regardless of
    // sign, which puts Taksi's fall above Ovqat's rise.
    const QList<CategoryComparison> merged = mergeComparisons(
        {{"Ovqat", 10000, 1}, {"Ijara", 100000, 1}, {"—", 5, 1}, {"Ovqat", 500, 2}},
        {{"Ijara", 40000, 1}, {"Taksi", 30000, 1}, {"—", 5, 1}});
    ASSERT_EQ(merged.size(), 4);
    // 60 000 up, 30 000 down, 10 500 up; the unchanged "—" last.
    EXPECT_EQ(merged[0], (CategoryComparison{"Ijara", 100000, 40000}));
    EXPECT_EQ(merged[1], (CategoryComparison{"Taksi", 0, 30000}));
    EXPECT_EQ(merged[2], (CategoryComparison{"Ovqat", 10500, 0}));
    EXPECT_EQ(merged[3], (CategoryComparison{"—", 5, 5}));
    // Equal changes keep the order names first appeared in.
    const QList<CategoryComparison> tie = mergeComparisons({{"B", 10, 1}, {"A", 10, 1}}, {});
    EXPECT_EQ(tie[0].name, "B");
}

TEST(SpendingComparison, expensePercentNeedsAPreviousExpense) {
    SpendingComparison c;
    EXPECT_TRUE(c.isEmpty());
    c.currentExpense = 500000;
    EXPECT_FALSE(c.expensePercent());
    c.previousExpense = 400000;
    // A fraction, not a number out of 100: (500 000 - 400 000) / 400 000. With a previous expense
    // of 0 there is nothing to divide by, so the result above is empty.
    EXPECT_DOUBLE_EQ(*c.expensePercent(), 0.25);
    c.currentExpense = 200000;
    EXPECT_DOUBLE_EQ(*c.expensePercent(), -0.5);
    EXPECT_FALSE(c.isEmpty());
}

TEST(CashOrder, copyWithReplacesGivenFieldsAndClearsTheDueDate) {
    CashOrder order;
    order.id = "o1";
    order.customerId = "c1";
    order.title = "Eshik";
    order.dueDate = QDate(2024, 5, 1);
    order.counterparty = QStringLiteral("Ali");
    const CashOrder done = order.copyWith({.status = OrderStatus::done});
    EXPECT_EQ(done.status, OrderStatus::done);
    EXPECT_EQ(done.dueDate, QDate(2024, 5, 1));
    EXPECT_EQ(done.customerId, "c1");
    // The June date loses to clearDueDate. The counterparty gets no such flag here; an empty
    // optional passed for it clears the name.
    const CashOrder cleared = order.copyWith({.clearDueDate = true, .counterparty = std::optional<QString>(),
                                              .dueDate = QDate(2024, 6, 1)});
    EXPECT_FALSE(cleared.dueDate);
    EXPECT_FALSE(cleared.counterparty);
    OrderSummary summary{order, 40000, 15000, 100000, false};
    // Profit is 40 000 - 15 000 and outstanding is 100 000 - 40 000, so the first amount enters
    // both.
    EXPECT_EQ(summary.profit(), 25000);
    EXPECT_EQ(summary.outstanding(), 60000);
}

TEST(ScheduledPayment, dueMomentFromTheStoredTime) {
    // The hour decides: if it does not parse or lies out of range, the bill falls due at 09:00, as
    // it does with no time at all. A missing or unreadable minute only becomes 0, so "7" means
    // 07:00 and "10:xx" means 10:00.
    const struct {
        std::optional<QString> time;
        QTime expected;
    } cases[] = {
        {std::nullopt, QTime(9, 0)},
        {QStringLiteral("18:30"), QTime(18, 30)},
        {QStringLiteral("7"), QTime(7, 0)},
        {QStringLiteral("ab:cd"), QTime(9, 0)},
        {QStringLiteral("10:xx"), QTime(10, 0)},
        // Stored by another device as no time of day: it counts as none.
        {QStringLiteral("25:00"), QTime(9, 0)},
    };
    for (const auto& c : cases) {
        ScheduledPayment bill;
        bill.dueDate = QDate(2024, 3, 20);
        bill.dueTime = c.time;
        EXPECT_EQ(bill.dueAt(), QDateTime(QDate(2024, 3, 20), c.expected)) << c.time.value_or("none").toStdString();
    }
}

TEST(ScheduledPayment, daysUntilAndOverdueCountLocalDays) {
    ScheduledPayment bill;
    bill.dueDate = QDate(2024, 3, 15);
    // Dates are compared, not elapsed time: 23:59 on the due day is still 0, and two minutes later
    // the count is -1.
    EXPECT_EQ(bill.daysUntil(local(2024, 3, 15, 23, 59)), 0);
    EXPECT_EQ(bill.daysUntil(local(2024, 3, 14, 0, 1)), 1);
    EXPECT_EQ(bill.daysUntil(local(2024, 3, 16, 0, 1)), -1);
    EXPECT_FALSE(bill.isOverdue(local(2024, 3, 15, 22)));
    EXPECT_TRUE(bill.isOverdue(local(2024, 3, 16, 0, 1)));
    // A linked entry marks the bill as paid, which ends overdue however late it is, here 17 days
    // on.
    bill.paidEntryId = QStringLiteral("e1");
    EXPECT_FALSE(bill.isOverdue(local(2024, 4, 1)));
}

TEST(ScheduledPayment, nextMonthClampsToTheMonthsLastDay) {
    EXPECT_EQ(nextMonthOf(QDate(2025, 1, 31)), QDate(2025, 2, 28));
    EXPECT_EQ(nextMonthOf(QDate(2024, 1, 31)), QDate(2024, 2, 29));
    EXPECT_EQ(nextMonthOf(QDate(2024, 12, 15)), QDate(2025, 1, 15));
    EXPECT_EQ(nextMonthOf(QDate(2024, 3, 31)), QDate(2024, 4, 30));
    // Each copy starts from the one before: the 31st stays the 28th after February.
    EXPECT_EQ(nextMonthOf(nextMonthOf(QDate(2025, 1, 31))), QDate(2025, 3, 28));
}

TEST(ScheduledPayment, reminderListsAndTimeText) {
    // The order is kept as written, not sorted. Pieces that are empty or not numbers are dropped,
    // so one bad piece does not lose the others.
    EXPECT_EQ(parseDayList("2,1"), (QList<int>{2, 1}));
    EXPECT_EQ(parseDayList(""), QList<int>{});
    EXPECT_EQ(parseDayList("3,,x,1"), (QList<int>{3, 1}));
    EXPECT_EQ(parseDayList(" 3, x ,1 "), (QList<int>{3, 1}));
    EXPECT_EQ(joinDayList({2, 1, 0, 3}), "2,1,0,3");
    EXPECT_EQ(joinDayList({}), "");
    EXPECT_EQ(dueTimeText(7, 5), "07:05");

    ScheduledPayment bill;
    bill.dueTime = QStringLiteral("08:00");
    bill.accountId = QStringLiteral("w1");
    const ScheduledPayment changed = bill.copyWith({.clearDueTime = true, .dueTime = QStringLiteral("09:00"),
                                                    .paidEntryId = std::optional<QString>(QStringLiteral("e1"))});
    EXPECT_FALSE(changed.dueTime);
    EXPECT_EQ(changed.paidEntryId, "e1");
    EXPECT_EQ(changed.accountId, "w1");
}

}  // namespace
