#include "../ledger_test_support.h"

#include "data/local/debt_inserts_in_bulk.h"

#include "day_totals_check.h"

namespace borvik {
namespace {

using testing::await;

// Debts written under DebtInsertsInBulk leave the customer totals, the day
// totals and the allocation marks as the insert triggers would have, and
// the triggers in place, whether the bulk finishes or fails.
class DebtInsertsInBulkTest : public testing::LedgerFixture {
protected:
    struct NewDebt {
        QString customerId;
        qint64 amount;
        const char* day;
        const char* due;  // nullptr: none
    };

    // Inserts the debts as plain rows, then finishes the bulk when `finish`,
    // or throws before it.
    void write(const QList<NewDebt>& debts, bool finish) {
        const QString shop = m_shop;
        await(m_db.transaction([shop, debts, finish](Connection& c) {
            DebtInsertsInBulk bulk(c);
            DebtInsertsInBulk::Touched touched{shop, {}, {}, {}};
            int n = 0;
            for (const NewDebt& d : debts) {
                c.execute(QStringLiteral("INSERT INTO debts (id, shop_id, created_at, updated_at, customer_id, kind, "
                                         "amount, remaining, debt_date, due_date) "
                                         "VALUES (?1, ?2, ?3, ?3, ?4, 'qarz', ?5, ?5, ?6, ?7)"),
                          {QStringLiteral("bulk-%1").arg(++n), shop, qint64(1710500000000) + n, d.customerId,
                           d.amount, QString::fromLatin1(d.day),
                           d.due ? SqlValue(QString::fromLatin1(d.due)) : SqlValue()});
                if (!touched.customerIds.contains(d.customerId)) touched.customerIds << d.customerId;
                touched.debtDays << QString::fromLatin1(d.day);
                if (d.due) touched.dueDays << QString::fromLatin1(d.due);
            }
            if (!finish) throw DatabaseError(SQLITE_ERROR, QStringLiteral("stopped"));
            bulk.finish(touched);
            return 0;
        }));
    }

    qint64 debtIndices(Connection& c) {
        return c.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND "
                                       "tbl_name = 'debts'"))
            ->toInteger();
    }

    // Writes `count` plain debts of the customer under a bulk told of them,
    // noting in `during` how many indices debts had while they went in.
    void writeMany(const QString& customerId, qint64 count, bool finish, qint64& during) {
        const QString shop = m_shop;
        const qint64 first = scalar(QStringLiteral("SELECT count(*) FROM debts"));
        await(m_db.transaction([=, this, &during](Connection& c) {
            DebtInsertsInBulk bulk(c);
            bulk.setIndicesAsideFor(count);
            during = debtIndices(c);
            QStringList days;
            for (qint64 n = first; n < first + count; ++n) {
                days << QStringLiteral("2024-03-%1").arg(1 + n % 28, 2, 10, QLatin1Char('0'));
                c.execute(QStringLiteral("INSERT INTO debts (id, shop_id, created_at, updated_at, customer_id, "
                                         "amount, remaining, debt_date) VALUES (?1, ?2, ?3, ?3, ?4, 10, 10, ?5)"),
                          {QStringLiteral("many-%1").arg(n), shop, qint64(1710500000) + n, customerId, days.last()});
            }
            if (!finish) throw DatabaseError(SQLITE_ERROR, QStringLiteral("stopped"));
            bulk.finish({shop, {customerId}, days, {}});
        }));
    }

    QString schema() {
        return text(QStringLiteral("SELECT group_concat(name || ':' || sql, char(10)) FROM "
                                   "(SELECT name, sql FROM sqlite_master WHERE type = 'trigger' ORDER BY name)"));
    }
    QString dayTotals() { return run([](Connection& c) { return testing::storedDayTotals(c); }); }
    void expectDerivedTablesExact(const char* when) {
        const auto [stored, recomputed] = run(&testing::storedAndRecomputedTotals);
        EXPECT_EQ(stored, recomputed) << when;
    }
    bool marked(const QString& customerId) {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM allocation_marks WHERE customer_id = ?1"), {customerId}) > 0;
    }
};

TEST_F(DebtInsertsInBulkTest, FinishedLeavesEveryDerivedTableAsTheTriggersWould) {
    // Ali owes on 1 March (due 20 March) and has paid, so its spread is
    // marked; Vali has nothing yet.
    const Customer ali = addCustomer(QStringLiteral("Ali"));
    const Customer vali = addCustomer(QStringLiteral("Vali"));
    const Debt first = addDebt(ali.id, 500, QDate(2024, 3, 1));
    exec(QStringLiteral("UPDATE debts SET due_date = '2024-03-20' WHERE id = '%1'").arg(first.id));
    pay(ali.id, 100, QDate(2024, 3, 2));
    ASSERT_TRUE(marked(ali.id));
    const QString triggers = schema();

    // Days and due days already counted and new ones, for both customers.
    write({{ali.id, 300, "2024-03-01", "2024-03-20"},
           {ali.id, 40, "2024-03-05", nullptr},
           {vali.id, 7, "2024-03-05", "2024-04-01"},
           {vali.id, 9, "2024-02-28", nullptr}},
          true);
    EXPECT_EQ(schema(), triggers);
    expectDerivedTablesExact("after the bulk");
    EXPECT_FALSE(marked(ali.id));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count * 1000 + total FROM day_totals WHERE kind = 'given' AND "
                                    "day = '2024-03-01'")),
              2 * 1000 + 800);

    // The triggers are back: ordinary writes keep the tables exact again.
    addDebt(vali.id, 11, QDate(2024, 3, 5));
    pay(vali.id, 20, QDate(2024, 3, 6));
    expectDerivedTablesExact("after later writes");
}

TEST_F(DebtInsertsInBulkTest, AFailureBeforeFinishingPutsEverythingBack) {
    const Customer ali = addCustomer(QStringLiteral("Ali"));
    addDebt(ali.id, 500, QDate(2024, 3, 1));
    pay(ali.id, 100, QDate(2024, 3, 2));
    const QString triggers = schema();
    const QString before = dump();
    const QString days = dayTotals();

    EXPECT_THROW(write({{ali.id, 300, "2024-03-01", "2024-03-20"}}, false), DatabaseError);
    EXPECT_EQ(schema(), triggers);
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(dayTotals(), days);
    EXPECT_TRUE(marked(ali.id));

    // The triggers work again: a plain insert unmarks and counts.
    exec(QStringLiteral("INSERT INTO debts (id, shop_id, created_at, updated_at, customer_id, amount, remaining, "
                        "debt_date) VALUES ('late', 'shop-1', 1, 1, '%1', 5, 5, '2024-03-07')")
             .arg(ali.id));
    EXPECT_FALSE(marked(ali.id));
    expectDerivedTablesExact("after a later write");
}

// The non-unique indices of debts are set aside while as many new debts as
// stored ones or more go in, and kept for fewer. Either way the file ends
// with the same indices, statements and order, with every entry in them;
// a failure puts them back as well.
TEST_F(DebtInsertsInBulkTest, IndicesAreSetAsideOnlyForAsManyNewDebtsAsStored) {
    const Customer ali = addCustomer(QStringLiteral("Ali"));
    for (int i = 0; i < 4; ++i) addDebt(ali.id, 100 + i, QDate(2024, 3, 1));
    const qint64 all = run([this](Connection& c) { return debtIndices(c); });
    const qint64 unique = 1;  // the primary key's
    ASSERT_GT(all, unique + 5);
    const QString before = indices();

    const struct {
        const char* name;
        qint64 (*count)(qint64 stored);
        bool finish;
        bool aside;
    } cases[] = {
        {"one fewer than stored", [](qint64 stored) { return stored - 1; }, true, false},
        {"as many as stored", [](qint64 stored) { return stored; }, true, true},
        {"more than stored", [](qint64 stored) { return stored + 3; }, true, true},
        {"more, then a failure", [](qint64 stored) { return stored + 3; }, false, true},
        {"none", [](qint64) { return qint64(0); }, true, false},
    };
    for (const auto& c : cases) {
        const qint64 stored = scalar(QStringLiteral("SELECT count(*) FROM debts"));
        const qint64 count = c.count(stored);
        const QString rows = dump();
        qint64 during = -1;
        if (c.finish) {
            writeMany(ali.id, count, true, during);
            EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM debts")), stored + count) << c.name;
        } else {
            EXPECT_THROW(writeMany(ali.id, count, false, during), DatabaseError) << c.name;
            EXPECT_EQ(dump(), rows) << c.name;
        }
        EXPECT_EQ(during, c.aside ? unique : all) << c.name;
        EXPECT_EQ(indices(), before) << c.name;
        EXPECT_EQ(text(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok")) << c.name;
    }
    expectDerivedTablesExact("after the bulks");
}

// Dropping an index drops the planner's statistics of it; a file that has
// them keeps its indices and its statistics.
TEST_F(DebtInsertsInBulkTest, AFileWithPlannerStatisticsKeepsItsIndices) {
    const Customer ali = addCustomer(QStringLiteral("Ali"));
    addDebt(ali.id, 100, QDate(2024, 3, 1));
    exec(QStringLiteral("ANALYZE"));
    const QString statistics = text(QStringLiteral("SELECT group_concat(idx || '=' || stat, ';') FROM "
                                                   "(SELECT idx, stat FROM sqlite_stat1 WHERE tbl = 'debts' ORDER BY idx)"));
    ASSERT_TRUE(statistics.contains(QStringLiteral("ix_debts_customer=")));
    const qint64 all = run([this](Connection& c) { return debtIndices(c); });

    qint64 during = -1;
    writeMany(ali.id, 10, true, during);
    EXPECT_EQ(during, all);
    EXPECT_EQ(text(QStringLiteral("SELECT group_concat(idx || '=' || stat, ';') FROM "
                                  "(SELECT idx, stat FROM sqlite_stat1 WHERE tbl = 'debts' ORDER BY idx)")),
              statistics);
}

}  // namespace
}  // namespace borvik
