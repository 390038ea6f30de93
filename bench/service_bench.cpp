// The shop service under load: accepted changes per second for one device and
// for eight at once, and pulled rows per second, on shops of 10 000 and
// 100 000 rows. The service runs in this process on loopback with its real
// SQLite store (WAL, synchronous=FULL) in a temporary folder.

#include "service.h"
#include "sqlite_store.h"

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <QTemporaryDir>
#include <QUuid>

#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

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
        m_store = std::make_unique<SqliteStore>(m_dir.path().toStdString() + "/service.sqlite");
        m_service = std::make_unique<Service>(*m_store, ServiceConfig{});
        m_server.new_task_queue = [] { return new httplib::ThreadPool(16); };
        m_service->mount(m_server);
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    ~RunningService() {
        m_server.stop();
        m_thread.join();
    }
    int port() const { return m_port; }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<SqliteStore> m_store;
    std::unique_ptr<Service> m_service;
    httplib::Server m_server;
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

Shop& shopOf(int rows) {
    static std::mutex lock;
    static std::map<int, std::unique_ptr<Shop>> shops;
    std::lock_guard guard(lock);
    auto& slot = shops[rows];
    if (slot) return *slot;
    slot = std::make_unique<Shop>();
    httplib::Client client("127.0.0.1", runningService().port());
    client.set_read_timeout(300, 0);
    const std::string phone = "+99890" + std::to_string(1000000 + rows / 1000);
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

// One push of 200 new changes (40 customers with their debts and payments) per iteration.
void BM_PushChanges(benchmark::State& state) {
    Shop& shop = shopOf(int(state.range(0)));
    httplib::Client client("127.0.0.1", runningService().port());
    client.set_read_timeout(300, 0);
    const std::string token = shop.tokens[size_t(state.thread_index()) % shop.tokens.size()];
    for (auto _ : state) {
        state.PauseTiming();
        const json body = pushBody(ledgerChanges(40));
        state.ResumeTiming();
        const json answer = post(client, "/api/v1/sync/push", body, token);
        benchmark::DoNotOptimize(answer);
    }
    state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_PushChanges)->Name("BM_PushOneDevice")->Arg(10000)->Arg(100000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PushChanges)->Name("BM_PushEightDevices")->Arg(10000)->Arg(100000)->Threads(8)->UseRealTime()->Unit(benchmark::kMillisecond);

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
BENCHMARK(BM_PullWholeShop)->Arg(10000)->Arg(100000)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
