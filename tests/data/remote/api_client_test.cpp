/*
 * Runs the API client over real HTTP against a local stub service and checks what its callers see.
 * A test registers answers on the stub, builds a Client for its address, makes calls and then
 * looks at the failure kind, the stored tokens and the requests the stub has seen. The main path
 * is the 401: one refresh, one retry, and the end of the session only when the refresh is refused.
 * Further tests cover the async steps that carry results, the rule for service addresses and the
 * token store. Tokens are put into storage before the first call, because the store keeps the
 * access token in memory once it has it.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "core/errors/app_exception.h"
#include "core/errors/error_presentation.h"
#include "data/local/token_store.h"
#include "data/remote/api_client.h"
#include "core/utils/async_step.h"
#include "data/remote/reply_wait.h"
#include "data/remote/service_stub.h"
#include "network/qt_http_transport.h"
#include "platform/in_memory_secure_storage.h"

#include <chrono>
#include <thread>

using namespace borvik;
using borvik::testing::awaitReply;
using borvik::testing::ServiceStub;

namespace {

// The kind of failure a future ends with, by name.
template <class T>
std::string failureOf(QFuture<T> future) {
    // The first handler that matches wins, so a type that derives from another one in this list
    // has to stand above it. The future is a copy sharing its state with the caller's, which is
    // why tests can ask the same call for its error again afterwards.
    try {
        awaitReply(future);
    } catch (const UnauthorizedException&) {
        return "unauthorized";
    } catch (const ForbiddenException&) {
        return "forbidden";
    } catch (const NotFoundException&) {
        return "notFound";
    } catch (const ValidationException&) {
        return "validation";
    } catch (const TooManyRequestsException&) {
        return "tooManyRequests";
    } catch (const ServerException&) {
        return "server";
    } catch (const TimeoutException&) {
        return "timeout";
    } catch (const NetworkException&) {
        return "network";
    } catch (const UnknownException&) {
        return "unknown";
    } catch (const BadServiceAddressException&) {
        return "badServiceAddress";
    } catch (...) {
        return "other";
    }
    return "none";
}

// One client with its own storage, token store and count of ended sessions. The members are
// destroyed from the bottom up, so the ApiClient goes before the store and the store before the
// storage it points to. The callback holds this, so a Client has to stay where it was built.
struct Client {
    explicit Client(const QUrl& url, ApiClient::Timeouts timeouts = {}) {
        storage = std::make_unique<InMemorySecureStorage>();
        tokens = std::make_shared<TokenStore>(storage.get());
        api = std::make_unique<ApiClient>([this] { ++expired; }, tokens, url, timeouts, qtHttpTransport());
    }
    // Writes to the storage directly, past the TokenStore. It has to run before the first request,
    // since a token already held in memory would hide the new value.
    void signIn(const QString& access, const QString& refresh) {
        storage->values.insert(QStringLiteral("access_token"), access);
        storage->values.insert(QStringLiteral("refresh_token"), refresh);
    }
    std::unique_ptr<InMemorySecureStorage> storage;
    std::shared_ptr<TokenStore> tokens;
    std::unique_ptr<ApiClient> api;
    int expired = 0;
};

// Answers 401 unless the request carries the current access token.
void guardWith(ServiceStub& stub, const std::string& path, std::shared_ptr<std::string> current) {
    // The expected token is shared with the handler, so it lives on for as long as the stub may
    // still answer.
    stub.on("GET " + path, [current](const borvik::testing::SeenRequest& r, httplib::Response& res) {
        if (r.authorization == "Bearer " + *current) ServiceStub::data(res, {{"ok", true}});
        else ServiceStub::error(res, 401, "TOKEN_EXPIRED");
    });
}

}  // namespace

// One answer of the service and what the caller should get: the kind by its failureOf name, and
// the error code if the body carries one as text.
struct StatusCase {
    const char* name;
    int status;
    nlohmann::json body;
    std::string kind;
    std::optional<QString> code;
};

class StatusMapping : public ::testing::TestWithParam<StatusCase> {};

// The status alone decides the kind; the code is carried along where the envelope has one. A null
// body, a body without "error" and a numeric code like 17 all give no code and still the right
// kind.
TEST_P(StatusMapping, givesTheKindWithTheEnvelopeCode) {
    const StatusCase& c = GetParam();
    ServiceStub stub;
    // The handler copies the case, so it does not depend on the reference held by the test body.
    stub.on("POST /api/v1/thing", [c](const borvik::testing::SeenRequest&, httplib::Response& res) {
        ServiceStub::reply(res, c.status, c.body);
    });
    Client client(stub.url());
    QFuture<HttpResponse> call = client.api->call(HttpRequest::post(QStringLiteral("/thing"), {}, {.skipAuth = true}));
    // Qt's wait loop keeps delivering events while the call is open, and the limit of 15 seconds
    // turns a call that never ends into a failed test.
    ASSERT_TRUE(QTest::qWaitFor([&] { return call.isFinished(); }, 15000));
    EXPECT_EQ(failureOf(call), c.kind);
    // The kind was checked just above, so here it is enough to look at the code; a call that
    // wrongly succeeded has already failed there.
    try {
        takeResult(call);
    } catch (const AppException& e) {
        EXPECT_EQ(e.code(), c.code);
    } catch (...) {
    }
}

// The last function names each run after its case, so a failing status can be told from the test's
// name.
INSTANTIATE_TEST_SUITE_P(
    ApiClient, StatusMapping,
    ::testing::Values(
        StatusCase{"wrongPassword", 401, {{"error", {{"code", "INVALID_CREDENTIALS"}}}}, "unauthorized",
                   QStringLiteral("INVALID_CREDENTIALS")},
        StatusCase{"forbidden", 403, {{"error", {{"code", "ROLE_FORBIDDEN"}}}}, "forbidden", QStringLiteral("ROLE_FORBIDDEN")},
        StatusCase{"notFound", 404, nullptr, "notFound", std::nullopt},
        StatusCase{"phoneTaken", 409, {{"error", {{"code", "PHONE_ALREADY_EXISTS"}}}}, "validation",
                   QStringLiteral("PHONE_ALREADY_EXISTS")},
        StatusCase{"badRequestKeepsCode", 400, {{"error", {{"code", "BAD_JSON"}}}}, "unknown", QStringLiteral("BAD_JSON")},
        StatusCase{"tooMany", 429, nullptr, "tooManyRequests", std::nullopt},
        StatusCase{"unavailable", 503, {{"error", {{"code", "DOWN"}}}}, "server", QStringLiteral("DOWN")},
        StatusCase{"codeNotText", 500, {{"error", {{"code", 17}}}}, "server", std::nullopt},
        StatusCase{"notAnEnvelope", 422, {{"message", "nope"}}, "validation", std::nullopt}),
    [](const ::testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

TEST(ApiClient, fieldErrorsKeepWellFormedEntriesInOrder) {
    // Of the three entries just the first has both a field name and a message. The second has an
    // empty name and the third no message, so both are dropped without costing the first.
    const HttpFailure listed(HttpFailureKind::badResponse, QStringLiteral("status 422"),
                             HttpResponse{422, {{"error",
                                                 {{"code", "VALIDATION"},
                                                  {"details",
                                                   {{{"field", "phone"}, {"message", "taken"}},
                                                    {{"field", ""}, {"message", "empty field"}},
                                                    {{"field", "name"}}}}}}}});
    try {
        // rethrow_exception always throws, so an error of another type leaves the try block and
        // fails the test.
        std::rethrow_exception(mapHttpFailure(listed));
    } catch (const ValidationException& e) {
        ASSERT_EQ(e.fieldErrors().size(), 1);
        EXPECT_EQ(e.fieldErrors().first(), qMakePair(QStringLiteral("phone"), QStringLiteral("taken")));
    }
    // Here details is a single object instead of a list. It gives no field errors, but the failure
    // still reads as a validation error.
    const HttpFailure object(HttpFailureKind::badResponse, QStringLiteral("status 422"),
                             HttpResponse{422, {{"error", {{"details", {{"field", "phone"}}}}}}});
    try {
        std::rethrow_exception(mapHttpFailure(object));
    } catch (const ValidationException& e) {
        EXPECT_TRUE(e.fieldErrors().isEmpty());
    }
    try {
        // A cancelled request has no answer to map, so it becomes the unknown kind with the word
        // cancelled as its details.
        std::rethrow_exception(mapHttpFailure(HttpFailure(HttpFailureKind::cancelled, QStringLiteral("x"))));
    } catch (const UnknownException& e) {
        EXPECT_EQ(e.details(), "cancelled");
    }
}

// Both requests run while a token is stored, so the empty header of the second comes from skipAuth
// and not from a missing token. Each is awaited before the next, which settles the order in seen.
TEST(ApiClient, tokenGoesOnEveryRequestButSkipAuthOnes) {
    ServiceStub stub;
    stub.on("GET /api/v1/me", [](const auto&, httplib::Response& res) { ServiceStub::data(res, {}); });
    Client client(stub.url());
    client.signIn(QStringLiteral("acc"), QStringLiteral("ref"));
    awaitReply(client.api->send(HttpRequest::get(QStringLiteral("/me"))));
    awaitReply(client.api->send(HttpRequest::get(QStringLiteral("/me"), {}, {.skipAuth = true})));
    const auto seen = stub.seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].authorization, "Bearer acc");
    EXPECT_EQ(seen[1].authorization, "");
}

// A body of 1 KB or more travels gzip-compressed (the service takes it as
// it takes a plain one); a smaller one plain. Either way the service reads
// the same JSON.
TEST(ApiClient, largeBodiesGoGzipCompressedAndArriveUnchanged) {
    ServiceStub stub;
    stub.on("POST /api/v1/echo", [](const auto&, httplib::Response& res) { ServiceStub::data(res, {}); });
    Client client(stub.url());
    client.signIn(QStringLiteral("acc"), QStringLiteral("ref"));
    nlohmann::ordered_json large = {{"changes", nlohmann::ordered_json::array()}};
    for (int i = 0; i < 200; ++i) {
        // An entry takes 45 bytes or more, so 200 of them come to about 9 KB, far past the limit
        // of 1 KB; the small body has 22 bytes. The Cyrillic letters take two bytes each in UTF-8
        // and show that text outside ASCII survives the packing.
        large["changes"].push_back({{"id", std::to_string(i)}, {"name", "Mijoz " + std::to_string(i)}, {"note", "ёқғҳ"}});
    }
    const nlohmann::ordered_json small = {{"refresh_token", "r1"}};
    awaitReply(client.api->send(HttpRequest::post(QStringLiteral("/echo"), large)));
    awaitReply(client.api->send(HttpRequest::post(QStringLiteral("/echo"), small)));
    const auto seen = stub.seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].contentEncoding, "gzip");
    // The sent value keeps its key order and the received one is plain JSON, so the first is
    // dumped and parsed to compare both as the same type.
    EXPECT_EQ(seen[0].body, nlohmann::json::parse(large.dump()));
    EXPECT_EQ(seen[1].contentEncoding, "");
    EXPECT_EQ(seen[1].body, nlohmann::json::parse(small.dump()));
}

TEST(ApiClient, threeSimultaneous401sShareOneRefreshAndRetryOnceEach) {
    ServiceStub stub;
    // The service accepts "fresh" from the start, and the client begins with "stale". Each first
    // try is therefore refused, and a retry succeeds only with the token from the refresh.
    auto current = std::make_shared<std::string>("fresh");
    guardWith(stub, "/api/v1/data", current);
    stub.on("POST /api/v1/auth/refresh", [](const borvik::testing::SeenRequest& r, httplib::Response& res) {
        // The refresh token travels in the body and the stale access token is left off, since the
        // refresh is what replaces it.
        EXPECT_EQ(r.body.value("refresh_token", ""), "ref");
        EXPECT_EQ(r.authorization, "");
        std::this_thread::sleep_for(std::chrono::milliseconds(150));  // the others arrive meanwhile
        ServiceStub::data(res, {{"access_token", "fresh"}, {"refresh_token", "ref2"}});
    });
    Client client(stub.url());
    client.signIn(QStringLiteral("stale"), QStringLiteral("ref"));
    QList<QFuture<HttpResponse>> calls;
    // The three calls are started before one is awaited, so that they are under way together.
    for (int i = 0; i < 3; ++i) calls << client.api->send(HttpRequest::get(QStringLiteral("/data")));
    for (auto& call : calls) EXPECT_EQ(awaitReply(call).status, 200);
    EXPECT_EQ(stub.count("/api/v1/auth/refresh"), 1);
    // Three refused tries and three retries make six requests. The new refresh token must also
    // have replaced the old one in storage, or the next refresh would send a used one.
    EXPECT_EQ(stub.count("/api/v1/data"), 6);
    EXPECT_EQ(client.storage->values.value(QStringLiteral("refresh_token")), QStringLiteral("ref2"));
    EXPECT_EQ(client.expired, 0);
}

// How a refresh can end, and what must then hold for the caller, the stored tokens, the expiry
// callback and the number of refresh requests.
struct RefreshCase {
    const char* name;
    int refreshStatus;       // 0: the refresh is answered with a body without "data"
    bool storedRefresh;      // a refresh token is stored
    std::string callFails;   // the caller's failure
    bool tokensKept;
    int expiredCalls;
    int refreshRequests;
};

class RefreshOutcomes : public ::testing::TestWithParam<RefreshCase> {};

// A refusal, an answer without data or a missing refresh token ends the session: tokens are
// removed and the callback runs once. A 503 says nothing about the user, so the tokens stay and
// the caller gets the server failure instead of the first 401.
TEST_P(RefreshOutcomes, onlyARefusalSignsOut) {
    const RefreshCase& c = GetParam();
    ServiceStub stub;
    stub.on("GET /api/v1/data", [](const auto&, httplib::Response& res) { ServiceStub::error(res, 401, "TOKEN_EXPIRED"); });
    stub.on("POST /api/v1/auth/refresh", [c](const auto&, httplib::Response& res) {
        // A 200 without "data" brings no new tokens, so it has to count as a refusal and not as
        // success.
        if (c.refreshStatus == 0) ServiceStub::reply(res, 200, {{"ok", true}});
        else ServiceStub::error(res, c.refreshStatus, "REFRESH");
    });
    Client client(stub.url());
    client.storage->values.insert(QStringLiteral("access_token"), QStringLiteral("old"));
    if (c.storedRefresh) client.storage->values.insert(QStringLiteral("refresh_token"), QStringLiteral("ref"));
    EXPECT_EQ(failureOf(client.api->call(HttpRequest::get(QStringLiteral("/data")))), c.callFails);
    EXPECT_EQ(client.storage->values.contains(QStringLiteral("access_token")), c.tokensKept);
    EXPECT_EQ(client.expired, c.expiredCalls);
    EXPECT_EQ(stub.count("/api/v1/auth/refresh"), c.refreshRequests);
}

// In the row without a stored refresh token the status 401 is never used, because no refresh
// request is sent.
INSTANTIATE_TEST_SUITE_P(
    ApiClient, RefreshOutcomes,
    ::testing::Values(RefreshCase{"revokedRefreshToken", 401, true, "unauthorized", false, 1, 1},
                      RefreshCase{"answerWithoutData", 0, true, "unauthorized", false, 1, 1},
                      RefreshCase{"noRefreshTokenSendsNothing", 401, false, "unauthorized", false, 1, 0},
                      RefreshCase{"serviceDownKeepsTokens", 503, true, "server", true, 0, 1}),
    [](const ::testing::TestParamInfo<RefreshCase>& info) { return std::string(info.param.name); });

// The refresh works but the service refuses the new token as well. The client stops after one
// retry, since refreshing again could go on without end. The caller gets the code of the second
// answer, and the session is not ended because the refresh itself was not refused.
TEST(ApiClient, aRetryThatFailsAgainIsPassedOnWithoutASecondRefresh) {
    ServiceStub stub;
    stub.on("GET /api/v1/data", [](const auto&, httplib::Response& res) { ServiceStub::error(res, 401, "STILL_NO"); });
    stub.on("POST /api/v1/auth/refresh", [](const auto&, httplib::Response& res) {
        ServiceStub::data(res, {{"access_token", "a2"}, {"refresh_token", "r2"}});
    });
    Client client(stub.url());
    client.signIn(QStringLiteral("a1"), QStringLiteral("r1"));
    QFuture<HttpResponse> call = client.api->call(HttpRequest::get(QStringLiteral("/data")));
    EXPECT_EQ(failureOf(call), "unauthorized");
    try {
        takeResult(call);
    } catch (const UnauthorizedException& e) {
        EXPECT_EQ(e.code(), QStringLiteral("STILL_NO"));
    }
    EXPECT_EQ(stub.count("/api/v1/auth/refresh"), 1);
    EXPECT_EQ(stub.count("/api/v1/data"), 2);
    EXPECT_EQ(client.expired, 0);
}

TEST(ApiClient, silentServiceIsATimeoutAndAStoppedOneANetworkFailure) {
    ServiceStub stub;
    // The answer comes after 700 ms, which is past the client's limit of 200 and well within the
    // one of 2000, so the shorter limit is what ends the call.
    stub.on("GET /api/v1/slow", [](const auto&, httplib::Response& res) {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        ServiceStub::data(res, {});
    });
    Client client(stub.url(), ApiClient::Timeouts{2000, 200});
    EXPECT_EQ(failureOf(client.api->call(HttpRequest::get(QStringLiteral("/slow"), {}, {.skipAuth = true}))), "timeout");
    // The address is taken while the stub still runs; after stop nothing answers there, and the
    // call fails as a network error instead of waiting for a timeout.
    const QUrl gone = stub.url();
    stub.stop();
    Client offline(gone);
    EXPECT_EQ(failureOf(offline.api->call(HttpRequest::get(QStringLiteral("/x"), {}, {.skipAuth = true}))), "network");
}

// moveResult hands a step's value on without a copy, and the step chain goes
// on as with takeResult: its continuation runs once, also when the promise
// ends after the value has left, and a failure is rethrown.
TEST(AsyncStep, moveResultHandsTheValueOnOnceAndRethrowsAFailure) {
    QObject context;
    int runs = 0;
    std::vector<int> got;
    std::string failure;
    {
        Completer<std::vector<int>> value;
        Completer<std::vector<int>> failed;
        whenDone(value.future(), &context, [&](QFuture<std::vector<int>>& f) {
            ++runs;
            got = moveResult(f);
        });
        whenDone(failed.future(), &context, [&](QFuture<std::vector<int>>& f) {
            try {
                moveResult(f);
            } catch (const std::runtime_error& e) {
                failure = e.what();
            }
        });
        value.finish(std::vector<int>{1, 2, 3});
        failed.fail(std::make_exception_ptr(std::runtime_error("refused")));
    }
    // Steps bound to a context object may be delivered through its event queue, so pending events
    // are handled before the counts are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(got, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(failure, "refused");
}

// A worker ends a future in two moves: it marks it finished, then runs its
// continuations. A step attached between the two (this thread saw it
// finished) runs once, and the worker's second move runs nothing again.
TEST(AsyncStep, aStepAttachedWhileItsFutureIsBeingFinishedRunsOnce) {
    QObject context;
    QFutureInterface<int> job;
    job.reportStarted();
    job.reportResult(7);
    // The qualified name calls the base class version, which marks the job finished without
    // running continuations; the plain call further down is the one that runs them.
    job.QFutureInterfaceBase::reportFinished();  // the worker's first move
    std::vector<int> seen;
    whenDone(job.future(), &context, [&](QFuture<int>& done) { seen.push_back(takeResult(done)); });
    job.reportFinished();  // its second: the continuations run
    QCoreApplication::processEvents();
    EXPECT_EQ(seen, std::vector<int>{7});
}

TEST(ServiceAddress, plainHttpOnlyOnLoopback) {
    struct Case {
        const char* url;
        bool allowed;
    };
    const Case cases[] = {
        {"https://shop.example.uz", true},     {"http://127.0.0.1:8787", true}, {"http://localhost:9000", true},
        {"http://[::1]:8080", true},           {"http://shop.example.uz", false}, {"http://192.168.1.5:8787", false},
        {"ftp://127.0.0.1", false},            {"not a url", false},
        // Other spellings of loopback that QUrl turns into the plain ones.
        {"http://LOCALHOST", true},            {"http://127.1", true},            {"http://0x7f.0.0.1", true},
        {"http://2130706433", true},           {"http://127.255.255.254", true},  {"http://[0:0:0:0:0:0:0:1]", true},
        {"http://[::ffff:127.0.0.1]", true},   {"http://[::ffff:7f00:1]", true},
        // Names and addresses that only look like them.
        {"http://128.0.0.1", false},           {"http://127.0.0.256", false},     {"http://127.0.0.1.", false},
        {"http://127.0.0.1.example", false},   {"http://localhost.example", false}, {"http://sub.localhost", false},
        {"http://localhost.", false},          {"http://0.0.0.0", false},         {"http://[::]", false},
        {"http://[::127.0.0.1]", false},       {"http://[::ffff:10.0.0.1]", false}, {"http://[::2]", false},
    };
    for (const Case& c : cases) {
        // problem returns the reason against an address, so no value means that it may be used.
        EXPECT_EQ(!ServiceAddress::problem(QUrl(QString::fromLatin1(c.url))).has_value(), c.allowed) << c.url;
    }
    // The version path is added once: a trailing slash does not double, and an address that
    // already ends in it is left alone.
    EXPECT_EQ(ServiceAddress::apiRoot(QUrl(QStringLiteral("https://a.uz/"))).toString(), QStringLiteral("https://a.uz/api/v1"));
    EXPECT_EQ(ServiceAddress::apiRoot(QUrl(QStringLiteral("https://a.uz/api/v1"))).toString(),
              QStringLiteral("https://a.uz/api/v1"));
}

// An unusable address is said as such: not as a lost connection (which
// tells the user to check the network), yet, like one, it refuses nobody.
TEST(ApiClient, insecureAddressSendsNothingAndSaysWhy) {
    // No stub is needed, since the address is refused because of its plain http before a
    // connection matters.
    Client client(QUrl(QStringLiteral("http://shop.example.uz")));
    QFuture<HttpResponse> call =
        client.api->call(HttpRequest::post(QStringLiteral("/auth/login"), {{"password", "x"}}, {.skipAuth = true}));
    EXPECT_EQ(failureOf(call), "badServiceAddress");
    std::exception_ptr error;
    try {
        awaitReply(call);
    } catch (...) {
        error = std::current_exception();
    }
    // The two checks part here: the failure is not shown as being offline, yet it counts as
    // transient, so it is not taken as the service refusing the user.
    EXPECT_FALSE(isOfflineFailure(error));
    EXPECT_TRUE(isTransientFailure(error));
    EXPECT_EQ(ErrorPresentation::describeError(error, L10nKind::en),
              QStringLiteral("The server address must be an https address."));
}

// Follows one store through save, clear and a storage that starts to fail. The access token is
// served from memory after a save, so a change made directly in storage goes unseen until clear
// empties both.
TEST(TokenStore, cachesTheAccessTokenAndSurvivesAFailingStorage) {
    InMemorySecureStorage storage;
    TokenStore tokens(&storage);
    awaitReply(tokens.save(QStringLiteral("a"), QStringLiteral("r")));
    storage.values.insert(QStringLiteral("access_token"), QStringLiteral("changed behind"));
    EXPECT_EQ(awaitReply(tokens.readAccessToken()), QStringLiteral("a"));  // from memory
    awaitReply(tokens.clear());
    EXPECT_TRUE(storage.values.isEmpty());
    storage.values.insert(QStringLiteral("access_token"), QStringLiteral("stored"));
    EXPECT_EQ(awaitReply(tokens.readAccessToken()), QStringLiteral("stored"));  // read again after clear
    storage.failing = true;
    // A storage that cannot be read gives no token instead of an exception.
    EXPECT_EQ(awaitReply(tokens.readRefreshToken()), std::nullopt);
    awaitReply(tokens.save(QStringLiteral("a2"), QStringLiteral("r2")));  // fails quietly
    // The write failed, but the new token has replaced "stored" in memory, so requests can go on
    // with it while this store lives.
    EXPECT_EQ(awaitReply(tokens.readAccessToken()), QStringLiteral("a2"));
}
