/*
 * Drives ManagementApi over the real Qt transport against a loopback ServiceStub and checks both
 * directions: the body, query and token a call sends, and the value or exception its answer
 * becomes. A test registers its handlers, builds SignedIn on the stub's URL, waits for each future
 * with awaitReply, and then reads stub.seen(), whose indices follow the order of the awaited
 * calls. The stub is declared before the client, so the client is torn down first. The link-code
 * record test needs no server and calls the parser directly.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "core/errors/app_exception.h"
#include "data/local/token_store.h"
#include "data/remote/api_client.h"
#include "core/utils/async_step.h"
#include "data/remote/reply_wait.h"
#include "data/remote/management_api.h"
#include "data/remote/service_stub.h"
#include "network/qt_http_transport.h"
#include "platform/in_memory_secure_storage.h"

using namespace borvik;
using borvik::testing::awaitReply;
using borvik::testing::SeenRequest;
using borvik::testing::ServiceStub;

namespace {

// Owns the client's whole chain. TokenStore is given the address of storage, so storage is
// declared first to be destroyed after tokens and api, and an instance has to stay where it was
// built.
struct SignedIn {
    explicit SignedIn(const QUrl& url) {
        // Both tokens are in storage before the store is built over it, so the tests do not depend
        // on when the store reads them.
        storage.values.insert(QStringLiteral("access_token"), QStringLiteral("acc"));
        storage.values.insert(QStringLiteral("refresh_token"), QStringLiteral("ref"));
        tokens = std::make_shared<TokenStore>(&storage);
        api = std::make_shared<ApiClient>([] {}, tokens, url, ApiClient::Timeouts{}, qtHttpTransport());
    }
    InMemorySecureStorage storage;
    std::shared_ptr<TokenStore> tokens;
    std::shared_ptr<ApiClient> api;
};

// The phone is null here although one case below sends a number. A Shop whose phone is nullopt
// therefore came from the service's answer and is no echo of the arguments.
const nlohmann::json kStoredShop = {{"id", "shop-1"},   {"name", "Baraka"},  {"phone", nullptr},
                                    {"address", "Chorsu"}, {"currency", "UZS"}, {"created_at", "2026-01-05T08:00:00Z"}};

TEST(ManagementApi, updateShopSendsTheFieldsItIsGivenAndGivesTheStoredShop) {
    struct Case {
        const char* what;
        // Two levels give three meanings: an empty outer optional leaves the key out of the body,
        // a filled outer with an empty inner sends null, and a filled inner sends the text.
        std::optional<std::optional<QString>> phone;
        std::optional<std::optional<QString>> address;
        nlohmann::json body;
    };
    // std::optional<QString>() fills the outer optional with an empty inner one, giving "phone":
    // null, while std::nullopt empties the outer one and the body is just {"name": "Baraka"}.
    // Swapping the two spellings would change what a case tests.
    const Case cases[] = {
        {"both given", std::optional<QString>(QStringLiteral("+998901234567")), std::optional<QString>(QStringLiteral("Chorsu")),
         {{"name", "Baraka"}, {"phone", "+998901234567"}, {"address", "Chorsu"}}},
        {"none given as none clears", std::optional<QString>(), std::optional<QString>(),
         {{"name", "Baraka"}, {"phone", nullptr}, {"address", nullptr}}},
        {"left out stays out", std::nullopt, std::nullopt, {{"name", "Baraka"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new stub for each case starts with an empty log, so the count of one below covers this
        // case alone.
        ServiceStub stub;
        stub.on("PATCH /api/v1/shops/me", [](const SeenRequest&, httplib::Response& res) { ServiceStub::data(res, kStoredShop); });
        SignedIn client(stub.url());
        // The temporary ManagementApi lives until the end of the full expression, so it outlasts
        // the wait inside awaitReply.
        const Shop shop = awaitReply(ManagementApi(client.api).updateShop(QStringLiteral("Baraka"), c.phone, c.address));
        EXPECT_EQ(shop.id, QStringLiteral("shop-1"));
        EXPECT_EQ(shop.address, QStringLiteral("Chorsu"));
        EXPECT_EQ(shop.phone, std::nullopt);
        const auto seen = stub.seen();
        // ASSERT guards the indexing below. On failure it leaves the whole test, so the remaining
        // cases do not run.
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].authorization, "Bearer acc");
        EXPECT_EQ(seen[0].body, c.body);
    }
}

TEST(ManagementApi, aSellerIsRefusedWithTheForbiddenKind) {
    ServiceStub stub;
    stub.on("PATCH /api/v1/shops/me", [](const SeenRequest&, httplib::Response& res) {
        ServiceStub::error(res, 403, "ROLE_FORBIDDEN");
    });
    SignedIn client(stub.url());
    // The 403 reaches the test through the future: awaitReply rethrows the failure in this thread,
    // where EXPECT_THROW can see its type.
    EXPECT_THROW(awaitReply(ManagementApi(client.api).updateShop(QStringLiteral("Baraka"), std::nullopt, std::nullopt)),
                 ForbiddenException);
}

const nlohmann::json kSeller = {{"id", "u-2"},         {"shop_id", "shop-1"}, {"phone", "+998901112233"},
                                {"full_name", "Dilnoza"}, {"email", nullptr},  {"role", "seller"},
                                {"is_active", false},     {"created_at", "2026-01-05T08:00:00Z"}};

TEST(ManagementApi, staffCallsSendWhatTheyAreGivenAndReadTheUsers) {
    ServiceStub stub;
    stub.on("GET /api/v1/users", [](const SeenRequest&, httplib::Response& res) {
        // Works on a copy, so kSeller stays as it is for the second entry and the other handlers.
        // The owner comes first, which lets the checks by position below prove that the order is
        // kept.
        nlohmann::json owner = kSeller;
        owner["id"] = "u-1";
        owner["role"] = "owner";
        ServiceStub::data(res, nlohmann::json::array({owner, kSeller}));
    });
    // The create and update handlers answer with the same record whatever was sent, so only the
    // recorded bodies can show that the arguments went out correctly.
    stub.on("POST /api/v1/users", [](const SeenRequest&, httplib::Response& res) { ServiceStub::data(res, kSeller); });
    stub.on("PATCH /api/v1/users/u-2", [](const SeenRequest&, httplib::Response& res) { ServiceStub::data(res, kSeller); });
    SignedIn client(stub.url());
    ManagementApi api(client.api);

    const QList<UserDto> users = awaitReply(api.listStaff());
    ASSERT_EQ(users.size(), 2);
    EXPECT_EQ(users[0].toUser().role, UserRole::owner);  // the service's order
    EXPECT_EQ(users[1].toUser().role, UserRole::seller);
    EXPECT_FALSE(users[1].isActive);

    // The password has a space at each end and is expected back with both: it must not be trimmed
    // on its way out.
    awaitReply(api.createStaff(QStringLiteral("Dilnoza"), QStringLiteral("+998901112233"), QStringLiteral(" pass12 ")));
    // Each change names one field. The body is compared whole, so an extra key, even one holding
    // null, would fail the check.
    awaitReply(api.updateStaff(QStringLiteral("u-2"), StaffChange::activeOnly(false)));
    awaitReply(api.updateStaff(QStringLiteral("u-2"), StaffChange::passwordOnly(QStringLiteral("secret1"))));
    const auto seen = stub.seen();
    // The listing is entry 0, the create 1 and the two updates 2 and 3. Awaiting each call before
    // making the next is what fixes these positions.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[1].body, (nlohmann::json{{"full_name", "Dilnoza"}, {"phone", "+998901112233"}, {"password", " pass12 "}}));
    EXPECT_EQ(seen[2].body, (nlohmann::json{{"is_active", false}}));
    EXPECT_EQ(seen[3].body, (nlohmann::json{{"password", "secret1"}}));
}

TEST(ManagementApi, answersOfTheWrongShapeFail) {
    struct Case {
        const char* what;
        nlohmann::json body;
    };
    // Whole bodies are written out here because ServiceStub::data would add the "data" key that
    // two of these cases need to be absent or null.
    const Case cases[] = {
        {"users as an object", {{"data", nlohmann::json::object()}}},
        {"no data", nlohmann::json::object()},
        {"null data", {{"data", nullptr}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ServiceStub stub;
        // The handler sets no status, so the answer goes out as a 200 and the failure can come
        // only from the body's shape. Capturing c by reference holds because the stub is gone
        // before the iteration ends.
        stub.on("GET /api/v1/users", [&](const SeenRequest&, httplib::Response& res) {
            res.set_content(c.body.dump(), "application/json");
        });
        SignedIn client(stub.url());
        EXPECT_THROW(awaitReply(ManagementApi(client.api).listStaff()), UnknownException);
    }
}

TEST(ManagementApi, linkCodeGoesForTheShopOrOneCustomer) {
    ServiceStub stub;
    stub.on("POST /api/v1/telegram/link-code", [](const SeenRequest&, httplib::Response& res) {
        ServiceStub::data(res, {{"code", "AB12CD34"}, {"deep_link", nullptr}, {"bot_username", "borvik_bot"}});
    });
    SignedIn client(stub.url());
    ManagementApi api(client.api);
    const TelegramLinkCode shop = awaitReply(api.telegramLinkCode());
    EXPECT_EQ(shop.code, QStringLiteral("AB12CD34"));
    EXPECT_EQ(shop.deepLink, std::nullopt);
    EXPECT_EQ(shop.botUsername, QStringLiteral("borvik_bot"));
    // The customer's id travels as a query parameter. The stub matches on the path without the
    // query, so the same handler answers both calls.
    awaitReply(api.telegramLinkCode(QStringLiteral("c-1")));
    const auto seen = stub.seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[0].query.empty());
    // Comparing the whole multimap also rules out a second parameter or a repeated customer_id.
    EXPECT_EQ(seen[1].query, (std::multimap<std::string, std::string>{{"customer_id", "c-1"}}));
}

TEST(ManagementApi, aLinkCodeRecordOfTheWrongKindIsRefused) {
    // The code is required and must be text, so even the eight-digit number 12345678 is refused.
    // The link and the bot name may be missing, and the link may be null as in the test above, but
    // a value of another type is an error and is not treated as absent.
    const nlohmann::json bad[] = {
        {{"deep_link", nullptr}},
        {{"code", 12345678}},
        {{"code", "X"}, {"deep_link", 5}},
        {{"code", "X"}, {"bot_username", true}},
    };
    for (const nlohmann::json& data : bad) {
        SCOPED_TRACE(data.dump());
        EXPECT_THROW(ManagementApi::linkCodeFromJson(data), AccountRecordError);
    }
}

}  // namespace
