#include "data/remote/management_api.h"

#include "data/remote/account_dtos.h"
#include "data/remote/api_client.h"
#include "data/remote/http_failure.h"

namespace borvik {

namespace {

nlohmann::ordered_json shopFieldOrNull(const std::optional<QString>& value) {
    return value ? nlohmann::ordered_json(value->toStdString()) : nlohmann::ordered_json(nullptr);
}

}  // namespace

ManagementApi::ManagementApi(std::shared_ptr<ApiClient> api) : m_api(std::move(api)) {}

QFuture<Shop> ManagementApi::updateShop(const QString& name, const std::optional<std::optional<QString>>& phone,
                                        const std::optional<std::optional<QString>>& address) {
    nlohmann::ordered_json body;
    body["name"] = name.toStdString();
    if (phone) body["phone"] = shopFieldOrNull(*phone);
    if (address) body["address"] = shopFieldOrNull(*address);
    return m_api->call(HttpRequest::patch(QStringLiteral("/shops/me"), std::move(body)))
        .then([](const HttpResponse& response) { return ShopDto::fromJson(unwrapEnvelope(response.body)).toShop(); });
}

}  // namespace borvik
