#pragma once

// Starts the real borvik-service as a child process on a free loopback port
// and talks to it over HTTP, as the app does, on each store it can keep its
// data in.

#include "http_server.h"
#include "service.h"
#include "sqlite_store.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <QTemporaryDir>

#include <cstdint>
#include <csignal>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace borvik::service::test {

using json = nlohmann::json;

// A limit's interval of an hour: long enough that nothing refills during a test.
inline constexpr std::int64_t kHourMs = 3'600'000;

struct Reply {
    int status = 0;
    json body;
    std::string retryAfter;

    const json& data() const { return body.at("data"); }
    std::string code() const { return body.contains("error") ? body["error"].value("code", "") : ""; }
};

// Where a service under test keeps its data.
enum class StoreKind { SQLite, PostgreSQL };

// SQLite, and PostgreSQL too when BORVIK_TEST_POSTGRES holds a server's URL
// (postgresql://...), where every service or store of a test gets a schema
// of its own.
std::vector<StoreKind> storeKinds();
std::string storeKindName(const ::testing::TestParamInfo<StoreKind>& info);
// The kind the services of the running test use: SQLite outside OnEveryStore.
StoreKind currentStoreKind();

// A schema of its own on the test server, dropped with everything in it when
// this object goes.
class TestSchema {
public:
    TestSchema();
    ~TestSchema();
    TestSchema(const TestSchema&) = delete;
    TestSchema& operator=(const TestSchema&) = delete;
    // The server's URL with this schema as the search path.
    const std::string& url() const { return m_url; }

private:
    std::string m_name;
    std::string m_url;
};

// The store of `kind`: a file in `dir`, or the tables in `schema`.
std::unique_ptr<Store> openStore(StoreKind kind, const std::string& dir, const TestSchema* schema,
                                 StoreOptions options = {});

// The number a COUNT statement gives on the store of `kind` (a file in `dir`,
// or the tables in `schema`); -1 when it cannot be run.
std::int64_t countOnStore(StoreKind kind, const std::string& dir, const TestSchema* schema, const char* sql);

// A suite each of whose tests runs once on every store kind: derive from it
// and name the suite in BORVIK_ON_EVERY_STORE. The services and stores a test
// makes use the kind of its run.
class OnEveryStore : public ::testing::TestWithParam<StoreKind> {
protected:
    OnEveryStore();
    ~OnEveryStore() override;
};

#define BORVIK_ON_EVERY_STORE(suite) \
    INSTANTIATE_TEST_SUITE_P(On, suite, ::testing::ValuesIn(storeKinds()), storeKindName)

// Skips a test that needs the PostgreSQL test server when none is named.
#define BORVIK_NEEDS_POSTGRES() \
    if (storeKinds().size() < 2) GTEST_SKIP() << "BORVIK_TEST_POSTGRES names no server"

// A running service, reached over loopback as the app reaches it.
class ServiceClient {
public:
    virtual ~ServiceClient() = default;

    const std::string& baseUrl() const { return m_baseUrl; }
    const std::string& host() const { return m_host; }
    int port() const { return m_port; }

    Reply call(const std::string& method, const std::string& path, const std::optional<json>& body = std::nullopt,
               const std::string& token = {}) const;
    Reply raw(const std::string& method, const std::string& path, const std::string& body,
              const std::string& token = {}) const;
    // The same call sent from another loopback address (127.0.0.N), as another client.
    Reply callFrom(const std::string& source, const std::string& method, const std::string& path,
                   const std::optional<json>& body = std::nullopt, const std::string& token = {}) const;

protected:
    void setAddress(const std::string& baseUrl);

private:
    std::string m_baseUrl;
    std::string m_host;
    int m_port = 0;
};

class ServiceProcess : public ServiceClient {
public:
    // Extra options after --data (or --store, on PostgreSQL) and --port 0;
    // standard error goes to `stderrFile` when given. Its data lives as long
    // as this object, across restarts.
    explicit ServiceProcess(std::string dataDir, std::vector<std::string> options = {}, std::string stderrFile = {});
    // A service on the tables of `schema`, which other processes may share.
    explicit ServiceProcess(const TestSchema& schema, std::vector<std::string> options = {});
    ~ServiceProcess() override;
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    int pid() const { return m_pid; }
    // SIGKILL, no chance to clean up.
    void killHard();
    void start();

private:
    std::string m_dataDir;
    std::vector<std::string> m_options;
    std::string m_stderrFile;
    std::unique_ptr<TestSchema> m_schema;
    std::string m_storeUrl;  // empty: SQLite in m_dataDir
    int m_pid = -1;
};

// The service in the test's own process, with the limits the test chooses.
class InProcessService : public ServiceClient {
public:
    explicit InProcessService(ServiceConfig config = {}, ConnectionLimits limits = {}, SSL_CTX* tls = nullptr);
    ~InProcessService() override;

    std::string dataDir() const { return m_dir.path().toStdString(); }
    Store& store() { return *m_store; }
    // The client error reports the store keeps.
    std::int64_t clientErrorsKept();
    // What a COUNT statement gives on the service's store; -1 when it cannot be run.
    std::int64_t countOnIt(const std::string& sql);
    // The lines the service logged so far.
    std::vector<std::string> logLines() const;
    // Waits until a logged line holds every one of `parts` (the line of a
    // request is written after its answer has left); false after `timeoutMs`.
    bool waitForLog(const std::vector<std::string>& parts, int timeoutMs) const;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TestSchema> m_schema;
    std::unique_ptr<Store> m_store;
    std::unique_ptr<Service> m_service;
    std::unique_ptr<GuardedServer> m_server;
    std::thread m_listener;
    mutable std::mutex m_logLock;
    mutable std::condition_variable m_logged;
    std::vector<std::string> m_log;
};

// A TCP connection from a chosen loopback address, for clients that misbehave.
class RawConnection {
public:
    RawConnection(const ServiceClient& service, const std::string& source = "127.0.0.1");
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool send(const std::string& bytes);
    // Reads until the service closes the connection or `timeoutMs` passes;
    // true when it closed (everything read is in `received`).
    bool waitClosed(int timeoutMs);
    // Reads until `needle` has arrived or `timeoutMs` passes.
    bool waitFor(const std::string& needle, int timeoutMs);
    int fd() const { return m_fd; }
    std::string received;

private:
    int m_fd = -1;
};

// One service process shared by the tests of a suite, in a folder of its own,
// one per store kind.
class SharedServiceTest : public OnEveryStore {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    static ServiceProcess& service();
    // A number not used before in this process (for unique phones).
    static int nextNumber();
};

// A registered shop's owner with tokens.
struct Account {
    std::string access;
    std::string refresh;
    std::string userId;
    std::string shopId;
    std::string phone;
};

// Registers a shop; the phone is made unique by `n`.
Account registerShop(const ServiceClient& service, int n, const std::string& password = "secret1");
Account login(const ServiceClient& service, const std::string& phone, const std::string& password);

// The code in the newest message to `email` in the mail folder; empty when none.
std::string lastCode(const std::string& mailDir, const std::string& email);

std::string newRowId();
std::string isoNowMs();

// A pushed change as the app builds it.
json change(const std::string& table, const std::string& id, const std::string& op, long long version,
            const json& data);
Reply push(const ServiceClient& service, const std::string& token, const std::vector<json>& changes);

// Every row of the shop after `cursor`, following has_more; (table, id) -> data.
struct PullAll {
    std::vector<json> changes;
    std::string cursor;
    int pages = 0;
};
PullAll pullAll(const ServiceClient& service, const std::string& token, const std::string& cursor = {},
                int limit = 500);

// Data objects of the ledger tables as the app pushes them.
json customerData(const std::string& name);
json debtData(const std::string& customerId, long long amount, const std::string& day,
              const std::string& status = "open");
json paymentData(const std::string& customerId, long long amount, const std::string& day);

}  // namespace borvik::service::test
