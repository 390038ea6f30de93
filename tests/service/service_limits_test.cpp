// Limits a client cannot talk its way past: tries of email codes across new
// codes, the size of a pull page, and several processes on one store.

#include "service/service_fixture.h"

#include <gtest/gtest.h>

#include <numeric>

namespace borvik::service::test {
namespace {

// A service with email on, in this process, with the given limits.
struct MailService {
    explicit MailService(ThrottleConfig throttle) {
        ServiceConfig config;
        config.mailDir = mail.path().toStdString();
        config.throttle = throttle;
        service = std::make_unique<InProcessService>(config);
    }
    Reply ask(const std::string& email, const std::string& from = "127.0.0.1") const {
        return service->callFrom(from, "POST", "/api/v1/auth/email/login/request", json{{"email", email}});
    }
    Reply confirm(const std::string& email, const std::string& code, const std::string& from = "127.0.0.1") const {
        return service->callFrom(from, "POST", "/api/v1/auth/email/login/confirm", json{{"email", email}, {"code", code}});
    }
    // Registers a shop whose owner has `email` attached.
    void ownerWithEmail(int n, const std::string& email) const {
        const Account a = registerShop(*service, n);
        ASSERT_EQ(service->call("POST", "/api/v1/auth/email/attach/request", json{{"email", email}}, a.access).status, 200);
        ASSERT_EQ(service->call("POST", "/api/v1/auth/email/attach/confirm",
                                json{{"email", email}, {"code", lastCode(mail.path().toStdString(), email)}}, a.access)
                      .status,
                  200);
    }
    std::string code(const std::string& email) const { return lastCode(mail.path().toStdString(), email); }
    static std::string wrong(const std::string& code) { return code == "000000" ? "111111" : "000000"; }

    QTemporaryDir mail;
    std::unique_ptr<InProcessService> service;
};

// Asking for a new code brings no new tries: the tries of an email are
// counted across its codes, so six digits cannot be walked through by asking
// again after every fifth guess.
class ServiceLimits : public OnEveryStore {};

TEST_P(ServiceLimits, boundsCodeTriesOfAnEmailAcrossNewCodes) {
    ThrottleConfig throttle;
    throttle.codeTriesPerEmail = {4, kHourMs};
    MailService m(throttle);
    m.ownerWithEmail(1, "a@mail.uz");  // the attach took one try

    ASSERT_EQ(m.ask("a@mail.uz").status, 200);
    EXPECT_EQ(m.confirm("a@mail.uz", MailService::wrong(m.code("a@mail.uz"))).code(), "INVALID_CODE");
    EXPECT_EQ(m.confirm("a@mail.uz", MailService::wrong(m.code("a@mail.uz"))).code(), "INVALID_CODE");
    ASSERT_EQ(m.ask("a@mail.uz").status, 200);
    EXPECT_EQ(m.confirm("a@mail.uz", MailService::wrong(m.code("a@mail.uz"))).code(), "INVALID_CODE");
    // The fifth try of the email, even with its right code, from anywhere.
    const Reply refused = m.confirm("a@mail.uz", m.code("a@mail.uz"), "127.0.0.2");
    EXPECT_EQ(refused.status, 429) << refused.body;
    EXPECT_EQ(refused.code(), "TOO_MANY_ATTEMPTS");
    EXPECT_FALSE(refused.retryAfter.empty());
}

// One address guessing at many emails is slowed as well, and so is asking
// for codes; other addresses and emails are not.
TEST_P(ServiceLimits, boundsCodeRequestsAndTriesPerAddressAndEmail) {
    ThrottleConfig throttle;
    throttle.codeTriesPerAddress = {3, kHourMs};
    throttle.codeRequestsPerEmail = {2, kHourMs};
    throttle.codeRequestsPerAddress = {4, kHourMs};
    MailService m(throttle);

    for (const char* email : {"x1@mail.uz", "x2@mail.uz", "x3@mail.uz"}) {
        EXPECT_EQ(m.confirm(email, "123456", "127.0.0.2").code(), "INVALID_CODE");
    }
    EXPECT_EQ(m.confirm("x4@mail.uz", "123456", "127.0.0.2").status, 429);
    EXPECT_EQ(m.confirm("x4@mail.uz", "123456", "127.0.0.3").code(), "INVALID_CODE");

    // Unknown emails are limited alike, so the limit tells nothing about accounts.
    EXPECT_EQ(m.ask("y@mail.uz", "127.0.0.4").status, 200);
    EXPECT_EQ(m.ask("y@mail.uz", "127.0.0.5").status, 200);
    EXPECT_EQ(m.ask("y@mail.uz", "127.0.0.6").status, 429);
    EXPECT_EQ(m.ask("z1@mail.uz", "127.0.0.7").status, 200);
    EXPECT_EQ(m.ask("z2@mail.uz", "127.0.0.7").status, 200);
    EXPECT_EQ(m.ask("z3@mail.uz", "127.0.0.7").status, 200);
    EXPECT_EQ(m.ask("z4@mail.uz", "127.0.0.7").status, 200);
    EXPECT_EQ(m.ask("z5@mail.uz", "127.0.0.7").status, 429);
}

// A page stops at its byte bound, not only at its row limit, and the pages
// still hand out every row once.
TEST_P(ServiceLimits, capsAPullPageByBytes) {
    ServiceConfig config;
    config.pullPageBytes = 16 * 1024;
    InProcessService service(config);
    const Account a = registerShop(service, 1);
    std::vector<json> changes;
    for (int i = 0; i < 60; ++i) {
        json data = customerData("C" + std::to_string(i));
        data["note"] = std::string(1000, 'n');
        changes.push_back(change("customers", newRowId(), "insert", 1, data));
    }
    ASSERT_EQ(push(service, a.access, changes).status, 200);

    const Reply first = service.call("GET", "/api/v1/sync/pull?device_id=d&limit=500", std::nullopt, a.access);
    ASSERT_EQ(first.status, 200);
    const json& rows = first.data()["changes"];
    EXPECT_TRUE(first.data()["has_more"].get<bool>());
    ASSERT_FALSE(rows.empty());
    EXPECT_LT(rows.size(), changes.size());
    const size_t lastRow = rows.back()["data"].dump().size();
    size_t bytes = 0;
    for (const json& row : rows) bytes += row["data"].dump().size();
    EXPECT_LE(bytes, config.pullPageBytes + lastRow);

    const PullAll all = pullAll(service, a.access);
    std::set<std::string> ids;
    for (const json& c : all.changes) ids.insert(c["id"].get<std::string>());
    EXPECT_EQ(ids.size(), changes.size());
    EXPECT_EQ(all.changes.size(), changes.size());
    EXPECT_GT(all.pages, 3);
}

BORVIK_ON_EVERY_STORE(ServiceLimits);

// Two service processes on one store and one mail folder, as behind a load
// balancer: a client whose calls alternate between them is slowed as soon as
// it would be by one.
class ServiceLimitsAcrossProcesses : public OnEveryStore {
protected:
    void SetUp() override {
        const std::vector<std::string> options{"--mail-dir", mail()};
        if (GetParam() == StoreKind::PostgreSQL) {
            m_schema = std::make_unique<TestSchema>();
            for (auto& process : m_processes) process = std::make_unique<ServiceProcess>(*m_schema, options);
        } else {
            for (auto& process : m_processes) process = std::make_unique<ServiceProcess>(data(), options);
        }
    }
    // The process the `n`th call goes to.
    const ServiceProcess& at(int n) const { return *m_processes[std::size_t(n % 2)]; }
    std::string mail() const { return m_dir.path().toStdString() + "/mail"; }
    std::string data() const { return m_dir.path().toStdString() + "/data"; }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TestSchema> m_schema;
    std::unique_ptr<ServiceProcess> m_processes[2];
};

TEST_P(ServiceLimitsAcrossProcesses, countFailedSignInsAndCodeRequestsOnce) {
    const Account owner = registerShop(at(0), 1);
    const auto signIn = [&](int n, const std::string& from, const std::string& password) {
        return at(n).callFrom(from, "POST", "/api/v1/auth/login", json{{"phone", owner.phone}, {"password", password}});
    };
    for (int n = 0; n < LoginThrottle::kFreeFailures; ++n) {
        EXPECT_EQ(signIn(n, "127.0.0.2", "guess" + std::to_string(n)).status, 401);
    }
    // Five failures in all, never five on one process: the guesser waits on both.
    EXPECT_EQ(signIn(0, "127.0.0.2", "secret1").status, 429);
    EXPECT_EQ(signIn(1, "127.0.0.2", "secret1").status, 429);
    // The owner's success on one forgets the phone's failures on both.
    EXPECT_EQ(signIn(1, "127.0.0.3", "secret1").status, 200);
    EXPECT_EQ(signIn(0, "127.0.0.2", "secret1").status, 200);

    // Five codes per email, then one every three minutes, whoever asks where.
    const auto ask = [&](int n) {
        return at(n).callFrom("127.0.0." + std::to_string(10 + n), "POST", "/api/v1/auth/email/login/request",
                              json{{"email", "shared@mail.uz"}});
    };
    for (int n = 0; n < 5; ++n) EXPECT_EQ(ask(n).status, 200) << n;
    const Reply refused = ask(5);
    EXPECT_EQ(refused.status, 429) << refused.body;
    EXPECT_EQ(refused.code(), "TOO_MANY_ATTEMPTS");
    EXPECT_EQ(ask(6).status, 429);
}

BORVIK_ON_EVERY_STORE(ServiceLimitsAcrossProcesses);

}  // namespace
}  // namespace borvik::service::test
