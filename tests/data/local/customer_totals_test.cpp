/*
 * Checks that the stored per-customer totals equal the same figures summed from the rows, in four
 * situations: after each step of a mixed run of writes, with amounts near the 64-bit limits, after
 * the table or its triggers were damaged, and after the writing process was killed. Both sides are
 * rendered as text by storedTotals and recomputedTotals and compared. The damage and crash tests
 * work on files, because the repair they look for happens when openSchema runs on a newly opened
 * connection.
 */
#include "data/local/ledger_totals.h"
#include "data/local/schema.h"
#include "data/sync/sync_payloads.h"
#include "ledger_totals_check.h"
#include "ledger_write_mix.h"
#include "db_test_support.h"

#include "core/errors/app_exception.h"
#include "core/utils/clock.h"

#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <limits>
#include <vector>
#include <sys/types.h>
#include <signal.h>

namespace borvik::testing {
namespace {

// ---- every kind of write keeps the totals exact --------------------------------

struct MixCase {
    const char* name;
    unsigned seed;
    // Each step is followed by a full comparison, so the cost grows with both the steps and the
    // rows written so far.
    int steps;
};

class TotalsUnderWrites : public ::testing::TestWithParam<MixCase> {};

TEST_P(TotalsUnderWrites, equalAFullRecomputeAfterEveryWrite) {
    FixedClock clock{QDateTime(QDate(2024, 3, 15), QTime(12, 0)).toUTC()};
    AppDatabase db{openDatabaseAt(QStringLiteral(":memory:"))};
    LedgerWriteMix mix(db, QStringLiteral("shop-1"), GetParam().seed);
    QStringList done;
    for (int i = 0; i < GetParam().steps; ++i) {
        clock.advanceSecs(1);
        // The descriptions of the steps are collected, so a failure message shows the whole path
        // to the first wrong total and not just the last write.
        done << mix.step();
        // Both figures are taken within one read, so they describe the same state of the rows.
        const auto [stored, recomputed] = await(db.read([](Connection& c) {
            return std::pair{storedTotals(c), recomputedTotals(c)};
        }));
        // Stops at the first difference, as later steps would build on totals that are already
        // wrong.
        ASSERT_EQ(stored, recomputed) << "after: " << done.join(QStringLiteral(", ")).toStdString();
    }
    // Nothing of the totals travels: no outbox entry, not a table the sync knows.
    EXPECT_EQ(await(db.read([](Connection& c) {
                  return c.scalar(QStringLiteral("SELECT COUNT(*) FROM sync_queue WHERE table_name = 'customer_totals'"))
                      ->toInteger();
              })),
              0);
    EXPECT_FALSE(SyncTables::isKnown(QStringLiteral("customer_totals")));
}

INSTANTIATE_TEST_SUITE_P(Mixes, TotalsUnderWrites,
                         ::testing::Values(MixCase{"firstMix", 11, 160}, MixCase{"secondMix", 12, 160},
                                           MixCase{"thirdMix", 13, 160}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- amounts near the ends of the 64-bit range ---------------------------------

struct BigRow {
    qint64 amount;
    bool fits;  // whether the customer's total still fits 64 bits with it
};

// Debts go in first, then payments, each in the listed order. Whether a row fits depends on the
// rows accepted before it, so reordering a list changes the expected flags. Debts and payments
// have separate totals: one may be at its limit while the other is still empty.
struct BigCase {
    const char* name;
    std::vector<BigRow> debts;
    std::vector<BigRow> payments;
};

class TotalsOfBigAmounts : public ::testing::TestWithParam<BigCase> {};

// Rows as a pull may bring them, past every check of this device: the
// running total takes a row by addition only while that cannot overflow,
// and otherwise sums again; a row that would take the total beyond 64 bits
// is refused, leaving the rows and the totals as they were.
TEST_P(TotalsOfBigAmounts, equalAFullRecomputeOrRefuseTheRow) {
    auto c = Connection::open(QStringLiteral(":memory:"));
    openSchema(*c);
    // Numbers the rows across both tables and also serves as their timestamps. A refused row uses
    // up a number too.
    int n = 0;
    // Puts the ids and amounts of a table into one string such as "r1=5,r2=7", so a row added,
    // lost or changed by a refused write shows up.
    const auto rowsOf = [&](const char* table) {
        return c->scalar(QStringLiteral("SELECT group_concat(id || '=' || amount) FROM %1").arg(QLatin1String(table)))
            ->toText();
    };
    const auto insert = [&](const char* table, const BigRow& row) {
        const QString id = QStringLiteral("r%1").arg(++n);
        const QString debtsBefore = rowsOf("debts"), paymentsBefore = rowsOf("payments"), totals = storedTotals(*c);
        // Kept as a lambda so that the same insert can run plainly or inside EXPECT_THROW.
        const auto write = [&] {
            if (QLatin1String(table) == QLatin1String("debts")) {
                c->execute(QStringLiteral("INSERT INTO debts (id, shop_id, created_at, updated_at, customer_id, "
                                          "amount, remaining, debt_date) VALUES (?1, 's', ?2, ?2, 'c1', ?3, ?3, "
                                          "'2024-01-01')"),
                           {id, qint64(n), row.amount});
            } else {
                c->execute(QStringLiteral("INSERT INTO payments (id, shop_id, created_at, updated_at, customer_id, "
                                          "amount, payment_date) VALUES (?1, 's', ?2, ?2, 'c1', ?3, '2024-01-01')"),
                           {id, qint64(n), row.amount});
            }
        };
        if (row.fits) {
            write();
        } else {
            // The refusal must reach the caller as this exception. The checks after it compare
            // both tables and the totals with the copies taken before the write.
            EXPECT_THROW(write(), AmountTooLargeException) << table << " " << row.amount;
            EXPECT_EQ(rowsOf("debts"), debtsBefore);
            EXPECT_EQ(rowsOf("payments"), paymentsBefore);
            EXPECT_EQ(storedTotals(*c), totals);
        }
        // Checked after accepted and refused rows alike, so an error shows at the row that caused
        // it.
        EXPECT_EQ(storedTotals(*c), recomputedTotals(*c)) << table << " " << row.amount;
        // SQLite's "+" turns an overflowing sum into a REAL without a word:
        // none may be stored.
        EXPECT_EQ(c->scalar(QStringLiteral("SELECT COUNT(*) FROM customer_totals WHERE typeof(debt_total) <> "
                                           "'integer' OR typeof(paid_total) <> 'integer'"))
                      ->toInteger(),
                  0)
            << table << " " << row.amount;
    };
    for (const BigRow& row : GetParam().debts) insert("debts", row);
    for (const BigRow& row : GetParam().payments) insert("payments", row);
}

constexpr qint64 kTop = std::numeric_limits<qint64>::max();
// The lowest value lies one further from zero than the highest, so -kTop can be represented but
// the negation of kBottom cannot.
constexpr qint64 kBottom = std::numeric_limits<qint64>::min();
// Two values below 2^62 cannot overflow: (2^62 - 1) twice is 2^63 - 2, one under kTop. Twice 2^62
// is 2^63, one past kTop, which is why the second kBound in "atTheBound" is refused.
constexpr qint64 kBound = 4611686018427387904;  // 2^62: the running total adds below it

// In "overflowAndBack" the debts reach kTop, a second kTop is refused, -kTop brings the total to 0
// and 5 makes it 5. The payments reach kTop, 1 is refused, and -1 leaves kTop - 1. A refused row
// must not stop later rows from being added.
INSTANTIATE_TEST_SUITE_P(
    Amounts, TotalsOfBigAmounts,
    ::testing::Values(
        BigCase{"overflowAndBack",
                {{kTop, true}, {kTop, false}, {-kTop, true}, {5, true}},
                {{kTop, true}, {1, false}, {-1, true}}},
        BigCase{"upToTheTop", {{kTop - 1, true}, {1, true}, {1, false}, {kTop, false}}, {}},
        BigCase{"downToTheBottom", {{kBottom, true}, {-1, false}, {100, true}}, {{kBottom, true}, {kBottom, false}}},
        BigCase{"justUnderTheBound", {{kBound - 1, true}, {kBound - 1, true}, {-1, true}}, {}},
        BigCase{"atTheBound", {{kBound, true}, {kBound, false}, {-1, true}}, {{kBound, true}, {kBound, false}}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- a file whose totals cannot be trusted is rebuilt when it opens -----------

struct DamageCase {
    const char* name;
    const char* damage;  // SQL run on the file before the write below
};

class TotalsOnOpen : public ::testing::TestWithParam<DamageCase> {
protected:
    QTemporaryDir m_dir;
    QString path() const { return m_dir.filePath(QStringLiteral("ledger.sqlite")); }

    // Each call opens the same file again and runs openSchema on it, which is the step that has to
    // notice damaged totals.
    std::unique_ptr<Connection> open() {
        auto c = Connection::open(path());
        openSchema(*c);
        return c;
    }
};

// The inner scope closes the first connection, so the second open meets the damaged file as a new
// start would.
TEST_P(TotalsOnOpen, rebuildsMissingOrForeignTotalsBeforeAnythingReads) {
    {
        auto c = open();
        c->exec(QStringLiteral(
            "INSERT INTO customers (id, shop_id, created_at, updated_at, full_name) VALUES "
            "('c1', 's', 1, 1, 'A'), ('c2', 's', 1, 1, 'B');"
            "INSERT INTO debts (id, shop_id, created_at, updated_at, customer_id, amount, remaining, debt_date) VALUES "
            "('d1', 's', 5, 5, 'c1', 700, 700, '2024-01-02'), ('d2', 's', 6, 6, 'c2', 300, 300, '2024-01-03');"
            "INSERT INTO payments (id, shop_id, created_at, updated_at, customer_id, amount, payment_date) VALUES "
            "('p1', 's', 7, 7, 'c1', 200, '2024-01-04');"));
        c->exec(QString::fromLatin1(GetParam().damage));
        // Written while the totals were not kept (an older program, a
        // restore of another version): the stored figures fall behind.
        c->exec(QStringLiteral(
            "INSERT INTO payments (id, shop_id, created_at, updated_at, customer_id, amount, payment_date) VALUES "
            "('p2', 's', 8, 8, 'c2', 50, '2024-01-05');"
            "UPDATE debts SET status = 'cancelled' WHERE id = 'd1';"));
    }
    auto c = open();
    EXPECT_EQ(storedTotals(*c), recomputedTotals(*c));
    // Spelled out, because two computed texts could agree and both be wrong. The only debt of c1
    // is cancelled, so its total is 0, though its time 5 and its date still count. c2 has its debt
    // of 300 and the payment of 50 that was written while the totals were damaged.
    EXPECT_EQ(storedTotals(*c), QStringLiteral("c1: 0/200 5 7 2024-01-02 2024-01-04\n"
                                               "c2: 300/50 6 8 2024-01-03 2024-01-05\n"));
    // And they are kept again from here on.
    c->exec(QStringLiteral("UPDATE payments SET deleted_at = 9 WHERE id = 'p1'"));
    // The update marks p1 as deleted, so the totals match again only if the restored triggers
    // react to it.
    EXPECT_EQ(storedTotals(*c), recomputedTotals(*c));
}

// The damages differ in what gives them away: a missing table, missing triggers, triggers with the
// right names but bodies that do nothing, and a table with an extra column. A check by name alone
// would miss the third. The fourth also drops two triggers, so the writes that follow leave the
// totals behind.
INSTANTIATE_TEST_SUITE_P(
    Damages, TotalsOnOpen,
    ::testing::Values(
        DamageCase{"tableDropped",
                   "DROP TRIGGER customer_totals_debts_insert; DROP TRIGGER customer_totals_debts_update;"
                   "DROP TRIGGER customer_totals_debts_move; DROP TRIGGER customer_totals_debts_delete;"
                   "DROP TRIGGER customer_totals_payments_insert; DROP TRIGGER customer_totals_payments_update;"
                   "DROP TRIGGER customer_totals_payments_move; DROP TRIGGER customer_totals_payments_delete;"
                   "DROP TABLE customer_totals;"},
        DamageCase{"triggersMissing",
                   "DROP TRIGGER customer_totals_payments_insert; DROP TRIGGER customer_totals_debts_update;"},
        DamageCase{"triggerOfAnotherDefinition",
                   "DROP TRIGGER customer_totals_payments_insert;"
                   "CREATE TRIGGER customer_totals_payments_insert AFTER INSERT ON payments BEGIN SELECT 1; END;"
                   "DROP TRIGGER customer_totals_debts_update;"
                   "CREATE TRIGGER customer_totals_debts_update AFTER UPDATE OF amount ON debts BEGIN SELECT 1; END;"},
        DamageCase{"tableOfAnotherDefinition",
                   "DROP TRIGGER customer_totals_payments_insert; DROP TRIGGER customer_totals_debts_update;"
                   "ALTER TABLE customer_totals ADD COLUMN spare INTEGER;"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- a crash in the middle of writes --------------------------------------------

struct CrashCase {
    const char* name;
    int killAfterMs;  // after the writer says it is writing
};

class TotalsAfterCrash : public ::testing::TestWithParam<CrashCase> {};

TEST_P(TotalsAfterCrash, equalAFullRecomputeOnTheNextOpen) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ledger.sqlite"));
    QProcess writer;
    // The writer is a separate program, so killing it leaves the file as a real crash would, while
    // this process goes on to examine it.
    writer.start(QStringLiteral(BORVIK_TOTALS_CRASH_WRITER), {path, QString::number(GetParam().killAfterMs)});
    ASSERT_TRUE(writer.waitForStarted(5000));
    // Waits for the writer's first output, so the delay before the kill counts from when it
    // reports writing and not from process start.
    ASSERT_TRUE(writer.waitForReadyRead(20000)) << writer.readAllStandardError().toStdString();
    ASSERT_TRUE(writer.readLine().startsWith("writing"));
    QThread::msleep(GetParam().killAfterMs);
    ::kill(pid_t(writer.processId()), SIGKILL);
    writer.waitForFinished(5000);
    // SIGKILL cannot be caught, so a killed writer ends as a crash. A normal exit would mean it
    // finished by itself and the test proved nothing.
    ASSERT_EQ(writer.exitStatus(), QProcess::CrashExit) << "the writer stopped before it was killed";

    // Opening the file lets SQLite recover what was committed to the write-ahead log and ignore
    // the unfinished rest.
    auto c = Connection::open(path, ConnectionOptions{.writeAheadLog = true});
    openSchema(*c);
    EXPECT_EQ(c->scalar(QStringLiteral("PRAGMA integrity_check"))->toText(), QStringLiteral("ok"));
    // Without any totals the comparison below could pass on two empty texts.
    EXPECT_GT(c->scalar(QStringLiteral("SELECT COUNT(*) FROM customer_totals"))->toInteger(), 0);
    EXPECT_EQ(storedTotals(*c), recomputedTotals(*c));
}

// Three delays, so that the kill lands at different depths of the writer's work.
INSTANTIATE_TEST_SUITE_P(Kills, TotalsAfterCrash,
                         ::testing::Values(CrashCase{"early", 30}, CrashCase{"later", 250}, CrashCase{"late", 700}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace borvik::testing
