#include "data/local/calendar_dao.h"
#include "db_test_support.h"

#include <gtest/gtest.h>

namespace borvik::testing {
namespace {

class CalendarDaoTest : public ::testing::Test {
protected:
    AppDatabase m_db{openDatabaseAt(QStringLiteral(":memory:"))};
    CalendarDao m_dao{m_db, QStringLiteral("shop-1")};
    int m_next = 0;

    QString rowId() { return QStringLiteral("00000000-0000-4000-8000-%1").arg(++m_next, 12, 10, QLatin1Char('0')); }

    QString customer(const QString& name, const QString& shop = QStringLiteral("shop-1")) {
        const QString id = rowId();
        await(m_db.customStatement(
            QStringLiteral("INSERT INTO customers (id, shop_id, created_at, updated_at, full_name) VALUES (?1, ?2, 1, 1, ?3)"),
            {id, shop, name}));
        return id;
    }
    QString debt(const QString& customerId, const QString& due, qint64 remaining = 10000,
                 const QString& status = QStringLiteral("open"), const QString& shop = QStringLiteral("shop-1")) {
        const QString id = rowId();
        await(m_db.customStatement(
            QStringLiteral("INSERT INTO debts (id, shop_id, created_at, updated_at, customer_id, amount, remaining, "
                           "debt_date, due_date, status) VALUES (?1, ?2, 1, 1, ?3, 10000, ?4, '2024-01-01', ?5, ?6)"),
            {id, shop, customerId, remaining, due, status}, {QStringLiteral("debts")}));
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

    const CalendarDebts march = await(m_db.read([this](Connection& c) { return m_dao.debtsDue(c, QDate(2024, 3, 17)); }));
    QStringList ids;
    for (const Debt& d : march.debts) ids << d.id;
    EXPECT_EQ(ids, (QStringList{half, last}));
    EXPECT_EQ(march.names.value(ali), "Ali");
}

TEST_F(CalendarDaoTest, isNotCutAtTheDebtsListsPageAndFollowsWrites) {
    const QString ali = customer(QStringLiteral("Ali"));
    for (int i = 0; i < 260; ++i) debt(ali, QStringLiteral("2024-03-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0')));
    auto watch = m_dao.watchDebtsDue(QDate(2024, 3, 1));
    ASSERT_TRUE(waitUntil([&] { return watch->hasValue() && watch->value().debts.size() == 260; }));
    debt(ali, QStringLiteral("2024-03-20"));
    EXPECT_TRUE(waitUntil([&] { return watch->value().debts.size() == 261; }));
}

}  // namespace
}  // namespace borvik::testing
