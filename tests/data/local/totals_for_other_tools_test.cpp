/*
 * Checks that a ledger file can be written by a plain SQLite connection, with none of the app's
 * SQL functions, while its triggers still keep the customer and day totals right. The app first
 * opens the file to set up its schema; a stock connection then writes to it, and the stored totals
 * are compared with ones recomputed from the rows. One test walks a chain of dependent writes up
 * to the 64-bit limit. The other starts from older triggers that call ledger_sum and follows the
 * file through its next opening by the app.
 */
#include "data/local/connection.h"
#include "data/local/schema.h"
#include "day_totals_check.h"
#include "ledger_totals_check.h"
#include "older_totals_triggers.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

namespace borvik::testing {
namespace {

// The ledger file as the stock SQLite library opens it, with no function of
// this app registered: as the sqlite3 shell or a recovery script sees it.
class StockSqlite {
public:
    // Without SQLITE_OPEN_CREATE a missing file is an error instead of a new empty database, so a
    // wrong path shows up here.
    explicit StockSqlite(const QString& path) {
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << "cannot open " << path.toStdString();
        }
    }
    // SQLite usually hands back a handle even when opening fails, and that one has to be closed
    // too; closing null does nothing.
    ~StockSqlite() { sqlite3_close(m_db); }
    StockSqlite(const StockSqlite&) = delete;
    StockSqlite& operator=(const StockSqlite&) = delete;

    // SQLite's error text; empty when the statements ran.
    std::string run(const char* sql) {
        // SQLite allocates the message, so it is copied into the string before sqlite3_free
        // releases it. A failure without a message falls back to the text of its result code,
        // which keeps it from looking like success.
        char* error = nullptr;
        const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &error);
        std::string out = rc == SQLITE_OK ? std::string() : std::string(error ? error : sqlite3_errstr(rc));
        sqlite3_free(error);
        return out;
    }

private:
    sqlite3* m_db = nullptr;
};

class TotalsForOtherTools : public ::testing::Test {
protected:
    // Declared before m_path, whose initialiser asks it for the file name.
    QTemporaryDir m_dir;
    const QString m_path = m_dir.filePath(QStringLiteral("ledger.sqlite"));

    // The file as the app opens it: its schema, totals and triggers brought
    // to this program's definitions.
    std::unique_ptr<Connection> openByTheApp() const {
        std::unique_ptr<Connection> c = Connection::open(m_path);
        openSchema(*c);
        return c;
    }

    // The opening parenthesis keeps ledger_sum from matching a longer name that begins the same
    // way. group_concat gives NULL over no rows, which COALESCE turns into an empty string.
    static QString triggersCalling(Connection& c, const QString& function) {
        return c.scalar(QStringLiteral("SELECT COALESCE(group_concat(name, ' '), '') FROM sqlite_master "
                                       "WHERE type = 'trigger' AND instr(sql, ?1) > 0"),
                        {function + u'('})
            ->toText();
    }
};

constexpr const char* kCustomers =
    "INSERT INTO customers (id, shop_id, created_at, updated_at, full_name) VALUES "
    "('c1', 's', 1, 1, 'A'), ('c2', 's', 1, 1, 'B');";

TEST_F(TotalsForOtherTools, stockSqliteWritesDebtsAndPaymentsAndEveryTotalFollows) {
    // This connection is a temporary and closes at the end of the statement.
    openByTheApp()->exec(QString::fromLatin1(kCustomers));
    // Read beside the writer, never rebuilt: what it sees is what the
    // triggers wrote.
    auto app = Connection::open(m_path);
    StockSqlite stock(m_path);
    // Proves the premise: if ledger_sum were known here, the writes below would say nothing about
    // other tools.
    ASSERT_EQ(stock.run("SELECT ledger_sum(1)"), "no such function: ledger_sum");

    struct Step {
        const char* name;
        const char* sql;
        const char* error;  // empty when the write goes through
    };
    // The steps build on one another's rows, so their order matters: p2, for instance, is taken
    // from c2 and later moved to c1, which has to lower one total and raise the other.
    const Step steps[] = {
        {"debt", "INSERT INTO debts (id, shop_id, created_at, updated_at, customer_id, amount, remaining, debt_date, "
                 "due_date) VALUES ('d1', 's', 5, 5, 'c1', 700, 700, '2024-01-02', '2024-01-09')", ""},
        {"otherDebt", "INSERT INTO debts (id, shop_id, created_at, updated_at, customer_id, amount, remaining, "
                      "debt_date) VALUES ('d2', 's', 6, 6, 'c2', 300, 300, '2024-01-03')", ""},
        {"payment", "INSERT INTO payments (id, shop_id, created_at, updated_at, customer_id, amount, payment_date) "
                    "VALUES ('p1', 's', 7, 7, 'c1', 200, '2024-01-04')", ""},
        {"debtRaised", "UPDATE debts SET amount = 900, remaining = 700 WHERE id = 'd1'", ""},
        {"paymentOfAnotherWay", "INSERT INTO payments (id, shop_id, created_at, updated_at, customer_id, amount, "
                                "payment_date, method) VALUES ('p2', 's', 8, 8, 'c2', 50, '2024-01-04', 'card')", ""},
        {"paymentRemoved", "UPDATE payments SET deleted_at = 9 WHERE id = 'p1'", ""},
        {"debtCancelled", "UPDATE debts SET status = 'cancelled' WHERE id = 'd2'", ""},
        {"paymentMoved", "UPDATE payments SET customer_id = 'c1' WHERE id = 'p2'", ""},
        {"debtDeleted", "DELETE FROM debts WHERE id = 'd2'", ""},
        {"debtAtTheTop", "INSERT INTO debts (id, shop_id, created_at, updated_at, customer_id, amount, remaining, "
                         "debt_date) VALUES ('d3', 's', 10, 10, 'c2', 9223372036854775807, 1, '2024-01-05')", ""},
        // One more and the customer's total no longer fits: refused whole,
        // and every row of the statement with it.
        {"debtPastTheTop", "INSERT INTO debts (id, shop_id, created_at, updated_at, customer_id, amount, remaining, "
                           "debt_date) VALUES ('d4', 's', 11, 11, 'c1', 1, 1, '2024-01-06'), "
                           "('d5', 's', 11, 11, 'c2', 1, 1, '2024-01-06')", "integer overflow"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // A failed step ends the test because later steps need its rows.
        ASSERT_EQ(stock.run(step.sql), step.error);
        EXPECT_EQ(storedTotals(*app), recomputedTotals(*app));
        EXPECT_EQ(storedDayTotals(*app), recomputedDayTotals(*app));
    }
    // c1 keeps d1 at its raised 900 and the 50 of the moved p2, with their timestamps 5 and 8;
    // p1's 200 left when it was marked deleted. c2 has only d3.
    EXPECT_EQ(storedTotals(*app), QStringLiteral("c1: 900/50 5 8 2024-01-02 2024-01-04\n"
                                                 "c2: 9223372036854775807/0 10 - 2024-01-05 -\n"));
    // Given sums the amount and owed the remaining part: d1 is 900 on its debt day and 700 on its
    // due day. d3 has no due date, hence no owed row.
    EXPECT_EQ(storedDayTotals(*app), QStringLiteral("s|given|2024-01-02|: 1 900\n"
                                                    "s|given|2024-01-05|: 1 9223372036854775807\n"
                                                    "s|owed|2024-01-09|: 1 700\n"
                                                    "s|taken|2024-01-04|card: 1 50\n"));
    // Only d5 overflows, as c2 already stands at the maximum; d4 would fit c1 at 900 + 1, so its
    // absence shows the whole statement was undone.
    EXPECT_EQ(app->scalar(QStringLiteral("SELECT COUNT(*) FROM debts WHERE id IN ('d4', 'd5')"))->toInteger(), 0);
}

TEST_F(TotalsForOtherTools, aFileWithTheOlderTriggersGetsTheseWhenItOpensWithItsTotalsIntact) {
    QString totalsBefore, dayTotalsBefore;
    {
        // The file as the older program left it: its triggers, and the
        // totals they kept through that program's writes.
        auto c = openByTheApp();
        c->exec(QString::fromLatin1(kCustomers));
        // The swap comes before the debts and payments, so the older triggers do the counting.
        // Each drop precedes its definition because SQLite refuses a second trigger of the same
        // name.
        for (const OlderTrigger& trigger : kOlderTotalsTriggers) {
            c->exec(QStringLiteral("DROP TRIGGER \"%1\"").arg(QLatin1String(trigger.name)));
            c->exec(QString::fromUtf8(trigger.definition));
        }
        c->exec(QStringLiteral(
            "INSERT INTO debts (id, shop_id, created_at, updated_at, customer_id, amount, remaining, debt_date, "
            "due_date) VALUES ('d1', 's', 5, 5, 'c1', 700, 700, '2024-01-02', '2024-01-09'), "
            "('d2', 's', 6, 6, 'c2', 300, 300, '2024-01-03', NULL);"
            "INSERT INTO payments (id, shop_id, created_at, updated_at, customer_id, amount, payment_date) VALUES "
            "('p1', 's', 7, 7, 'c1', 200, '2024-01-04'), ('p2', 's', 8, 8, 'c2', 50, '2024-01-04');"
            "UPDATE debts SET amount = 800 WHERE id = 'd1';"
            "UPDATE payments SET deleted_at = 9 WHERE id = 'p2';"));
        // Names are joined by single spaces, so 17 triggers show as 16 spaces plus one.
        ASSERT_EQ(triggersCalling(*c, QStringLiteral("ledger_sum")).count(u' ') + 1, 17);
        totalsBefore = storedTotals(*c);
        dayTotalsBefore = storedDayTotals(*c);
        ASSERT_EQ(totalsBefore, QStringLiteral("c1: 800/200 5 7 2024-01-02 2024-01-04\nc2: 300/0 6 - 2024-01-03 -\n"));
    }
    // Run twice, before and after the app opens the file. The first attempt is refused and must
    // leave nothing, or the second would meet an existing p3.
    const char* const payment = "INSERT INTO payments (id, shop_id, created_at, updated_at, customer_id, amount, "
                                "payment_date) VALUES ('p3', 's', 10, 10, 'c2', 120, '2024-01-05')";
    // What the sqlite3 shell met in such a file.
    EXPECT_EQ(StockSqlite(m_path).run(payment), "no such function: ledger_sum");

    {
        auto c = openByTheApp();
        EXPECT_EQ(triggersCalling(*c, QStringLiteral("ledger_sum")), QString());
        // Still 17 by name, so the triggers were replaced and not merely dropped.
        EXPECT_EQ(c->scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND "
                                           "(name LIKE 'customer_totals_%' OR name LIKE 'day_totals_%')"))
                      ->toInteger(),
                  17);
        // Compared before any new write, so a difference could only come from opening the file.
        EXPECT_EQ(storedTotals(*c), totalsBefore);
        EXPECT_EQ(storedDayTotals(*c), dayTotalsBefore);
    }
    ASSERT_EQ(StockSqlite(m_path).run(payment), "");
    auto c = Connection::open(m_path);
    EXPECT_EQ(storedTotals(*c), recomputedTotals(*c));
    EXPECT_EQ(storedTotals(*c), QStringLiteral("c1: 800/200 5 7 2024-01-02 2024-01-04\n"
                                               "c2: 300/120 6 10 2024-01-03 2024-01-05\n"));
    EXPECT_EQ(storedDayTotals(*c), recomputedDayTotals(*c));
}

}  // namespace
}  // namespace borvik::testing
