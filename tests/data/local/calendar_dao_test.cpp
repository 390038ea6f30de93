/*
 * Exercises CalendarDao's one-time read and its watch for one calendar month against an in-memory
 * database. The fixture's helpers insert customers, debts and instalments with raw SQL, so a test
 * can set states such as a repaid or cancelled debt directly. The debt and instalment helpers name
 * the table they change, which is how a running watch gets to follow the write.
 */
#include "data/local/calendar_dao.h"
#include "db_test_support.h"

#include <gtest/gtest.h>

namespace borvik::testing {
namespace {

class CalendarDaoTest : public ::testing::Test {
protected:
    // Must stay above m_dao, which is built from it: members are initialised in the order they are
    // declared and destroyed in reverse.
    AppDatabase m_db{openDatabaseAt(QStringLiteral(":memory:"))};
    CalendarDao m_dao{m_db, QStringLiteral("shop-1")};
    int m_next = 0;

    // Pads the counter to twelve digits, so the first id ends in 000000000001 and has the 36
    // characters of a UUID.
    QString rowId() { return QStringLiteral("00000000-0000-4000-8000-%1").arg(++m_next, 12, 10, QLatin1Char('0')); }

    // This statement names no changed table, unlike the two below; each test inserts its customers
    // before it starts a watch.
    QString customer(const QString& name, const QString& shop = QStringLiteral("shop-1")) {
        const QString id = rowId();
        await(m_db.customStatement(
            QStringLiteral("INSERT INTO customers (id, shop_id, created_at, updated_at, full_name) VALUES (?1, ?2, 1, 1, ?3)"),
            {id, shop, name}));
        return id;
    }
    // The amount is fixed at 10000 while remaining is free, so a partly or fully repaid debt needs
    // no payment rows. The shop is not taken from the customer: a caller using another shop has to
    // pass it to both helpers.
    QString debt(const QString& customerId, const QString& due, qint64 remaining = 10000,
                 const QString& status = QStringLiteral("open"), const QString& shop = QStringLiteral("shop-1")) {
        const QString id = rowId();
        await(m_db.customStatement(
            QStringLiteral("INSERT INTO debts (id, shop_id, created_at, updated_at, customer_id, amount, remaining, "
                           "debt_date, due_date, status) VALUES (?1, ?2, 1, 1, ?3, 10000, ?4, '2024-01-01', ?5, ?6)"),
            {id, shop, customerId, remaining, due, status}, {QStringLiteral("debts")}));
        return id;
    }
    // The shop is fixed, so this suits debts of shop-1 alone. Nothing compares the instalments'
    // sum with the debt's amount.
    QString installment(const QString& debtId, const QString& due, qint64 amount) {
        const QString id = rowId();
        await(m_db.customStatement(
            QStringLiteral("INSERT INTO debt_installments (id, shop_id, created_at, updated_at, debt_id, due_date, amount) "
                           "VALUES (?1, 'shop-1', 1, 1, ?2, ?3, ?4)"),
            {id, debtId, due, amount}, {QStringLiteral("debt_installments")}));
        return id;
    }
};

TEST_F(CalendarDaoTest, holdsEveryOwedDebtDueInTheMonthAndNoOther) {
    const QString ali = customer(QStringLiteral("Ali"));
    const QString last = debt(ali, QStringLiteral("2024-03-31"));
    const QString half = debt(ali, QStringLiteral("2024-03-05"), 50);  // 0.50 left
    debt(ali, QStringLiteral("2024-04-01"));                            // the next month
    debt(ali, QStringLiteral("2024-02-29"));                            // the month before
    debt(ali, QStringLiteral("2024-03-10"), 0);                         // repaid
    debt(ali, QStringLiteral("2024-03-11"), 10000, QStringLiteral("cancelled"));
    const QString gone = debt(ali, QStringLiteral("2024-03-12"));
    await(m_db.customStatement(QStringLiteral("UPDATE debts SET deleted_at = 5 WHERE id = ?1"), {gone}));
    debt(customer(QStringLiteral("Vali"), QStringLiteral("shop-2")), QStringLiteral("2024-03-13"), 10000,
         QStringLiteral("open"), QStringLiteral("shop-2"));

    // Any day stands for its whole month: asked with the 17th, the read must reach back to the 5th
    // and on to the 31st.
    const CalendarDebts march = await(m_db.read([this](Connection& c) { return m_dao.debtsDue(c, QDate(2024, 3, 17)); }));
    QStringList ids;
    for (const Debt& d : march.debts) ids << d.id;
    // The order counts too: half is due on the 5th and comes first, although last was inserted
    // before it.
    EXPECT_EQ(ids, (QStringList{half, last}));
    EXPECT_EQ(march.names.value(ali), "Ali");
}

// As the debts list shows them: the customer's name only while the customer
// is not archived; the debt itself stays marked.
TEST_F(CalendarDaoTest, anArchivedCustomersDebtKeepsItsMarkWithoutTheName) {
    const QString ali = customer(QStringLiteral("Ali"));
    const QString vali = customer(QStringLiteral("Vali"));
    const QString alis = debt(ali, QStringLiteral("2024-03-05"));
    const QString valis = debt(vali, QStringLiteral("2024-03-06"));
    auto watch = m_dao.watchDebtsDue(QDate(2024, 3, 1));
    // Both names must have arrived first, or the later drop to one name could not be told from a
    // slow start.
    ASSERT_TRUE(waitUntil([&] { return watch->hasValue() && watch->value().names.size() == 2; }));
    // Only customers is named as changed, so the watch has to depend on that table as well as on
    // debts.
    await(m_db.customStatement(QStringLiteral("UPDATE customers SET is_archived = 1 WHERE id = ?1"), {vali},
                               {QStringLiteral("customers")}));
    ASSERT_TRUE(waitUntil([&] { return watch->value().names.size() == 1; }));
    const CalendarDebts march = watch->value();
    QStringList ids;
    for (const Debt& d : march.debts) ids << d.id;
    EXPECT_EQ(ids, (QStringList{alis, valis}));
    EXPECT_EQ(march.names.value(ali), "Ali");
    EXPECT_FALSE(march.names.contains(vali));
}

TEST_F(CalendarDaoTest, isNotCutAtTheDebtsListsPageAndFollowsWrites) {
    const QString ali = customer(QStringLiteral("Ali"));
    // The remainder spreads the debts over 1 to 28 March: i = 27 gives the 28th and i = 28 starts
    // again at the 1st.
    for (int i = 0; i < 260; ++i) debt(ali, QStringLiteral("2024-03-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0')));
    auto watch = m_dao.watchDebtsDue(QDate(2024, 3, 1));
    ASSERT_TRUE(waitUntil([&] { return watch->hasValue() && watch->value().debts.size() == 260; }));
    debt(ali, QStringLiteral("2024-03-20"));
    EXPECT_TRUE(waitUntil([&] { return watch->value().debts.size() == 261; }));
}

// A scheduled debt falls due on its instalments' days: its own due day (the
// last instalment's, or none) may lie in another month.
TEST_F(CalendarDaoTest, aScheduledDebtIsHeldInEachMonthAnInstalmentFallsInWithItsWholeSchedule) {
    const QString ali = customer(QStringLiteral("Ali"));
    const QString plan = debt(ali, QStringLiteral("2024-03-15"));
    const QString january = installment(plan, QStringLiteral("2024-01-15"), 4000);
    installment(plan, QStringLiteral("2024-02-15"), 3000);
    installment(plan, QStringLiteral("2024-03-15"), 3000);
    // The first three add up to the debt's 10000. This fourth is deleted before the watch starts
    // and must neither show in the schedule nor bring the debt into April.
    const QString dropped = installment(plan, QStringLiteral("2024-04-15"), 3000);
    await(m_db.customStatement(QStringLiteral("UPDATE debt_installments SET deleted_at = 5 WHERE id = ?1"), {dropped}));

    auto watch = m_dao.watchDebtsDue(QDate(2024, 1, 1));
    ASSERT_TRUE(waitUntil([&] { return watch->hasValue() && watch->value().debts.size() == 1; }));
    const Debt held = watch->value().debts.first();
    EXPECT_EQ(held.id, plan);
    ASSERT_EQ(held.installments.size(), 3);
    EXPECT_EQ(held.installments.first().id, january);
    EXPECT_EQ(held.installments.last().dueDate, QDate(2024, 3, 15));
    EXPECT_EQ(watch->value().names.value(ali), "Ali");

    const auto debtsIn = [this](const QDate& month) {
        return await(m_db.read([this, month](Connection& c) { return m_dao.debtsDue(c, month); })).debts.size();
    };
    EXPECT_EQ(debtsIn(QDate(2024, 2, 1)), 1);
    EXPECT_EQ(debtsIn(QDate(2024, 4, 1)), 0);  // only a deleted instalment there

    // A new instalment is a change the month follows.
    const QString other = debt(ali, QStringLiteral("2024-05-01"));
    // The debt itself is due in May, so it enters January through this row alone. The insert names
    // debt_installments, which the watch must therefore follow too.
    installment(other, QStringLiteral("2024-01-20"), 10000);
    ASSERT_TRUE(waitUntil([&] { return watch->value().debts.size() == 2; }));
}

}  // namespace
}  // namespace borvik::testing
