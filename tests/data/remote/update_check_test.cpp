#include <gtest/gtest.h>

#include "data/local/token_store.h"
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

TEST(UpdateCheck, offersOnlyAStrictlyNewerBuildOfAWellFormedDocument) {
    const nlohmann::json good = {{"version", "1.4.2"}, {"build", 9}, {"url", "https://borvik.uz/get"}, {"notes", nullptr}};
    struct Case {
        const char* what;
        nlohmann::json document;
        QString running;
        bool offered;
    };
    auto with = [&](const char* key, nlohmann::json value) {
        nlohmann::json d = good;
        if (value.is_discarded()) d.erase(key);
        else d[key] = value;
        return d;
    };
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ServiceStub stub;
        stub.on("GET /app/version.json", [&](const SeenRequest&, httplib::Response& res) {
            res.set_content(c.document.dump(), "application/json");
        });
        InMemorySecureStorage storage;
        storage.values.insert(QStringLiteral("access_token"), QStringLiteral("acc"));
        auto api = std::make_shared<ApiClient>([] {}, std::make_shared<TokenStore>(&storage), stub.url(),
                                               ApiClient::Timeouts{}, qtHttpTransport());
        const std::optional<UpdateInfo> info = awaitReply(checkForUpdate(*api, comparableBuild(c.running)));
        EXPECT_EQ(info.has_value(), c.offered);
        const auto seen = stub.seen();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].path, "/app/version.json");  // outside the API's path
        EXPECT_EQ(seen[0].authorization, "");          // no token
    }
}

TEST(UpdateCheck, anUnreachableServiceMeansNoOffer) {
    InMemorySecureStorage storage;
    auto api = std::make_shared<ApiClient>([] {}, std::make_shared<TokenStore>(&storage), QUrl("http://127.0.0.1:9"),
                                           ApiClient::Timeouts{}, qtHttpTransport());
    EXPECT_FALSE(awaitReply(checkForUpdate(*api, 8)).has_value());
}

}  // namespace
