/*
 * Drives AuthRepositoryImpl over HTTP against a ServiceStub, with a real TokenStore and ApiClient
 * and only the secure storage kept in memory. A test registers the stub's answers, builds a Repo
 * on the stub's url, puts tokens straight into the storage map where the case needs them, and
 * waits for the call through awaitReply, which hands back the value or throws the failure. The
 * checks then compare the result, the keys left in storage and the requests the stub saw. A
 * recurring question is which failures may clear the stored tokens and which must leave them.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "core/errors/app_exception.h"
#include "core/utils/async_step.h"
#include "data/local/token_store.h"
#include "data/remote/api_client.h"
#include "data/remote/reply_wait.h"
#include "data/remote/service_stub.h"
#include "data/repositories/auth_repository_impl.h"
#include "l10n/app_l10n.h"
#include "network/qt_http_transport.h"
#include "platform/in_memory_secure_storage.h"

using namespace borvik;
using borvik::testing::awaitReply;
using borvik::testing::authResultJson;
using borvik::testing::SeenRequest;
using borvik::testing::ServiceStub;
using borvik::testing::shopJson;
using borvik::testing::userJson;

namespace {

// Members stand in the order they depend on one another, so destruction runs backwards: the
// repository and the client are released before the token store, and the storage it was given goes
// last. The store receives the address of `storage` and the expiry callback captures `this`, so a
// Repo has to stay where it was built; a moved one would leave both pointing at the old object.
struct Repo {
    explicit Repo(const QUrl& url) {
        tokens = std::make_shared<TokenStore>(&storage);
        api = std::make_shared<ApiClient>([this] { ++expired; }, tokens, url, ApiClient::Timeouts{}, qtHttpTransport());
        repo = std::make_unique<AuthRepositoryImpl>(api, tokens);
    }
    // Reads the map itself rather than asking the TokenStore, so a test sees what was really
    // written. A key that is absent gives an empty string, which is why tests of absence use
    // contains() or isEmpty() instead.
    QString stored(const char* key) const { return storage.values.value(QString::fromLatin1(key)); }
    InMemorySecureStorage storage;
    std::shared_ptr<TokenStore> tokens;
    std::shared_ptr<ApiClient> api;
    std::unique_ptr<AuthRepositoryImpl> repo;
    // Raised only by the callback handed to the ApiClient, so 0 means the client has not reported
    // an ended session.
    int expired = 0;
};

}  // namespace

TEST(AuthRepository, registerSavesTokensAndGivesTheSession) {
    ServiceStub stub;
    stub.on("POST /api/v1/auth/register", [](const SeenRequest& r, httplib::Response& res) {
        // Compared as raw text, so key order and every character count. The spaces around the
        // password must arrive as typed, since trimming them would register a different password.
        EXPECT_EQ(r.rawBody,
                  R"({"shop_name":"Baraka","full_name":"Ali","phone":"+998901234567","password":" pw 1 "})");
        // Nobody is signed in yet, so the request must carry no token.
        EXPECT_EQ(r.authorization, "");
        ServiceStub::data(res, authResultJson("acc", "ref"));
    });
    Repo r(stub.url());
    const Session session = awaitReply(r.repo->registerShop(QStringLiteral("Baraka"), QStringLiteral("Ali"),
                                                       QStringLiteral("+998901234567"), QStringLiteral(" pw 1 ")));
    EXPECT_EQ(session.user.role, UserRole::owner);
    EXPECT_EQ(session.shop.id, QStringLiteral("s1"));
    EXPECT_EQ(r.stored("access_token"), QStringLiteral("acc"));
    EXPECT_EQ(r.stored("refresh_token"), QStringLiteral("ref"));
}

TEST(AuthRepository, signInFailuresLeaveNoTokens) {
    ServiceStub stub;
    // One handler serves both attempts and chooses by password: "wrong" gets a 401, anything else
    // gets a 200 that the client cannot turn into a session.
    stub.on("POST /api/v1/auth/login", [](const SeenRequest& r, httplib::Response& res) {
        if (r.body.value("password", "") == "wrong") ServiceStub::error(res, 401, "INVALID_CREDENTIALS");
        else ServiceStub::reply(res, 200, {{"ok", true}});  // success without "data"
    });
    Repo r(stub.url());
    EXPECT_THROW(awaitReply(r.repo->login(QStringLiteral("+998901234567"), QStringLiteral("wrong"))), UnauthorizedException);
    EXPECT_EQ(r.expired, 0);  // a wrong password never signs anybody out
    try {
        awaitReply(r.repo->login(QStringLiteral("+998901234567"), QStringLiteral("right")));
        // Reached only if login returned normally. ADD_FAILURE by default records the failure
        // without throwing, so the catch below does not swallow it.
        ADD_FAILURE() << "a success without data must fail";
    } catch (const UnknownException& e) {
        EXPECT_EQ(e.details(), "javob formati kutilganidek emas");
    }
    // Checked after both attempts, so neither the refusal nor the malformed success may have
    // written a token or a profile.
    EXPECT_TRUE(r.storage.values.isEmpty());
}

// One start of the app: what the device holds, how the service answers the /me request, and what
// must come of it. `me` is a function so that a row can choose a success body or any error status.
// `meRequests` separates a start that asked the service from one that decided alone.
struct RestoreCase {
    const char* name;
    bool storedTokens;
    bool knownProfile;         // a session was confirmed on this device before
    std::function<void(httplib::Response&)> me;
    std::string outcome;       // "session", "none" or the failure
    bool tokensKept;
    int meRequests;
};

class Restore : public ::testing::TestWithParam<RestoreCase> {};

TEST_P(Restore, keepsTheSessionUnlessTheServiceRefusesIt) {
    const RestoreCase& c = GetParam();
    ServiceStub stub;
    // Captures a copy of the whole case, so the handler does not depend on the parameter
    // reference. The refresh route below refuses in each case, which makes a 401 from /me final:
    // the renewal fails too, and the session is given up.
    stub.on("GET /api/v1/auth/me", [c](const SeenRequest&, httplib::Response& res) { c.me(res); });
    stub.on("POST /api/v1/auth/refresh", [](const SeenRequest&, httplib::Response& res) {
        ServiceStub::error(res, 401, "REFRESH_REVOKED");
    });
    std::unique_ptr<ServiceStub> gone;
    Repo r(stub.url());
    // Written after the Repo is built, so these tests rely on the tokens being read from storage
    // when restoreSession runs and not at construction.
    if (c.storedTokens) {
        r.storage.values.insert(QStringLiteral("access_token"), QStringLiteral("acc"));
        r.storage.values.insert(QStringLiteral("refresh_token"), QStringLiteral("ref"));
    }
    // The profile has the same two parts, user and shop, as the answer of /me. It is what a start
    // can fall back on when the service gives no usable answer.
    if (c.knownProfile) {
        r.storage.values.insert(QStringLiteral("session_profile"),
                                QString::fromStdString(nlohmann::json{{"user", userJson()}, {"shop", shopJson()}}.dump()));
    }
    // Folds the three kinds of result (a session, no session, an exception) into one word that a
    // table row can name. No row expects "other", so an unforeseen exception fails the comparison
    // below instead of ending the test early.
    std::string outcome;
    try {
        const std::optional<Session> session = awaitReply(r.repo->restoreSession());
        outcome = session ? "session" : "none";
        if (session) {
            EXPECT_EQ(session->refreshToken, QStringLiteral("ref"));
        }
    } catch (const NetworkException&) {
        outcome = "network";
    } catch (const ServerException&) {
        outcome = "server";
    } catch (const ForbiddenException&) {
        outcome = "forbidden";
    } catch (...) {
        outcome = "other";
    }
    EXPECT_EQ(outcome, c.outcome);
    EXPECT_EQ(r.storage.values.contains(QStringLiteral("refresh_token")), c.tokensKept);
    // Also bounds retries: after a 401 whose refresh is refused, /me must not be asked a second
    // time, so the count stays at 1.
    EXPECT_EQ(stub.count("/api/v1/auth/me"), c.meRequests);
}

// The rows separate a refusal from an outage. A 401 that survives the refresh gives "none" and
// drops the tokens. A 503 with a stored profile still opens a session, while a 502 without one has
// nothing to open and throws, yet keeps the tokens for the next start. A 403 is thrown even though
// a profile is stored, so the fallback is not used for every error. The names become part of the
// test names, which GoogleTest requires to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    AuthRepository, Restore,
    ::testing::Values(
        RestoreCase{"nothingStoredAsksNothing", false, false, [](auto& res) { ServiceStub::data(res, {}); }, "none",
                    false, 0},
        RestoreCase{"confirmed", true, false,
                    [](auto& res) { ServiceStub::data(res, {{"user", userJson()}, {"shop", shopJson()}}); }, "session",
                    true, 1},
        RestoreCase{"refusedAfterRefresh", true, true, [](auto& res) { ServiceStub::error(res, 401, "TOKEN_EXPIRED"); },
                    "none", false, 1},
        RestoreCase{"serviceDownOpensLastSession", true, true, [](auto& res) { ServiceStub::error(res, 503, "DOWN"); },
                    "session", true, 1},
        RestoreCase{"serviceDownNeverConfirmedFails", true, false,
                    [](auto& res) { ServiceStub::error(res, 502, "DOWN"); }, "server", true, 1},
        RestoreCase{"forbiddenIsThrownTokensKept", true, true, [](auto& res) { ServiceStub::error(res, 403, "NO"); },
                    "forbidden", true, 1}),
    [](const ::testing::TestParamInfo<RestoreCase>& info) { return std::string(info.param.name); });

// The first restore runs online and leaves its confirmed profile in storage; the second uses a new
// store, client and repository on that same storage, so nothing can be carried over in memory. The
// id, role and shop checked at the end can therefore only come from the saved profile.
TEST(AuthRepository, offlineStartOpensTheLastConfirmedSession) {
    ServiceStub stub;
    stub.on("GET /api/v1/auth/me", [](const SeenRequest&, httplib::Response& res) {
        ServiceStub::data(res, {{"user", userJson("u7", "seller")}, {"shop", shopJson("s7")}});
    });
    // Taken before the stub stops, so that the second client calls the same address with nobody
    // answering there.
    const QUrl url = stub.url();
    Repo r(url);
    r.storage.values.insert(QStringLiteral("access_token"), QStringLiteral("acc"));
    r.storage.values.insert(QStringLiteral("refresh_token"), QStringLiteral("ref"));
    ASSERT_TRUE(awaitReply(r.repo->restoreSession()).has_value());
    stub.stop();
    // The next start, without the service.
    auto tokens = std::make_shared<TokenStore>(&r.storage);
    auto api = std::make_shared<ApiClient>([] {}, tokens, url, ApiClient::Timeouts{}, qtHttpTransport());
    AuthRepositoryImpl offline(api, tokens);
    const std::optional<Session> session = awaitReply(offline.restoreSession());
    ASSERT_TRUE(session.has_value());
    EXPECT_EQ(session->user.id, QStringLiteral("u7"));
    EXPECT_EQ(session->user.role, UserRole::seller);
    EXPECT_EQ(session->shop.id, QStringLiteral("s7"));
    EXPECT_EQ(session->accessToken, QStringLiteral("acc"));
}

TEST(AuthRepository, expiredAccessTokenIsRenewedDuringRestore) {
    ServiceStub stub;
    // The answer depends on the token sent: "old" is refused, "new" is accepted. A session can
    // thus come back only if the client refreshes, then repeats /me with the renewed token.
    stub.on("GET /api/v1/auth/me", [](const SeenRequest& req, httplib::Response& res) {
        if (req.authorization == "Bearer new") ServiceStub::data(res, {{"user", userJson()}, {"shop", shopJson()}});
        else ServiceStub::error(res, 401, "TOKEN_EXPIRED");
    });
    stub.on("POST /api/v1/auth/refresh", [](const SeenRequest&, httplib::Response& res) {
        ServiceStub::data(res, {{"access_token", "new"}, {"refresh_token", "ref2"}});
    });
    Repo r(stub.url());
    r.storage.values.insert(QStringLiteral("access_token"), QStringLiteral("old"));
    r.storage.values.insert(QStringLiteral("refresh_token"), QStringLiteral("ref"));
    const std::optional<Session> session = awaitReply(r.repo->restoreSession());
    ASSERT_TRUE(session.has_value());
    // The session must carry the renewed token, not the one read from storage at the start, and a
    // single refresh has to be enough.
    EXPECT_EQ(session->accessToken, QStringLiteral("new"));
    EXPECT_EQ(stub.count("/api/v1/auth/refresh"), 1);
}

TEST(AuthRepository, logoutClearsTokensOnlineOrNot) {
    ServiceStub stub;
    stub.on("POST /api/v1/auth/logout", [](const SeenRequest& r, httplib::Response& res) {
        // The refresh token in the body names the session to end; the access token is not sent,
        // although one is stored.
        EXPECT_EQ(r.body.value("refresh_token", ""), "ref");
        EXPECT_EQ(r.authorization, "");
        ServiceStub::data(res, {});
    });
    Repo online(stub.url());
    online.storage.values.insert(QStringLiteral("access_token"), QStringLiteral("acc"));
    online.storage.values.insert(QStringLiteral("refresh_token"), QStringLiteral("ref"));
    awaitReply(online.repo->logout());
    EXPECT_TRUE(online.storage.values.isEmpty());
    EXPECT_EQ(stub.count("/api/v1/auth/logout"), 1);

    const QUrl url = stub.url();
    stub.stop();
    Repo offline(url);
    offline.storage.values.insert(QStringLiteral("refresh_token"), QStringLiteral("ref"));
    // The request cannot reach the service now, but awaitReply must still return without throwing,
    // and the local tokens must go all the same. Signing out on the device does not wait for the
    // service's consent.
    awaitReply(offline.repo->logout());
    EXPECT_TRUE(offline.storage.values.isEmpty());
}

TEST(AuthRepository, emailCallsTrimAndCarryTheTokenOnlyForAttach) {
    ServiceStub stub;
    for (const char* path : {"/api/v1/auth/email/attach/request", "/api/v1/auth/email/login/request",
                             "/api/v1/auth/password/reset/request"}) {
        stub.on(std::string("POST ") + path, [](const SeenRequest&, httplib::Response& res) { ServiceStub::data(res, {}); });
    }
    stub.on("POST /api/v1/auth/email/attach/confirm", [](const SeenRequest&, httplib::Response& res) {
        ServiceStub::data(res, userJson());  // no email in the answer
    });
    Repo r(stub.url());
    r.storage.values.insert(QStringLiteral("access_token"), QStringLiteral("acc"));
    awaitReply(r.repo->requestEmailCode(EmailCodePurpose::attach, QStringLiteral(" Ali@Mail.UZ ")));
    awaitReply(r.repo->requestEmailCode(EmailCodePurpose::login, QStringLiteral("ali@mail.uz")));
    awaitReply(r.repo->requestEmailCode(EmailCodePurpose::reset, QStringLiteral("ali@mail.uz")));
    // The answer holds no address, so the repository has to return its own form of the input:
    // trimmed and in lower case. The request for a code, checked below, is only trimmed and keeps
    // its capitals.
    EXPECT_EQ(awaitReply(r.repo->attachEmail(QStringLiteral(" Ali@Mail.UZ "), QStringLiteral(" 123456 "))),
              QStringLiteral("ali@mail.uz"));
    // Each call was awaited before the next began, so the list follows the call order: attach,
    // login, reset, confirm. The size is asserted first because the checks index into it.
    const auto seen = stub.seen();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].body.value("email", ""), "Ali@Mail.UZ");
    EXPECT_EQ(seen[0].authorization, "Bearer acc");
    EXPECT_EQ(seen[1].authorization, "");
    EXPECT_EQ(seen[2].authorization, "");
    EXPECT_EQ(seen[3].body.value("code", ""), "123456");
}

// Every request for a code says the language the app shows, so that the
// message arrives in it.
TEST(AuthRepository, emailCodeRequestsSayTheAppsLanguage) {
    ServiceStub stub;
    for (const char* path : {"POST /api/v1/auth/email/attach/request", "POST /api/v1/auth/email/login/request",
                             "POST /api/v1/auth/password/reset/request"}) {
        stub.on(path,
                [](const SeenRequest&, httplib::Response& res) { ServiceStub::data(res, nlohmann::json::object()); });
    }
    Repo r(stub.url());
    r.storage.values.insert(QStringLiteral("access_token"), QStringLiteral("acc"));
    // The active language is shared by the whole process, so it is remembered here and put back
    // after the loop; otherwise later tests would run in the last language set.
    const L10nKind before = AppL10n::of().kind();
    const struct {
        L10nKind kind;
        const char* language;
    } languages[] = {{L10nKind::ru, "ru"}, {L10nKind::en, "en"}, {L10nKind::uz, "uz"}};
    for (const auto& language : languages) {
        AppL10n::setActive(language.kind);
        for (const EmailCodePurpose purpose :
             {EmailCodePurpose::attach, EmailCodePurpose::login, EmailCodePurpose::reset})
            awaitReply(r.repo->requestEmailCode(purpose, QStringLiteral("ali@mail.uz")));
    }
    AppL10n::setActive(before);
    const auto seen = stub.seen();
    ASSERT_EQ(seen.size(), 9u);
    // Three requests were sent per language, one for each purpose, so i / 3 gives the language:
    // request 4 is the second one in English, as 4 / 3 is 1.
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].body.value("language", ""), languages[i / 3].language) << i;
    }
}

TEST(AuthRepository, deleteAccountClearsTokensOnlyWhenAccepted) {
    ServiceStub stub;
    stub.on("POST /api/v1/auth/delete-account", [](const SeenRequest& r, httplib::Response& res) {
        // The accepted password ends in a space, so a client that trimmed it would be refused
        // here.
        if (r.body.value("password", "") != "right " || r.body.value("phone", "") != "+998901234567") ServiceStub::error(res, 401, "INVALID_CREDENTIALS");
        else ServiceStub::data(res, {{"purge_after", "2027-01-13T10:00:00.000Z"}});
    });
    Repo r(stub.url());
    r.storage.values.insert(QStringLiteral("refresh_token"), QStringLiteral("ref"));
    EXPECT_THROW(awaitReply(r.repo->deleteAccount({AccountDeletion::Phone{QStringLiteral("+998901234567")}, AccountDeletion::Password{QStringLiteral("wrong")}})),
                 UnauthorizedException);
    // A refused deletion leaves the account in place, so the user must stay signed in.
    EXPECT_TRUE(r.storage.values.contains(QStringLiteral("refresh_token")));
    const QDateTime purge = awaitReply(r.repo->deleteAccount({AccountDeletion::Phone{QStringLiteral("+998901234567")}, AccountDeletion::Password{QStringLiteral("right ")}}));
    EXPECT_EQ(purge, QDateTime(QDate(2027, 1, 13), QTime(10, 0), Qt::UTC));
    EXPECT_TRUE(r.storage.values.isEmpty());
}
