// The month calendar and the bills list of a shop with 10 000 bills, against
// the plain reads of the same rows. The shop: 10 000 customers, 100 000
// debts due over two years around today (about 4 000 a month), and 10 000
// bills over the same two years, the past ones paid.

#include "data/local/calendar_dao.h"
#include "data/local/cash_dao.h"
#include "features/calendar/calendar_marks.h"
#include "ledger_bench_support.h"

using namespace borvik;
using namespace borvik::bench;

namespace {

struct CalendarLedger {
    QTemporaryDir dir;
    QString path;
    std::string shopId = "bench-shop";
    // Read once and shared by the seeding and both month benchmarks, so a run that crosses
    // midnight still asks for the month the rows were laid around.
    QDate today = QDate::currentDate();

    CalendarLedger() {
        path = dir.filePath(QStringLiteral("calendar.sqlite"));
        buildOwnLedger(path, shopId, 10000, [this](sqlite3* db) {
            // The seed is fixed, so with one standard library the offsets from today repeat from
            // run to run. The draws share one sequence (day, closed, customer for a debt, then the
            // bills' days), so adding or moving a pick changes the rows made after it.
            std::mt19937 rng(20261215);
            auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
            auto key = [&](int daysAhead) { return dayKey(today.addDays(daysAhead)).toStdString(); };
            RawStatement debt(db, "INSERT INTO debts (id, shop_id, created_at, updated_at, customer_id, kind, "
                                  "amount, remaining, debt_date, due_date, status) "
                                  "VALUES (?1, ?2, 1600000000, 1600000000, ?3, 'qarz', 100000, ?4, ?5, ?6, ?7)");
            for (int i = 0; i < 100000; ++i) {
                const int due = pick(-365, 365);
                // One debt in four is closed with nothing remaining, and the raw month read drops
                // those. Of about 137 debts due a day some 103 are left, so a month of 30 days
                // gives roughly 3 100 rows.
                const bool closed = pick(0, 3) == 0;
                debt.text(1, rowId(2, i))
                    .text(2, shopId)
                    .text(3, rowId(1, pick(0, 9999)))
                    .integer(4, closed ? 0 : 100000)
                    .text(5, key(due - 30))
                    .text(6, key(due))
                    .text(7, closed ? "closed" : "open")
                    .run();
            }
            RawStatement bill(db, "INSERT INTO cash_scheduled (id, shop_id, created_at, updated_at, title, amount, "
                                  "due_date, repeat_rule, paid_entry_id) "
                                  "VALUES (?1, ?2, 1600000000, 1600000000, ?3, 500000, ?4, 'monthly', ?5)");
            for (int i = 0; i < 10000; ++i) {
                const int due = pick(-365, 365);
                bill.text(1, rowId(3, i)).text(2, shopId).text(3, "To'lov " + std::to_string(i)).text(4, key(due));
                // A bill due today (0) counts as unpaid. The null is bound explicitly because
                // SQLite keeps a parameter's value across a reset, and an earlier bill's id could
                // otherwise carry over.
                if (due < 0) bill.text(5, rowId(4, i));
                else bill.null(5);
                bill.run();
            }
        });
    }
};

// Built on the first call, which falls in a benchmark's setup before its timed loop, and then
// shared. The temporary folder lives as long as this static, so the file stays there for each
// connection opened later.
CalendarLedger& calendarLedger() {
    static CalendarLedger ledger;
    return ledger;
}

struct CalendarSide {
    std::unique_ptr<AppDatabase> db;
    QString shop = QString::fromStdString(calendarLedger().shopId);

    CalendarSide()
        : db(std::make_unique<AppDatabase>(openDatabaseAt(calendarLedger().path, appConnectionOptions()))) {}
};

// Opens a connection of its own, which the caller closes. A negative cache_size counts KiB, so
// this page cache is 64 MiB.
sqlite3* rawCalendar() {
    sqlite3* db = nullptr;
    sqlite3_open_v2(calendarLedger().path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    rawExec(db, "PRAGMA cache_size = -65536");
    return db;
}

// What a month of the calendar costs when it is shown or changed: the
// month's debts with their customers' names read, and the marks over them
// and over the bills the screen's holder already holds (all 10 000).
void BM_CalendarMonth(benchmark::State& state) {
    CalendarSide app;
    const CalendarDao calendar(*app.db, app.shop);
    const CashDao cash(*app.db, app.shop, QStringLiteral("bench-user"));
    const QDate month = calendarLedger().today;
    // Read once ahead of the loop, so the timed part pays for the marks over the bills but not for
    // reading them.
    const QList<ScheduledPaymentView> bills = app.db->read([&](Connection& c) { return cash.scheduled(c); }).result();
    qsizetype marks = 0;
    for (auto _ : state) {
        // result() waits for the worker, so the hop there and back is timed, and the captures by
        // reference outlive the job.
        const CalendarDebts debts = app.db->read([&](Connection& c) { return calendar.debtsDue(c, month); }).result();
        const CalendarMonth days = calendarMarks(bills, {}, debts.names, debts.debts, {}, month);
        // Reset on each pass, so the counter shows one month's marks and not a sum over the
        // iterations.
        marks = 0;
        for (const QList<CalendarMark>& day : days) marks += day.size();
        benchmark::DoNotOptimize(days);
    }
    state.counters["marks"] = double(marks);
}
// The read runs on the database worker, so the CPU time is taken for the whole process; this
// thread's alone would miss it.
BENCHMARK(BM_CalendarMonth)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

// The same debts read with the C API: the columns the marks use, with the names.
void BM_CalendarMonth_RawBaseline(benchmark::State& state) {
    sqlite3* db = rawCalendar();
    const QDate first(calendarLedger().today.year(), calendarLedger().today.month(), 1);
    // The month is half-open: for 15 December the range runs from 1 December up to, not including,
    // 1 January of the next year. The SQL compares the keys as text, so it relies on them sorting
    // in day order.
    const std::string from = dayKey(first).toStdString();
    const std::string to = dayKey(first.addMonths(1)).toStdString();
    for (auto _ : state) {
        qint64 rows = 0;
        // Made inside the loop, so preparing the statement is part of each timed pass. It also
        // goes out of scope before sqlite3_close, which refuses to close over unfinalized
        // statements.
        RawStatement debts(db, "SELECT d.id, d.customer_id, d.remaining, d.due_date, c.full_name FROM debts d "
                               "LEFT JOIN customers c ON c.id = d.customer_id WHERE d.shop_id = ?1 "
                               "AND d.deleted_at IS NULL AND d.due_date >= ?2 AND d.due_date < ?3 "
                               "AND d.status <> 'cancelled' AND d.remaining >= 1 ORDER BY d.due_date");
        debts.text(1, calendarLedger().shopId).text(2, from).text(3, to);
        while (debts.step()) rows += debts.col(2) > 0;
        benchmark::DoNotOptimize(rows);
    }
    sqlite3_close(db);
}
BENCHMARK(BM_CalendarMonth_RawBaseline)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

// The bills list: all 10 000 bills with their categories' names, unpaid first.
void BM_BillsList(benchmark::State& state) {
    CalendarSide app;
    const CashDao cash(*app.db, app.shop, QStringLiteral("bench-user"));
    qsizetype bills = 0;
    for (auto _ : state) {
        const QList<ScheduledPaymentView> views = app.db->read([&](Connection& c) { return cash.scheduled(c); }).result();
        bills = views.size();
        benchmark::DoNotOptimize(views);
    }
    state.counters["bills"] = double(bills);
}
BENCHMARK(BM_BillsList)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

// The same bills read with the C API, stepping through the full list and adding up one column so
// that each row is used.
void BM_BillsList_RawBaseline(benchmark::State& state) {
    sqlite3* db = rawCalendar();
    for (auto _ : state) {
        qint64 rows = 0;
        // IS NOT NULL gives 0 for an unpaid bill and 1 for a paid one, which puts the unpaid
        // first. The join is a LEFT JOIN because the seeded bills name no category; an inner join
        // would drop them.
        RawStatement bills(db, "SELECT s.*, cat.name FROM cash_scheduled s LEFT JOIN cash_categories cat "
                               "ON cat.id = s.category_id WHERE s.shop_id = ?1 AND s.deleted_at IS NULL "
                               "ORDER BY s.paid_entry_id IS NOT NULL, s.due_date, s.created_at");
        bills.text(1, calendarLedger().shopId);
        while (bills.step()) rows += bills.col(5);
        benchmark::DoNotOptimize(rows);
    }
    sqlite3_close(db);
}
BENCHMARK(BM_BillsList_RawBaseline)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return runBenchmarks(argc, argv); }
