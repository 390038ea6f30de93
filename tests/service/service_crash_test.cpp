// A change answered as accepted survives a SIGKILL of the service.

#include "service/service_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

namespace borvik::service::test {
namespace {

TEST(ServiceCrash, everyAcceptedChangeSurvivesAKillDuringAStreamOfPushes) {
    QTemporaryDir dir;
    ServiceProcess service(dir.path().toStdString());
    const Account owner = registerShop(service, 1);
    std::set<std::string> accepted;

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::mutex lock;
        std::condition_variable grew;
        const std::size_t before = accepted.size();
        std::atomic<bool> down{false};
        std::vector<std::thread> pushers;
        for (int p = 0; p < 4; ++p) {
            pushers.emplace_back([&] {
                while (!down) {
                    const std::string id = newRowId();
                    try {
                        const Reply r = push(service, owner.access, {change("customers", id, "insert", 1, customerData("C"))});
                        if (r.status == 200 && r.data()["results"][0]["status"] == "applied") {
                            std::lock_guard g(lock);
                            accepted.insert(id);
                            grew.notify_all();
                        }
                    } catch (const std::exception&) {
                        return;  // the service is gone
                    }
                }
            });
        }
        // The kill comes once this round has had changes accepted, however
        // slow the machine (a sanitized build on two busy cores), while the
        // pushers are still streaming.
        {
            std::unique_lock g(lock);
            grew.wait_for(g, std::chrono::seconds(120), [&] { return accepted.size() >= before + 12; });
        }
        service.killHard();
        down = true;
        for (std::thread& t : pushers) t.join();
        service.start();

        std::set<std::string> stored;
        for (const json& c : pullAll(service, owner.access).changes) stored.insert(c["id"].get<std::string>());
        for (const std::string& id : accepted) ASSERT_TRUE(stored.count(id)) << "lost after a kill: " << id;
    }
    EXPECT_GT(accepted.size(), 30u);
}

}  // namespace
}  // namespace borvik::service::test
