/*
 * Checks the ledger's report queries against rows written straight into an in-memory database, so
 * an expected sum can be worked out from the inserts above it. ReportTest holds a clock set to
 * noon on 15 March 2024, a SqlLedger that writes the rows and a repository that reads the same
 * database as shop-1. A test inserts what it needs, awaits a repository call and compares the
 * result, often with its order. StatementTest adds a shared set of rows around February 2024 for
 * account statements. Days late, bucket borders and report periods are worked out from that 15
 * March, so moving the clock changes the expected values.
 */
#include <gtest/gtest.h>

#include "core/utils/clock.h"
#include "data/repositories/local_report_repository.h"
#include "sql_ledger.h"

using namespace borvik;
using namespace borvik::testing;

namespace {

// gtest builds a new fixture for each test, so no rows carry over from one test to the next.
// Members are initialised in the order they are declared: the LedgerDao inside repo is built from
// *f.db, so f has to stay above repo. Teardown runs the other way and ends the repository before
// its database.
class ReportTest : public ::testing::Test {
protected:
    FixedClock clock{localNoon(QDate(2024, 3, 15))};
    SqlLedger f;
    // The shop id has to equal SqlLedger::shop, the shop that inserted rows get by default; with
    // another one the queries would not see them.
    LocalReportRepository repo{std::make_shared<const LedgerDao>(*f.db, QStringLiteral("shop-1"), QStringLiteral("user-1"))};
};

// The rows sit on both sides of each bucket border: 7 days late still falls in 1-7 and 8 days in
// 8-30, 30 days in 8-30 and 31 in 30+. Open and partial debts count, while closed, cancelled, not
// yet due, undated and soft-deleted ones stay out.
TEST_F(ReportTest, overdueBucketsByDaysLateWithTodayFirst) {
    f.customer({"A", "Aziz"});
    const struct {
        const char* id;
        const char* due;
        const char* status;
        qint64 remaining;
    } debts[] = {
        {"t", "2024-03-15", "open", 1},         // due today
        {"l1", "2024-03-14", "partial", 10},    // 1 day late
        {"l7", "2024-03-08", "open", 20},       // 7
        {"l8", "2024-03-07", "open", 300},      // 8
        {"l30", "2024-02-14", "open", 400},     // 30
        {"l31", "2024-02-13", "partial", 5000}, // 31
        {"cl", "2024-03-01", "closed", 7},
        {"ca", "2024-03-01", "cancelled", 7},
        {"future", "2024-03-16", "open", 7},
    };
    for (const auto& d : debts) {
        // The amount is the same large number in each row, so a bucket that summed amount instead
        // of remaining would show at once.
        f.debt({.id = d.id, .customerId = "A", .amount = 99999, .remaining = d.remaining, .debtDate = "2024-01-01",
                .dueDate = QString::fromLatin1(d.due), .status = QString::fromLatin1(d.status)});
    }
    f.debt({.id = "nodue", .customerId = "A", .amount = 5, .debtDate = "2024-01-01"});
    f.debt({.id = "gone", .customerId = "A", .amount = 5, .debtDate = "2024-01-01", .dueDate = "2024-01-01",
            .deleted = true});

    const auto buckets = await(repo.overdue());
    // Each bucket holds its name, the number of debts and the sum left to pay: l1 and l7 give 10 +
    // 20 = 30, l8 and l30 give 300 + 400 = 700.
    EXPECT_EQ(buckets, (QList<OverdueBucket>{{"today", 1, 1}, {"1-7", 2, 30}, {"8-30", 2, 700}, {"30+", 1, 5000}}));
}

// A bucket without debts comes back as a zero row instead of being left out, so a reader of the
// list can count on four entries in this order.
TEST_F(ReportTest, shopWithoutOverdueStillGetsFourEmptyBuckets) {
    const auto buckets = await(repo.overdue());
    EXPECT_EQ(buckets, (QList<OverdueBucket>{{"today", 0, 0}, {"1-7", 0, 0}, {"8-30", 0, 0}, {"30+", 0, 0}}));
}

// Each customer stands for one rule. Aziz mixes open, closed and cancelled debts with payments,
// Botir is archived but still owes, Zero has paid in full, Negative has paid without owing, Gone
// is soft-deleted and DueToday is not late yet. Only a balance above zero on a customer that is
// not deleted makes a debtor, which leaves three, largest balance first.
TEST_F(ReportTest, debtorsListOwingCustomersWithOverdueDaysAndLastPayment) {
    f.customer({"A", "Aziz"});
    f.customer({.id = "B", .name = "Botir", .archived = true});
    f.customer({"Z", "Zero"});
    f.customer({"N", "Negative"});
    f.customer({.id = "G", .name = "Gone", .deleted = true});
    f.customer({"T", "DueToday"});
    f.debt({.id = "a1", .customerId = "A", .amount = 1000, .debtDate = "2024-01-01", .dueDate = "2024-03-05"});
    f.debt({.id = "a2", .customerId = "A", .amount = 1000, .debtDate = "2024-01-01", .dueDate = "2024-02-01",
            .status = "closed"});
    f.debt({.id = "a3", .customerId = "A", .amount = 800, .debtDate = "2024-01-01", .dueDate = "2024-01-01",
            .status = "cancelled"});
    f.payment({.id = "ap1", .customerId = "A", .amount = 150, .paymentDate = "2024-03-01"});
    f.payment({.id = "ap2", .customerId = "A", .amount = 50, .paymentDate = "2024-02-01"});
    f.debt({.id = "b1", .customerId = "B", .amount = 5000, .debtDate = "2024-01-01"});
    f.debt({.id = "z1", .customerId = "Z", .amount = 100, .debtDate = "2024-01-01"});
    f.payment({.id = "zp", .customerId = "Z", .amount = 100, .paymentDate = "2024-01-02"});
    f.payment({.id = "np", .customerId = "N", .amount = 1, .paymentDate = "2024-01-02"});
    f.debt({.id = "g1", .customerId = "G", .amount = 9000, .debtDate = "2024-01-01"});
    f.debt({.id = "t1", .customerId = "T", .amount = 10, .debtDate = "2024-01-01", .dueDate = "2024-03-15"});

    const auto rows = await(repo.debtors(10));
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].customer.fullName, QStringLiteral("Botir"));
    EXPECT_TRUE(rows[0].customer.isArchived);
    EXPECT_EQ(rows[0].overdueDays, 0);  // no due day
    EXPECT_EQ(rows[1].customer.fullName, QStringLiteral("Aziz"));
    // A closed debt still counts with its full amount, because its payments are subtracted
    // separately; a cancelled one does not count. That gives 1000 + 1000 - 150 - 50 = 1800.
    EXPECT_EQ(rows[1].balance, 1800);
    EXPECT_EQ(rows[1].overdueDays, 10);  // oldest open due day 5 March, closed one ignored
    EXPECT_EQ(rows[1].lastPaymentDay, QDate(2024, 3, 1));
    EXPECT_EQ(rows[2].customer.fullName, QStringLiteral("DueToday"));
    EXPECT_EQ(rows[2].overdueDays, 0);
    EXPECT_FALSE(rows[2].lastPaymentDay.has_value());
    // The argument caps the number of rows, even though three customers owe.
    EXPECT_EQ(await(repo.debtors(1)).size(), 1);
}

// The report keeps the 200 largest rows, but its count and total speak for
// every customer who owes.
TEST_F(ReportTest, debtorCountAndTotalCoverDebtorsPastTheShownRows) {
    // Balances run from 1001 to 1205, all different, so the order of the rows and the place where
    // the list is cut are certain. The sum is 205 * 1000 + 205 * 206 / 2 = 226115.
    qint64 expected = 0;
    for (int i = 1; i <= 205; ++i) {
        const QString id = QStringLiteral("c%1").arg(i);
        f.customer({.id = id, .name = QStringLiteral("Customer %1").arg(i)});
        f.debt({.id = QStringLiteral("d%1").arg(i), .customerId = id, .amount = 1000 + i, .debtDate = "2024-03-01"});
        expected += 1000 + i;
    }
    // A customer whose balance is zero must raise neither the count nor the total.
    f.customer({"P", "Paid up"});
    f.debt({.id = "pd", .customerId = "P", .amount = 50, .debtDate = "2024-03-01"});
    f.payment({.id = "pp", .customerId = "P", .amount = 50, .paymentDate = "2024-03-02"});

    const LedgerReport r = await(repo.load(ReportPeriod::month));
    ASSERT_EQ(r.debtors.size(), LocalReportRepository::reportDebtors);
    // Largest first, 200 rows reach from 1205 down to 1205 - 199 = 1006; the customers owing 1001
    // to 1005 are counted but not listed.
    EXPECT_EQ(r.debtors.first().balance, 1205);
    EXPECT_EQ(r.debtors.last().balance, 1006);
    EXPECT_EQ(r.debtorCount, 205);
    EXPECT_EQ(r.debtTotal(), expected);
}

// BETWEEN takes both ends; day keys compare as text, across a year's end.
TEST_F(ReportTest, cashflowAndMethodsCoverBothEndsOfTheRange) {
    f.customer({"A", "Aziz"});
    // The rows named before and after lie one day outside the range, and first and last lie
    // exactly on its ends. An end that was left out, or a day too many, changes the sums below.
    const auto range = ReportRange{QDate(2023, 12, 26), QDate(2024, 1, 1)};
    f.debt({.id = "before", .customerId = "A", .amount = 1, .debtDate = "2023-12-25"});
    f.debt({.id = "first", .customerId = "A", .amount = 10, .debtDate = "2023-12-26"});
    f.debt({.id = "last", .customerId = "A", .amount = 20, .debtDate = "2024-01-01"});
    f.debt({.id = "after", .customerId = "A", .amount = 1, .debtDate = "2024-01-02"});
    f.debt({.id = "cancel", .customerId = "A", .amount = 1, .debtDate = "2023-12-27", .status = "cancelled"});
    f.payment({.id = "p1", .customerId = "A", .amount = 7, .paymentDate = "2023-12-28", .method = "card"});
    f.payment({.id = "p2", .customerId = "A", .amount = 30, .paymentDate = "2024-01-01", .method = "cash"});
    f.payment({.id = "p3", .customerId = "A", .amount = 5, .paymentDate = "2024-01-01", .method = "Card"});
    f.payment({.id = "p4", .customerId = "A", .amount = 1, .paymentDate = "2024-01-02", .method = "card"});

    // flows is static and takes the connection it reads from, so the test runs it inside a read on
    // the database. The range is captured by reference, which holds because await returns once the
    // read has given its result.
    const auto flows = await(f.db->read([&](Connection& c) {
        return LocalReportRepository::flows(c, QStringLiteral("shop-1"), range);
    }));
    // A point holds the day, the amount given and the amount taken. Days without movement get no
    // point, and neither does 27 December, whose one debt is cancelled. On 1 January the payments
    // add up to 30 + 5 = 35 whatever their method.
    EXPECT_EQ(flows.cashflow, (QList<CashflowPoint>{{QDate(2023, 12, 26), 10, 0},
                                            {QDate(2023, 12, 28), 0, 7},
                                            {QDate(2024, 1, 1), 20, 35}}));
    // "Card" is not a method name: it reads as cash, in a row of its own.
    EXPECT_EQ(flows.methods, (QList<MethodShare>{{PaymentMethod::cash, 30}, {PaymentMethod::card, 7},
                                           {PaymentMethod::cash, 5}}));
}

// The year report reads the same kind of rows as the shorter periods but folds the days of a month
// into one point, dated the first of that month. Debts from 31 January and 1 February lie a day
// apart and still land in different points.
TEST_F(ReportTest, yearReportGroupsByCalendarMonth) {
    f.customer({"A", "Aziz"});
    f.debt({.id = "d1", .customerId = "A", .amount = 100, .debtDate = "2024-01-31"});
    f.debt({.id = "d2", .customerId = "A", .amount = 200, .debtDate = "2024-02-01"});
    f.payment({.id = "p1", .customerId = "A", .amount = 50, .paymentDate = "2024-02-29"});
    const LedgerReport r = await(repo.load(ReportPeriod::year));
    // Both ends count, so the range is 365 days long. It starts on 17 March and not on the 16th,
    // because 29 February 2024 lies inside it.
    EXPECT_EQ(r.range, (ReportRange{QDate(2023, 3, 17), QDate(2024, 3, 15)}));
    EXPECT_EQ(r.cashflow, (QList<CashflowPoint>{{QDate(2024, 1, 1), 100, 0}, {QDate(2024, 2, 1), 200, 50}}));
    // The balance owed is 300 given less 50 taken.
    EXPECT_EQ(r.debtTotal(), 250);
    EXPECT_EQ(r.givenTotal(), 300);
    EXPECT_EQ(r.takenTotal(), 50);
    EXPECT_EQ(r.methodTotal(), 50);
    EXPECT_EQ(r.overdue.size(), 4);
}

// Sets up one customer with movements before, inside and after February 2024, so that a statement
// has to carry an opening balance forward. It also adds a customer of another shop and a
// soft-deleted one, for whom no statement may be given.
class StatementTest : public ReportTest {
protected:
    void SetUp() override {
        f.customer({"A", "Aziz"});
        f.customer({.id = "O", .name = "Other shop", .shopId = "shop-2"});
        f.customer({.id = "G", .name = "Gone", .deleted = true});
        // Before the range: 1 234 567,89 so'm owed, less 234 567,01 paid.
        f.debt({.id = "d0", .customerId = "A", .amount = 123456789, .debtDate = "2024-01-31"});
        f.payment({.id = "p0", .customerId = "A", .amount = 23456701, .paymentDate = "2024-01-31"});
        f.debt({.id = "dx", .customerId = "A", .amount = 555, .debtDate = "2024-01-15", .status = "cancelled"});
        f.payment({.id = "px", .customerId = "A", .amount = 777, .paymentDate = "2024-01-15", .deleted = true});
        // Inside, from its first day to its last.
        f.debt({.id = "d1", .customerId = "A", .amount = 1001, .debtDate = "2024-02-01", .createdAt = 1700000500,
                .description = "sugar", .number = 42});
        f.payment({.id = "p1", .customerId = "A", .amount = 99, .paymentDate = "2024-02-01", .createdAt = 1700000400,
                   .note = "cash at till"});
        f.debt({.id = "d2", .customerId = "A", .amount = 5, .debtDate = "2024-02-10", .status = "cancelled"});
        f.payment({.id = "p2", .customerId = "A", .amount = 100001001, .paymentDate = "2024-02-29"});
        // After.
        f.debt({.id = "d3", .customerId = "A", .amount = 1, .debtDate = "2024-03-01"});
    }
};

TEST_F(StatementTest, openingAndRunningBalanceAreExactToTheTiyin) {
    // Customer ids are stored padded, so a lookup by the bare "A" would find nobody.
    const auto s = await(repo.statement(SqlLedger::pad("A"), QDate(2024, 2, 1), QDate(2024, 2, 29)));
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->opening, 123456789 - 23456701);
    // A row holds day, debit, credit, balance after it, text, debt number and kind. From the
    // opening 100000088 the balance goes down by 99 to 99999989, up by 1001 to 100000990 and down
    // by 100001001 to -11, so an overpaid customer ends below zero. The cancelled debt of 10
    // February has no row.
    EXPECT_EQ(s->rows, (QList<StatementRow>{
                           {QDate(2024, 2, 1), 0, 99, 99999989, QStringLiteral("cash at till"), std::nullopt},
                           {QDate(2024, 2, 1), 1001, 0, 100000990, QStringLiteral("sugar"), 42, DebtKind::qarz},
                           {QDate(2024, 2, 29), 0, 100001001, -11, std::nullopt, std::nullopt}}));
    EXPECT_EQ(s->closing(), -11);
    EXPECT_EQ(s->totalDebit(), 1001);
    EXPECT_EQ(s->totalCredit(), 100001100);
    EXPECT_EQ(s->from, QDate(2024, 2, 1));
    EXPECT_EQ(s->customer.fullName, QStringLiteral("Aziz"));
}

// Between 2 and 9 February nothing moved. Both movements of 1 February now belong to the opening
// balance, which is 100000088 + 1001 - 99 = 100000990.
TEST_F(StatementTest, emptyRangeClosesOnTheOpeningBalance) {
    const auto s = await(repo.statement(SqlLedger::pad("A"), QDate(2024, 2, 2), QDate(2024, 2, 9)));
    ASSERT_TRUE(s.has_value());
    EXPECT_TRUE(s->isEmpty());
    EXPECT_EQ(s->opening, 123456789 - 23456701 + 1001 - 99);
    EXPECT_EQ(s->closing(), s->opening);
}

// No value means there is no such customer for this shop, which differs from a statement without
// rows. The wide range makes sure that the dates are not the reason.
TEST_F(StatementTest, otherShopsAndSoftDeletedCustomersHaveNoStatement) {
    EXPECT_FALSE(await(repo.statement(SqlLedger::pad("O"), QDate(2000, 1, 1), QDate(2024, 3, 15))).has_value());
    EXPECT_FALSE(await(repo.statement(SqlLedger::pad("G"), QDate(2000, 1, 1), QDate(2024, 3, 15))).has_value());
    EXPECT_FALSE(await(repo.statement(QStringLiteral("nobody"), QDate(2000, 1, 1), QDate(2024, 3, 15))).has_value());
}

// The export keeps what the reports leave out: cancelled debts are listed, and a debt whose
// customer has no row is listed with an empty name. The first bundle is read before any debt
// exists, the second after, and customers go by balance and then by name.
TEST_F(ReportTest, exportListsEveryStatusAndNamesMissingCustomersEmpty) {
    f.customer({"A", "Aziz"});
    f.customer({"B", "Botir"});
    ExportBundle only = await(repo.exportBundle());
    EXPECT_FALSE(only.isEmpty());  // customers without debts or payments
    ASSERT_EQ(only.customers.size(), 2);
    EXPECT_EQ(only.customers[0].customer.fullName, QStringLiteral("Aziz"));  // equal balances: by name

    f.debt({.id = "a1", .customerId = "A", .amount = 300, .debtDate = "2024-01-01", .status = "cancelled"});
    f.debt({.id = "b1", .customerId = "B", .amount = 200, .debtDate = "2024-02-01"});
    f.debt({.id = "m1", .customerId = "M", .amount = 100, .debtDate = "2024-03-01"});
    f.payment({.id = "bp", .customerId = "B", .amount = 50, .paymentDate = "2024-02-02", .method = "transfer"});
    const ExportBundle b = await(repo.exportBundle());
    ASSERT_EQ(b.debts.size(), 3);
    // Newest debt day first, so m1 of 1 March leads and the cancelled a1 of 1 January comes last.
    EXPECT_EQ(b.debts[0].customerName, QString());
    EXPECT_EQ(b.debts[2].debt.status, DebtStatus::cancelled);
    ASSERT_EQ(b.payments.size(), 1);
    EXPECT_EQ(b.payments[0].payment.method, PaymentMethod::transfer);
    EXPECT_EQ(b.payments[0].customerName, QStringLiteral("Botir"));
    EXPECT_EQ(b.customers[0].customer.fullName, QStringLiteral("Botir"));
    EXPECT_EQ(b.customers[0].balance, 150);
    EXPECT_EQ(b.customers[1].lastDebtDay, QDate(2024, 1, 1));  // a cancelled debt still dates
    // Botir owes 200 - 50 = 150. Aziz has just a cancelled debt, and M has no customer row that
    // could be listed.
    EXPECT_EQ(b.debtors.size(), 1);
}

}  // namespace
