#pragma once

// Starts the real borvik-service as a child process on a free loopback port
// and talks to it over HTTP, as the app does.

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <QTemporaryDir>

#include <csignal>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace borvik::service::test {

using json = nlohmann::json;

struct Reply {
    int status = 0;
    json body;
    std::string retryAfter;

    const json& data() const { return body.at("data"); }
    std::string code() const { return body.contains("error") ? body["error"].value("code", "") : ""; }
};

class ServiceProcess {
public:
    // Extra options after --data and --port 0.
    explicit ServiceProcess(std::string dataDir, std::vector<std::string> options = {});
    ~ServiceProcess();
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    const std::string& baseUrl() const { return m_baseUrl; }
    int pid() const { return m_pid; }
    // SIGKILL, no chance to clean up.
    void killHard();
    void start();

    Reply call(const std::string& method, const std::string& path, const std::optional<json>& body = std::nullopt,
               const std::string& token = {}) const;
    Reply raw(const std::string& method, const std::string& path, const std::string& body,
              const std::string& token = {}) const;

private:
    std::string m_dataDir;
    std::vector<std::string> m_options;
    std::string m_baseUrl;
    std::string m_host;
    int m_port = 0;
    int m_pid = -1;
};

// One service process shared by the tests of a suite, in a folder of its own.
class SharedServiceTest : public ::testing::Test {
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
Account registerShop(const ServiceProcess& service, int n, const std::string& password = "secret1");
Account login(const ServiceProcess& service, const std::string& phone, const std::string& password);

std::string newRowId();
std::string isoNowMs();

// A pushed change as the app builds it.
json change(const std::string& table, const std::string& id, const std::string& op, long long version,
            const json& data);
Reply push(const ServiceProcess& service, const std::string& token, const std::vector<json>& changes);

// Every row of the shop after `cursor`, following has_more; (table, id) -> data.
struct PullAll {
    std::vector<json> changes;
    std::string cursor;
    int pages = 0;
};
PullAll pullAll(const ServiceProcess& service, const std::string& token, const std::string& cursor = {},
                int limit = 500);

// Data objects of the ledger tables as the app pushes them.
json customerData(const std::string& name);
json debtData(const std::string& customerId, long long amount, const std::string& day,
              const std::string& status = "open");
json paymentData(const std::string& customerId, long long amount, const std::string& day);

}  // namespace borvik::service::test
