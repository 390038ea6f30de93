// The personal items page of one kind over 10 000 special days: the watched
// list's query, and the tab's rows (the status filter, the order by next
// occurrence, the lines of the rows shown), against a plain read of the
// same rows.

#include "core/utils/app_date.h"
#include "data/local/personal_dao.h"
#include "features/personal/personal_rules.h"
#include "ledger_bench_support.h"

using namespace borvik;
using namespace borvik::bench;

namespace {

constexpr int kItems = 10000;

// 10 000 events of one shop: nine in ten birthdays, yearly, dated 1940 to
// 2020; the rest one-time special days within two years either side of today.
struct PersonalLedger {
    QTemporaryDir dir;
    QString path;
    std::string shopId = "bench-shop";

    PersonalLedger() {
        path = dir.filePath(QStringLiteral("personal.sqlite"));
        {
            auto connection = Connection::open(path);
            openSchema(*connection);
        }
        sqlite3* db = nullptr;
        sqlite3_open(path.toUtf8().constData(), &db);
        dropTriggers(db);
        rawExec(db, "PRAGMA synchronous = OFF; BEGIN");
        std::mt19937 rng(20241215);
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        const QDate today = QDate::currentDate();
        RawStatement item(db, "INSERT INTO personal_items (id, shop_id, created_at, updated_at, kind, title, status, "
                              "item_date, repeat_yearly) VALUES (?1, ?2, ?3, ?3, 'event', ?4, ?5, ?6, ?7)");
        for (int i = 0; i < kItems; ++i) {
            const bool birthday = i % 10 != 0;
            const QDate date = birthday ? QDate(pick(1940, 2020), pick(1, 12), pick(1, 28))
                                        : today.addDays(pick(-730, 730));
            item.text(1, rowId(7, i))
                .text(2, shopId)
                .integer(3, 1600000000 + i)
                .text(4, "Kun " + std::to_string(i))
                .text(5, birthday ? "birthday" : "important")
                .text(6, dayKey(date).toStdString())
                .integer(7, birthday ? 1 : 0)
                .run();
        }
        rawExec(db, "COMMIT; PRAGMA journal_mode = WAL");
        sqlite3_close(db);
        auto connection = Connection::open(path);
        openSchema(*connection);
    }
};

PersonalLedger& personalLedger() {
    static PersonalLedger ledger;
    return ledger;
}

struct PersonalSide {
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<PersonalDao> dao;

    PersonalSide() {
        db = std::make_unique<AppDatabase>(openDatabaseAt(personalLedger().path, appConnectionOptions()));
        dao = std::make_unique<PersonalDao>(*db, QString::fromStdString(personalLedger().shopId));
    }
    QList<PersonalItem> events() const {
        return db->read([dao = *dao](Connection& c) { return dao.items(c, PersonalKind::event); }).result();
    }
};

// What the watch runs each time: the kind's live items, newest first.
void BM_PersonalItemsQuery(benchmark::State& state) {
    PersonalSide app;
    qsizetype items = 0;
    for (auto _ : state) {
        const QList<PersonalItem> events = app.events();
        items = events.size();
        benchmark::DoNotOptimize(items);
    }
    state.counters["items"] = double(items);
}
BENCHMARK(BM_PersonalItemsQuery)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

// What the page does with a new list: the birthdays tab's items in order,
// and the lines of the first screenful drawn (15 rows).
void BM_PersonalTabRows(benchmark::State& state) {
    PersonalSide app;
    const QList<PersonalItem> events = app.events();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    qsizetype rows = 0;
    for (auto _ : state) {
        const QList<PersonalItem> tab = personalTabItems(PersonalKind::event, QStringLiteral("birthday"), events, now);
        for (qsizetype i = 0; i < std::min<qsizetype>(15, tab.size()); ++i) {
            benchmark::DoNotOptimize(personalItemLine(tab[i], now, L10nKind::uz, QStringLiteral("uz")));
        }
        rows = tab.size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_PersonalTabRows)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

// The same rows read with the C API as the app reads them: every column of
// each row (the app maps whole rows), texts copied out, numbers read.
void BM_PersonalItemsQuery_RawBaseline(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(personalLedger().path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    for (auto _ : state) {
        qint64 rows = 0;
        size_t bytes = 0;
        RawStatement q(db, "SELECT * FROM personal_items WHERE shop_id = ?1 AND deleted_at IS NULL AND kind = 'event' "
                           "ORDER BY created_at DESC, id");
        q.text(1, personalLedger().shopId);
        int columns = -1;
        while (q.step()) {
            if (columns < 0) columns = q.columnCount();
            for (int i = 0; i < columns; ++i) {
                if (q.colNull(i)) continue;
                if (q.colIsText(i)) bytes += q.colText(i).size();
                else bytes += size_t(q.col(i) & 1);
            }
            ++rows;
        }
        benchmark::DoNotOptimize(rows);
        benchmark::DoNotOptimize(bytes);
    }
    sqlite3_close(db);
}
BENCHMARK(BM_PersonalItemsQuery_RawBaseline)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return runBenchmarks(argc, argv); }
