/*
 * Runs an SQLite ledger through raw writes, clamped totals, damaged schemas and a killed writer,
 * and checks that the stored day totals equal totals recomputed from the rows. The random test
 * drives a generator one write at a time and compares after each, then rebuilds and compares
 * again. The clamp test goes through the dashboard and report code, where the sums reach the user.
 * The last two close or kill a session on a file, reopen it and run openSchema before comparing,
 * so what is tested there is the state after opening.
 */
#include "core/errors/app_exception.h"
#include "core/utils/checked_math.h"
#include "data/local/connection.h"
#include "data/local/day_totals.h"
#include "day_totals_check.h"
#include "older_totals_triggers.h"
#include "data/local/schema.h"
#include "data/repositories/local_dashboard_repository.h"
#include "data/repositories/local_report_repository.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <limits>
#include <random>
#include <vector>
#include <signal.h>
#include <sys/types.h>

namespace borvik::testing {
namespace {

// The limits double as clamp values: a day total whose true sum lies outside this range is stored
// as one of these two when totals are built from existing rows.
constexpr qint64 kDayTop = std::numeric_limits<qint64>::max();
constexpr qint64 kDayBottom = std::numeric_limits<qint64>::min();

// ---- random writes of every column the figures depend on -----------------------

// Raw statements straight on the tables, as a pull, an import or a repair may
// write them: single-row inserts, edits of each column, removals, and
// statements that change many rows at once. With amounts at the edges some
// would take a total beyond 64 bits: those are refused, and must leave the
// rows and the figures as they were.
class RawWrites {
public:
    // Keeps a reference to the connection, so the connection must outlive this object. The seed
    // fixes the sequence of draws, which lets a failing run be repeated with the same standard
    // library.
    RawWrites(Connection& c, unsigned seed, bool bigAmounts) : m_c(c), m_rng(seed), m_big(bigAmounts) {}

    QString step() {
        // Taken before each write, because a refusal shows only once the statement throws. Any
        // exception other than AmountTooLargeException leaves step() and fails the test.
        const QString before = rows();
        try {
            return write();
        } catch (const AmountTooLargeException&) {
            EXPECT_TRUE(m_big) << "refused a write of small amounts";
            EXPECT_EQ(rows(), before) << "a refused write changed the rows";
            ++m_refused;
            return QStringLiteral("(refused)");
        }
    }

    int refused() const { return m_refused; }

private:
    // Dumps both tables with all their columns, sorted by id, so two dumps are equal when the
    // contents are, whatever order the rows are stored in.
    QString rows() {
        QString out;
        for (const char* table : {"debts", "payments"}) {
            m_c.forEachRow(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(QLatin1String(table)), {},
                           [&](const RowView& row) {
                               for (int i = 0; i < row.columnCount(); ++i) out += row.value(i).debugText() + u'|';
                               out += u'\n';
                           });
        }
        return out;
    }

    QString write() {
        // The bounds are inclusive, so each number has one chance in ten: inserting a debt,
        // inserting a payment and editing a debt get two each, the other four kinds of write one
        // each.
        switch (pick(0, 9)) {
        case 0:
        case 1: return insertDebt();
        case 2:
        case 3: return insertPayment();
        case 4:
        case 5: return editDebt();
        case 6: return editPayment();
        case 7: return removeRow();
        case 8:
            // Has no filter on shop or deleted_at, so one statement can touch rows of both shops
            // and removed rows together, or no row when the day has none.
            m_c.execute(QStringLiteral("UPDATE debts SET status = 'closed', remaining = 0 WHERE debt_date = ?1"),
                        {day()});
            return QStringLiteral("close a day's debts");
        default:
            // Brings removed payments back and moves them in one statement, so a row may enter a
            // total it was not counted in while others leave theirs.
            m_c.execute(QStringLiteral("UPDATE payments SET deleted_at = NULL, payment_date = ?1 WHERE method = ?2"),
                        {day(), method()});
            return QStringLiteral("move a method's payments");
        }
    }

    // Both ends are included, and lo must not exceed hi, so callers picking from a list check
    // first that it is not empty.
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }
    // Only four days, and two shops below, so rows often share a total and edits often move
    // amounts between totals that already exist.
    QString day() { return QStringLiteral("2024-03-%1").arg(pick(1, 4), 2, 10, QLatin1Char('0')); }
    QString shop() { return pick(0, 3) ? QStringLiteral("s1") : QStringLiteral("s2"); }
    QString method() {
        // The pick bounds here and in status() follow the array lengths; an added entry is drawn
        // only once the upper bound is raised too.
        static const char* const methods[] = {"cash", "card", "transfer", "odd text"};
        return QString::fromLatin1(methods[pick(0, 3)]);
    }
    QString status() {
        static const char* const statuses[] = {"open", "partial", "closed", "cancelled"};
        return QString::fromLatin1(statuses[pick(0, 3)]);
    }
    SqlValue dueDay() { return pick(0, 3) ? SqlValue(day()) : SqlValue(); }
    // Two instants, so that a removed row can be removed again at another.
    SqlValue deleted() { return pick(0, 5) ? SqlValue() : SqlValue(qint64(1710000000 + pick(0, 1))); }
    qint64 amount() {
        // With big amounts about one draw in three is an edge value. Four rows of
        // 2305843009213693952 sum to exactly one more than kDayTop, while four of its negative
        // reach exactly kDayBottom, so both sides of the limit come within reach of a few rows.
        if (m_big && pick(0, 2) == 0) {
            static const qint64 edges[] = {kDayTop, kDayBottom, kDayTop - 1, 2305843009213693952, 2305843009213693953,
                                           -2305843009213693952, -2305843009213693953};
            return edges[pick(0, 6)];
        }
        // Gives -200 to 50000 in steps of 100, zero and negatives included. Even 300 such rows
        // stay near 15 million, far from the limits.
        return qint64(pick(-2, 500)) * 100;
    }

    QString insertDebt() {
        // Debts and payments share the counter and it never goes back, so an id is not reused
        // after its row is removed or its insert refused.
        const QString id = QStringLiteral("d%1").arg(++m_rows);
        const qint64 value = amount();
        m_c.execute(QStringLiteral("INSERT INTO debts (id, shop_id, created_at, updated_at, customer_id, amount, "
                                   "remaining, debt_date, due_date, status, deleted_at) "
                                   "VALUES (?1, ?2, 1, 1, 'c1', ?3, ?4, ?5, ?6, ?7, ?8)"),
                    {id, shop(), value, pick(0, 1) ? value : amount(), day(), dueDay(), status(), deleted()});
        // Reached only when the insert went through; a refused one throws above, so the list names
        // rows that exist.
        m_debts << id;
        return QStringLiteral("insert debt ") + id;
    }

    QString insertPayment() {
        const QString id = QStringLiteral("p%1").arg(++m_rows);
        m_c.execute(QStringLiteral("INSERT INTO payments (id, shop_id, created_at, updated_at, customer_id, amount, "
                                   "payment_date, method, deleted_at) VALUES (?1, ?2, 1, 1, 'c1', ?3, ?4, ?5, ?6)"),
                    {id, shop(), amount(), day(), method(), deleted()});
        m_payments << id;
        return QStringLiteral("insert payment ") + id;
    }

    struct Edit {
        const char* column;
        SqlValue value;
    };

    // One of `edits` on one of the rows `ids` of `table`.
    QString edit(const char* table, const QStringList& ids, const std::vector<Edit>& edits) {
        // Needs a non-empty `ids`: an empty one would ask for a pick between 0 and -1. editDebt
        // and editPayment insert a row instead in that case.
        const QString id = ids[pick(0, int(ids.size()) - 1)];
        // The caller has already drawn a value for each candidate column, though just one is
        // written, so adding a candidate shifts all later draws of the same seed.
        const Edit& e = edits[size_t(pick(0, int(edits.size()) - 1))];
        // Table and column names are put into the text because SQL cannot bind identifiers; the
        // value and the id are bound.
        m_c.execute(QStringLiteral("UPDATE %1 SET %2 = ?1 WHERE id = ?2").arg(QLatin1String(table), QLatin1String(e.column)),
                    {e.value, id});
        return QStringLiteral("%1 %2").arg(id, QLatin1String(e.column));
    }

    QString editDebt() {
        if (m_debts.isEmpty()) return insertDebt();
        // The customer and the description are not part of what identifies a total (shop, kind,
        // day, method) nor of its sum, so editing them must leave the totals alone.
        return edit("debts", m_debts,
                    {{"shop_id", shop()}, {"debt_date", day()}, {"due_date", dueDay()}, {"amount", amount()},
                     {"remaining", amount()}, {"status", status()}, {"deleted_at", deleted()},
                     {"customer_id", QStringLiteral("c2")}, {"description", QStringLiteral("note")}});
    }

    QString editPayment() {
        if (m_payments.isEmpty()) return insertPayment();
        return edit("payments", m_payments,
                    {{"shop_id", shop()}, {"payment_date", day()}, {"method", method()}, {"amount", amount()},
                     {"deleted_at", deleted()}, {"note", QStringLiteral("note")}});
    }

    QString removeRow() {
        const bool debt = pick(0, 1) == 0;
        QStringList& ids = debt ? m_debts : m_payments;
        if (ids.isEmpty()) return debt ? insertDebt() : insertPayment();
        const int at = pick(0, int(ids.size()) - 1);
        // Copied, not referenced, since the entry is taken out of the list before the id is used
        // in the returned text.
        const QString id = ids[at];
        m_c.execute(QStringLiteral("DELETE FROM %1 WHERE id = ?1").arg(debt ? QStringLiteral("debts") : QStringLiteral("payments")),
                    {id});
        // Done after the delete because that can be refused as well: taking away a negative amount
        // raises a sum. With kDayTop, -200 and 100 on one day, removing the -200 would leave
        // kDayTop + 100.
        ids.removeAt(at);
        return QStringLiteral("remove ") + id;
    }

    Connection& m_c;
    std::mt19937 m_rng;
    bool m_big;
    int m_rows = 0;
    int m_refused = 0;
    QStringList m_debts, m_payments;
};

// One seeded run. The name becomes part of the test's name, so it must be unique and made of
// letters, digits or underscores.
struct DayMixCase {
    const char* name;
    unsigned seed;
    int steps;
    bool bigAmounts;
};

class DayTotalsUnderWrites : public ::testing::TestWithParam<DayMixCase> {};

TEST_P(DayTotalsUnderWrites, equalAFullRecomputeAfterEveryWrite) {
    auto c = Connection::open(QStringLiteral(":memory:"));
    openSchema(*c);
    RawWrites writes(*c, GetParam().seed, GetParam().bigAmounts);
    QStringList done;
    for (int i = 0; i < GetParam().steps; ++i) {
        done << writes.step();
        // Stops at the first difference, so the printed list ends with the write that caused it
        // and shows all the writes that led there.
        ASSERT_EQ(storedDayTotals(*c), recomputedDayTotals(*c)) << "after: " << done.join(QStringLiteral(", ")).toStdString();
    }
    // Amounts at the edges do take totals past 64 bits, and small ones never.
    if (GetParam().bigAmounts) {
        EXPECT_GT(writes.refused(), 0);
    }
    // The rebuild gives what the triggers kept.
    const QString kept = storedDayTotals(*c);
    // `kept` has to be read before this call, which writes the stored totals anew.
    dayTotals::rebuild(*c);
    EXPECT_EQ(storedDayTotals(*c), kept);
}

INSTANTIATE_TEST_SUITE_P(Mixes, DayTotalsUnderWrites,
                         ::testing::Values(DayMixCase{"smallAmounts", 21, 300, false},
                                           DayMixCase{"otherSmallAmounts", 22, 300, false},
                                           DayMixCase{"amountsAtTheEdges", 23, 300, true},
                                           DayMixCase{"otherAmountsAtTheEdges", 24, 300, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- screens read through a clamped day total as from the rows --------------------

struct ClampCase {
    const char* name;
    qint64 big;    // two of these on one day clamp that day's total (written without the totals)
    // Its sign is opposite to `big`, so adding up stored totals gives a different answer from
    // adding up the rows.
    qint64 small;  // one of these on another day pulls the true sum back inside
};

class FiguresOverClampedDays : public ::testing::TestWithParam<ClampCase> {};

TEST_P(FiguresOverClampedDays, equalTheSumOfTheRows) {
    auto c = Connection::open(QStringLiteral(":memory:"));
    openSchema(*c);
    const ClampCase& p = GetParam();
    // Remaining equals the amount and the due day equals the debt day, so each row counts alike in
    // the given and the owed figures.
    const auto debt = [&](const char* id, qint64 amount, const char* day) {
        c->execute(QStringLiteral("INSERT INTO debts (id, shop_id, created_at, updated_at, customer_id, amount, "
                                  "remaining, debt_date, due_date) VALUES (?1, 's', 1, 1, 'c1', ?2, ?2, ?3, ?3)"),
                   {QString::fromLatin1(id), amount, QString::fromLatin1(day)});
    };
    // All payments fall on the day used as today, so they enter both the month's and today's
    // figures; the method alone decides which total they belong to.
    const auto payment = [&](const char* id, qint64 amount, const char* method) {
        c->execute(QStringLiteral("INSERT INTO payments (id, shop_id, created_at, updated_at, customer_id, amount, "
                                  "payment_date, method) VALUES (?1, 's', 1, 1, 'c1', ?2, '2024-03-15', ?3)"),
                   {QString::fromLatin1(id), amount, QString::fromLatin1(method)});
    };
    // Due and given on 1 and 2 March: 13 and 14 days late on the 15th. The
    // triggers would refuse the second big row, so the rows come from a
    // program that kept no totals and the open clamps them.
    writeWithoutTotals(*c, [&] {
        debt("d1", p.big, "2024-03-01");
        debt("d2", p.big, "2024-03-01");
        debt("d3", p.small, "2024-03-02");
        payment("p1", p.big, "cash");
        payment("p2", p.big, "cash");
        payment("p3", p.small, "card");
    });
    // Makes sure the clamping really happened: the debts given on 1 March, the debts due on 1
    // March and the cash of 15 March are each at a limit.
    ASSERT_EQ(c->scalar(QStringLiteral("SELECT COUNT(*) FROM day_totals WHERE total IN (%1, %2)")
                            .arg(kDayTop)
                            .arg(kDayBottom))
                  ->toInteger(),
              3);

    const QDate today(2024, 3, 15);
    const DashboardSummary s = LocalDashboardRepository::load(*c, QStringLiteral("s"), today).summary;
    // In the "top" case the rows sum to 2 * kDayTop - 10, still past the limit, so kDayTop is
    // expected. Adding the stored totals would give kDayTop + -10, which fits in 64 bits and is
    // wrong.
    EXPECT_EQ(s.monthGiven, p.big);
    EXPECT_EQ(s.monthReturned, p.big);
    EXPECT_EQ(s.todayPaid, p.big);
    EXPECT_EQ(s.overdueCount, 3);
    EXPECT_EQ(s.overdueTotal, p.big);
    // Buckets without debts are returned too, in this order. The count stays exact at 3 even
    // though the amount is clamped.
    const QList<OverdueBucket> buckets = LocalReportRepository::overdue(*c, QStringLiteral("s"), today);
    EXPECT_EQ(buckets, (QList<OverdueBucket>{{QStringLiteral("today"), 0, 0},
                                             {QStringLiteral("1-7"), 0, 0},
                                             {QStringLiteral("8-30"), 3, p.big},
                                             {QStringLiteral("30+"), 0, 0}}));
}

INSTANTIATE_TEST_SUITE_P(Edges, FiguresOverClampedDays,
                         ::testing::Values(ClampCase{"top", kDayTop, -10}, ClampCase{"bottom", kDayBottom, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- a file whose day totals cannot be trusted is rebuilt when it opens ---------

struct DayDamageCase {
    const char* name;
    const char* damage;  // SQL run on the file before the writes below
};

class DayTotalsOnOpen : public ::testing::TestWithParam<DayDamageCase> {};

TEST_P(DayTotalsOnOpen, rebuildsMissingOrForeignTotalsBeforeAnythingReads) {
    QTemporaryDir dir;
    // A file rather than :memory:, because the data must survive closing the first connection.
    const QString path = dir.filePath(QStringLiteral("ledger.sqlite"));
    const auto open = [&] {
        auto c = Connection::open(path);
        openSchema(*c);
        return c;
    };
    {
        auto c = open();
        // p1 names no method and takes the column's default, which shows up as cash in the
        // expected text below.
        c->exec(QStringLiteral(
            "INSERT INTO debts (id, shop_id, created_at, updated_at, customer_id, amount, remaining, debt_date, "
            "due_date) VALUES ('d1', 's', 5, 5, 'c1', 700, 700, '2024-01-02', '2024-01-09'), "
            "('d2', 's', 6, 6, 'c2', 300, 300, '2024-01-02', '2024-01-09');"
            "INSERT INTO payments (id, shop_id, created_at, updated_at, customer_id, amount, payment_date) VALUES "
            "('p1', 's', 7, 7, 'c1', 200, '2024-01-04');"));
        // Runs before the next writes so that they go uncounted: one inserts a payment, the other
        // updates a debt's status, matching the two triggers that the partial damages remove or
        // replace.
        c->exec(QString::fromLatin1(GetParam().damage));
        // Written while the figures were not kept (an older program, a
        // restore of another version): the stored ones fall behind.
        c->exec(QStringLiteral(
            "INSERT INTO payments (id, shop_id, created_at, updated_at, customer_id, amount, payment_date, method) "
            "VALUES ('p2', 's', 8, 8, 'c2', 50, '2024-01-04', 'card');"
            "UPDATE debts SET status = 'cancelled' WHERE id = 'd1';"));
    }
    auto c = open();
    EXPECT_EQ(storedDayTotals(*c), recomputedDayTotals(*c));
    // Written out so that a mistake shared by both helpers would still show. Cancelling d1 takes
    // its 700 out of given and owed, leaving one debt of 300 in each.
    EXPECT_EQ(storedDayTotals(*c), QStringLiteral("s|given|2024-01-02|: 1 300\n"
                                                  "s|owed|2024-01-09|: 1 300\n"
                                                  "s|taken|2024-01-04|card: 1 50\n"
                                                  "s|taken|2024-01-04|cash: 1 200\n"));
    // And they are kept again from here on.
    c->exec(QStringLiteral("UPDATE payments SET deleted_at = 9 WHERE id = 'p1'"));
    EXPECT_EQ(storedDayTotals(*c), recomputedDayTotals(*c));
}

// When the table goes, all nine triggers go first, since a trigger left on debts or payments would
// fail on the missing table. The replaced triggers and the extra column keep the expected names,
// so a check by name alone would not notice them.
INSTANTIATE_TEST_SUITE_P(
    Damages, DayTotalsOnOpen,
    ::testing::Values(
        DayDamageCase{"tableDropped",
                   "DROP TRIGGER day_totals_given_insert; DROP TRIGGER day_totals_given_update;"
                   "DROP TRIGGER day_totals_given_delete; DROP TRIGGER day_totals_taken_insert;"
                   "DROP TRIGGER day_totals_taken_update; DROP TRIGGER day_totals_taken_delete;"
                   "DROP TRIGGER day_totals_owed_insert; DROP TRIGGER day_totals_owed_update;"
                   "DROP TRIGGER day_totals_owed_delete; DROP TABLE day_totals;"},
        DayDamageCase{"triggersMissing", "DROP TRIGGER day_totals_taken_insert; DROP TRIGGER day_totals_given_update;"},
        DayDamageCase{"triggerOfAnotherDefinition",
                   "DROP TRIGGER day_totals_taken_insert;"
                   "CREATE TRIGGER day_totals_taken_insert AFTER INSERT ON payments BEGIN SELECT 1; END;"
                   "DROP TRIGGER day_totals_given_update;"
                   "CREATE TRIGGER day_totals_given_update AFTER UPDATE OF amount ON debts BEGIN SELECT 1; END;"},
        DayDamageCase{"tableOfAnotherDefinition",
                   "DROP TRIGGER day_totals_taken_insert; DROP TRIGGER day_totals_given_update;"
                   "ALTER TABLE day_totals ADD COLUMN spare INTEGER;"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- a crash in the middle of the app's writes ----------------------------------

TEST(DayTotalsAfterCrash, equalAFullRecomputeOnTheNextOpen) {
    // Two delays, so the kill lands at different points of the writer's work.
    for (const int killAfterMs : {40, 400}) {
        SCOPED_TRACE(killAfterMs);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ledger.sqlite"));
        QProcess writer;
        writer.start(QStringLiteral(BORVIK_TOTALS_CRASH_WRITER), {path, QString::number(killAfterMs)});
        ASSERT_TRUE(writer.waitForStarted(5000));
        // The delay counts from the writer's first output, so a slow start of the process does not
        // eat into it.
        ASSERT_TRUE(writer.waitForReadyRead(20000)) << writer.readAllStandardError().toStdString();
        QThread::msleep(killAfterMs);
        ::kill(pid_t(writer.processId()), SIGKILL);
        writer.waitForFinished(5000);
        // Qt reports a process ended by a signal as CrashExit. A writer that had finished by
        // itself would have left no interrupted work to test.
        ASSERT_EQ(writer.exitStatus(), QProcess::CrashExit) << "the writer stopped before it was killed";

        auto c = Connection::open(path, ConnectionOptions{.writeAheadLog = true});
        openSchema(*c);
        // Guards the comparison below, which would also hold if nothing had been written and both
        // sides were empty.
        EXPECT_GT(c->scalar(QStringLiteral("SELECT COUNT(*) FROM day_totals"))->toInteger(), 0);
        EXPECT_EQ(storedDayTotals(*c), recomputedDayTotals(*c));
    }
}

}  // namespace
}  // namespace borvik::testing
