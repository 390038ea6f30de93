// A new computer's first pull of a whole shop, against its floor: fetching
// the same pages from the same service with the same client, applying
// nothing. The shop is written on a first computer through the app's own
// repositories (customers, debts with their goods lines, payments, cash
// entries) and pushed; the service adds the allocations it derives. Each
// repetition then opens a new file as the app opens its own (WAL, its page
// cache) and runs the engine's sync on it, or only walks the pages.
//
// Besides wall time, each side reports the whole process's CPU
// (getrusage(RUSAGE_SELF)): the pull's writes run on the database worker,
// not on the benchmark's thread. The service runs in its own process. The
// pull also reports its batches (one commit each), the rows of the largest,
// and the longest a job sent to the database worker every 50 ms waited for
// it: what a screen's write pays while the pull runs.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTimer>

#include <map>

#include "data/local/app_database.h"
#include "data/local/cash_dao.h"
#include "data/local/ledger_dao.h"
#include "data/local/token_store.h"
#include "data/remote/api_client.h"
#include "data/remote/sync_api.h"
#include "data/repositories/auth_repository_impl.h"
#include "data/repositories/local_customer_repository.h"
#include "data/repositories/local_debt_repository.h"
#include "data/repositories/local_payment_repository.h"
#include "data/sync/sync_service.h"
#include "event_loop_wait.h"
#include "network/qt_http_transport.h"
#include "platform/in_memory_secure_storage.h"

#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <string>

using namespace borvik;

namespace {

using bench::wait;

double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Bytes the process has handed to write(2) and its kind so far
// (/proc/self/io's wchar): the file's, its log's and the few requests'.
double bytesWritten() {
    std::ifstream io("/proc/self/io");
    std::string key;
    double value = 0;
    while (io >> key >> value) {
        if (key == "wchar:") return value;
    }
    return 0;
}

// The connection's page cache: pages read from the file because they were
// not held, and pages written out (to the log or the file).
struct PageCounts {
    double misses = 0;
    double writes = 0;
};

PageCounts pageCounts(Connection& c) {
    int current = 0, highest = 0;
    PageCounts out;
    sqlite3_db_status(c.handle(), SQLITE_DBSTATUS_CACHE_MISS, &current, &highest, 0);
    out.misses = current;
    sqlite3_db_status(c.handle(), SQLITE_DBSTATUS_CACHE_WRITE, &current, &highest, 0);
    out.writes = current;
    return out;
}

// Jobs sent to the database worker in the middle of a pull, each noting how
// long it waited for the worker.
class ScreenWaits {
public:
    void probe(AppDatabase& db) {
        QElapsedTimer sent;
        sent.start();
        db.read([sent, longest = m_longestNs](Connection&) {
            const qint64 waited = sent.nsecsElapsed();
            qint64 known = longest->load();
            while (waited > known && !longest->compare_exchange_weak(known, waited)) {
            }
            return 0;
        });
    }
    double longestMs() const { return double(m_longestNs->load()) / 1e6; }

private:
    std::shared_ptr<std::atomic<qint64>> m_longestNs = std::make_shared<std::atomic<qint64>>(0);
};

// One signed-in installation of the shop.
struct Installation {
    Installation(const QUrl& url) {
        tokens = std::make_shared<TokenStore>(&storage);
        api = std::make_shared<ApiClient>([] {}, tokens, url, ApiClient::Timeouts{10000, 300000}, qtHttpTransport());
        auth = std::make_unique<AuthRepositoryImpl>(api, tokens);
        sync = std::make_shared<SyncApi>(api, QStringLiteral("1.4.1+8"));
    }
    void open(const QString& file) {
        engine.reset();
        db = std::make_shared<AppDatabase>(openDatabaseAt(file, appConnectionOptions()));
        engine = std::make_unique<SyncService>(sync, db, session.shop.id, session.user.id);
    }
    void close() {
        engine.reset();
        db.reset();
    }
    InMemorySecureStorage storage;
    std::shared_ptr<TokenStore> tokens;
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<SyncApi> sync;
    std::unique_ptr<AuthRepositoryImpl> auth;
    Session session;
    std::shared_ptr<AppDatabase> db;
    std::unique_ptr<SyncService> engine;
};

// Rows the service holds for one customer of the mix: the customer, two
// debts of two goods lines each, two payments, the allocations the service
// derives for them (two or three) and three cash entries.
constexpr int kRowsPerCustomer = 14;

// The service, and one shop per size, written and pushed once per process.
struct Shops {
    QTemporaryDir dir;
    QProcess service;
    QUrl url;
    std::map<int, std::unique_ptr<Installation>> pullers;
    std::map<int, qint64> rowsHeld;

    Shops() {
        service.start(QStringLiteral(BORVIK_SERVICE_BIN),
                      {QStringLiteral("--data"), dir.path(), QStringLiteral("--port"), QStringLiteral("0")});
        service.waitForStarted();
        while (!service.canReadLine()) service.waitForReadyRead(100);
        url = QUrl(QString::fromUtf8(service.readLine()).trimmed());
    }
    ~Shops() {
        for (auto& [size, puller] : pullers) puller->close();
        service.terminate();
        service.waitForFinished();
    }

    Installation& shopOf(int rows) {
        auto found = pullers.find(rows);
        if (found != pullers.end()) return *found->second;
        Installation writer(url);
        const QString phone = QStringLiteral("+9989011%1").arg(rows, 5, 10, QLatin1Char('0'));
        writer.session = wait(writer.auth->registerShop(QStringLiteral("Shop"), QStringLiteral("Owner"), phone,
                                                        QStringLiteral("secret12")));
        writer.open(dir.filePath(QStringLiteral("writer-%1.sqlite").arg(rows)));
        write(writer, rows / kRowsPerCustomer);
        const SyncOutcome pushed = wait(writer.engine->sync());
        if (pushed.error) {
            try {
                std::rethrow_exception(pushed.error);
            } catch (const std::exception& e) {
                qFatal("the first computer's sync failed: %s", e.what());
            }
        }
        writer.close();

        auto puller = std::make_unique<Installation>(url);
        puller->session = wait(puller->auth->login(phone, QStringLiteral("secret12")));
        rowsHeld[rows] = countPages(*puller);
        return *pullers.emplace(rows, std::move(puller)).first->second;
    }

    static void write(Installation& writer, int customerCount) {
        const auto dao = std::make_shared<LedgerDao>(*writer.db, writer.session.shop.id, writer.session.user.id);
        LocalCustomerRepository customers(dao);
        LocalDebtRepository debts(dao);
        LocalPaymentRepository payments(dao);
        CashDao cash(*writer.db, writer.session.shop.id, writer.session.user.id);
        wait(cash.seedDefaults());
        const QString wallet = cash.defaultId(QStringLiteral("wallet/cash-uzs"));
        const QDateTime morning(QDate(2026, 3, 1), QTime(9, 0), QTimeZone::utc());
        QFuture<PaymentResult> lastPayment;
        QFuture<CashEntry> lastEntry;
        for (int i = 0; i < customerCount; ++i) {
            const Customer customer = wait(customers.create(QStringLiteral("Customer %1").arg(i), std::nullopt,
                                                            std::nullopt, std::nullopt, false));
            for (int k = 0; k < 2; ++k) {
                DebtRepository::NewDebt debt;
                debt.customerId = customer.id;
                debt.debtDate = QDate(2026, 1, 1).addDays((i + k * 7) % 300);
                debt.kind = DebtKind::qarz;
                debt.items = {{QStringLiteral("Un 1 kg"), 2000, 12000 + i % 50, QStringLiteral("kg")},
                              {QStringLiteral("Yog' 1 l"), 1000, 31000 + k * 500, QStringLiteral("dona")}};
                debt.amount = 2 * (12000 + i % 50) + 31000 + k * 500;
                debts.create(debt);
            }
            // The first payment covers the older debt and part of the next.
            lastPayment = payments.create(50000 + i % 7 * 1000, customer.id, PaymentMethod::cash, std::nullopt,
                                          QDate(2026, 11, 1).addDays(i % 20));
            lastPayment = payments.create(7000, customer.id, PaymentMethod::cash, std::nullopt,
                                          QDate(2026, 11, 25).addDays(i % 3));
            for (int k = 0; k < 3; ++k) {
                NewCashEntry entry;
                entry.accountId = wallet;
                entry.amount = 10000 + i * 3 + k;
                entry.direction = k == 0 ? CashDirection::income : CashDirection::expense;
                entry.note = QStringLiteral("Tovar %1").arg(i);
                entry.occurredAt = morning.addSecs(i * 60 + k);
                lastEntry = cash.createEntry(entry);
            }
        }
        wait(lastPayment);
        wait(lastEntry);
    }

    // The floor: every page of the shop fetched with the client the engine
    // uses, from the start, as a new computer asks for them; nothing applied.
    static qint64 countPages(Installation& puller) {
        const QString device = QStringLiteral("windows-fetch000");
        std::optional<QString> cursor;
        qint64 rows = 0;
        for (;;) {
            const PullPage page = wait(puller.sync->pull(device, cursor));
            rows += page.changes.size();
            if (page.nextCursor) cursor = page.nextCursor;
            if (!page.hasMore) return rows;
        }
    }
};

Shops& shops() {
    static Shops made;
    return made;
}

void report(benchmark::State& state, qint64 rows, double wall, double cpu) {
    state.counters["rows"] = double(rows);
    state.counters["wall_s"] = wall;
    state.counters["process_cpu_s"] = cpu;
    state.counters["us_per_row"] = wall * 1e6 / double(rows);
}

// The engine's first sync on a new file: nothing to push, every page pulled
// and applied.
void BM_FirstPull(benchmark::State& state) {
    const int size = int(state.range(0));
    Installation& puller = shops().shopOf(size);
    const qint64 held = shops().rowsHeld[size];
    QTemporaryDir dir;
    for (auto _ : state) {
        state.PauseTiming();
        const QString file = dir.filePath(QStringLiteral("new.sqlite"));
        for (const QString& name : {file, file + QStringLiteral("-wal"), file + QStringLiteral("-shm")}) {
            QFile::remove(name);
        }
        puller.open(file);
        const PageCounts pagesBefore = wait(puller.db->read([](Connection& c) { return pageCounts(c); }));
        const double writtenBefore = bytesWritten();
        // Each batch written ends with a status carrying the rows pulled so
        // far, so the statuses that raise it count the pull's commits.
        int batches = 0;
        qint64 pulledSoFar = 0;
        qint64 largestBatch = 0;
        const QMetaObject::Connection counting =
            QObject::connect(puller.engine.get(), &SyncService::statusChanged, [&](const SyncStatus& status) {
                if (status.pulled <= pulledSoFar) return;
                ++batches;
                largestBatch = std::max(largestBatch, status.pulled - pulledSoFar);
                pulledSoFar = status.pulled;
            });
        // What a screen's write pays meanwhile: a job sent to the database
        // worker every 50 ms, and how long each waited before it ran (behind
        // the batch being written, as a screen's save would).
        ScreenWaits waits;
        QTimer probe;
        probe.setInterval(50);
        QObject::connect(&probe, &QTimer::timeout, [&] { waits.probe(*puller.db); });
        state.ResumeTiming();
        QElapsedTimer wall;
        wall.start();
        const double cpuBefore = processCpuSeconds();
        probe.start();
        const SyncOutcome outcome = wait(puller.engine->sync());
        probe.stop();
        const double cpu = processCpuSeconds() - cpuBefore;
        const double seconds = wall.nsecsElapsed() / 1e9;
        state.PauseTiming();
        QObject::disconnect(counting);
        state.counters["batches"] = batches;
        state.counters["largest_batch_rows"] = double(largestBatch);
        state.counters["screen_wait_max_ms"] = waits.longestMs();
        if (outcome.error || outcome.pulled != held) state.SkipWithError("the pull did not bring every row");
        report(state, held, seconds, cpu);
        const PageCounts pagesAfter = wait(puller.db->read([](Connection& c) { return pageCounts(c); }));
        state.counters["written_mb"] = (bytesWritten() - writtenBefore) / 1e6;
        state.counters["pages_written_per_row"] = (pagesAfter.writes - pagesBefore.writes) / double(held);
        state.counters["cache_misses"] = pagesAfter.misses - pagesBefore.misses;
        state.counters["file_mb"] = double(QFileInfo(file).size()) / 1e6;
        puller.close();
        state.ResumeTiming();
    }
}

// The floor: the same pages from the same service with the same client.
void BM_FirstPullFetchOnly(benchmark::State& state) {
    const int size = int(state.range(0));
    Installation& puller = shops().shopOf(size);
    const qint64 held = shops().rowsHeld[size];
    for (auto _ : state) {
        QElapsedTimer wall;
        wall.start();
        const double cpuBefore = processCpuSeconds();
        const qint64 rows = Shops::countPages(puller);
        const double cpu = processCpuSeconds() - cpuBefore;
        const double seconds = wall.nsecsElapsed() / 1e9;
        state.PauseTiming();
        if (rows != held) state.SkipWithError("the fetch did not bring every row");
        report(state, held, seconds, cpu);
        state.ResumeTiming();
    }
}

BENCHMARK(BM_FirstPull)->Arg(10000)->Arg(25000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_FirstPullFetchOnly)
    ->Arg(10000)
    ->Arg(25000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
