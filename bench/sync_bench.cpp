// A full sync against the real shop service over loopback: one device pushes
// 10 000 queued changes, a second device of the same shop pulls them. Besides
// the wall time, it splits the time into the app's own CPU time (UI and
// database threads of this process), the service's CPU time (read from /proc)
// and the rest: waiting on the wire and on each other.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFutureWatcher>
#include <QProcess>
#include <QTemporaryDir>

#include "event_loop_wait.h"
#include "core/utils/clock.h"
#include "data/local/app_database.h"
#include "data/local/ledger_dao.h"
#include "data/local/token_store.h"
#include "data/remote/api_client.h"
#include "core/utils/async_step.h"
#include "data/remote/sync_api.h"
#include "data/repositories/auth_repository_impl.h"
#include "data/repositories/local_customer_repository.h"
#include "data/repositories/local_debt_repository.h"
#include "data/repositories/local_payment_repository.h"
#include "data/sync/sync_queue_dao.h"
#include "data/sync/sync_service.h"
#include "network/qt_http_transport.h"
#include "platform/in_memory_secure_storage.h"

#include <sys/resource.h>
#include <unistd.h>

using namespace borvik;

namespace {

using bench::wait;

double ownCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double processCpuSeconds(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = stat.readAll().split(' ');
    if (fields.size() < 15) return 0;
    return (fields[13].toDouble() + fields[14].toDouble()) / double(sysconf(_SC_CLK_TCK));
}

struct Device {
    explicit Device(const QUrl& url, const QString& file) : db(openDatabaseAt(file)) {
        tokens = std::make_shared<TokenStore>(&storage);
        api = std::make_shared<ApiClient>([] {}, tokens, url, ApiClient::Timeouts{10000, 120000}, qtHttpTransport());
        auth = std::make_unique<AuthRepositoryImpl>(api, tokens);
    }
    void use(const Session& session) {
        engine = std::make_unique<SyncService>(std::make_shared<SyncApi>(api, QStringLiteral("1.4.1+8")),
                                               std::shared_ptr<AppDatabase>(&db, [](AppDatabase*) {}), session.shop.id,
                                               session.user.id);
    }
    InMemorySecureStorage storage;
    AppDatabase db;
    std::shared_ptr<TokenStore> tokens;
    std::shared_ptr<ApiClient> api;
    std::unique_ptr<AuthRepositoryImpl> auth;
    std::unique_ptr<SyncService> engine;
    WatchPtr<qint64> pending;
};

void BM_FullSync10000(benchmark::State& state) {
    const int rows = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        QProcess service;
        // BORVIK_SERVICE_BIN in the environment names another build of the
        // service, so that two builds can be compared run for run.
        const QString serviceBin = qEnvironmentVariable("BORVIK_SERVICE_BIN", QStringLiteral(BORVIK_SERVICE_BIN));
        service.start(serviceBin, {QStringLiteral("--data"), dir.path(), QStringLiteral("--port"), QStringLiteral("0")});
        service.waitForStarted();
        while (!service.canReadLine()) service.waitForReadyRead(100);
        const QUrl url(QString::fromUtf8(service.readLine()).trimmed());
        Device pusher(url, dir.filePath(QStringLiteral("a.sqlite")));
        Device puller(url, dir.filePath(QStringLiteral("b.sqlite")));
        const QString phone = QStringLiteral("+998901112233");
        const Session session = wait(pusher.auth->registerShop(QStringLiteral("Shop"), QStringLiteral("Owner"), phone,
                                                               QStringLiteral("secret12")));
        puller.use(wait(puller.auth->login(phone, QStringLiteral("secret12"))));
        pusher.use(session);
        auto dao = std::make_shared<LedgerDao>(pusher.db, session.shop.id, session.user.id);
        LocalCustomerRepository customers(dao);
        QList<QFuture<Customer>> made;
        for (int i = 0; i < rows; ++i) {
            made << customers.create(QStringLiteral("Customer %1").arg(i), std::nullopt, std::nullopt, std::nullopt, false);
        }
        wait(made.last());
        // With a second argument, each customer also owes `ledger` debts and
        // has paid `ledger` payments, so the pull carries a ledger to spread.
        const int ledger = state.range(1);
        if (ledger > 0) {
            LocalDebtRepository debts(dao);
            LocalPaymentRepository payments(dao);
            QFuture<PaymentResult> last;
            for (const QFuture<Customer>& customer : made) {
                const QString id = customer.result().id;
                for (int k = 0; k < ledger; ++k) {
                    DebtRepository::NewDebt debt;
                    debt.customerId = id;
                    debt.amount = 100000 + k;
                    debt.debtDate = QDate(2026, 1, 1 + k);
                    debt.kind = DebtKind::qarz;
                    debts.create(debt);
                    last = payments.create(30000, id, PaymentMethod::cash, std::nullopt, QDate(2026, 2, 1 + k));
                }
            }
            wait(last);
        }
        // The app's sync badge watches the pending count for as long as it is
        // signed in, so each pass that commits re-runs this count.
        pusher.pending = pusher.engine->watchPendingCount();
        wait(pusher.db.read([](Connection&) { return 0; }));
        state.ResumeTiming();

        QElapsedTimer wall;
        wall.start();
        const double appBefore = ownCpuSeconds();
        const double serviceBefore = processCpuSeconds(service.processId());
        const SyncOutcome pushed = wait(pusher.engine->sync());
        const double pushSeconds = wall.nsecsElapsed() / 1e9;
        const SyncOutcome pulled = wait(puller.engine->sync());
        const double total = wall.nsecsElapsed() / 1e9;
        const double app = ownCpuSeconds() - appBefore;
        const double serviceCpu = processCpuSeconds(service.processId()) - serviceBefore;

        state.PauseTiming();
        if (pushed.applied < rows || pulled.pulled < rows) state.SkipWithError("the sync did not carry every row");
        state.counters["push_s"] = pushSeconds;
        state.counters["pull_s"] = total - pushSeconds;
        state.counters["app_share"] = app / total;
        state.counters["service_share"] = serviceCpu / total;
        state.counters["wire_and_wait_share"] = std::max(0.0, 1.0 - (app + serviceCpu) / total);
        service.terminate();
        service.waitForFinished();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FullSync10000)->Args({10000, 0})->Args({1000, 5})->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// An outbox of `backlog` queued customers of one shop, as after an import.
struct Backlog {
    explicit Backlog(int backlog)
        : db(openDatabaseAt(dir.filePath(QStringLiteral("outbox.sqlite")))), outbox(db) {
        wait(db.transaction([&](Connection& c) {
            const QDateTime now = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
            for (int i = 0; i < backlog; ++i) {
                const QString id = QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'));
                db.customers().insert(c, CustomersCompanion::insert(id, shop, now, now, QStringLiteral("Customer %1").arg(i)));
                outbox.enqueueRow(c, id, QStringLiteral("insert"), QStringLiteral("customers"));
            }
            return 0;
        }));
    }
    QTemporaryDir dir;
    AppDatabase db;
    const QString shop = QStringLiteral("bench-shop");
    const SyncQueueDao outbox;
};

// One push pass's read of the outbox (the 200 oldest entries of the shop)
// with a backlog of N: a pass reads the oldest entries by the outbox's order
// index, so its cost should not grow with the backlog.
void BM_PushWindowOfBacklog(benchmark::State& state) {
    Backlog b(int(state.range(0)));
    for (auto _ : state) {
        const QList<PendingChange> window =
            wait(b.db.read([&](Connection& c) { return b.outbox.pushWindow(c, b.shop, 200, 5); }));
        if (window.size() != 200) state.SkipWithError("the window did not hold 200 entries");
    }
}
BENCHMARK(BM_PushWindowOfBacklog)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A push's read of an outbox of N edited customers, each kept with the service's
// row it was made from (second argument 1) or without (0), read in one
// window: the push sends no base row, so both should cost the same.
void BM_PushReadsOfEditedRows(benchmark::State& state) {
    const int backlog = int(state.range(0));
    const bool withBaseRows = state.range(1) != 0;
    QTemporaryDir dir;
    AppDatabase db(openDatabaseAt(dir.filePath(QStringLiteral("outbox.sqlite")), appConnectionOptions()));
    const SyncQueueDao outbox(db);
    const QString shop = QStringLiteral("bench-shop");
    wait(db.transaction([&](Connection& c) {
        const QString now = QStringLiteral("2026-12-01T10:00:00.000Z");
        for (int i = 0; i < backlog; ++i) {
            const QString id = QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'));
            const QDateTime at = QDateTime::fromString(now, Qt::ISODateWithMs);
            db.customers().insert(c, CustomersCompanion::insert(id, shop, at, at, QStringLiteral("Customer %1").arg(i)));
            nlohmann::ordered_json row = {{"id", id.toStdString()},
                                          {"shop_id", shop.toStdString()},
                                          {"name", QStringLiteral("Customer %1").arg(i).toStdString()},
                                          {"phone", "+998901234567"},
                                          {"address", "Chilonzor 12, the shop by the bus stop"},
                                          {"note", "Pays on Fridays"},
                                          {"credit_limit", 5000000 + i},
                                          {"created_at", now.toStdString()},
                                          {"updated_at", now.toStdString()},
                                          {"deleted_at", nullptr},
                                          {"version", 3}};
            std::optional<nlohmann::ordered_json> base;
            if (withBaseRows) {
                base = row;
                (*base)["credit_limit"] = 4000000 + i;
            }
            outbox.enqueue(c, QStringLiteral("customers"), id, QStringLiteral("update"), row, at, 3, base);
        }
        return 0;
    }));
    for (auto _ : state) {
        const int read = wait(db.read([&](Connection& c) {
            return int(outbox.pushWindow(c, shop, backlog, 5).size());
        }));
        if (read != backlog) state.SkipWithError("the push did not read every entry");
    }
}
BENCHMARK(BM_PushReadsOfEditedRows)
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The shop's pending count with a backlog of N, which the sync badge's watch
// reads again after every commit that touches the outbox: once per push pass.
void BM_PendingCountOfBacklog(benchmark::State& state) {
    const int backlog = int(state.range(0));
    Backlog b(backlog);
    for (auto _ : state) {
        const qint64 count = wait(b.db.read([&](Connection& c) { return b.outbox.pendingCount(c, b.shop); }));
        if (count != backlog) state.SkipWithError("the count missed entries");
    }
}
BENCHMARK(BM_PendingCountOfBacklog)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
