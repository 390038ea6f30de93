/*
 * Runs the service under test, either as a child process or inside the test program, and gives
 * tests the means to call it and to look into its store. A global store kind, read while a service
 * is being made, decides between a SQLite file in a folder and a PostgreSQL schema of its own. The
 * service listens on a port the system picks, and its base URL must go through setAddress before
 * any request can reach it. An account is registered or logged in first, and its access token then
 * goes with push and pullAll. Row counts are read straight from the store, past the service.
 */
#include "service/service_fixture.h"

#ifdef BORVIK_WITH_POSTGRES
#include "postgres_store.h"

#include <libpq-fe.h>
#endif

#include <sqlite3.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QUuid>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <stdexcept>

namespace borvik::service::test {

namespace {

// Read only while a service or its store is being made, so a service already running keeps the
// store it started with.
StoreKind g_storeKind = StoreKind::SQLite;

// An empty variable counts as unset. TestSchema builds a std::string from the result, so it may be
// made only when this is not null.
const char* postgresUrl() {
    const char* url = std::getenv("BORVIK_TEST_POSTGRES");
    return url && *url ? url : nullptr;
}

// The suite's shared service of each store kind, in a folder of its own.
struct SharedService {
    // Members are destroyed in reverse order, so the process ends before the folder under its data
    // is removed.
    QTemporaryDir dir;
    std::unique_ptr<ServiceProcess> process;
};
// Keyed by kind, so a suite that runs on both stores keeps two services alive until its teardown.
std::map<StoreKind, std::unique_ptr<SharedService>> g_shared;

#ifdef BORVIK_WITH_POSTGRES
// Runs one statement on the test server in a connection of its own.
void runOnTestServer(const std::string& sql) {
    PGconn* conn = PQconnectdb(postgresUrl());
    // A schema's tables dropped with it are no news.
    PQsetNoticeProcessor(conn, [](void*, const char*) {}, nullptr);
    // PQconnectdb hands back an object even when connecting fails, so the status is asked
    // separately and PQfinish is due either way.
    const bool connected = PQstatus(conn) == CONNECTION_OK;
    PGresult* r = connected ? PQexec(conn, sql.c_str()) : nullptr;
    // This status means a statement that returns no rows; a SELECT would count as refused here.
    const bool done = r && PQresultStatus(r) == PGRES_COMMAND_OK;
    // The message belongs to the connection, so it is copied before PQfinish frees it.
    const std::string error = PQerrorMessage(conn);
    PQclear(r);
    PQfinish(conn);
    if (!done) throw std::runtime_error("the test server refused " + sql + ": " + error);
}
#endif

}  // namespace

std::vector<StoreKind> storeKinds() {
    if (!postgresUrl()) return {StoreKind::SQLite};
    return {StoreKind::SQLite, StoreKind::PostgreSQL};
}

// The result becomes part of the test's name, where GoogleTest accepts only letters, digits and
// underscores.
std::string storeKindName(const ::testing::TestParamInfo<StoreKind>& info) {
    return info.param == StoreKind::PostgreSQL ? "PostgreSQL" : "SQLite";
}

StoreKind currentStoreKind() {
    return g_storeKind;
}

// The fixture's constructor runs before SetUp and the test body, so a service made in either sees
// the chosen kind.
OnEveryStore::OnEveryStore() {
    g_storeKind = GetParam();
}

// Back to the default, so that a test without a store parameter that runs next gets SQLite.
OnEveryStore::~OnEveryStore() {
    g_storeKind = StoreKind::SQLite;
}

TestSchema::TestSchema() {
#ifdef BORVIK_WITH_POSTGRES
    std::random_device random;
    char name[32];
    // Two 32-bit numbers give 16 hex digits, 21 characters with the prefix. Lower-case letters,
    // digits and the underscore need no quoting in the SQL below.
    std::snprintf(name, sizeof name, "test_%08x%08x", random(), random());
    m_name = name;
    runOnTestServer("CREATE SCHEMA " + m_name);
    const std::string server = postgresUrl();
    // The encoded "=" makes the server receive -csearch_path=test_..., so table names without a
    // schema resolve inside this one. A URL with no query gets "?options=", one that already ends
    // in "?sslmode=disable" gets "&options=".
    m_url = server + (server.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" + m_name;
#else
    throw std::runtime_error("BORVIK_TEST_POSTGRES is set, but this build has no PostgreSQL store (no libpq)");
#endif
}

TestSchema::~TestSchema() {
#ifdef BORVIK_WITH_POSTGRES
    // An exception leaving a destructor would end the whole test program, so a failed drop is
    // recorded as a test failure instead.
    try {
        runOnTestServer("DROP SCHEMA " + m_name + " CASCADE");
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
    }
#endif
}

// The schema is dereferenced only for PostgreSQL and may be null for SQLite; the folder is used
// only for SQLite. countOnStore opens the same file name, so the two must change together.
std::unique_ptr<Store> openStore(StoreKind kind, const std::string& dir, [[maybe_unused]] const TestSchema* schema,
                                 StoreOptions options) {
#ifdef BORVIK_WITH_POSTGRES
    if (kind == StoreKind::PostgreSQL) return std::make_unique<PostgresStore>(schema->url(), std::move(options));
#endif
    if (kind == StoreKind::PostgreSQL) throw std::runtime_error("this build has no PostgreSQL store");
    return std::make_unique<SqliteStore>(dir + "/borvik-service.sqlite", std::move(options));
}

void SharedServiceTest::SetUpTestSuite() {}

void SharedServiceTest::TearDownTestSuite() {
    g_shared.clear();
}

// The service starts on the first call for each store kind and is then shared, data included, by
// the tests that follow in the suite.
ServiceProcess& SharedServiceTest::service() {
    std::unique_ptr<SharedService>& shared = g_shared[currentStoreKind()];
    if (!shared) {
        shared = std::make_unique<SharedService>();
        shared->process = std::make_unique<ServiceProcess>(shared->dir.path().toStdString());
    }
    return *shared->process;
}

// The first number is 1001, and the counter is never reset between suites or stores. Passed to
// registerShop, 1001 gives the phone +998900001001, so shops on a shared service do not collide.
int SharedServiceTest::nextNumber() {
    static std::atomic<int> counter{1000};
    return ++counter;
}

ServiceProcess::ServiceProcess(std::string dataDir, std::vector<std::string> options, std::string stderrFile)
    : m_dataDir(std::move(dataDir)), m_options(std::move(options)), m_stderrFile(std::move(stderrFile)) {
    // The schema has to exist before start, which takes an empty store URL to mean a data folder.
    // It belongs to this object, so its data outlives a killHard followed by start.
    if (currentStoreKind() == StoreKind::PostgreSQL) {
        m_schema = std::make_unique<TestSchema>();
        m_storeUrl = m_schema->url();
    }
    start();
}

// The schema stays the caller's and must outlive the service; several services can thus run on the
// same data. The current store kind is not consulted.
ServiceProcess::ServiceProcess(const TestSchema& schema, std::vector<std::string> options)
    : m_options(std::move(options)), m_storeUrl(schema.url()) {
    start();
}

ServiceProcess::~ServiceProcess() {
    // killHard leaves -1 here, and kill with -1 would signal every process the user may signal.
    // Waiting after SIGTERM reaps the child and keeps the schema, a member, in place until the
    // service has exited.
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
}

// Forks the service and blocks until it prints its address as the first line of its output. It can
// be called again after killHard: data and options stay the same, but the port may differ, so the
// address is set anew.
void ServiceProcess::start() {
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe");
    std::vector<std::string> args{BORVIK_SERVICE_BIN, "--port", "0"};
    if (!m_storeUrl.empty()) {
        args.insert(args.end(), {"--store", m_storeUrl});
    } else {
        args.insert(args.end(), {"--data", m_dataDir});
    }
    args.insert(args.end(), m_options.begin(), m_options.end());
    const pid_t parent = ::getpid();
    m_pid = ::fork();
    if (m_pid == 0) {
        // A test program that aborts or is killed runs no destructor: the
        // service goes with it instead of holding its port and CPU on.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl took effect, the death signal would never come; a
        // changed parent id reveals that.
        if (::getppid() != parent) ::_exit(127);
        ::dup2(out[1], STDOUT_FILENO);
        if (!m_stderrFile.empty()) {
            // Appending keeps the output of earlier runs when the service is started again.
            const int err = ::open(m_stderrFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            ::dup2(err, STDERR_FILENO);
        }
        ::close(out[0]);
        ::close(out[1]);
        // execv wants writable strings and a null at the end. The pointers lead into args, which
        // lives until the new program replaces this one.
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    // The parent's copy of the write end is closed by now, so a child that exits without printing
    // ends the read loop with an empty line instead of blocking it.
    std::string line;
    char c = 0;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    if (line.rfind("http://", 0) != 0) throw std::runtime_error("the service did not start: " + line);
    setAddress(line);
}

void ServiceClient::setAddress(const std::string& baseUrl) {
    m_baseUrl = baseUrl;
    const auto colon = baseUrl.rfind(':');
    const auto scheme = baseUrl.find("://") + 3;
    m_host = baseUrl.substr(scheme, colon - scheme);
    m_port = std::stoi(baseUrl.substr(colon + 1));
}

// SIGKILL cannot be caught, so the service gets no chance to finish or flush anything. Waiting for
// its end means the old process no longer holds the store when start is called.
void ServiceProcess::killHard() {
    ::kill(m_pid, SIGKILL);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_pid = -1;
}

// Each call makes its own client, so several threads may call at once as long as the address is
// not being changed. A method other than GET and PATCH is sent as POST, and a GET drops the body.
Reply ServiceClient::raw(const std::string& method, const std::string& path, const std::string& body,
                          const std::string& token) const {
    httplib::Client client(m_host, m_port);
    client.set_read_timeout(60, 0);
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    httplib::Result r = method == "GET"     ? client.Get(path.c_str(), headers)
                        : method == "PATCH" ? client.Patch(path.c_str(), headers, body, "application/json")
                                            : client.Post(path.c_str(), headers, body, "application/json");
    // Only a missing answer throws; an HTTP error status comes back in the reply. The kill test
    // relies on this to end its pushing threads.
    if (!r) throw std::runtime_error("no answer to " + method + " " + path);
    Reply reply;
    reply.status = r->status;
    // With exceptions off, a body that is not JSON becomes a discarded value, and the status can
    // still be checked.
    reply.body = json::parse(r->body, nullptr, false);
    reply.retryAfter = r->get_header_value("Retry-After");
    return reply;
}

// No body sends empty text, while a JSON null would send the word "null".
Reply ServiceClient::call(const std::string& method, const std::string& path, const std::optional<json>& body,
                           const std::string& token) const {
    return raw(method, path, body ? body->dump() : std::string(), token);
}

// The phone comes from the number, padded to seven digits: 1 gives +998900000001. The same number
// on the same service therefore means the same phone. A status other than 201 throws, so a test
// that expects a refusal has to use call.
Account registerShop(const ServiceClient& service, int n, const std::string& password) {
    char phone[32];
    std::snprintf(phone, sizeof phone, "+99890%07d", n);
    const Reply r = service.call("POST", "/api/v1/auth/register",
                                 json{{"shop_name", "Shop " + std::to_string(n)},
                                      {"full_name", "Owner " + std::to_string(n)},
                                      {"phone", phone},
                                      {"password", password}});
    if (r.status != 201) throw std::runtime_error("register failed: " + r.body.dump());
    return Account{r.data()["access_token"].get<std::string>(), r.data()["refresh_token"].get<std::string>(),
                   r.data()["user"]["id"].get<std::string>(), r.data()["shop"]["id"].get<std::string>(), phone};
}

Account login(const ServiceClient& service, const std::string& phone, const std::string& password) {
    const Reply r = service.call("POST", "/api/v1/auth/login", json{{"phone", phone}, {"password", password}});
    if (r.status != 200) throw std::runtime_error("login failed: " + r.body.dump());
    return Account{r.data()["access_token"].get<std::string>(), r.data()["refresh_token"].get<std::string>(),
                   r.data()["user"]["id"].get<std::string>(), r.data()["shop"]["id"].get<std::string>(), phone};
}

// Writes the request by hand over a RawConnection, so that it leaves from a chosen local address.
Reply ServiceClient::callFrom(const std::string& source, const std::string& method, const std::string& path,
                              const std::optional<json>& body, const std::string& token) const {
    const std::string text = body ? body->dump() : std::string();
    // The end of the answer is recognised by the connection closing, so the server must be asked
    // to close it; a connection kept alive would hold up waitClosed.
    std::string request = method + " " + path + " HTTP/1.1\r\nHost: " + m_host + "\r\nConnection: close\r\n";
    if (!token.empty()) request += "Authorization: Bearer " + token + "\r\n";
    if (body) request += "Content-Type: application/json\r\nContent-Length: " + std::to_string(text.size()) + "\r\n";
    request += "\r\n" + text;
    RawConnection connection(*this, source);
    if (!connection.send(request) || !connection.waitClosed(60'000)) {
        throw std::runtime_error("no answer to " + method + " " + path + " from " + source);
    }
    const std::string& answer = connection.received;
    Reply reply;
    if (answer.rfind("HTTP/1.1 ", 0) != 0) throw std::runtime_error("not an HTTP answer: " + answer.substr(0, 80));
    // "HTTP/1.1 " takes nine characters, so the three digits of the status start at 9.
    reply.status = std::stoi(answer.substr(9, 3));
    const auto headEnd = answer.find("\r\n\r\n");
    const std::string head = answer.substr(0, headEnd);
    if (const auto at = head.find("Retry-After: "); at != std::string::npos) {
        // The header's name, colon and space take 13 characters. For the last header no line end
        // is found, and the oversized length makes substr take the rest of the head.
        reply.retryAfter = head.substr(at + 13, head.find("\r\n", at) - at - 13);
    }
    // The body is whatever follows the blank line, taken as it came, with no decoding of chunks.
    reply.body = json::parse(answer.substr(headEnd + 4), nullptr, false);
    return reply;
}

RawConnection::RawConnection(const ServiceClient& service, const std::string& source) {
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, source.c_str(), &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(service.port()));
    ::inet_pton(AF_INET, service.host().c_str(), &to.sin_addr);
    // Binding before connecting fixes the address the server sees, and port 0 lets the system pick
    // the port. A constructor that throws gets no destructor call, so the socket is closed here.
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        ::connect(m_fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(m_fd);
        throw std::runtime_error("cannot connect from " + source);
    }
}

RawConnection::~RawConnection() {
    ::close(m_fd);
}

bool RawConnection::send(const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        // One call may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to
        // a closed connection into an error, where SIGPIPE would end the test program.
        const ssize_t n = ::send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += size_t(n);
    }
    return true;
}

// Collects what arrives in received until the peer closes or resets the connection, which gives
// true; running out of time gives false.
bool RawConnection::waitClosed(int timeoutMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char buffer[16 * 1024];
    for (;;) {
        // The time left is worked out anew in each turn, so a peer that sends slowly cannot
        // stretch the limit. A negative value must not reach poll, which would then wait without
        // end.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        pollfd p{m_fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) <= 0) return false;
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n <= 0) return true;  // closed, or reset
        received.append(buffer, size_t(n));
    }
}

// Searches everything received so far, so text that came during an earlier wait is found at once,
// and so is text split over two reads.
bool RawConnection::waitFor(const std::string& needle, int timeoutMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char buffer[16 * 1024];
    while (received.find(needle) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        pollfd p{m_fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) <= 0) return false;
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n <= 0) return received.find(needle) != std::string::npos;
        received.append(buffer, size_t(n));
    }
    return true;
}

InProcessService::InProcessService(ServiceConfig config, ConnectionLimits limits, SSL_CTX* tls) {
    initCrypto();
    // This replaces any log function the caller set, and must happen before the config is moved
    // into the service. It captures this object, which therefore has to stay at its address.
    config.log = [this](const std::string& line) {
        {
            std::lock_guard lock(m_logLock);
            m_log.push_back(line);
        }
        m_logged.notify_all();
    };
    if (currentStoreKind() == StoreKind::PostgreSQL) m_schema = std::make_unique<TestSchema>();
    m_store = openStore(currentStoreKind(), dataDir(), m_schema.get());
    m_service = std::make_unique<Service>(*m_store, std::move(config));
    m_server = std::make_unique<GuardedServer>(limits, tls);
    m_service->mount(*m_server);
    // Binding here, before the listening thread starts, makes the chosen port known and lets a
    // failure throw from the constructor.
    const int port = m_server->bindTo("127.0.0.1", 0);
    if (port <= 0) throw std::runtime_error("cannot listen");
    m_listener = std::thread([this] { m_server->listen_after_bind(); });
    // stop() is ignored until the server runs.
    while (!m_server->is_running()) std::this_thread::yield();
    setAddress(std::string(tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(port));
}

// Stopping makes the listening call return, and the join ensures that its thread has ended before
// the members are destroyed. A thread still joinable at that point would end the program.
InProcessService::~InProcessService() {
    m_server->stop();
    m_listener.join();
}

// The schema tells which store this service was made with, even if the current store kind has
// changed since.
std::int64_t InProcessService::countOnIt(const std::string& sql) {
    return countOnStore(m_schema ? StoreKind::PostgreSQL : StoreKind::SQLite, dataDir(), m_schema.get(), sql.c_str());
}

std::int64_t InProcessService::clientErrorsKept() {
    return countOnStore(m_schema ? StoreKind::PostgreSQL : StoreKind::SQLite, dataDir(), m_schema.get(),
                        "SELECT COUNT(*) FROM client_errors");
}

// Reads the first column of the first row over a connection of its own, beside a running service.
// A failure gives -1, which no row count can be.
std::int64_t countOnStore(StoreKind kind, const std::string& dir, [[maybe_unused]] const TestSchema* schema,
                          const char* sql) {
#ifdef BORVIK_WITH_POSTGRES
    if (kind == StoreKind::PostgreSQL) {
        PGconn* conn = PQconnectdb(schema->url().c_str());
        PGresult* r = PQexec(conn, sql);
        const std::int64_t count = PQresultStatus(r) == PGRES_TUPLES_OK ? std::stoll(PQgetvalue(r, 0, 0)) : -1;
        PQclear(r);
        PQfinish(conn);
        return count;
    }
#endif
    if (kind == StoreKind::PostgreSQL) return -1;
    sqlite3* db = nullptr;
    sqlite3_stmt* count = nullptr;
    std::int64_t result = -1;
    // Opened read-only, a missing file is an error instead of a new empty database.
    if (sqlite3_open_v2((dir + "/borvik-service.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, sql, -1, &count, nullptr) == SQLITE_OK && sqlite3_step(count) == SQLITE_ROW) {
        result = sqlite3_column_int64(count, 0);
    }
    // SQLite refuses to close a connection that still has a statement, so the statement goes
    // first. Both calls accept null, and a failed open may still leave a handle to close.
    sqlite3_finalize(count);
    sqlite3_close(db);
    return result;
}

// Returns a copy, so the caller can go through it while the service keeps logging.
std::vector<std::string> InProcessService::logLines() const {
    std::lock_guard lock(m_logLock);
    return m_log;
}

// One single line must contain all the parts, in any order. Lines logged before the call count
// too, so it may return at once; false means the time ran out.
bool InProcessService::waitForLog(const std::vector<std::string>& parts, int timeoutMs) const {
    std::unique_lock lock(m_logLock);
    return m_logged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        return std::any_of(m_log.begin(), m_log.end(), [&](const std::string& line) {
            return std::all_of(parts.begin(), parts.end(),
                               [&](const std::string& part) { return line.find(part) != std::string::npos; });
        });
    });
}

// Files are taken in name order and a later match replaces an earlier one, so the result is the
// code from the last matching name, or empty text if there is none.
std::string lastCode(const std::string& mailDir, const std::string& email) {
    std::string found;
    for (const QFileInfo& file : QDir(QString::fromStdString(mailDir)).entryInfoList({"*.eml"}, QDir::Files, QDir::Name)) {
        QFile f(file.absoluteFilePath());
        f.open(QIODevice::ReadOnly);
        const QString text = QString::fromUtf8(f.readAll());
        if (!text.contains(QString::fromStdString("To: " + email))) continue;
        // The six digits that end the code's line, in whichever language the message is.
        const auto m = QRegularExpression(QStringLiteral(": (\\d{6})\\r\\n")).match(text);
        if (m.hasMatch()) found = m.captured(1).toStdString();
    }
    return found;
}

std::string newRowId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

std::string isoNowMs() {
    // The text ends in Z, which means UTC, so local time would be wrong here.
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")).toStdString();
}

json change(const std::string& table, const std::string& id, const std::string& op, long long version,
            const json& data) {
    return json{{"table", table}, {"op", op}, {"id", id}, {"version", version}, {"updated_at", isoNowMs()},
                {"data", data}};
}

// Uses the same device id as pullAll, so both act as one device. The reply is not checked, and a
// 200 alone does not show that a change was applied: each result has its own status.
Reply push(const ServiceClient& service, const std::string& token, const std::vector<json>& changes) {
    return service.call("POST", "/api/v1/sync/push",
                        json{{"device_id", "windows-test0001"}, {"platform", "windows"}, {"app_version", "1.4.1+8"},
                             {"changes", changes}},
                        token);
}

// Follows the cursor page by page until has_more is false or absent. An empty cursor leaves out
// "since", and a page without a text cursor keeps the previous one. The last cursor is returned,
// so a later call can go on from there.
PullAll pullAll(const ServiceClient& service, const std::string& token, const std::string& cursor, int limit) {
    PullAll all;
    all.cursor = cursor;
    for (;;) {
        std::string path = "/api/v1/sync/pull?device_id=windows-test0001";
        if (!all.cursor.empty()) path += "&since=" + all.cursor;
        path += "&limit=" + std::to_string(limit);
        const Reply r = service.call("GET", path, std::nullopt, token);
        if (r.status != 200) throw std::runtime_error("pull failed: " + r.body.dump());
        ++all.pages;
        for (const json& c : r.data()["changes"]) all.changes.push_back(c);
        if (r.data()["next_cursor"].is_string()) all.cursor = r.data()["next_cursor"];
        if (!r.data().value("has_more", false)) return all;
    }
}

// Fields without a value are present as null, not left out, and tags is an empty array, not null.
json customerData(const std::string& name) {
    return json{{"full_name", name}, {"phone", nullptr}, {"address", nullptr}, {"note", nullptr},
                {"tags", json::array()}, {"is_archived", false}, {"credit_limit", nullptr}};
}

// Amount, day and status go in as given, with no check here.
json debtData(const std::string& customerId, long long amount, const std::string& day, const std::string& status) {
    return json{{"customer_id", customerId}, {"kind", "qarz"},  {"amount", amount},     {"description", nullptr},
                {"debt_date", day},          {"due_date", nullptr}, {"status", status}, {"created_by", nullptr}};
}

json paymentData(const std::string& customerId, long long amount, const std::string& day) {
    return json{{"customer_id", customerId}, {"amount", amount},   {"payment_date", day},
                {"method", "cash"},          {"note", nullptr},    {"created_by", nullptr}};
}

}  // namespace borvik::service::test
