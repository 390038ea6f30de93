/*
 * Checks the dashboard figures, the top debtors and the recent entries against small ledgers whose
 * sums can be done by hand. Each test fixes the day, writes customers, debts and payments, and
 * reads the result through a watch on the repository. Two tests hold on to the watch to see that
 * it recomputes after a write and recovers after a failed load.
 */
#include <gtest/gtest.h>

#include "core/utils/clock.h"
#include "data/repositories/local_dashboard_repository.h"
#include "sql_ledger.h"

using namespace borvik;
using namespace borvik::testing;

namespace {

class DashboardTest : public ::testing::Test {
protected:
    SqlLedger f;
    // Declared after f because it is built from f's database; being destroyed in reverse order, it
    // also goes before that database does.
    LocalDashboardRepository repo{std::make_shared<const LedgerDao>(*f.db, QStringLiteral("shop-1"), QStringLiteral("user-1"))};

    // Returns the watch's first result. A load error is thrown again here, so the test fails with
    // the original exception.
    DashboardData read() {
        auto w = repo.watchDashboard();
        EXPECT_TRUE(waitUntil([&] { return w->hasValue() || w->error(); }));
        if (w->error()) {
            std::rethrow_exception(w->error());
        }
        return w->value();
    }
};

TEST_F(DashboardTest, emptyShopIsAllZero) {
    // The day must be fixed before read(), since today, overdue and the month are all taken from
    // it.
    FixedClock clock(localNoon(QDate(2024, 3, 15)));
    const DashboardData d = read();
    // Sums over no rows must come out as zeros equal to a default summary.
    EXPECT_EQ(d.summary, DashboardSummary{});
    EXPECT_TRUE(d.topDebtors.isEmpty());
    EXPECT_TRUE(d.recent.isEmpty());
}

// Live rows only, cancelled debts nowhere, archived customers counted,
// soft-deleted and missing customers out of the balances but their rows in
// the day figures.
TEST_F(DashboardTest, figuresCountLiveRowsAndTheBalanceRule) {
    FixedClock clock(localNoon(QDate(2024, 3, 15)));
    f.customer({"A", "Aziz"});
    f.customer({"B", "Botir"});
    f.customer({.id = "C", .name = "Charos", .archived = true});
    f.customer({.id = "D", .name = "Dilnoza", .deleted = true});
    f.customer({.id = "X", .name = "Other", .shopId = "shop-2"});
    // A: 100000 + 12345 - 30000 - 100 = 82245
    f.debt({.id = "a1", .customerId = "A", .amount = 100000, .debtDate = "2024-02-10", .dueDate = "2024-03-20",
            .createdAt = 1700000010});
    f.debt({.id = "a2", .customerId = "A", .amount = 50000, .debtDate = "2024-03-02", .dueDate = "2024-03-01",
            .status = "cancelled"});
    f.debt({.id = "a3", .customerId = "A", .amount = 12345, .remaining = 0, .debtDate = "2024-03-03",
            .dueDate = "2024-03-14", .status = "closed"});
    f.debt({.id = "a4", .customerId = "A", .amount = 77777, .debtDate = "2024-03-10", .dueDate = "2024-03-01",
            .deleted = true});
    f.payment({.id = "ap1", .customerId = "A", .amount = 30000, .paymentDate = "2024-03-15", .createdAt = 1700000100});
    // Dated tomorrow: it lowers A's balance at once, but stays out of the figures for today and
    // for the month.
    f.payment({.id = "ap2", .customerId = "A", .amount = 100, .paymentDate = "2024-03-16"});
    f.payment({.id = "ap3", .customerId = "A", .amount = 999, .paymentDate = "2024-03-15", .deleted = true});
    // B: an advance of 15000
    f.debt({.id = "b1", .customerId = "B", .amount = 10000, .remaining = 0, .debtDate = "2024-01-05",
            .status = "closed"});
    f.payment({.id = "bp1", .customerId = "B", .amount = 25000, .paymentDate = "2024-03-01"});
    // C (archived): owes 20000, its debt partly paid and due yesterday
    f.debt({.id = "c1", .customerId = "C", .amount = 40000, .remaining = 20000, .debtDate = "2024-02-01",
            .dueDate = "2024-03-14", .status = "partial"});
    f.payment({.id = "cp1", .customerId = "C", .amount = 20000, .paymentDate = "2024-02-20"});
    // D (soft-deleted customer) and E (no customer row)
    f.debt({.id = "d1", .customerId = "D", .amount = 9000, .debtDate = "2024-03-10", .dueDate = "2024-03-01"});
    f.payment({.id = "dp1", .customerId = "D", .amount = 1000, .paymentDate = "2024-03-15", .createdAt = 1700000200});
    f.debt({.id = "e1", .customerId = "E", .amount = 5000, .debtDate = "2024-03-05", .dueDate = "2024-03-15"});
    f.payment({.id = "ep1", .customerId = "E", .amount = 700, .paymentDate = "2024-03-15", .createdAt = 1700000300});
    // Another shop
    f.debt({.id = "x1", .customerId = "X", .amount = 999999, .debtDate = "2024-03-15", .dueDate = "2024-03-01",
            .shopId = "shop-2"});
    f.payment({.id = "xp1", .customerId = "X", .amount = 5, .paymentDate = "2024-03-15", .shopId = "shop-2"});

    const DashboardData d = read();
    // A's 82245 plus C's 20000. B's advance of 15000 is not set off against them, and D and E have
    // no balance here, which also leaves two debtors.
    EXPECT_EQ(d.summary.totalDebt, 102245);
    EXPECT_EQ(d.summary.debtorCount, 2);
    // 30000 from A, 1000 from D and 700 from E; the payments do not need a live customer.
    EXPECT_EQ(d.summary.todayPaid, 31700);
    // c1 with 20000 left and d1 with 9000. e1 is due today and so not yet overdue, and a3 is past
    // its day but has nothing remaining.
    EXPECT_EQ(d.summary.overdueCount, 2);
    EXPECT_EQ(d.summary.overdueTotal, 29000);  // remaining amounts, not full ones
    // a3's 12345, d1's 9000 and e1's 5000. The month's other two debts of A are cancelled or
    // deleted.
    EXPECT_EQ(d.summary.monthGiven, 26345);
    // 30000 + 25000 + 1000 + 700, where the 25000 is B's payment on the first.
    EXPECT_EQ(d.summary.monthReturned, 56700);  // the 1st counts, tomorrow does not

    ASSERT_EQ(d.topDebtors.size(), 2);
    EXPECT_EQ(d.topDebtors[0].fullName, QStringLiteral("Aziz"));
    EXPECT_EQ(d.topDebtors[0].balance, 82245);
    EXPECT_EQ(d.topDebtors[1].fullName, QStringLiteral("Charos"));

    // Twelve live rows qualify, six debts and six payments. The list stops at ten, which drops the
    // two oldest, c1 and b1.
    ASSERT_EQ(d.recent.size(), 10);
    EXPECT_EQ(d.recent[0].day, QDate(2024, 3, 16));
    // Same day: latest created first; a missing customer shows "—".
    EXPECT_EQ(d.recent[1].customerName, QStringLiteral("—"));
    EXPECT_EQ(d.recent[2].customerName, QStringLiteral("Dilnoza"));
    // The three payments of 15 March come by created_at, 1700000300, then 200, then 100 at the
    // end, so A's is last of them.
    EXPECT_EQ(d.recent[3].amount, 30000);
    EXPECT_FALSE(d.recent[3].isDebt);
    EXPECT_EQ(d.recent[4].amount, 9000);
    EXPECT_TRUE(d.recent[4].isDebt);
    EXPECT_EQ(d.recent[9].day, QDate(2024, 2, 10));
    EXPECT_EQ(d.recent[9].amount, 100000);
    for (const RecentEntry& e : d.recent) {
        EXPECT_NE(e.amount, 50000) << "cancelled debt listed";
        EXPECT_NE(e.amount, 77777) << "deleted debt listed";
    }
}

TEST_F(DashboardTest, firstDayOfMonthCoversThatDayAlone) {
    // On the first, today and the month to date are the same single day, so the rows of 31 March
    // must fall out of all three figures.
    FixedClock clock(localNoon(QDate(2024, 4, 1)));
    f.customer({"A", "Aziz"});
    f.debt({.id = "a1", .customerId = "A", .amount = 300, .debtDate = "2024-03-31"});
    f.debt({.id = "a2", .customerId = "A", .amount = 200, .debtDate = "2024-04-01"});
    f.payment({.id = "p1", .customerId = "A", .amount = 20, .paymentDate = "2024-03-31"});
    f.payment({.id = "p2", .customerId = "A", .amount = 10, .paymentDate = "2024-04-01"});
    const DashboardData d = read();
    EXPECT_EQ(d.summary.monthGiven, 200);
    EXPECT_EQ(d.summary.monthReturned, 10);
    EXPECT_EQ(d.summary.todayPaid, 10);
}

TEST_F(DashboardTest, topDebtorsAreTheFiveLargestAndAdvancesNever) {
    FixedClock clock(localNoon(QDate(2024, 3, 15)));
    // Deliberately unsorted, so the expected order cannot come from the order of insertion.
    const qint64 owed[] = {50, 500, 300, 100, 400, 200};
    for (int i = 0; i < 6; ++i) {
        const QString id = QStringLiteral("c%1").arg(i);
        f.customer({id, QStringLiteral("N%1").arg(owed[i])});
        f.debt({.id = id + "d", .customerId = id, .amount = owed[i] * 100, .debtDate = "2024-03-01"});
    }
    f.customer({"adv", "Advance"});
    // A payment with no debt makes the balance -1, an advance, which belongs neither in the list
    // nor in the count.
    f.payment({.id = "advp", .customerId = "adv", .amount = 1, .paymentDate = "2024-03-01"});
    const DashboardData d = read();
    QStringList names;
    for (const TopDebtor& t : d.topDebtors) {
        names << t.fullName;
    }
    EXPECT_EQ(names, (QStringList{"N500", "N400", "N300", "N200", "N100"}));
    // The sixth debtor, N50, is cut from the list of five but still counted.
    EXPECT_EQ(d.summary.debtorCount, 6);
}

TEST_F(DashboardTest, watchRecomputesAfterAPaymentIsWritten) {
    FixedClock clock(localNoon(QDate(2024, 3, 15)));
    f.customer({"A", "Aziz"});
    f.debt({.id = "a1", .customerId = "A", .amount = 1000, .debtDate = "2024-03-01"});
    auto w = repo.watchDashboard();
    ASSERT_TRUE(waitUntil([&] { return w->hasValue(); }));
    EXPECT_EQ(w->value().summary.totalDebt, 1000);
    f.payment({.id = "p1", .customerId = "A", .amount = 400, .paymentDate = "2024-03-15"});
    // The watch already holds a value from the first wait, so this polls until the rerun replaces
    // it: 1000 - 400 = 600.
    ASSERT_TRUE(waitUntil([&] { return w->value().summary.totalDebt == 600; }));
    EXPECT_EQ(w->value().summary.todayPaid, 400);
}

TEST_F(DashboardTest, unreadableDayKeyFailsTheLoadAndTheNextWriteRetries) {
    FixedClock clock(localNoon(QDate(2024, 3, 15)));
    f.customer({"A", "Aziz"});
    // Day keys are written year first; this one cannot be read as a day, and the load has to
    // report that instead of skipping the debt.
    f.debt({.id = "a1", .customerId = "A", .amount = 1000, .debtDate = "15.03.2024"});
    auto w = repo.watchDashboard();
    // The error is an exception pointer, which turns into a bool only when asked explicitly.
    ASSERT_TRUE(waitUntil([&] { return bool(w->error()); }));
    f.exec(QStringLiteral("UPDATE debts SET debt_date = '2024-03-15'"));
    // The same watch must load again after the repair, and the old error must be gone along with
    // it.
    ASSERT_TRUE(waitUntil([&] { return w->hasValue() && !w->error(); }));
    EXPECT_EQ(w->value().recent.size(), 1);
}

}  // namespace
