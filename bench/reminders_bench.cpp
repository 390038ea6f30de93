// The reminders page's query and the morning plan, against the plain reads
// of the same rows, on two ledgers: /0 a shop of 10 000 customers with 5 000
// overdue debts (RemindersLedger below), /1 the shared generated ledger,
// whose 100 000 debts leave about 47 000 overdue.

#include "data/repositories/local_reminder_repository.h"
#include "features/reminders/reminder_plan.h"
#include "ledger_bench_support.h"

using namespace borvik;
using namespace borvik::bench;

namespace {

// 10 000 customers; 5 000 overdue open debts (due 1 to 400 days ago), 400
// due today to three days ahead, 20 000 open ones due later, 20 000 closed;
// 300 debts on a schedule of four monthly lines, the first two paid.
struct RemindersLedger {
    // QTemporaryDir deletes its folder when destroyed, so the database file lasts exactly as long
    // as this struct, which remindersLedger() keeps until the process ends.
    QTemporaryDir dir;
    QString path;
    // The raw baselines bind this same id as a literal, so a change here has to be made there as
    // well, or they find no rows in ledger /0.
    std::string shopId = "bench-shop";
    // Every due day is stored as an offset from this date, so the groups keep their sizes
    // whichever day the benchmark runs.
    QDate today = QDate::currentDate();

    RemindersLedger() {
        path = dir.filePath(QStringLiteral("reminders.sqlite"));
        // The customer count has to agree with pick(0, 9999) in fill(): a smaller count would
        // leave debts pointing at customers that don't exist.
        buildOwnLedger(path, shopId, 10000, [this](sqlite3* db) { fill(db); });
    }

    void fill(sqlite3* db) {
        // A fixed seed gives the same ledger on each run with the same standard library, so
        // timings can be compared between runs.
        std::mt19937 rng(20241215);
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        auto key = [&](int daysAhead) { return dayKey(today.addDays(daysAhead)).toStdString(); };
        RawStatement debt(db, "INSERT INTO debts (id, shop_id, created_at, updated_at, customer_id, kind, amount, "
                              "remaining, debt_date, due_date, status) "
                              "VALUES (?1, ?2, 1600000000, 1600000000, ?3, 'qarz', ?4, ?5, ?6, ?7, ?8)");
        int n = 0;
        // Takes the due day as days from today, negative for the past, and writes 0 as the
        // remaining sum of a closed debt whatever was passed. The debt's own day is 30 days before
        // the due day or today, whichever is earlier: due in 10 days gives day -30, due 50 days
        // ago gives day -80.
        auto add = [&](int dueIn, bool closed, qint64 amount, qint64 remaining) {
            // n ends up one past the debt just written, which is why the instalment loop below
            // names that debt with n - 1.
            debt.text(1, rowId(2, n++))
                .text(2, shopId)
                .text(3, rowId(1, pick(0, 9999)))
                .integer(4, amount)
                .integer(5, closed ? 0 : remaining)
                .text(6, key(std::min(dueIn, 0) - 30))
                .text(7, key(dueIn))
                .text(8, closed ? "closed" : "open")
                .run();
        };
        for (int i = 0; i < 5000; ++i) add(-pick(1, 400), false, 100000, 100000);
        for (int i = 0; i < 400; ++i) add(pick(0, 3), false, 100000, 100000);
        for (int i = 0; i < 20000; ++i) add(pick(4, 400), false, 100000, 100000);
        // Closed debts share the due days of the overdue ones, so only a check of the status, not
        // of the date, can tell the two apart.
        for (int i = 0; i < 20000; ++i) add(-pick(1, 400), true, 100000, 0);
        RawStatement line(db, "INSERT INTO debt_installments (id, shop_id, created_at, updated_at, debt_id, "
                              "due_date, amount) VALUES (?1, ?2, 1600000000, 1600000000, ?3, ?4, 25000)");
        for (int i = 0; i < 300; ++i) {
            // With first = -60 the four lines fall on days -60, -30, 0 and 30, and the debt itself
            // is due with the last one. Over the whole range the debt is due 10 to 50 days ahead,
            // so its own due day never adds to the overdue or the coming group, while its unpaid
            // third line falls between 20 days ago and 20 days ahead.
            const int first = -pick(40, 80);
            add(first + 90, false, 100000, 50000);  // half paid: two lines covered
            for (int k = 0; k < 4; ++k) {
                // Four numbers are set aside for each debt, so line ids never collide: debt 2 uses
                // 8 to 11 and debt 3 starts at 12.
                line.text(1, rowId(4, i * 4 + k)).text(2, shopId).text(3, rowId(2, n - 1)).text(4, key(first + 30 * k)).run();
            }
        }
    }
};

// Built on the first call and then shared, so a run filtered to other ledgers doesn't pay for
// filling this one.
RemindersLedger& remindersLedger() {
    static RemindersLedger ledger;
    return ledger;
}

// The app's database over ledger /0 or /1.
struct ReminderSide {
    // Declared before dao because members are destroyed in reverse order: the dao is built on *db
    // and has to go first.
    std::unique_ptr<AppDatabase> db;
    std::shared_ptr<const LedgerDao> dao;
    QString shop;
    QDate today;

    explicit ReminderSide(int ledger) {
        // Path, shop and day must come from the same ledger; any argument other than 0 means the
        // shared one.
        const QString path = ledger == 0 ? remindersLedger().path : sharedLedger().path;
        shop = QString::fromStdString(ledger == 0 ? remindersLedger().shopId : sharedLedger().shopId);
        today = ledger == 0 ? remindersLedger().today : sharedLedger().today;
        db = std::make_unique<AppDatabase>(openDatabaseAt(path, appConnectionOptions()));
        dao = std::make_shared<const LedgerDao>(*db, shop, QStringLiteral("bench-user"));
    }
};

// Opens a connection of its own, which the caller has to close.
sqlite3* rawLedger(int ledger) {
    sqlite3* db = nullptr;
    const QString path = ledger == 0 ? remindersLedger().path : sharedLedger().path;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    // A negative cache_size is in KiB, so this allows 64 MiB of pages.
    rawExec(db, "PRAGMA cache_size = -65536");
    return db;
}

void BM_RemindersQuery(benchmark::State& state) {
    ReminderSide app(int(state.range(0)));
    const QString shop = app.shop;
    const QDate today = app.today;
    qsizetype items = 0;
    qint64 tallied = 0;
    for (auto _ : state) {
        // result() blocks until the read has finished, so the whole query falls inside the timed
        // iteration.
        const QList<ReminderSection> sections =
            app.db->read([&](Connection& c) { return LocalReminderRepository::reminders(c, shop, today); }).result();
        // The listed rows and the groups' own counts are kept apart, since a group can count more
        // debts than it lists.
        items = sections[0].items.size() + sections[1].items.size() + sections[2].items.size();
        tallied = sections[0].count() + sections[1].count() + sections[2].count();
        benchmark::DoNotOptimize(items);
    }
    state.counters["items"] = double(items);
    state.counters["tallied"] = double(tallied);
}
// Process CPU time also covers work done on threads other than the one running the loop.
BENCHMARK(BM_RemindersQuery)->Arg(0)->Arg(1)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

// Each group's earliest 300 owed debts by due day, their customers' names
// joined, and the group's count and total: what the page shows, without
// instalment lines.
void BM_RemindersQuery_RawBaseline(benchmark::State& state) {
    sqlite3* db = rawLedger(int(state.range(0)));
    const std::string shop = "bench-shop";
    const std::string today = dayKey(QDate::currentDate()).toStdString();
    const std::string horizon = dayKey(QDate::currentDate().addDays(3)).toStdString();
    for (auto _ : state) {
        qint64 rows = 0;
        // Day keys sort as text in date order, so plain comparisons split the debts into three
        // groups that don't overlap: before today, today, and one to three days ahead.
        for (const char* condition : {"d.due_date < ?2", "d.due_date = ?2", "d.due_date > ?2 AND d.due_date <= ?3"}) {
            RawStatement q(db, (std::string("SELECT d.id, d.amount, d.remaining, d.due_date, c.full_name "
                                                "FROM debts d LEFT JOIN customers c ON c.id = d.customer_id "
                                                "WHERE d.shop_id = ?1 AND d.deleted_at IS NULL "
                                                "AND d.status IN ('open', 'partial') AND ") +
                                    condition + " ORDER BY d.due_date LIMIT 300")
                                       .c_str());
            q.text(1, shop).text(2, today).text(3, horizon);
            while (q.step()) ++rows;
            // Has no LIMIT, unlike the list above: for the overdue group of ledger /0 it counts 5
            // 000 debts where the list stops at 300.
            RawStatement tally(db, (std::string("SELECT COUNT(*), SUM(d.remaining) FROM debts d "
                                                "WHERE d.shop_id = ?1 AND d.deleted_at IS NULL "
                                                "AND d.status IN ('open', 'partial') AND ") +
                                    condition)
                                       .c_str());
            tally.text(1, shop).text(2, today).text(3, horizon);
            while (tally.step()) rows += tally.col(0);
        }
        benchmark::DoNotOptimize(rows);
    }
    // The statements live inside the loop, so none is left open here; sqlite3_close refuses to
    // close a connection that still has prepared statements.
    sqlite3_close(db);
}
BENCHMARK(BM_RemindersQuery_RawBaseline)->Arg(0)->Arg(1)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

// The plan's read of every owed debt due by its last day, and the plan.
void BM_ReminderPlan(benchmark::State& state) {
    ReminderSide app(int(state.range(0)));
    LocalReminderRepository repository(app.dao);
    // A fixed hour keeps the plan from depending on the time of day the benchmark is started.
    const QDateTime now(app.today, QTime(8, 0));
    const QSet<int> daysBefore = {0, 1};
    qsizetype debts = 0;
    for (auto _ : state) {
        // The horizon is worked out from the same now and daysBefore that planReminders gets, so
        // the debts read match the days being planned.
        const ReminderPlanInputs inputs = repository.planInputs(planHorizon(now, daysBefore)).result();
        const QList<PlannedReminder> plan =
            planReminders({}, daysBefore, inputs.debts, now, inputs.installments, true);
        debts = inputs.debts.size();
        benchmark::DoNotOptimize(plan);
    }
    state.counters["debts"] = double(debts);
}
BENCHMARK(BM_ReminderPlan)->Arg(0)->Arg(1)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

// The same owed debts read with the C API: the columns the plan reads.
void BM_ReminderPlan_RawBaseline(benchmark::State& state) {
    sqlite3* db = rawLedger(int(state.range(0)));
    const std::string shop = "bench-shop";
    const std::string last = dayKey(QDate::currentDate().addDays(7)).toStdString();
    for (auto _ : state) {
        qint64 total = 0;
        // Prepared anew in each iteration, so the time includes compiling the SQL as well as
        // reading the rows.
        RawStatement q(db, "SELECT d.id, d.amount, d.due_date, d.remaining, d.status FROM debts d WHERE d.shop_id = ?1 "
                               "AND d.deleted_at IS NULL AND d.status IN ('open', 'partial') AND d.due_date <= ?2");
        q.text(1, shop).text(2, last);
        while (q.step()) total += q.col(3);
        benchmark::DoNotOptimize(total);
    }
    sqlite3_close(db);
}
BENCHMARK(BM_ReminderPlan_RawBaseline)->Arg(0)->Arg(1)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return runBenchmarks(argc, argv); }
