#include "service/service_fixture.h"

#include <QDateTime>
#include <QUuid>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <stdexcept>

namespace borvik::service::test {

namespace {
std::unique_ptr<QTemporaryDir> g_sharedDir;
std::unique_ptr<ServiceProcess> g_sharedService;
}  // namespace

void SharedServiceTest::SetUpTestSuite() {
    g_sharedDir = std::make_unique<QTemporaryDir>();
    g_sharedService = std::make_unique<ServiceProcess>(g_sharedDir->path().toStdString());
}

void SharedServiceTest::TearDownTestSuite() {
    g_sharedService.reset();
    g_sharedDir.reset();
}

ServiceProcess& SharedServiceTest::service() {
    return *g_sharedService;
}

int SharedServiceTest::nextNumber() {
    static std::atomic<int> counter{1000};
    return ++counter;
}

ServiceProcess::ServiceProcess(std::string dataDir, std::vector<std::string> options)
    : m_dataDir(std::move(dataDir)), m_options(std::move(options)) {
    start();
}

ServiceProcess::~ServiceProcess() {
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
}

void ServiceProcess::start() {
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe");
    std::vector<std::string> args{BORVIK_SERVICE_BIN, "--data", m_dataDir, "--port", "0"};
    args.insert(args.end(), m_options.begin(), m_options.end());
    m_pid = ::fork();
    if (m_pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    std::string line;
    char c = 0;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    if (line.rfind("http://", 0) != 0) throw std::runtime_error("the service did not start: " + line);
    m_baseUrl = line;
    const auto colon = line.rfind(':');
    m_host = line.substr(7, colon - 7);
    m_port = std::stoi(line.substr(colon + 1));
}

void ServiceProcess::killHard() {
    ::kill(m_pid, SIGKILL);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_pid = -1;
}

Reply ServiceProcess::raw(const std::string& method, const std::string& path, const std::string& body,
                          const std::string& token) const {
    httplib::Client client(m_host, m_port);
    client.set_read_timeout(60, 0);
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    httplib::Result r = method == "GET"     ? client.Get(path.c_str(), headers)
                        : method == "PATCH" ? client.Patch(path.c_str(), headers, body, "application/json")
                                            : client.Post(path.c_str(), headers, body, "application/json");
    if (!r) throw std::runtime_error("no answer to " + method + " " + path);
    Reply reply;
    reply.status = r->status;
    reply.body = json::parse(r->body, nullptr, false);
    reply.retryAfter = r->get_header_value("Retry-After");
    return reply;
}

Reply ServiceProcess::call(const std::string& method, const std::string& path, const std::optional<json>& body,
                           const std::string& token) const {
    return raw(method, path, body ? body->dump() : std::string(), token);
}

Account registerShop(const ServiceProcess& service, int n, const std::string& password) {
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

Account login(const ServiceProcess& service, const std::string& phone, const std::string& password) {
    const Reply r = service.call("POST", "/api/v1/auth/login", json{{"phone", phone}, {"password", password}});
    if (r.status != 200) throw std::runtime_error("login failed: " + r.body.dump());
    return Account{r.data()["access_token"].get<std::string>(), r.data()["refresh_token"].get<std::string>(),
                   r.data()["user"]["id"].get<std::string>(), r.data()["shop"]["id"].get<std::string>(), phone};
}

std::string newRowId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

std::string isoNowMs() {
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")).toStdString();
}

json change(const std::string& table, const std::string& id, const std::string& op, long long version,
            const json& data) {
    return json{{"table", table}, {"op", op}, {"id", id}, {"version", version}, {"updated_at", isoNowMs()},
                {"data", data}};
}

Reply push(const ServiceProcess& service, const std::string& token, const std::vector<json>& changes) {
    return service.call("POST", "/api/v1/sync/push",
                        json{{"device_id", "windows-test0001"}, {"platform", "windows"}, {"app_version", "1.4.1+8"},
                             {"changes", changes}},
                        token);
}

PullAll pullAll(const ServiceProcess& service, const std::string& token, const std::string& cursor, int limit) {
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

json customerData(const std::string& name) {
    return json{{"full_name", name}, {"phone", nullptr}, {"address", nullptr}, {"note", nullptr},
                {"tags", json::array()}, {"is_archived", false}, {"credit_limit", nullptr}};
}

json debtData(const std::string& customerId, long long amount, const std::string& day, const std::string& status) {
    return json{{"customer_id", customerId}, {"kind", "qarz"},  {"amount", amount},     {"description", nullptr},
                {"debt_date", day},          {"due_date", nullptr}, {"status", status}, {"created_by", nullptr}};
}

json paymentData(const std::string& customerId, long long amount, const std::string& day) {
    return json{{"customer_id", customerId}, {"amount", amount},   {"payment_date", day},
                {"method", "cash"},          {"note", nullptr},    {"created_by", nullptr}};
}

}  // namespace borvik::service::test
