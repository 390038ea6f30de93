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

// One item as the app maps it (itemFrom in personal_dao.cpp): the columns
// it reads, texts copied out, numbers read.
struct RawPersonalItem {
    std::string id, kind, title, subtitle, status, date, note;
    bool repeatYearly = false;
    std::optional<qint64> amount;
};

// The watched list's statement (PersonalDao::items) with the C API,
// prepared once as the app's statement cache keeps it, over a connection
// opened as the app's (one thread, its page cache); of each row the
// columns the app maps.
class RawPersonalItems {
public:
    explicit RawPersonalItems(sqlite3* db)
        : m_q(db, "SELECT * FROM personal_items WHERE shop_id = ?1 AND deleted_at IS NULL AND kind = ?2 "
                  "ORDER BY created_at DESC, id") {
        for (const char* name : {"id", "kind", "title", "subtitle", "status", "item_date", "repeat_yearly", "amount",
                                 "note"}) {
            m_at.push_back(m_q.columnIndex(name));
        }
    }

    std::vector<RawPersonalItem> run(const std::string& shop) {
        std::vector<RawPersonalItem> out;
        m_q.text(1, shop).text(2, "event");
        while (m_q.step()) {
            RawPersonalItem& item = out.emplace_back();
            item.id = m_q.colView(m_at[0]);
            item.kind = m_q.colView(m_at[1]);
            item.title = m_q.colView(m_at[2]);
            item.subtitle = m_q.colView(m_at[3]);
            item.status = m_q.colView(m_at[4]);
            item.date = m_q.colView(m_at[5]);
            item.repeatYearly = m_q.col(m_at[6]) != 0;
            item.amount = m_q.colOpt(m_at[7]);
            item.note = m_q.colView(m_at[8]);
        }
        m_q.reset();
        return out;
    }

private:
    RawStatement m_q;
    std::vector<int> m_at;
};

sqlite3* openRawPersonal() {
    sqlite3* db = nullptr;
    sqlite3_open_v2(personalLedger().path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                    nullptr);
    rawExec(db, cachePragma().toUtf8().constData());
    return db;
}

// Whether the baseline reads the app's items, in its order.
std::string personalItemsDifference() {
    const QList<PersonalItem> a = PersonalSide().events();
    sqlite3* db = openRawPersonal();
    std::vector<RawPersonalItem> b = RawPersonalItems(db).run(personalLedger().shopId);
    sqlite3_close(db);
    bool same = size_t(a.size()) == b.size();
    for (size_t i = 0; same && i < b.size(); ++i) {
        const PersonalItem& x = a[qsizetype(i)];
        const RawPersonalItem& y = b[i];
        same = x.id.toStdString() == y.id && x.title.toStdString() == y.title && x.status.toStdString() == y.status &&
               (x.date ? dayKey(*x.date).toStdString() : std::string()) == y.date &&
               x.repeatYearly == y.repeatYearly && x.amount == y.amount;
    }
    return firstDifference({{"the items", same}});
}

void BM_PersonalItemsQuery_RawBaseline(benchmark::State& state) {
    static const std::string difference = personalItemsDifference();
    if (!difference.empty()) {
        state.SkipWithError(difference.c_str());
        return;
    }
    sqlite3* db = openRawPersonal();
    {
        RawPersonalItems twin(db);
        for (auto _ : state) {
            std::vector<RawPersonalItem> items = twin.run(personalLedger().shopId);
            benchmark::DoNotOptimize(items.data());
        }
    }
    sqlite3_close(db);
}
BENCHMARK(BM_PersonalItemsQuery_RawBaseline)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return runBenchmarks(argc, argv); }
