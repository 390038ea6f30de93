// The shop service under load: accepted changes per second for one device,
// for eight devices of one shop and for eight shops at once, the 99th
// percentile of a 100-change push, pulled rows per second, and how long a
// probe waits while a thousand idle and eight slow connections are open. The
// service runs in this process on loopback, behind its own connection
// handling with the limits it ships with, over its real SQLite store (WAL,
// synchronous=FULL) in a temporary folder, or over the PostgreSQL store when
// BORVIK_BENCH_STORE names a server (postgresql://...).

#include "http_server.h"
#include "service.h"
#include "sqlite_store.h"
#ifdef BORVIK_WITH_POSTGRES
#include "postgres_store.h"
#endif

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <QTemporaryDir>
#include <QUuid>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using json = nlohmann::json;
using namespace borvik::service;

std::string rowId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

class RunningService {
public:
    RunningService() {
        initCrypto();
        m_store = openStore();
        ServiceConfig config;
        config.log = [](const std::string&) {};
        m_service = std::make_unique<Service>(*m_store, config);
        m_service->mount(m_server);
        m_port = m_server.bindTo("127.0.0.1", 0);
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    ~RunningService() {
        m_server.stop();
        m_thread.join();
    }
    int port() const { return m_port; }

private:
    std::unique_ptr<Store> openStore() const {
        const char* url = std::getenv("BORVIK_BENCH_STORE");
        if (!url || !*url) return std::make_unique<SqliteStore>(m_dir.path().toStdString() + "/service.sqlite");
#ifdef BORVIK_WITH_POSTGRES
        return std::make_unique<PostgresStore>(url);
#else
        throw std::runtime_error("BORVIK_BENCH_STORE is set, but this build has no PostgreSQL store");
#endif
    }

    QTemporaryDir m_dir;
    std::unique_ptr<Store> m_store;
    std::unique_ptr<Service> m_service;
    GuardedServer m_server{ConnectionLimits{}};
    std::thread m_thread;
    int m_port = 0;
};

RunningService& runningService() {
    static RunningService service;
    return service;
}

json post(httplib::Client& client, const std::string& path, const json& body, const std::string& token = {}) {
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    auto r = client.Post(path.c_str(), headers, body.dump(), "application/json");
    if (!r || r->status >= 300) throw std::runtime_error("service call failed: " + path);
    return json::parse(r->body);
}

std::string isoNow() {
    return "2025-06-01T10:00:00.000Z";
}

json change(const std::string& table, const std::string& id, const json& data) {
    return json{{"table", table}, {"op", "insert"}, {"id", id}, {"version", 1}, {"updated_at", isoNow()}, {"data", data}};
}

// Changes for `customers` new customers, each with two debts and two payments.
std::vector<json> ledgerChanges(int customers) {
    std::vector<json> out;
    for (int i = 0; i < customers; ++i) {
        const std::string c = rowId();
        out.push_back(change("customers", c,
                             {{"full_name", "Customer " + std::to_string(i)}, {"phone", nullptr}, {"address", nullptr},
                              {"note", nullptr}, {"tags", json::array()}, {"is_archived", false}, {"credit_limit", nullptr}}));
        for (int d = 0; d < 2; ++d) {
            out.push_back(change("debts", rowId(),
                                 {{"customer_id", c}, {"kind", "qarz"}, {"amount", 100000 + d * 5000}, {"description", nullptr},
                                  {"debt_date", d == 0 ? "2025-03-01" : "2025-04-01"}, {"due_date", nullptr},
                                  {"status", "open"}, {"created_by", nullptr}}));
        }
        for (int p = 0; p < 2; ++p) {
            out.push_back(change("payments", rowId(),
                                 {{"customer_id", c}, {"amount", 60000}, {"payment_date", p == 0 ? "2025-05-01" : "2025-05-02"},
                                  {"method", "cash"}, {"note", nullptr}, {"created_by", nullptr}}));
        }
    }
    return out;
}

json pushBody(const std::vector<json>& changes) {
    return json{{"device_id", "windows-bench000"}, {"platform", "windows"}, {"app_version", "1.4.1+8"}, {"changes", changes}};
}

// A shop of about `rows` synced rows (a fifth customers, two fifths debts,
// two fifths payments, plus the allocations the service derives), and eight
// signed-in devices.
struct Shop {
    std::vector<std::string> tokens;
};

Shop& shopOf(int rows, int index = 0) {
    static std::mutex lock;
    static std::map<std::pair<int, int>, std::unique_ptr<Shop>> shops;
    std::lock_guard guard(lock);
    auto& slot = shops[{rows, index}];
    if (slot) return *slot;
    slot = std::make_unique<Shop>();
    httplib::Client client("127.0.0.1", runningService().port());
    client.set_read_timeout(300, 0);
    const std::string phone = "+99890" + std::to_string(1000000 + rows / 1000 + index * 10000);
    post(client, "/api/v1/auth/register",
         {{"shop_name", "Bench"}, {"full_name", "Owner"}, {"phone", phone}, {"password", "secret1"}});
    for (int i = 0; i < 8; ++i) {
        slot->tokens.push_back(post(client, "/api/v1/auth/login", {{"phone", phone}, {"password", "secret1"}})["data"]["access_token"]);
    }
    for (int done = 0; done < rows; done += 500) {
        post(client, "/api/v1/sync/push", pushBody(ledgerChanges(100)), slot->tokens[0]);
    }
    return *slot;
}

double cpuSeconds(clockid_t clock) {
    timespec t{};
    ::clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// One push of 200 new changes (40 customers with their debts and payments) per iteration.
// With one device, `service_cpu_us` is the service's CPU (user and system, its
// sync included) per accepted change: the process's CPU less this client thread's.
void BM_PushChanges(benchmark::State& state) {
    Shop& shop = shopOf(int(state.range(0)));
    httplib::Client client("127.0.0.1", runningService().port());
    client.set_read_timeout(300, 0);
    const std::string token = shop.tokens[size_t(state.thread_index()) % shop.tokens.size()];
    const double processStart = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const double clientStart = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    for (auto _ : state) {
        state.PauseTiming();
        const json body = pushBody(ledgerChanges(40));
        state.ResumeTiming();
        const json answer = post(client, "/api/v1/sync/push", body, token);
        benchmark::DoNotOptimize(answer);
    }
    const double service = (cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processStart) -
                           (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - clientStart);
    if (state.threads() == 1 && state.iterations() > 0) {
        state.counters["service_cpu_us"] = service * 1e6 / double(state.iterations() * 200);
    }
    state.SetItemsProcessed(state.iterations() * 200);
}
// Fixed iterations keep a run to seconds however loaded the machine: timed by
// their own length, the runs of a loaded machine did not finish in minutes.
BENCHMARK(BM_PushChanges)->Name("BM_PushOneDevice")->Arg(10000)->Iterations(40)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PushChanges)->Name("BM_PushEightDevices")->Arg(10000)->Iterations(15)->Threads(8)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same pushes from eight shops at once, one device each.
void BM_PushEightShops(benchmark::State& state) {
    Shop& shop = shopOf(int(state.range(0)), 1 + state.thread_index());
    httplib::Client client("127.0.0.1", runningService().port());
    client.set_read_timeout(300, 0);
    for (auto _ : state) {
        state.PauseTiming();
        const json body = pushBody(ledgerChanges(40));
        state.ResumeTiming();
        const json answer = post(client, "/api/v1/sync/push", body, shop.tokens[0]);
        benchmark::DoNotOptimize(answer);
    }
    state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_PushEightShops)->Arg(10000)->Iterations(15)->Threads(8)->UseRealTime()->Unit(benchmark::kMillisecond);

// Pushes of 100 changes (20 customers with their debts and payments), each
// timed on its own: the time is the mean, `p99_ms` the 99th percentile of the
// thread's pushes (averaged over the threads).
void BM_Push100Latency(benchmark::State& state) {
    Shop& shop = shopOf(10000);
    httplib::Client client("127.0.0.1", runningService().port());
    client.set_read_timeout(300, 0);
    const std::string token = shop.tokens[size_t(state.thread_index()) % shop.tokens.size()];
    std::vector<double> ms;
    for (auto _ : state) {
        const json body = pushBody(ledgerChanges(20));
        const auto start = std::chrono::steady_clock::now();
        const json answer = post(client, "/api/v1/sync/push", body, token);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        ms.push_back(took.count() * 1000);
        benchmark::DoNotOptimize(answer);
    }
    std::sort(ms.begin(), ms.end());
    if (!ms.empty()) {
        state.counters["p99_ms"] = benchmark::Counter(ms[std::min(ms.size() - 1, ms.size() * 99 / 100)],
                                                      benchmark::Counter::kAvgThreads);
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_Push100Latency)->Name("BM_Push100Latency/oneDevice")->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Push100Latency)->Name("BM_Push100Latency/eightDevices")->Iterations(100)->Threads(8)->UseManualTime()->Unit(benchmark::kMillisecond);

int connectFrom(const std::string& source, int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, source.c_str(), &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether the service has closed the connection (a read finds its end).
bool closedByPeer(int fd) {
    char byte;
    const ssize_t n = ::recv(fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

// Connections that misbehave while the probe runs: `idle` ones that never send
// a byte, spread over `addresses` loopback addresses, and eight that send a
// push's body a byte a second. The service closes them as their limits say
// (at once over a cap, after the idle time, at a deadline); before every
// probe the closed ones are opened again, so the probe always meets them all.
class Crowd {
public:
    Crowd(int port, int idle, int addresses) : m_port(port), m_addresses(addresses), m_idle(std::size_t(idle), -1) {
        for (int i = 0; i < 8; ++i) m_slow.push_back(-1);
        topUp();
        m_trickle = std::thread([this] {
            while (!m_stop) {
                {
                    std::lock_guard lock(m_lock);
                    for (int fd : m_slow) {
                        if (fd >= 0) ::send(fd, "x", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
                    }
                }
                std::this_thread::sleep_for(std::chrono::seconds(1));
            }
        });
    }
    ~Crowd() {
        m_stop = true;
        m_trickle.join();
        for (int fd : m_idle) if (fd >= 0) ::close(fd);
        for (int fd : m_slow) if (fd >= 0) ::close(fd);
    }
    void topUp() {
        std::lock_guard lock(m_lock);
        for (std::size_t i = 0; i < m_idle.size(); ++i) {
            if (m_idle[i] >= 0 && !closedByPeer(m_idle[i])) continue;
            if (m_idle[i] >= 0) ::close(m_idle[i]);
            m_idle[i] = connectFrom("127.0.1." + std::to_string(1 + int(i) % m_addresses), m_port);
        }
        for (int& fd : m_slow) {
            if (fd >= 0 && !closedByPeer(fd)) continue;
            if (fd >= 0) ::close(fd);
            fd = connectFrom("127.0.2.1", m_port);
            const std::string head = "POST /api/v1/sync/push HTTP/1.1\r\nHost: bench\r\nContent-Type: application/json\r\n"
                                     "Content-Length: 100000\r\n\r\n{";
            if (fd >= 0) ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
        }
    }

private:
    int m_port;
    int m_addresses;
    std::mutex m_lock;
    std::vector<int> m_idle;
    std::vector<int> m_slow;
    std::atomic<bool> m_stop{false};
    std::thread m_trickle;
};

// A new client's whole call (connect, GET /auth/me, the answer) while the
// crowd is open: 1 000 idle connections from one address or from 125, and
// eight slow ones. `refused` counts probes the service closed unanswered.
void BM_ProbeAmongIdleAndSlow(benchmark::State& state) {
    Shop& shop = shopOf(10000);
    const int port = runningService().port();
    Crowd crowd(port, 1000, int(state.range(0)));
    const std::string request = "GET /api/v1/auth/me HTTP/1.1\r\nHost: bench\r\nAuthorization: Bearer " +
                                shop.tokens[0] + "\r\nConnection: close\r\n\r\n";
    std::int64_t refused = 0;
    std::vector<double> ms;
    for (auto _ : state) {
        state.PauseTiming();
        crowd.topUp();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const int fd = connectFrom("127.0.3.1", port);
        std::string answer;
        if (fd >= 0) {
            ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
            char buffer[4096];
            for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, size_t(n));
            ::close(fd);
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        ms.push_back(took.count() * 1000);
        if (answer.rfind("HTTP/1.1 200", 0) != 0) ++refused;
    }
    std::sort(ms.begin(), ms.end());
    state.counters["refused"] = double(refused);
    if (!ms.empty()) state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
}
BENCHMARK(BM_ProbeAmongIdleAndSlow)->Arg(1)->Arg(125)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);

// The whole shop pulled from the beginning in pages of 500 per iteration.
void BM_PullWholeShop(benchmark::State& state) {
    Shop& shop = shopOf(int(state.range(0)));
    httplib::Client client("127.0.0.1", runningService().port());
    client.set_read_timeout(300, 0);
    httplib::Headers headers{{"Authorization", "Bearer " + shop.tokens[0]}};
    std::int64_t rows = 0;
    for (auto _ : state) {
        std::string cursor;
        for (;;) {
            std::string path = "/api/v1/sync/pull?device_id=windows-bench000&limit=500";
            if (!cursor.empty()) path += "&since=" + cursor;
            auto r = client.Get(path.c_str(), headers);
            if (!r || r->status != 200) throw std::runtime_error("pull failed");
            const json page = json::parse(r->body)["data"];
            rows += std::int64_t(page["changes"].size());
            cursor = page["next_cursor"];
            if (!page["has_more"].get<bool>()) break;
        }
    }
    state.SetItemsProcessed(rows);
}
BENCHMARK(BM_PullWholeShop)->Arg(10000)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
