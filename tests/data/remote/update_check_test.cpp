/*
 * Checks when a published version document leads to an update offer. ServiceStub serves one
 * document per table row at /app/version.json, and the result is compared for a given running
 * build. checkForUpdate gives only an optional offer, while runUpdateCheck also tells why there is
 * none. Two further setups cover a service that cannot be reached and an address that must not be
 * asked at all.
 */
#include <gtest/gtest.h>

#include "data/local/token_store.h"
#include "core/http/http_transport.h"
#include "data/remote/api_client.h"
#include "data/remote/reply_wait.h"
#include "data/remote/service_stub.h"
#include "data/remote/update_check.h"
#include "network/qt_http_transport.h"
#include "platform/in_memory_secure_storage.h"

using namespace borvik;
using borvik::testing::awaitReply;
using borvik::testing::SeenRequest;
using borvik::testing::ServiceStub;

namespace {

// Each refused row differs from an accepted document in one respect, so a failure points at one
// rule. The good document has null notes, which shows that null is accepted there.
TEST(UpdateCheck, offersOnlyAStrictlyNewerBuildOfAWellFormedDocument) {
    const nlohmann::json good = {{"version", "1.4.2"}, {"build", 9}, {"url", "https://borvik.uz/get"}, {"notes", nullptr}};
    struct Case {
        const char* what;
        nlohmann::json document;
        QString running;
        bool offered;
    };
    // Gives a copy of the good document with one key changed. A discarded value serves as the mark
    // for removing the key, because null is itself a value a document may hold.
    auto with = [&](const char* key, nlohmann::json value) {
        nlohmann::json d = good;
        if (value.is_discarded()) d.erase(key);
        else d[key] = value;
        return d;
    };
    // The running builds are chosen so that a plain comparison would fail: 9 is not above 1008,
    // but it is above 8, and 1 is not above 2000, but it is above 0. Likewise "8a" read as 8 would
    // hide build 1. The value 9.0 is written out as 9.0, so it arrives as a floating-point number
    // and is refused although 9 would be offered.
    const Case cases[] = {
        {"8 against 9", good, QStringLiteral("8"), true},
        {"8 against 8", with("build", 8), QStringLiteral("8"), false},
        {"1008 counts as 8", good, QStringLiteral("1008"), true},
        {"2000 counts as 0", with("build", 1), QStringLiteral("2000"), true},
        {"a running build that is no number counts as 0", with("build", 1), QStringLiteral("8a"), true},
        {"build as text", with("build", "9"), QStringLiteral("8"), false},
        {"build as 9.0", with("build", 9.0), QStringLiteral("8"), false},
        {"no url", with("url", nlohmann::json(nlohmann::json::value_t::discarded)), QStringLiteral("8"), false},
        {"notes of another kind", with("notes", 5), QStringLiteral("8"), false},
        {"a plain http download link", with("url", "http://borvik.uz/get"), QStringLiteral("8"), false},
        {"a link that opens a program", with("url", "file:///usr/bin/xterm"), QStringLiteral("8"), false},
        {"a link without a host", with("url", "https:///get"), QStringLiteral("8"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ServiceStub stub;
        stub.on("GET /app/version.json", [&](const SeenRequest&, httplib::Response& res) {
            res.set_content(c.document.dump(), "application/json");
        });
        InMemorySecureStorage storage;
        // A token is stored on purpose: the empty authorization checked below then means that it
        // was held back, not that there was none to send.
        storage.values.insert(QStringLiteral("access_token"), QStringLiteral("acc"));
        auto api = std::make_shared<ApiClient>([] {}, std::make_shared<TokenStore>(&storage), stub.url(),
                                               ApiClient::Timeouts{}, qtHttpTransport());
        const std::optional<UpdateInfo> info = awaitReply(checkForUpdate(*api, comparableBuild(c.running)));
        EXPECT_EQ(info.has_value(), c.offered);
        const auto seen = stub.seen();
        // Exactly one request shows that a refusal came from judging the document and not from
        // failing to ask for it.
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].path, "/app/version.json");  // outside the API's path
        EXPECT_EQ(seen[0].authorization, "");          // no token
    }
}

TEST(UpdateCheck, anUnreachableServiceMeansNoOffer) {
    InMemorySecureStorage storage;
    auto api = std::make_shared<ApiClient>([] {}, std::make_shared<TokenStore>(&storage), QUrl("http://127.0.0.1:9"),
                                           ApiClient::Timeouts{}, qtHttpTransport());
    // The connection failure has to end as an empty optional. If the future carried an exception,
    // awaitReply would rethrow it and the test would fail.
    EXPECT_FALSE(awaitReply(checkForUpdate(*api, 8)).has_value());
}


// Every other call refuses plain http to another machine; the update check
// did not, and read an answer of any size. Both now fail the check, which
// About reports as failed and the banner keeps silent about.
TEST(UpdateCheck, obeysTheHttpsRuleAndReadsABoundedAnswer) {
    // Counts the calls and answers each at once with a default HttpAnswer, so a request sent by
    // mistake shows up in the count instead of leaving the future waiting for a reply.
    struct Recorder : HttpTransport {
        int sent = 0;
        void send(const HttpCall&, QObject*, Done done) override {
            ++sent;
            done(HttpAnswer{});
        }
    };
    InMemorySecureStorage storage;
    auto recorder = std::make_shared<Recorder>();
    auto plain = std::make_shared<ApiClient>([] {}, std::make_shared<TokenStore>(&storage),
                                             QUrl("http://shop.example.uz"), ApiClient::Timeouts{}, recorder);
    EXPECT_EQ(awaitReply(runUpdateCheck(*plain, 8)).outcome, UpdateCheckResult::Outcome::failed);
    // The outcome alone would not be enough, since a sent request with an empty answer could fail
    // too. The zero count proves that the refusal came before sending.
    EXPECT_EQ(recorder->sent, 0) << "the document was asked for over plain http";

    struct Case {
        const char* what;
        std::string body;
        UpdateCheckResult::Outcome outcome;
        // Rows that give no status are answered with 200; only the 404 and 500 rows set their own.
        int status = 200;
    };
    const nlohmann::json good = {{"version", "1.4.2"}, {"build", 9}, {"url", "https://borvik.uz/get"}};
    nlohmann::json padded = good;
    // The notes alone are as long as the limit, so the rest of the JSON pushes the document over
    // it. It is otherwise a valid newer build, which leaves its size as the only reason to fail.
    padded["notes"] = std::string(size_t(kUpdateDocumentMaxBytes), 'x');
    // A 404 means that nothing is published, while a 500 is a failed check. The link counts only
    // when there is something to offer: build 9 behind plain http gives linkRefused, but build 8
    // behind the same link is simply upToDate.
    const Case cases[] = {
        {"newer", good.dump(), UpdateCheckResult::Outcome::available},
        {"the same build", nlohmann::json{{"version", "1.4.1"}, {"build", 8}, {"url", "https://borvik.uz/get"}}.dump(),
         UpdateCheckResult::Outcome::upToDate},
        {"not a document", "<html>", UpdateCheckResult::Outcome::failed},
        {"larger than the bound", padded.dump(), UpdateCheckResult::Outcome::failed},
        {"nothing published", R"({"error":{"code":"NOT_FOUND"}})", UpdateCheckResult::Outcome::nonePublished, 404},
        {"a failing service", R"({"error":{"code":"INTERNAL"}})", UpdateCheckResult::Outcome::failed, 500},
        {"newer behind plain http",
         nlohmann::json{{"version", "1.4.2"}, {"build", 9}, {"url", "http://borvik.uz/get"}}.dump(),
         UpdateCheckResult::Outcome::linkRefused},
        {"the same build behind plain http",
         nlohmann::json{{"version", "1.4.1"}, {"build", 8}, {"url", "http://borvik.uz/get"}}.dump(),
         UpdateCheckResult::Outcome::upToDate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ServiceStub stub;
        stub.on("GET /app/version.json", [&](const SeenRequest&, httplib::Response& res) {
            res.status = c.status;
            res.set_content(c.body, "application/json");
        });
        auto api = std::make_shared<ApiClient>([] {}, std::make_shared<TokenStore>(&storage), stub.url(),
                                               ApiClient::Timeouts{}, qtHttpTransport());
        const UpdateCheckResult result = awaitReply(runUpdateCheck(*api, 8));
        EXPECT_EQ(result.outcome, c.outcome);
        // A refused link still carries its info, so a caller has to look at the outcome and must
        // not take the presence of info as an offer.
        EXPECT_EQ(result.info.has_value(), c.outcome == UpdateCheckResult::Outcome::available ||
                                               c.outcome == UpdateCheckResult::Outcome::linkRefused);
        // Only a safe offer reaches the banner.
        EXPECT_EQ(awaitReply(checkForUpdate(*api, 8)).has_value(), c.outcome == UpdateCheckResult::Outcome::available);
    }
}

}  // namespace
