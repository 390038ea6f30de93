#include <gtest/gtest.h>

#include <QTest>

#include "core/errors/app_exception.h"
#include "data/local/token_store.h"
#include "data/remote/api_client.h"
#include "data/remote/async_step.h"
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

struct SignedIn {
    explicit SignedIn(const QUrl& url) {
        storage.values.insert(QStringLiteral("access_token"), QStringLiteral("acc"));
        storage.values.insert(QStringLiteral("refresh_token"), QStringLiteral("ref"));
        tokens = std::make_shared<TokenStore>(&storage);
        api = std::make_shared<ApiClient>([] {}, tokens, url, ApiClient::Timeouts{}, qtHttpTransport());
    }
    InMemorySecureStorage storage;
    std::shared_ptr<TokenStore> tokens;
    std::shared_ptr<ApiClient> api;
};

const nlohmann::json kStoredShop = {{"id", "shop-1"},   {"name", "Baraka"},  {"phone", nullptr},
                                    {"address", "Chorsu"}, {"currency", "UZS"}, {"created_at", "2026-01-05T08:00:00Z"}};

TEST(ManagementApi, updateShopSendsTheFieldsItIsGivenAndGivesTheStoredShop) {
    struct Case {
        const char* what;
        std::optional<std::optional<QString>> phone;
        std::optional<std::optional<QString>> address;
        nlohmann::json body;
    };
    const Case cases[] = {
        {"both given", std::optional<QString>(QStringLiteral("+998901234567")), std::optional<QString>(QStringLiteral("Chorsu")),
         {{"name", "Baraka"}, {"phone", "+998901234567"}, {"address", "Chorsu"}}},
        {"none given as none clears", std::optional<QString>(), std::optional<QString>(),
         {{"name", "Baraka"}, {"phone", nullptr}, {"address", nullptr}}},
        {"left out stays out", std::nullopt, std::nullopt, {{"name", "Baraka"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ServiceStub stub;
        stub.on("PATCH /api/v1/shops/me", [](const SeenRequest&, httplib::Response& res) { ServiceStub::data(res, kStoredShop); });
        SignedIn client(stub.url());
        const Shop shop = awaitReply(ManagementApi(client.api).updateShop(QStringLiteral("Baraka"), c.phone, c.address));
        EXPECT_EQ(shop.id, QStringLiteral("shop-1"));
        EXPECT_EQ(shop.address, QStringLiteral("Chorsu"));
        EXPECT_EQ(shop.phone, std::nullopt);
        const auto seen = stub.seen();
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
    EXPECT_THROW(awaitReply(ManagementApi(client.api).updateShop(QStringLiteral("Baraka"), std::nullopt, std::nullopt)),
                 ForbiddenException);
}

}  // namespace
