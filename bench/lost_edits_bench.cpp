// Conflicts as the user pays for them, against the same sync without them.
// A second computer of the shop holds N expenses and an activity log of
// 300 000 entries, and an edit of each expense made offline before the first
// computer changed them all. The edits meet the first computer's rows in one
// of two ways:
//
// - at pull time (`BM_PullConflicts/N`): the edits are held back (parked), so
//   the push sends nothing and each pulled row takes the place of a queued
//   change, its author told what was lost. Floor: `BM_Pull_Baseline/N`, the
//   same sync into the same file without the edits, the same N rows applied.
// - at push time (`BM_PushConflicts/N`): the edits go out, the service answers
//   each with a conflict and its own row, which takes the place of the change
//   with a note; the pull then brings the same N rows. Floor:
//   `BM_Push_Baseline/N`, the same sync of the same file against the service
//   as it was before the first computer's change: every edit applied, the
//   pull bringing them back.
//
// Each row is one whole `sync()`: the wall time, and the whole process's CPU
// time (`process_cpu_ms`, getrusage), which counts the database worker where
// the writes run (the benchmark's own CPU column is its thread's alone). The
// files are opened with the app's own connection settings (write-ahead log,
// 64 MB page cache). Every iteration starts from a fresh copy of the file and
// a service started anew on a copy of its data as it was, so no iteration
// sees another's writes; copying and starting are not timed.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>

#include "core/utils/clock.h"
#include "core/utils/ids.h"
#include "data/local/app_database.h"
#include "data/local/cash_dao.h"
#include "data/local/token_store.h"
#include "data/remote/api_client.h"
#include "data/remote/sync_api.h"
#include "data/repositories/auth_repository_impl.h"
#include "data/sync/sync_queue_dao.h"
#include "data/sync/sync_service.h"
#include "event_loop_wait.h"
#include "network/qt_http_transport.h"
#include "platform/in_memory_secure_storage.h"

#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <map>

using namespace borvik;

namespace {

using bench::wait;

constexpr int kLogEntries = 300000;

// The numbers of conflicts measured: 1 000, 10 000 and 30 000, or those
// BORVIK_BENCH_CONFLICTS lists ("1000,10000"), to profile a size alone.
const QList<int>& conflictSizes() {
    static const QList<int> sizes = [] {
        QList<int> out;
        for (const QString& size : qEnvironmentVariable("BORVIK_BENCH_CONFLICTS").split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            if (size.toInt() > 0) out << size.toInt();
        }
        return out.isEmpty() ? QList<int>{1000, 10000, 30000} : out;
    }();
    return sizes;
}

double processCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// The connection's page cache counters since the last call (which resets
// them): pages found in the cache, read from the file (or the log), and
// written (to the log, at each commit).
struct PageCounts {
    double hits = 0;
    double misses = 0;
    double writes = 0;
};

PageCounts takePageCounts(AppDatabase& db) {
    return wait(db.read([](Connection& c) {
        const auto take = [&](int op) {
            int current = 0;
            int highest = 0;
            sqlite3_db_status(c.handle(), op, &current, &highest, 1);
            return double(current);
        };
        return PageCounts{take(SQLITE_DBSTATUS_CACHE_HIT), take(SQLITE_DBSTATUS_CACHE_MISS),
                          take(SQLITE_DBSTATUS_CACHE_WRITE)};
    }));
}

void copyFolder(const QString& from, const QString& to) {
    QDir(to).removeRecursively();
    QDir().mkpath(to);
    for (const QString& name : QDir(from).entryList(QDir::Files)) {
        QFile::copy(QDir(from).filePath(name), QDir(to).filePath(name));
    }
}

void copyLedger(const QString& from, const QString& to) {
    for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(to + QLatin1String(suffix));
    for (const char* suffix : {"", "-wal"}) {
        if (QFile::exists(from + QLatin1String(suffix))) QFile::copy(from + QLatin1String(suffix), to + QLatin1String(suffix));
    }
}

// The shop service on a folder of its own, on a free loopback port.
class Service {
public:
    QUrl start(const QString& data) {
        m_process.start(QStringLiteral(BORVIK_SERVICE_BIN),
                        {QStringLiteral("--data"), data, QStringLiteral("--port"), QStringLiteral("0")});
        m_process.waitForStarted();
        while (!m_process.canReadLine()) m_process.waitForReadyRead(100);
        return QUrl(QString::fromUtf8(m_process.readLine()).trimmed());
    }
    void stop() {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.terminate();
        m_process.waitForFinished();
    }
    ~Service() { stop(); }

private:
    QProcess m_process;
};

// One installation: its keyring and session stay while the service behind
// the address and the file under the engine are swapped.
struct Computer {
    InMemorySecureStorage storage;
    std::shared_ptr<TokenStore> tokens = std::make_shared<TokenStore>(&storage);
    std::shared_ptr<ApiClient> api;
    std::unique_ptr<AuthRepositoryImpl> auth;
    Session session;
    std::shared_ptr<AppDatabase> db;
    std::unique_ptr<SyncService> engine;

    void connect(const QUrl& url) {
        engine.reset();
        auth.reset();
        api = std::make_shared<ApiClient>([] {}, tokens, url, ApiClient::Timeouts{10000, 300000}, qtHttpTransport());
        auth = std::make_unique<AuthRepositoryImpl>(api, tokens);
    }
    void open(const QString& file) {
        close();
        db = std::make_shared<AppDatabase>(openDatabaseAt(file, appConnectionOptions()));
        engine = std::make_unique<SyncService>(std::make_shared<SyncApi>(api, QStringLiteral("1.4.1+8")), db,
                                               session.shop.id, session.user.id);
    }
    void close() {
        engine.reset();
        db.reset();
    }
};

// The second computer's files of one shop of N expenses.
struct Files {
    std::unique_ptr<Computer> second;
    QString phone;
    QString plain;   // synced, no edit queued
    QString parked;  // an edit of every expense queued and held back
    QString queued;  // the same edits, free to go
};

// The shops, made once per process: one of each size on one service, whose
// data is kept as it was before the first computers changed their expenses
// (`before`) and after (`after`).
struct Shops {
    QTemporaryDir dir;
    Service service;
    QString before;
    QString after;
    std::map<int, Files> files;

    Shops() {
        const QString live = dir.filePath(QStringLiteral("service"));
        const QUrl url = service.start(live);
        std::map<int, std::unique_ptr<Computer>> firsts;
        std::map<int, QStringList> ids;
        for (const int rows : conflictSizes()) {
            auto first = std::make_unique<Computer>();
            first->connect(url);
            Files& made = files[rows];
            made.second = std::make_unique<Computer>();
            Computer& second = *made.second;
            second.connect(url);
            const QString phone = QStringLiteral("+9989011%1").arg(rows, 5, 10, QLatin1Char('0'));
            made.phone = phone;
            first->session = wait(first->auth->registerShop(QStringLiteral("Shop"), QStringLiteral("Owner"), phone,
                                                            QStringLiteral("secret12")));
            second.session = wait(second.auth->login(phone, QStringLiteral("secret12")));
            first->open(dir.filePath(QStringLiteral("first-%1.sqlite").arg(rows)));
            writeExpenses(*first, rows);
            wait(first->engine->sync());

            made.plain = dir.filePath(QStringLiteral("plain-%1.sqlite").arg(rows));
            second.open(made.plain);
            wait(second.engine->sync());
            addActivityLog(second);
            ids[rows] = wait(second.db->read([](Connection& c) {
                QStringList out;
                c.forEachRow(QStringLiteral("SELECT id FROM cash_entries WHERE bill_id IS NULL AND counted IS NULL"),
                             {}, [&](const RowView& row) { out << row.text(0); });
                return out;
            }));
            second.close();

            // The second computer's own edit of each expense, made offline.
            made.queued = dir.filePath(QStringLiteral("queued-%1.sqlite").arg(rows));
            copyLedger(made.plain, made.queued);
            second.open(made.queued);
            editExpenses(second, ids[rows]);
            second.close();
            // The same, held back, so that the pull meets each before a push does.
            made.parked = dir.filePath(QStringLiteral("parked-%1.sqlite").arg(rows));
            copyLedger(made.queued, made.parked);
            second.open(made.parked);
            wait(second.db->transaction([](Connection& c) {
                c.execute(QStringLiteral("UPDATE sync_queue SET attempts = 10, last_error = 'parked'"));
            }));
            second.close();
            firsts[rows] = std::move(first);
        }
        service.stop();
        before = dir.filePath(QStringLiteral("service-before"));
        copyFolder(live, before);

        // Each first computer changes every amount, after the files were made.
        const QUrl again = service.start(live);
        for (const int rows : conflictSizes()) {
            Computer& first = *firsts[rows];
            first.connect(again);
            first.open(dir.filePath(QStringLiteral("first-%1.sqlite").arg(rows)));
            const QStringList& changed = ids[rows];
            wait(first.db->transaction([&](Connection& c) {
                c.execute(QStringLiteral("UPDATE cash_entries SET amount = amount + 1, version = version + 1, "
                                         "is_synced = 0, updated_at = updated_at + 1"));
                SyncQueueDao outbox(*first.db);
                for (const QString& id : changed) {
                    outbox.enqueueRow(c, id, QStringLiteral("update"), QStringLiteral("cash_entries"));
                }
            }));
            wait(first.engine->sync());
            first.close();
        }
        service.stop();
        after = dir.filePath(QStringLiteral("service-after"));
        copyFolder(live, after);
    }

    static void writeExpenses(Computer& first, int rows) {
        CashDao cash(*first.db, first.session.shop.id, first.session.user.id);
        wait(cash.seedDefaults());
        const QString wallet = cash.defaultId(QStringLiteral("wallet/cash-uzs"));
        QFuture<CashEntry> last;
        for (int i = 0; i < rows; ++i) {
            NewCashEntry entry;
            entry.accountId = wallet;
            entry.amount = 100000 + i;
            entry.note = QStringLiteral("Tovar %1").arg(i);
            entry.occurredAt = QDateTime(QDate(2026, 12, 1), QTime(9, 0), QTimeZone::utc()).addSecs(i);
            last = cash.createEntry(entry);
        }
        wait(last);
    }

    // A mature shop's activity log.
    static void addActivityLog(Computer& second) {
        const QString shop = second.session.shop.id;
        wait(second.db->transaction([shop](Connection& c) {
            const QDateTime at = QDateTime(QDate(2025, 1, 1), QTime(9, 0), QTimeZone::utc());
            for (int i = 0; i < kLogEntries; ++i) {
                c.execute(QStringLiteral("INSERT INTO audit_logs (id, shop_id, created_at, updated_at, entity_type, "
                                         "entity_id, action, old_data, new_data) VALUES (?1, ?2, ?3, ?3, 'debts', ?4, "
                                         "'update', '{\"amount\":1}', '{\"amount\":2}')"),
                          {newId(), shop, at.addSecs(i), newId()});
            }
        }));
    }

    static void editExpenses(Computer& second, const QStringList& ids) {
        CashDao cash(*second.db, second.session.shop.id, second.session.user.id);
        QFuture<CashEntry> edited;
        for (const QString& id : ids) {
            CashEntry entry = *wait(cash.findEntry(id));
            entry.note = entry.note.value_or(QString()) + QStringLiteral(" (b)");
            edited = cash.updateEntry(entry);
        }
        wait(edited);
    }
};

Shops& shops() {
    static Shops made;
    return made;
}

enum class Meeting { pullFloor, pullConflicts, pushFloor, pushConflicts };

void syncOnce(benchmark::State& state, Meeting meeting) {
    Shops& s = shops();
    const int rows = int(state.range(0));
    Files& files = s.files.at(rows);
    Computer& second = *files.second;
    const bool conflicts = meeting == Meeting::pullConflicts || meeting == Meeting::pushConflicts;
    const QString& file = meeting == Meeting::pullFloor       ? files.plain
                          : meeting == Meeting::pullConflicts ? files.parked
                                                              : files.queued;
    const QString& service = meeting == Meeting::pushFloor ? s.before : s.after;
    double wallMs = 0;
    double cpuMs = 0;
    PageCounts pages;
    for (auto _ : state) {
        state.PauseTiming();
        const QString data = s.dir.filePath(QStringLiteral("service-run"));
        copyFolder(service, data);
        second.connect(s.service.start(data));
        // Signed in anew: the tokens of an earlier iteration's service copy
        // may have been refreshed past what this copy knows.
        second.session = wait(second.auth->login(files.phone, QStringLiteral("secret12")));
        const QString run = s.dir.filePath(QStringLiteral("run.sqlite"));
        copyLedger(file, run);
        // The copies on the disk before the sync is timed: the first flush of
        // the ledger (its log's first checkpoint) would write the whole copy,
        // some 100 MB, inside the timed sync, and the system's own writing of
        // earlier copies met the sync's flushes by chance.
        ::sync();
        second.open(run);
        wait(second.db->read([](Connection&) { return 0; }));
        takePageCounts(*second.db);
        const double cpuBefore = processCpuMs();
        QElapsedTimer wall;
        wall.start();
        state.ResumeTiming();
        const SyncOutcome outcome = wait(second.engine->sync());
        state.PauseTiming();
        wallMs += double(wall.nsecsElapsed()) / 1e6;
        cpuMs += processCpuMs() - cpuBefore;
        const PageCounts counted = takePageCounts(*second.db);
        pages.hits += counted.hits;
        pages.misses += counted.misses;
        pages.writes += counted.writes;
        const qint64 notes = wait(second.db->read([](Connection& c) {
            return c.scalar(QStringLiteral("SELECT COUNT(*) FROM sync_lost_edits"))->toInteger();
        }));
        const qint64 expectedNotes = conflicts ? rows : 0;
        const qint64 expectedConflicts = meeting == Meeting::pushConflicts ? rows : 0;
        const qint64 expectedApplied = meeting == Meeting::pushFloor ? rows : 0;
        if (outcome.error || outcome.pulled < rows || notes != expectedNotes || outcome.conflicts != expectedConflicts ||
            outcome.applied != expectedApplied) {
            state.SkipWithError("the sync did not settle every row as expected");
        }
        second.close();
        s.service.stop();
        state.ResumeTiming();
    }
    state.counters["process_cpu_ms"] = benchmark::Counter(cpuMs, benchmark::Counter::kAvgIterations);
    state.counters["wall_ms"] = benchmark::Counter(wallMs, benchmark::Counter::kAvgIterations);
    state.counters["cache_hits"] = benchmark::Counter(pages.hits, benchmark::Counter::kAvgIterations);
    state.counters["cache_misses"] = benchmark::Counter(pages.misses, benchmark::Counter::kAvgIterations);
    state.counters["pages_written"] = benchmark::Counter(pages.writes, benchmark::Counter::kAvgIterations);
}

void sizes(benchmark::internal::Benchmark* b) {
    for (const int rows : conflictSizes()) b->Arg(rows);
    b->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
}

// N pulled rows, each taking the place of a queued change of its row.
void BM_PullConflicts(benchmark::State& state) { syncOnce(state, Meeting::pullConflicts); }
BENCHMARK(BM_PullConflicts)->Apply(sizes);

// The floor: the same N rows pulled into the same file without queued changes.
void BM_Pull_Baseline(benchmark::State& state) { syncOnce(state, Meeting::pullFloor); }
BENCHMARK(BM_Pull_Baseline)->Apply(sizes);

// N queued changes pushed, each answered with a conflict and the service's row.
void BM_PushConflicts(benchmark::State& state) { syncOnce(state, Meeting::pushConflicts); }
BENCHMARK(BM_PushConflicts)->Apply(sizes);

// The floor: the same N changes pushed and applied, then pulled back.
void BM_Push_Baseline(benchmark::State& state) { syncOnce(state, Meeting::pushFloor); }
BENCHMARK(BM_Push_Baseline)->Apply(sizes);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
