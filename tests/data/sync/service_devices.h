#pragma once

// The shop's service (the real binary) on a loopback port and the app's
// client installations that sign in to it and sync with it.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUuid>

#include <csignal>
#include <stdexcept>
#include <sys/prctl.h>

#include "data/local/db_test_support.h"
#include "data/local/ledger_dao.h"
#include "data/local/token_store.h"
#include "data/remote/api_client.h"
#include "core/utils/async_step.h"
#include "data/remote/sync_api.h"
#include "data/repositories/auth_repository_impl.h"
#include "data/repositories/local_customer_repository.h"
#include "data/repositories/local_debt_repository.h"
#include "data/repositories/local_payment_repository.h"
#include "data/sync/sync_service.h"
#include "network/qt_http_transport.h"
#include "platform/in_memory_secure_storage.h"

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace borvik::testing {

// Runs the event loop until the future finishes (30 s at most). The loop
// wakes on the finish itself: a sync run is a chain of many hops between
// the database's worker, the network and this thread, and polling would
// add its interval to every one of them.
template <class T>
T wait(QFuture<T> future) {
    if (!future.isFinished()) {
        QEventLoop loop;
        QFutureWatcher<T> watcher;
        QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        watcher.setFuture(future);
        if (!future.isFinished()) loop.exec();
    }
    // Reading an unfinished future would block for good: the run that stalls
    // fails here, and the program goes on to report it.
    if (!future.isFinished()) {
        ADD_FAILURE() << "not finished within 30 s";
        throw std::runtime_error("a wait that did not finish within 30 s");
    }
    return takeResult(future);
}

// Where a service under test keeps its rows: SQLite, and PostgreSQL too when
// BORVIK_TEST_POSTGRES names a server (scripts/with-postgres sets it).
enum class ServiceStore { sqlite, postgresql };

inline std::vector<ServiceStore> serviceStores() {
    std::vector<ServiceStore> out{ServiceStore::sqlite};
    if (!qEnvironmentVariable("BORVIK_TEST_POSTGRES").isEmpty()) out.push_back(ServiceStore::postgresql);
    return out;
}

inline std::string serviceStoreName(const ::testing::TestParamInfo<ServiceStore>& info) {
    return info.param == ServiceStore::sqlite ? "SQLite" : "PostgreSQL";
}

// A schema of its own on the PostgreSQL test server, made and dropped with psql.
class PostgresSchema {
public:
    PostgresSchema() : m_name(QStringLiteral("app_%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(16))) {
        run(QStringLiteral("CREATE SCHEMA %1").arg(m_name));
    }
    ~PostgresSchema() { run(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(m_name)); }
    QString url() const {
        const QString server = qEnvironmentVariable("BORVIK_TEST_POSTGRES");
        return server + (server.contains(QLatin1Char('?')) ? QStringLiteral("&") : QStringLiteral("?")) +
               QStringLiteral("options=-csearch_path%3D") + m_name;
    }

private:
    static void run(const QString& sql) {
        QProcess psql;
        psql.start(QStringLiteral("psql"), {qEnvironmentVariable("BORVIK_TEST_POSTGRES"), QStringLiteral("-qc"), sql});
        EXPECT_TRUE(psql.waitForFinished(30000));
        EXPECT_EQ(psql.exitCode(), 0) << psql.readAllStandardError().toStdString();
    }
    QString m_name;
};

// borvik-service on a free loopback port with its data in a temporary folder,
// or in a schema of its own on the PostgreSQL test server.
class RealService {
public:
    // `options` go after the store and --port (such as --mail-dir).
    explicit RealService(ServiceStore store = ServiceStore::sqlite, QStringList options = {})
        : m_options(std::move(options)) {
        if (store == ServiceStore::postgresql) m_schema = std::make_unique<PostgresSchema>();
        start();
    }
    explicit RealService(QStringList options) : RealService(ServiceStore::sqlite, std::move(options)) {}
    ~RealService() { stop(); }

    void start() {
        m_process.setProgram(QStringLiteral(BORVIK_SERVICE_BIN));
        // A test program that aborts or is killed runs no destructor: the
        // service goes with it instead of holding its port and CPU on.
        m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        const QString port = m_port ? QString::number(m_port) : QStringLiteral("0");
        if (m_schema) {
            m_process.setArguments(QStringList{QStringLiteral("--store"), m_schema->url(), QStringLiteral("--port"), port} +
                                   m_options);
        } else {
            m_process.setArguments(QStringList{QStringLiteral("--data"), m_dir.path(), QStringLiteral("--port"), port} +
                                   m_options);
        }
        m_process.start();
        EXPECT_TRUE(m_process.waitForStarted(10000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_process.canReadLine(); }, 15000));
        m_url = QUrl(QString::fromUtf8(m_process.readLine()).trimmed());
        m_port = m_url.port();
    }
    void stop() {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) m_process.kill();
        m_process.waitForFinished(5000);
    }
    QUrl url() const { return m_url; }

private:
    QStringList m_options;
    QTemporaryDir m_dir;
    std::unique_ptr<PostgresSchema> m_schema;
    QProcess m_process;
    QUrl m_url;
    int m_port = 0;
};

// Qt's transport with one planned fault for the next request to a path.
class ScriptedTransport : public HttpTransport {
public:
    enum class Fault {
        lost,         // never reaches the service
        answerLost,   // reaches the service; its answer does not come back
        hang,         // reaches nobody and is never answered (the app is killed meanwhile)
        beforeAnswer, // `during` runs when the answer arrives, before the app reads it
    };
    explicit ScriptedTransport(std::shared_ptr<HttpTransport> inner) : m_inner(std::move(inner)) {}

    void plan(QString pathEnd, Fault fault, std::function<void()> during = {}) {
        m_pathEnd = std::move(pathEnd);
        m_fault = fault;
        m_during = std::move(during);
        m_heldSincePlan = false;
    }
    // True once the request planned last to hang is held; a hang planned
    // earlier is still held, but says nothing of the one planned now.
    bool hanging() const { return m_heldSincePlan; }

    void send(const HttpCall& call, QObject* owner, Done done) override {
        if (m_pathEnd.isEmpty() || !call.url.path().endsWith(m_pathEnd)) {
            m_inner->send(call, owner, std::move(done));
            return;
        }
        m_pathEnd.clear();
        const auto failed = [] {
            HttpAnswer answer;
            answer.failure = HttpTransportFailure::connectionError;
            answer.error = QStringLiteral("connection lost");
            return answer;
        };
        switch (m_fault) {
        case Fault::lost:
            QTimer::singleShot(0, owner, [done, failed] { done(failed()); });
            return;
        case Fault::answerLost:
            m_inner->send(call, owner, [done, failed](HttpAnswer) { done(failed()); });
            return;
        case Fault::hang:
            m_hung.push_back(std::move(done));
            m_heldSincePlan = true;
            return;
        case Fault::beforeAnswer:
            m_inner->send(call, owner, [done, during = m_during](HttpAnswer answer) {
                during();
                done(std::move(answer));
            });
            return;
        }
    }

private:
    std::shared_ptr<HttpTransport> m_inner;
    QString m_pathEnd;
    Fault m_fault = Fault::lost;
    std::function<void()> m_during;
    std::deque<Done> m_hung;
    bool m_heldSincePlan = false;
};

inline QString uniquePhone() {
    static std::atomic<int> n{0};
    return QStringLiteral("+99890%1")
        .arg(1000000 + (QCoreApplication::applicationPid() % 500) * 1000 + n++, 7, 10, QLatin1Char('0'));
}

// One installation: its own database, keyring and client.
struct Device {
    explicit Device(const QUrl& url) : db(openDatabaseAt(QStringLiteral(":memory:"))) {
        tokens = std::make_shared<TokenStore>(&storage);
        api = std::make_shared<ApiClient>([this] { ++sessionEnds; }, tokens, url, ApiClient::Timeouts{5000, 20000},
                                          qtHttpTransport());
        auth = std::make_unique<AuthRepositoryImpl>(api, tokens);
    }
    void signedIn(const Session& s) {
        session = s;
        dao = std::make_shared<LedgerDao>(db, s.shop.id, s.user.id);
        customers = std::make_unique<LocalCustomerRepository>(dao);
        debts = std::make_unique<LocalDebtRepository>(dao);
        payments = std::make_unique<LocalPaymentRepository>(dao);
        engine =
            std::make_unique<SyncService>(std::make_shared<SyncApi>(api, QStringLiteral("1.4.1+8")),
                                          std::shared_ptr<AppDatabase>(&db, [](AppDatabase*) {}), s.shop.id, s.user.id,
                                          s.user.role);
    }
    SyncOutcome sync() { return wait(engine->sync()); }
    QString text(const QString& sql, SqlParams params = {}) {
        return wait(db.read([sql, params](Connection& c) {
            const std::optional<SqlValue> v = c.scalar(sql, params);
            return v && !v->isNull() ? v->toText() : QString();
        }));
    }

    InMemorySecureStorage storage;
    int sessionEnds = 0;  // how often the client reported its session over
    AppDatabase db;
    std::shared_ptr<TokenStore> tokens;
    std::shared_ptr<ApiClient> api;
    std::unique_ptr<AuthRepositoryImpl> auth;
    Session session;
    std::shared_ptr<LedgerDao> dao;
    std::unique_ptr<LocalCustomerRepository> customers;
    std::unique_ptr<LocalDebtRepository> debts;
    std::unique_ptr<LocalPaymentRepository> payments;
    std::unique_ptr<SyncService> engine;
};

// One installation kept in a file, so that it can be killed and opened
// again: its keyring, client and transport outlive a kill, and everything
// it held in memory goes. Its engine syncs as the owner's does.
struct FileInstallation {
    FileInstallation(const QString& file, const QUrl& url, ApiClient::Timeouts timeouts) : file(file) {
        transport = std::make_shared<ScriptedTransport>(qtHttpTransport());
        tokens = std::make_shared<TokenStore>(&storage);
        api = std::make_shared<ApiClient>([] {}, tokens, url, timeouts, transport);
        auth = std::make_unique<AuthRepositoryImpl>(api, tokens);
    }
    // Opened again from its file, signed in as before when it was.
    void open() {
        engine.reset();
        payments.reset();
        debts.reset();
        customers.reset();
        dao.reset();
        db.reset();
        db = std::make_shared<AppDatabase>(openDatabaseAt(file));
        if (session) use(*session);
    }
    void use(const Session& s) {
        session = s;
        dao = std::make_shared<LedgerDao>(*db, s.shop.id, s.user.id);
        customers = std::make_unique<LocalCustomerRepository>(dao);
        debts = std::make_unique<LocalDebtRepository>(dao);
        payments = std::make_unique<LocalPaymentRepository>(dao);
        engine = std::make_unique<SyncService>(std::make_shared<SyncApi>(api, QStringLiteral("1.4.1+8")), db,
                                               s.shop.id, s.user.id);
    }

    QString file;
    InMemorySecureStorage storage;
    std::shared_ptr<ScriptedTransport> transport;
    std::shared_ptr<TokenStore> tokens;
    std::shared_ptr<ApiClient> api;
    std::unique_ptr<AuthRepositoryImpl> auth;
    std::optional<Session> session;
    std::shared_ptr<AppDatabase> db;
    std::shared_ptr<LedgerDao> dao;
    std::unique_ptr<LocalCustomerRepository> customers;
    std::unique_ptr<LocalDebtRepository> debts;
    std::unique_ptr<LocalPaymentRepository> payments;
    std::unique_ptr<SyncService> engine;
};

inline const QString kPassword = QStringLiteral("secret12");

// Makes a seller of the owner's shop; returns the seller's phone.
inline QString addSeller(Device& owner) {
    const QString phone = uniquePhone();
    nlohmann::ordered_json staff;
    staff["full_name"] = "Seller";
    staff["phone"] = phone.toStdString();
    staff["password"] = kPassword.toStdString();
    wait(owner.api->call(HttpRequest::post(QStringLiteral("/users"), staff)));
    return phone;
}

}  // namespace borvik::testing
