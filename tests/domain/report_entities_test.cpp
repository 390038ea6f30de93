/*
 * Checks the date arithmetic and sums behind the reports: the range a period covers, the grouping
 * of daily cashflow into weeks and months, and the balance and totals of a customer statement.
 */
#include <gtest/gtest.h>

#include "domain/entities/report.h"

using namespace borvik;

namespace {

QDateTime localNoon(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(12, 0)); }

// Both ends belong to the range, so a week reaches back 6 days, from 10 to 4 January. The lengths
// are fixed at 7, 30, 90 and 365 days rather than calendar units: a month ending on 1 March 2024
// starts on 1 February (29 + 1 days), and a year ending that day starts on 3 March 2023 because 29
// February lies between.
TEST(ReportPeriod, rangeEndsTodayAndCountsCalendarDays) {
    const struct {
        ReportPeriod period;
        QDateTime now;
        QDate from;
        QDate to;
    } cases[] = {
        {ReportPeriod::week, localNoon(2024, 1, 10), QDate(2024, 1, 4), QDate(2024, 1, 10)},
        {ReportPeriod::year, localNoon(2024, 3, 1), QDate(2023, 3, 3), QDate(2024, 3, 1)},
        {ReportPeriod::month, localNoon(2024, 3, 1), QDate(2024, 2, 1), QDate(2024, 3, 1)},
        {ReportPeriod::quarter, localNoon(2024, 3, 31), QDate(2024, 1, 2), QDate(2024, 3, 31)},
        // Spans a daylight-saving change where the zone has one: still whole days.
        {ReportPeriod::week, QDateTime(QDate(2024, 3, 12), QTime(0, 0)), QDate(2024, 3, 6), QDate(2024, 3, 12)},
        {ReportPeriod::month, QDateTime(QDate(2024, 11, 20), QTime(0, 30)), QDate(2024, 10, 22),
         QDate(2024, 11, 20)},
    };
    for (const auto& c : cases) {
        const ReportRange r = ReportPeriods::rangeEndingAt(c.period, c.now);
        EXPECT_EQ(r.from, c.from) << c.now.toString().toStdString();
        EXPECT_EQ(r.to, c.to) << c.now.toString().toStdString();
    }
}

// A week may start in an earlier month than its days: 31 January and 1 February both fall under
// Monday 29 January and sum to 3 and 3. By month the same two days part, leaving January with 100
// + 50 + 0 + 1 = 151 in and 0 + 5 + 7 + 1 = 13 out.
TEST(GroupCashflow, weeksAreKeyedOnMondaysAndMonthsOnTheFirst) {
    const QList<CashflowPoint> daily = {
        {QDate(2024, 1, 7), 100, 0},   // Sunday
        {QDate(2024, 1, 8), 50, 5},    // Monday
        {QDate(2024, 1, 10), 0, 7},    // Wednesday
        {QDate(2024, 1, 31), 1, 1},
        {QDate(2024, 2, 1), 2, 2},
    };
    EXPECT_EQ(groupCashflow(daily, ReportGranularity::day), daily);
    EXPECT_EQ(groupCashflow(daily, ReportGranularity::week),
              (QList<CashflowPoint>{{QDate(2024, 1, 1), 100, 0},
                                    {QDate(2024, 1, 8), 50, 12},
                                    {QDate(2024, 1, 29), 3, 3}}));
    EXPECT_EQ(groupCashflow(daily, ReportGranularity::month),
              (QList<CashflowPoint>{{QDate(2024, 1, 1), 151, 13}, {QDate(2024, 2, 1), 2, 2}}));
    EXPECT_EQ(ReportPeriods::granularity(ReportPeriod::quarter), ReportGranularity::week);
    EXPECT_EQ(ReportPeriods::granularity(ReportPeriod::year), ReportGranularity::month);
    EXPECT_EQ(ReportPeriods::granularity(ReportPeriod::month), ReportGranularity::day);
}

TEST(CustomerStatement, closingIsTheLastRunningBalanceOrTheOpening) {
    CustomerStatement s;
    s.opening = 1234;
    EXPECT_EQ(s.closing(), 1234);
    EXPECT_TRUE(s.isEmpty());
    // Each row carries its running balance: 1234 + 500 = 1734, then 1734 - 1701 = 33, which
    // becomes the closing balance.
    s.rows = {{QDate(2024, 1, 1), 500, 0, 1734, std::nullopt, 7},
              {QDate(2024, 1, 2), 0, 1701, 33, QStringLiteral("cash"), std::nullopt}};
    EXPECT_EQ(s.closing(), 33);
    EXPECT_EQ(s.totalDebit(), 500);
    EXPECT_EQ(s.totalCredit(), 1701);
}

}  // namespace
