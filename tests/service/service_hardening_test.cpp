// Faults a hostile client could reach: two devices writing one user at once,
// registration telling which phones have accounts, forged log lines, texts a
// server's database would cut short, unbounded notes, and the calls that cost
// hashes, messages or rows without a limit of their own.

#include "service/service_fixture.h"

#include "auth.h"

#include <gtest/gtest.h>

#include <QDir>

#include <cstdio>
#include <future>
#include <string>
#include <vector>

namespace borvik::service::test {
namespace {

class ServiceHardening : public OnEveryStore {};

std::string sellerPhone(int n) {
    char phone[32];
    std::snprintf(phone, sizeof phone, "+99894%07d", n);
    return phone;
}

std::string createSeller(const ServiceClient& service, const Account& owner, const std::string& phone) {
    const Reply r = service.call("POST", "/api/v1/users",
                                 json{{"full_name", "Seller"}, {"phone", phone}, {"password", "seller1"}}, owner.access);
    if (r.status != 201) throw std::runtime_error("seller not created: " + r.body.dump());
    return r.data()["id"].get<std::string>();
}

Reply signIn(const ServiceClient& service, const std::string& phone, const std::string& password) {
    return service.call("POST", "/api/v1/auth/login", json{{"phone", phone}, {"password", password}});
}

// The owner changes a seller's password on one device while another device
// deactivates the seller, or the seller deletes their own account: whichever
// comes first, neither request writes back what it read of the other's field.
TEST_P(ServiceHardening, aPasswordChangeAtTheSameTimeLosesNeitherADeactivationNorADeletion) {
    ServiceConfig config;
    config.throttle.staffPasswordsPerShop = {100, kHourMs};
    InProcessService service(config);
    const Account owner = registerShop(service, 1);
    constexpr int kTries = 6;
    for (int i = 0; i < kTries; ++i) {
        SCOPED_TRACE("deactivation, try " + std::to_string(i));
        const std::string phone = sellerPhone(100 + i);
        const std::string id = createSeller(service, owner, phone);
        auto password = std::async(std::launch::async, [&] {
            return service.call("PATCH", "/api/v1/users/" + id, json{{"password", "fresh12"}}, owner.access);
        });
        auto off = std::async(std::launch::async, [&] {
            return service.call("PATCH", "/api/v1/users/" + id, json{{"is_active", false}}, owner.access);
        });
        ASSERT_EQ(password.get().status, 200);
        const Reply deactivated = off.get();
        ASSERT_EQ(deactivated.status, 200) << deactivated.body;
        EXPECT_EQ(deactivated.data()["is_active"], false);
        EXPECT_EQ(service.store().userById(id)->isActive, false);
        EXPECT_EQ(signIn(service, phone, "fresh12").code(), "USER_INACTIVE");
    }
    for (int i = 0; i < kTries; ++i) {
        SCOPED_TRACE("deletion, try " + std::to_string(i));
        const std::string phone = sellerPhone(200 + i);
        const std::string id = createSeller(service, owner, phone);
        auto password = std::async(std::launch::async, [&] {
            return service.call("PATCH", "/api/v1/users/" + id, json{{"password", "fresh12"}}, owner.access);
        });
        auto deletion = std::async(std::launch::async, [&] {
            return service.call("POST", "/api/v1/auth/delete-account", json{{"phone", phone}, {"password", "seller1"}});
        });
        const Reply changed = password.get();
        const Reply deleted = deletion.get();
        // The password may come first (the deletion then finds the old one
        // wrong) or second (then the seller is gone: 404).
        if (deleted.status != 200) {
            EXPECT_EQ(changed.status, 200);
            continue;
        }
        EXPECT_TRUE(changed.status == 200 || changed.status == 404) << changed.body;
        EXPECT_TRUE(service.store().userById(id)->deletedAt.has_value());
        EXPECT_FALSE(service.store().userById(id)->isActive);
        EXPECT_EQ(signIn(service, phone, "fresh12").status, 401);
    }
}

// A registered phone takes the address's turn like a new one, so once the
// address is refused every phone gets the same refusal.
TEST_P(ServiceHardening, registrationTakesItsTurnBeforeItLooksThePhoneUp) {
    ServiceConfig config;
    config.throttle.registrationsPerAddress = {2, kHourMs};
    InProcessService service(config);
    const auto registration = [&](const std::string& from, const std::string& phone) {
        return service.callFrom(from, "POST", "/api/v1/auth/register",
                                json{{"shop_name", "S"}, {"full_name", "F"}, {"phone", phone}, {"password", "secret1"}});
    };
    ASSERT_EQ(registration("127.0.0.2", "+998970000001").status, 201);
    EXPECT_EQ(registration("127.0.0.3", "+998970000001").code(), "PHONE_ALREADY_EXISTS");
    // The refused registration used one of 127.0.0.3's two turns.
    EXPECT_EQ(registration("127.0.0.3", "+998970000002").status, 201);
    for (const char* phone : {"+998970000001", "+998970000002", "+998970000003"}) {
        SCOPED_TRACE(phone);
        const Reply r = registration("127.0.0.3", phone);
        EXPECT_EQ(r.status, 429);
        EXPECT_EQ(r.code(), "TOO_MANY_ATTEMPTS");
    }
}

// Whatever a client puts in a path, each request is one line of the log.
TEST_P(ServiceHardening, controlCharactersInAPathCannotWriteALineOfTheirOwn) {
    InProcessService service;
    RawConnection c(service);
    ASSERT_TRUE(c.send("GET /api/v1/x%0d%0a2026-12-16T00:00:00.000Z%20127.0.0.1%20POST%20/api/v1/auth/delete-account"
                       "%20200%201.0%20ms%1b[2J HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
    ASSERT_TRUE(c.waitClosed(5000));
    ASSERT_TRUE(service.waitForLog({"GET /api/v1/x\\x0d\\x0a2026", "\\x1b[2J", " 404 "}, 5000));
    for (const std::string& line : service.logLines()) {
        SCOPED_TRACE(line);
        EXPECT_EQ(line.find_first_of("\r\n\x1b"), std::string::npos);
        EXPECT_NE(line.rfind("2026-12-16T00:00:00.000Z", 0), 0u);
    }
    EXPECT_EQ(logSafe(std::string("a\\b\0c\x7f", 6)), "a\\x5cb\\x00c\\x7f");
}

// A NUL would reach PostgreSQL as the end of the text; every store refuses
// control characters alike, and keeps tabs and line breaks whole.
TEST_P(ServiceHardening, refusesControlCharactersInTextsOnEveryStore) {
    InProcessService service;
    const std::string nul("Nul\0Tail", 8);
    const Reply registered = service.call("POST", "/api/v1/auth/register",
                                          json{{"shop_name", "S"}, {"full_name", nul}, {"phone", "+998970000009"},
                                               {"password", "secret1"}});
    EXPECT_EQ(registered.status, 422);
    EXPECT_EQ(registered.code(), "VALIDATION_FAILED");
    const Account owner = registerShop(service, 1);
    EXPECT_EQ(service.call("PATCH", "/api/v1/shops/me", json{{"name", nul}}, owner.access).code(), "VALIDATION_FAILED");
    EXPECT_EQ(service.call("PATCH", "/api/v1/shops/me", json{{"name", "Shop"}, {"address", "a\x01"}}, owner.access).code(),
              "VALIDATION_FAILED");
    // A password with one is refused by every route that takes a password,
    // not only by sign-in: an account with it could never sign in.
    {
        const std::string seller = createSeller(service, owner, sellerPhone(7));
        const std::string bell = "secret\x07";
        const struct {
            const char* name;
            Reply reply;
        } passwords[] = {
            {"registration", service.call("POST", "/api/v1/auth/register",
                                          json{{"shop_name", "S"}, {"full_name", "F"}, {"phone", "+998970000010"},
                                               {"password", bell}})},
            {"a new seller", service.call("POST", "/api/v1/users",
                                          json{{"full_name", "Seller"}, {"phone", sellerPhone(8)}, {"password", bell}},
                                          owner.access)},
            {"a seller's new password",
             service.call("PATCH", "/api/v1/users/" + seller, json{{"password", bell}}, owner.access)},
            {"sign-in", service.call("POST", "/api/v1/auth/login", json{{"phone", sellerPhone(7)}, {"password", bell}})},
        };
        for (const auto& p : passwords) {
            SCOPED_TRACE(p.name);
            EXPECT_EQ(p.reply.status, 422) << p.reply.body;
            EXPECT_EQ(p.reply.code(), "VALIDATION_FAILED");
        }
    }

    struct Case {
        const char* name;
        json data;
        const char* reason;  // empty: applied
    };
    json withNote = customerData("Noted");
    withNote["note"] = "line one\nline two\ttabbed\r\n";
    json nulName = customerData(nul);
    json bellNote = customerData("Bell");
    bellNote["note"] = "ring\x07";
    json escapeTag = customerData("Tagged");
    escapeTag["tags"] = json::array({"ok", "\x1b[31mred"});
    const Case cases[] = {
        {"tab and line breaks in a note", withNote, ""},
        {"a NUL in a name", nulName, "INVALID_DATA: full_name"},
        {"a bell in a note", bellNote, "INVALID_DATA: note"},
        {"an escape in a tag", escapeTag, "INVALID_DATA: tags"},
    };
    std::vector<json> changes;
    for (const Case& c : cases) changes.push_back(change("customers", newRowId(), "insert", 1, c.data));
    const Reply pushed = push(service, owner.access, changes);
    ASSERT_EQ(pushed.status, 200) << pushed.body;
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const json& result = pushed.data()["results"][i];
        if (std::string(cases[i].reason).empty()) {
            EXPECT_EQ(result["status"], "applied") << result;
        } else {
            EXPECT_EQ(result["status"], "rejected");
            EXPECT_EQ(result.value("reason", "").rfind(cases[i].reason, 0), 0u) << result;
        }
    }
    const PullAll pulled = pullAll(service, owner.access);
    ASSERT_EQ(pulled.changes.size(), 1u);
    EXPECT_EQ(pulled.changes[0]["data"]["note"], "line one\nline two\ttabbed\r\n");
}

// Notes and the other free texts have the app's bound: a push of a longer
// one is refused, so no device has to pull it.
TEST_P(ServiceHardening, boundsNotesAndOtherFreeTextsAsTheAppDoes) {
    InProcessService service;
    const Account owner = registerShop(service, 1);
    const std::string customerId = newRowId();
    json longest = customerData("Longest");
    longest["note"] = std::string(2000, 'n');
    ASSERT_EQ(push(service, owner.access, {change("customers", customerId, "insert", 1, longest)})
                  .data()["results"][0]["status"],
              "applied");

    json huge = customerData("Huge");
    huge["note"] = std::string(2 * 1024 * 1024, 'n');
    json over = customerData("Over");
    over["note"] = std::string(2000, 'n') + "\xD1\x8F";  // one Cyrillic letter past the bound
    json tags = customerData("Tags");
    tags["tags"] = json::array({std::string(1000, 't'), std::string(1000, 't')});
    json debt = debtData(customerId, 1000, "2026-12-01");
    debt["description"] = std::string(2001, 'd');
    json payment = paymentData(customerId, 500, "2026-12-02");
    payment["note"] = std::string(2001, 'p');
    const std::vector<json> changes{change("customers", newRowId(), "insert", 1, huge),
                                    change("customers", newRowId(), "insert", 1, over),
                                    change("customers", newRowId(), "insert", 1, tags),
                                    change("debts", newRowId(), "insert", 1, debt),
                                    change("payments", newRowId(), "insert", 1, payment)};
    const Reply pushed = push(service, owner.access, changes);
    ASSERT_EQ(pushed.status, 200) << pushed.body.dump().substr(0, 300);
    const char* const reasons[] = {"INVALID_DATA: note", "INVALID_DATA: note", "INVALID_DATA: tags",
                                   "INVALID_DATA: description", "INVALID_DATA: note"};
    for (size_t i = 0; i < changes.size(); ++i) {
        SCOPED_TRACE(reasons[i] + std::string(" #") + std::to_string(i));
        const json& result = pushed.data()["results"][i];
        EXPECT_EQ(result["status"], "rejected");
        EXPECT_EQ(result.value("reason", "").rfind(reasons[i], 0), 0u) << result;
    }
}

// Link codes are limited per user and per shop, and kept only as hashes.
TEST_P(ServiceHardening, limitsLinkCodesPerUserAndShopAndKeepsOnlyTheirHashes) {
    ServiceConfig config;
    config.throttle.linkCodesPerUser = {3, kHourMs};
    config.throttle.linkCodesPerShop = {4, kHourMs};
    InProcessService service(config);
    const Account owner = registerShop(service, 1);
    createSeller(service, owner, sellerPhone(1));
    const Account seller = login(service, sellerPhone(1), "seller1");
    const auto linkCode = [&](const Account& a) { return service.call("POST", "/api/v1/telegram/link-code", std::nullopt, a.access); };

    std::vector<std::string> codes;
    for (int i = 0; i < 3; ++i) {
        const Reply r = linkCode(owner);
        ASSERT_EQ(r.status, 200) << r.body;
        codes.push_back(r.data()["code"]);
    }
    EXPECT_EQ(linkCode(owner).code(), "TOO_MANY_ATTEMPTS");
    EXPECT_EQ(linkCode(seller).status, 200);
    const Reply shopFull = linkCode(seller);
    EXPECT_EQ(shopFull.status, 429);
    EXPECT_FALSE(shopFull.retryAfter.empty());
    // Another shop has turns of its own.
    EXPECT_EQ(linkCode(registerShop(service, 2)).status, 200);

    EXPECT_EQ(service.countOnIt("SELECT COUNT(*) FROM link_codes"), 5);
    for (const std::string& code : codes) {
        EXPECT_EQ(service.countOnIt("SELECT COUNT(*) FROM link_codes WHERE code_hash = '" + secretHash(code) + "'"), 1);
    }
    EXPECT_EQ(service.countOnIt("SELECT COUNT(*) FROM link_codes WHERE length(code_hash) <> 64"), 0);
}

// One account asking for codes from many addresses for many emails is held
// by a limit of its own; a sign-in code for an account out of turns is not
// sent, and the answer stays the same.
TEST_P(ServiceHardening, limitsEmailCodesPerAccount) {
    QTemporaryDir mail;
    ServiceConfig config;
    config.mailDir = mail.path().toStdString();
    config.throttle.codeRequestsPerAccount = {3, kHourMs};
    InProcessService service(config);
    const Account a = registerShop(service, 1);
    const auto attach = [&](const std::string& from, const std::string& email) {
        return service.callFrom(from, "POST", "/api/v1/auth/email/attach/request", json{{"email", email}}, a.access);
    };
    const auto messages = [&] { return QDir(mail.path()).entryList({"*.eml"}, QDir::Files).size(); };
    ASSERT_EQ(attach("127.0.0.2", "one@mail.uz").status, 200);
    ASSERT_EQ(service.call("POST", "/api/v1/auth/email/attach/confirm",
                           json{{"email", "one@mail.uz"}, {"code", lastCode(config.mailDir, "one@mail.uz")}}, a.access)
                  .status,
              200);
    ASSERT_EQ(attach("127.0.0.3", "two@mail.uz").status, 200);
    // The third turn goes to a sign-in code.
    ASSERT_EQ(service.callFrom("127.0.0.4", "POST", "/api/v1/auth/email/login/request", json{{"email", "one@mail.uz"}}).status, 200);
    const auto sent = messages();
    EXPECT_EQ(sent, 3);
    const Reply fourth = attach("127.0.0.5", "three@mail.uz");
    EXPECT_EQ(fourth.status, 429);
    EXPECT_EQ(fourth.code(), "TOO_MANY_ATTEMPTS");
    // A code for the account asks in vain, answered as for an unknown email.
    const Reply silent = service.callFrom("127.0.0.6", "POST", "/api/v1/auth/password/reset/request", json{{"email", "one@mail.uz"}});
    EXPECT_EQ(silent.status, 200);
    EXPECT_EQ(silent.body, service.callFrom("127.0.0.6", "POST", "/api/v1/auth/password/reset/request",
                                            json{{"email", "nobody@mail.uz"}}).body);
    EXPECT_EQ(messages(), sent);
}

// New sellers and their new passwords are hashes: a shop has a limit of its
// own, so one owner cannot take the hashing turns of every shop.
TEST_P(ServiceHardening, limitsStaffPasswordHashingPerShop) {
    ServiceConfig config;
    config.throttle.staffPasswordsPerShop = {3, kHourMs};
    InProcessService service(config);
    const Account owner = registerShop(service, 1);
    const std::string id = createSeller(service, owner, sellerPhone(1));
    createSeller(service, owner, sellerPhone(2));
    ASSERT_EQ(service.call("PATCH", "/api/v1/users/" + id, json{{"password", "fresh12"}}, owner.access).status, 200);

    const Reply another = service.call("POST", "/api/v1/users",
                                       json{{"full_name", "Seller"}, {"phone", sellerPhone(3)}, {"password", "seller1"}},
                                       owner.access);
    EXPECT_EQ(another.status, 429);
    EXPECT_FALSE(another.retryAfter.empty());
    // A phone with an account gets the same answer: the turn comes before
    // any look-up, so adding staff tells nobody which phones are registered.
    const Reply registered = service.call("POST", "/api/v1/users",
                                          json{{"full_name", "Seller"}, {"phone", sellerPhone(1)}, {"password", "seller1"}},
                                          owner.access);
    EXPECT_EQ(registered.status, 429) << registered.body;
    EXPECT_EQ(registered.code(), another.code());
    EXPECT_EQ(service.call("PATCH", "/api/v1/users/" + id, json{{"password", "again12"}}, owner.access).status, 429);
    // No hash, no turn: a deactivation still goes through.
    EXPECT_EQ(service.call("PATCH", "/api/v1/users/" + id, json{{"is_active", false}}, owner.access).status, 200);
    EXPECT_EQ(signIn(service, sellerPhone(1), "fresh12").code(), "USER_INACTIVE");
    // Another shop has turns of its own.
    EXPECT_NO_THROW(createSeller(service, registerShop(service, 2), sellerPhone(4)));
}

// 32 levels of objects or lists are read; the 33rd is refused.
TEST_P(ServiceHardening, refusesBodiesNestedDeeperThan32) {
    InProcessService service;
    // `levels` objects (or lists) inside each other, the innermost empty.
    const auto nested = [](int levels, bool lists) {
        std::string body;
        for (int i = 1; i < levels; ++i) body += lists ? "[" : "{\"a\":";
        body += lists ? "[]" : "{}";
        for (int i = 1; i < levels; ++i) body += lists ? "]" : "}";
        return body;
    };
    struct Case {
        int levels;
        bool lists;
        const char* code;
    };
    const Case cases[] = {
        {32, false, "VALIDATION_FAILED"},  // read, then missing its phone
        {33, false, "JSON_TOO_DEEP"},
        {32, true, "INVALID_JSON"},  // read, then not an object
        {33, true, "JSON_TOO_DEEP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.levels) + (c.lists ? " lists" : " objects"));
        const Reply r = service.raw("POST", "/api/v1/auth/login", nested(c.levels, c.lists));
        EXPECT_EQ(r.code(), c.code) << r.body;
    }
}

BORVIK_ON_EVERY_STORE(ServiceHardening);

// --help prints what the service takes and starts nothing.
TEST(ServiceCommandLine, helpPrintsTheUsageAndExitsCleanly) {
    FILE* out = ::popen((std::string(BORVIK_SERVICE_BIN) + " --help 2>&1").c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string text;
    char buffer[512];
    while (const size_t n = std::fread(buffer, 1, sizeof buffer, out)) text.append(buffer, n);
    const int status = ::pclose(out);
    EXPECT_EQ(status, 0) << text;
    EXPECT_EQ(text.rfind("usage: borvik-service", 0), 0u) << text;
    EXPECT_NE(text.find("--mail-dir DIR"), std::string::npos);
    EXPECT_EQ(text.find("missing value"), std::string::npos);
}

}  // namespace
}  // namespace borvik::service::test
