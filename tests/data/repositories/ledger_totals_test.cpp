#include "../ledger_test_support.h"
#include "../local/older_totals_triggers.h"

#include "core/errors/app_exception.h"
#include "core/utils/column_bounds.h"
#include "data/repositories/local_dashboard_repository.h"
#include "data/repositories/local_report_repository.h"

#include <functional>
#include <limits>

namespace borvik {
namespace {

using testing::await;
using testing::waitUntil;

constexpr qint64 kTop = std::numeric_limits<qint64>::max();

// Totals near and beyond what 64 bits hold: what a write may add, and what
// the reads make of rows that already overflow (as a pull could bring them).
class LedgerTotals : public testing::LedgerFixture {
protected:
    const QDate mar1{2024, 3, 1}, mar5{2024, 3, 5};

    // A debt written as a pulled row is, past every check of this device.
    void storeDebt(const QString& id, const QString& customerId, qint64 amount) {
        exec(QStringLiteral("INSERT INTO debts (id, shop_id, created_at, updated_at, customer_id, amount, remaining, "
                            "debt_date) VALUES ('%1', 'shop-1', 1710000000, 1710000000, '%2', %3, %3, '2024-03-02')")
                 .arg(id, customerId)
                 .arg(amount));
    }
};

// The large rows are stored as pulled rows would be: no write of this device
// takes an amount that large.
TEST_F(LedgerTotals, writesThatWouldOverflowACustomersTotalsAreRefusedAndWriteNothing) {
    const Customer owing = addCustomer(QStringLiteral("Owing"));
    storeDebt(QStringLiteral("pulled-1"), owing.id, kTop - 10);
    const Debt small = addDebt(owing.id, 10, mar1);  // exactly the top: still fits
    const Customer paying = addCustomer(QStringLiteral("Paying"));
    exec(QStringLiteral("INSERT INTO payments (id, shop_id, created_at, updated_at, customer_id, amount, payment_date) "
                        "VALUES ('pulled-2', 'shop-1', 1710000000, 1710000000, '%1', %2, '2024-03-01')")
             .arg(paying.id)
             .arg(kTop));  // an advance as large as it gets

    struct Case {
        const char* name;
        std::function<void()> write;
    };
    const Case cases[] = {
        {"debtPastTheTop", [&] { addDebt(owing.id, 1, mar5); }},
        {"debtAmountRaisedPastTheTop",
         [&] {
             DebtRepository::DebtChanges raise;
             raise.amount = 11;
             await(m_debts.update(small.id, raise));
         }},
        {"paymentsPastTheTop", [&] { pay(paying.id, 1, mar5); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString before = dump();
        EXPECT_THROW(c.write(), AmountTooLargeException);
        EXPECT_EQ(dump(), before);
    }
    EXPECT_EQ(await(m_customers.balanceOf(owing.id)), kTop);
    EXPECT_EQ(await(m_customers.balanceOf(paying.id)), -kTop);
}

// The shop's service takes amounts up to 10^15 tiyin and quantities under
// 10^12 units: a write beyond them would be stored here and refused there on
// every sync, so it is refused here, with nothing written.
TEST_F(LedgerTotals, writesBeyondTheServicesBoundsAreRefusedAndWriteNothing) {
    constexpr qint64 kMax = bounds::kMaxAmount;
    const Customer ali = addCustomer(QStringLiteral("Ali"));
    const Debt atTheBound = addDebt(ali.id, kMax, mar1);
    const Debt plain = addDebt(ali.id, 1000, mar1);
    const auto withItem = [&](qint64 qtyMilli, qint64 price) {
        addDebt(ali.id, 1000, mar5, {}, {DebtItemDraft{QStringLiteral("Flour"), qtyMilli, price, std::nullopt}});
    };
    struct Case {
        const char* name;
        std::function<void()> write;
    };
    const Case cases[] = {
        {"loanOf20TrillionSom", [&] { addDebt(ali.id, 2'000'000'000'000'000, mar5); }},
        {"paymentOf999TrillionSom", [&] { pay(ali.id, 99'999'999'999'999'900, mar5); }},
        {"oneTiyinOverTheBound", [&] { pay(ali.id, kMax + 1, mar5); }},
        {"debtAmountRaisedPastTheBound",
         [&] {
             DebtRepository::DebtChanges raise;
             raise.amount = kMax + 1;
             await(m_debts.update(plain.id, raise));
         }},
        {"goodsLinePrice", [&] { withItem(1000, kMax + 1); }},
        {"goodsLineTotal", [&] { withItem(2000, kMax / 2 + 1); }},
        {"goodsLineQuantity", [&] { withItem(bounds::kMaxQtyMilli + 1, 1); }},
        {"instalment",
         [&] { addDebt(ali.id, 1000, mar5, {InstallmentDraft{QDate(2024, 4, 1), kMax + 1}}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString before = dump();
        EXPECT_THROW(c.write(), AmountAboveLimitException);
        EXPECT_EQ(dump(), before);
    }
    EXPECT_EQ(debtRow(atTheBound.id).remaining, kMax);
}

TEST_F(LedgerTotals, storedTotalsBeyond64BitsNeitherFailTheShopNorBlockPayments) {
    const Customer huge = addCustomer(QStringLiteral("Huge"));
    const Customer plain = addCustomer(QStringLiteral("Plain"));
    // Enough customers that the list orders them by grouped passes rather
    // than reading each in full.
    exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                        "INSERT INTO customers (id, shop_id, created_at, updated_at, full_name) "
                        "SELECT printf('filler-%d', i), 'shop-1', 1700000000, 1700000000, 'Filler' FROM n"));
    addDebt(plain.id, 500, mar1);
    // The triggers refuse the second row, so both come from a program that
    // kept no totals, and the open clamps the totals they make.
    run([huge = huge.id](Connection& c) {
        testing::writeWithoutTotals(c, [&] {
            for (const char* id : {"pulled-1", "pulled-2"}) {
                c.execute(QStringLiteral("INSERT INTO debts (id, shop_id, created_at, updated_at, customer_id, amount, "
                                         "remaining, debt_date) VALUES (?1, 'shop-1', 1710000000, 1710000000, ?2, ?3, "
                                         "?3, '2024-03-02')"),
                          {QString::fromLatin1(id), huge, kTop});
            }
        });
    });

    // The customer's own figures read clamped to the top of the range.
    EXPECT_EQ(await(m_customers.balanceOf(huge.id)), kTop);

    // The customers list still lists the shop's debtors.
    auto list = m_customers.watchCustomers(CustomerFilter::debtors, QString(), CustomerSort::balance);
    ASSERT_TRUE(waitUntil([&] { return list->hasValue() || list->error(); }));
    ASSERT_FALSE(list->error());
    ASSERT_EQ(list->value().size(), 2);
    EXPECT_EQ(list->value()[0].customer.id, huge.id);
    EXPECT_EQ(list->value()[0].balance, kTop);
    EXPECT_EQ(list->value()[1].balance, 500);

    // Shop-wide figures: the dashboard and the reports load.
    const QDate today = Clock::today();
    const DashboardData dashboard = run([shop = m_shop, today](Connection& c) {
        return LocalDashboardRepository::load(c, shop, today);
    });
    EXPECT_EQ(dashboard.summary.totalDebt, kTop);
    EXPECT_EQ(dashboard.summary.debtorCount, 2);
    const LedgerReport report = run([shop = m_shop](Connection& c) {
        return LocalReportRepository::load(c, shop, ReportPeriod::month, Clock::nowUtc());
    });
    ASSERT_EQ(report.debtors.size(), 2);
    EXPECT_EQ(report.debtors[0].balance, kTop);
    EXPECT_EQ(report.debtTotal(), kTop);

    // A payment still goes through; a further debt is refused.
    const PaymentResult paid = pay(huge.id, 100, mar5);
    EXPECT_EQ(paid.payment.amount, 100);
    EXPECT_EQ(paid.balance, kTop - 100);
    EXPECT_THROW(addDebt(huge.id, 1, mar5), AmountTooLargeException);
}

// A day's figures are shared by all the shop's customers, so a write whose
// own customer's totals fit can still take a day's total past 64 bits: the
// triggers refuse it, and the user is told the amount is too large.
TEST_F(LedgerTotals, writesThatWouldOverflowADaysTotalsAreRefusedAndWriteNothing) {
    const Customer pulled = addCustomer(QStringLiteral("Pulled"));
    const Customer ali = addCustomer(QStringLiteral("Ali"));
    storeDebt(QStringLiteral("pulled-1"), pulled.id, kTop - 5);  // given on 2 March
    exec(QStringLiteral("INSERT INTO payments (id, shop_id, created_at, updated_at, customer_id, amount, payment_date, "
                        "method) VALUES ('pulled-2', 'shop-1', 1710000000, 1710000000, '%1', %2, '2024-03-05', 'cash')")
             .arg(pulled.id)
             .arg(kTop - 5));
    addDebt(ali.id, 1000, mar1);
    const QDate mar2{2024, 3, 2};
    struct Case {
        const char* name;
        std::function<void()> write;
    };
    const Case cases[] = {
        {"debtGivenTheSameDay", [&] { addDebt(ali.id, 6, mar2); }},
        {"paymentTakenTheSameDayAndWay", [&] { pay(ali.id, 6, mar5); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString before = dump();
        try {
            c.write();
            ADD_FAILURE() << "the write went through";
        } catch (const AmountTooLargeException& e) {
            EXPECT_EQ(e.messageKey(), ErrorMessage::amountTooLarge);
        }
        EXPECT_EQ(dump(), before);
    }
    // What still fits goes through.
    addDebt(ali.id, 5, mar2);
    pay(ali.id, 5, mar5);
    EXPECT_EQ(await(m_customers.balanceOf(ali.id)), 1000);
    EXPECT_EQ(text(QStringLiteral("SELECT group_concat(kind || ' ' || total, ', ') FROM (SELECT kind, total FROM "
                                  "day_totals WHERE day IN ('2024-03-02', '2024-03-05') ORDER BY kind)")),
              QStringLiteral("given %1, taken %1").arg(kTop));
}

TEST_F(LedgerTotals, ledgerSumIsExactInRangeAndClampsBeyondIt) {
    struct Case {
        const char* name;
        QString values;  // rows of a one-column table
        std::optional<qint64> sum;
    };
    const qint64 bottom = std::numeric_limits<qint64>::min();
    const Case cases[] = {
        {"noRowsIsNull", QString(), std::nullopt},
        {"onlyNullsIsNull", QStringLiteral("(NULL)"), std::nullopt},
        {"smallValues", QStringLiteral("(1),(NULL),(-3),(10)"), 8},
        {"overTheTopAndBackIsExact", QStringLiteral("(%1),(%1),(-%1)").arg(kTop), kTop},
        {"overTheTop", QStringLiteral("(%1),(1)").arg(kTop), kTop},
        {"underTheBottom", QStringLiteral("(%1),(-1)").arg(bottom), bottom},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<qint64> sum = run([values = c.values](Connection& conn) -> std::optional<qint64> {
            const QString rows = values.isEmpty() ? QStringLiteral("SELECT NULL AS column1 WHERE 0")
                                                  : QStringLiteral("VALUES ") + values;
            const std::optional<SqlValue> v =
                conn.scalar(QStringLiteral("SELECT ledger_sum(column1) FROM (%1)").arg(rows));
            if (!v || v->isNull()) return std::nullopt;
            return v->toInteger();
        });
        EXPECT_EQ(sum, c.sum);
    }
}

}  // namespace
}  // namespace borvik
