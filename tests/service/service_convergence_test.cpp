// Eight devices of one shop push and pull at once; in the end every device
// holds every accepted row in its latest version, and the derived amounts
// equal a fresh run of the allocation rule.

#include "service/service_fixture.h"

#include "core/utils/allocation.h"
#include "core/utils/app_date.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <mutex>
#include <random>
#include <string_view>
#include <thread>

namespace borvik::service::test {
namespace {

// One simulated device: its local rows, its outbox and its cursor, worked
// the way the app's sync engine works them.
class Device {
public:
    // Each call goes to the next of `services` in turn, as behind a load balancer.
    Device(std::vector<const ServiceClient*> services, std::string token, unsigned seed)
        : m_services(std::move(services)), m_token(std::move(token)), m_random(seed) {}

    void act() {
        const int what = int(m_random() % 10);
        std::vector<std::string> customers = liveIds("customers");
        if (customers.empty() || what < 2) {
            write("customers", newRowId(), "insert", customerData("C" + std::to_string(m_random() % 1000)));
        } else if (what < 5) {
            write("debts", newRowId(), "insert",
                  debtData(pick(customers), 1000 + m_random() % 100000, day(), m_random() % 15 == 0 ? "cancelled" : "open"));
        } else if (what < 8) {
            write("payments", newRowId(), "insert", paymentData(pick(customers), 500 + m_random() % 60000, day()));
        } else if (what < 9) {
            const std::string id = pick(customers);
            json data = dataOf(m_rows.at(id));
            data["full_name"] = "Edited " + std::to_string(m_random() % 1000);
            write("customers", id, "update", data);
        } else {
            const std::vector<std::string> payments = liveIds("payments");
            if (!payments.empty()) {
                const std::string id = pick(payments);
                write("payments", id, "delete", dataOf(m_rows.at(id)));
            }
        }
    }

    // Pushes the outbox in batches of 200 until nothing more is accepted,
    // customers before the debts and payments that name them, as the app does.
    void pushAll() {
        for (;;) {
            std::vector<json> batch;
            for (const char* table : {"customers", "debts", "payments"}) {
                for (const auto& [id, c] : m_outbox) {
                    if (batch.size() == 200) break;
                    if (c["table"] == table) batch.push_back(c);
                }
            }
            if (batch.empty()) return;
            const Reply r = refusedAgain([&] { return push(nextService(), m_token, batch); });
            ASSERT_EQ(r.status, 200) << r.body;
            int accepted = 0;
            for (const json& result : r.data()["results"]) {
                const std::string status = result["status"];
                ASSERT_TRUE(status == "applied" || status == "conflict") << result;
                if (status == "applied") m_applied.push_back({result["id"].get<std::string>(), result["server_version"].get<long long>()});
                m_outbox.erase(result["id"].get<std::string>());
                ++accepted;
            }
            if (accepted == 0) return;
        }
    }

    void pullAllPages() {
        const PullAll all = refusedAgain([&] { return pullAll(nextService(), m_token, m_cursor); });
        for (const json& c : all.changes) m_rows[c["data"]["id"].get<std::string>()] = json{{"table", c["table"]}, {"data", c["data"]}};
        m_cursor = all.cursor;
    }

    const std::map<std::string, json>& rows() const { return m_rows; }
    const std::vector<std::pair<std::string, long long>>& applied() const { return m_applied; }
    bool outboxEmpty() const { return m_outbox.empty(); }

private:
    const ServiceClient& nextService() { return *m_services[m_calls++ % m_services.size()]; }

    // The service turns a connection away unanswered when one address holds
    // too many (eight devices behind one address, on a loaded machine whose
    // service threads are slow to see closed connections go): the app's sync
    // engine then tries again at its next turn, and so does this device. A
    // push or pull is safe to repeat.
    template <class Call>
    static auto refusedAgain(Call call) -> decltype(call()) {
        for (int attempt = 1;; ++attempt) {
            try {
                return call();
            } catch (const std::runtime_error& error) {
                if (attempt == 50 || std::string_view(error.what()).rfind("no answer", 0) != 0) throw;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20 * attempt));
        }
    }

    static json dataOf(const json& row) {
        json data = row["data"];
        for (const char* key : {"id", "shop_id", "created_at", "updated_at", "deleted_at", "version", "remaining", "number"}) {
            data.erase(key);
        }
        return data;
    }

    void write(const std::string& table, const std::string& id, const std::string& op, const json& data) {
        const long long version = m_rows.count(id) ? m_rows[id]["data"]["version"].get<long long>() + 1 : 1;
        json full = data;
        full["id"] = id;
        full["version"] = version;
        full["deleted_at"] = op == "delete" ? json(isoNowMs()) : json();
        m_rows[id] = json{{"table", table}, {"data", full}};
        m_outbox[id] = change(table, id, op, version, data);
    }

    std::vector<std::string> liveIds(const std::string& table) const {
        std::vector<std::string> ids;
        for (const auto& [id, row] : m_rows) {
            if (row["table"] == table && row["data"]["deleted_at"].is_null()) ids.push_back(id);
        }
        return ids;
    }

    std::string pick(const std::vector<std::string>& ids) { return ids[m_random() % ids.size()]; }
    std::string day() {
        return QDate(2025, 1, 1).addDays(qint64(m_random() % 60)).toString(Qt::ISODate).toStdString();
    }

    std::vector<const ServiceClient*> m_services;
    std::size_t m_calls = 0;
    std::string m_token;
    std::mt19937 m_random;
    std::map<std::string, json> m_rows;    // id -> {"table", "data"}
    std::map<std::string, json> m_outbox;  // id -> pushed change
    std::string m_cursor;
    std::vector<std::pair<std::string, long long>> m_applied;
};

// Eight devices of one shop work, push and pull at once through `services`;
// then every device holds the service's latest rows, no accepted change is
// lost, and the derived amounts equal a fresh run of the allocation rule.
void expectEightDevicesConverge(const std::vector<const ServiceClient*>& services) {
    const ServiceClient& service = *services.front();
    const Account owner = registerShop(service, 1);
    std::vector<std::unique_ptr<Device>> devices;
    for (unsigned i = 0; i < 8; ++i) {
        // Each device starts on another process, so the processes' calls interleave.
        std::vector<const ServiceClient*> turns(services.begin() + i % services.size(), services.end());
        turns.insert(turns.end(), services.begin(), services.begin() + i % services.size());
        devices.push_back(std::make_unique<Device>(turns, login(service, owner.phone, "secret1").access, 17 + i));
    }

    // What ends a device's thread early is reported here: an exception
    // leaving a thread would abort the whole program without a word.
    std::vector<std::string> failures(devices.size());
    std::vector<std::thread> threads;
    for (size_t d = 0; d < devices.size(); ++d) {
        threads.emplace_back([device = devices[d].get(), &failure = failures[d]] {
            try {
                for (int round = 0; round < 25; ++round) {
                    for (int i = 0; i < 4; ++i) device->act();
                    device->pushAll();
                    device->pullAllPages();
                }
            } catch (const std::exception& error) {
                failure = error.what();
            }
        });
    }
    for (std::thread& t : threads) t.join();
    for (size_t d = 0; d < failures.size(); ++d) ASSERT_EQ(failures[d], "") << "device " << d;
    // Settle: every device pushes what is left, then all pull.
    for (auto& device : devices) device->pushAll();
    for (auto& device : devices) device->pullAllPages();

    const PullAll fresh = pullAll(service, owner.access);
    std::map<std::string, json> server;
    for (const json& c : fresh.changes) server[c["data"]["id"].get<std::string>()] = json{{"table", c["table"]}, {"data", c["data"]}};
    ASSERT_GT(server.size(), 400u);

    for (size_t i = 0; i < devices.size(); ++i) {
        SCOPED_TRACE("device " + std::to_string(i));
        EXPECT_TRUE(devices[i]->outboxEmpty());
        EXPECT_EQ(devices[i]->rows().size(), server.size());
        for (const auto& [id, row] : server) {
            const auto it = devices[i]->rows().find(id);
            ASSERT_NE(it, devices[i]->rows().end()) << "missing " << id;
            ASSERT_EQ(it->second, row) << id;
        }
        for (const auto& [id, version] : devices[i]->applied()) {
            ASSERT_TRUE(server.count(id)) << "accepted row lost: " << id;
            EXPECT_GE(server[id]["data"]["version"].get<long long>(), version);
        }
    }

    // The derived amounts equal a fresh run of the allocation rule.
    std::map<std::string, QList<AllocatableDebt>> debts;
    std::map<std::string, QList<AllocatablePayment>> payments;
    std::map<std::string, long long> allocated;  // debt -> live allocation total
    const auto createdSecond = [](const json& data) {
        const QDateTime t = QDateTime::fromString(QString::fromStdString(data["created_at"].get<std::string>()), Qt::ISODateWithMs);
        return QDateTime::fromSecsSinceEpoch(t.toSecsSinceEpoch(), QTimeZone::utc());
    };
    for (const auto& [id, row] : server) {
        const json& d = row["data"];
        if (!d["deleted_at"].is_null()) continue;
        const QString qid = QString::fromStdString(id);
        if (row["table"] == "debts" && d["status"] != "cancelled") {
            debts[d["customer_id"].get<std::string>()].push_back({qid, d["amount"].get<qint64>(), parseDay(QString::fromStdString(d["debt_date"].get<std::string>())), createdSecond(d)});
        } else if (row["table"] == "payments") {
            payments[d["customer_id"].get<std::string>()].push_back({qid, d["amount"].get<qint64>(), parseDay(QString::fromStdString(d["payment_date"].get<std::string>())), createdSecond(d)});
        } else if (row["table"] == "payment_allocations") {
            allocated[d["debt_id"].get<std::string>()] += d["amount"].get<long long>();
        }
    }
    int checked = 0;
    for (const auto& [customer, list] : debts) {
        const AllocationResult result = allocateFifo(list, payments[customer]);
        for (const AllocatableDebt& debt : list) {
            const json& d = server[debt.id.toStdString()]["data"];
            const long long remaining = result.remaining.value(debt.id);
            EXPECT_EQ(d["remaining"].get<long long>(), remaining) << d;
            EXPECT_EQ(allocated[debt.id.toStdString()], debt.amount - remaining) << d;
            EXPECT_EQ(d["status"], remaining <= 0 ? "closed" : remaining < debt.amount ? "partial" : "open") << d;
            ++checked;
        }
    }
    EXPECT_GT(checked, 100);
}

class ServiceConvergence : public OnEveryStore {};

TEST_P(ServiceConvergence, eightDevicesOfOneShopEndWithTheSameLatestRows) {
    QTemporaryDir dir;
    ServiceProcess service(dir.path().toStdString());
    expectEightDevicesConverge({&service});
}

BORVIK_ON_EVERY_STORE(ServiceConvergence);

// Two service processes on one PostgreSQL database, each device's calls
// alternating between them: they converge as on one.
TEST(ServiceProcessesOnOneDatabase, devicesAlternatingBetweenTwoProcessesConverge) {
    BORVIK_NEEDS_POSTGRES();
    const TestSchema schema;
    const ServiceProcess first(schema);
    const ServiceProcess second(schema);
    ASSERT_NE(first.port(), second.port());
    expectEightDevicesConverge({&first, &second});
}

}  // namespace
}  // namespace borvik::service::test
