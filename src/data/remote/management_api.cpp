/*
 * Offers the service's staff, shop and Telegram link calls as typed futures. Each request method
 * builds a path with a JSON body or query, sends it through the shared ApiClient, and converts the
 * answer in the step given to andThen. Failed requests already carry their AppException kind from
 * ApiClient::call; an answer of the wrong shape throws inside the conversion step.
 */
#include "data/remote/management_api.h"

#include "core/errors/app_exception.h"
#include "core/utils/async_step.h"
#include "data/remote/api_client.h"
#include "data/remote/http_failure.h"

namespace borvik {

namespace {

// An empty optional becomes an explicit JSON null, which is different from leaving the key out.
nlohmann::ordered_json shopFieldOrNull(const std::optional<QString>& value) {
    return value ? nlohmann::ordered_json(value->toStdString()) : nlohmann::ordered_json(nullptr);
}

// The value under "data", whatever its kind.
nlohmann::json envelopeData(const nlohmann::json& body) {
    // unwrapEnvelope insists on an object, so the staff list, which is an array, needs this looser
    // reading. A null "data" counts as missing.
    if (body.is_object()) {
        const auto data = body.find("data");
        if (data != body.end() && !data->is_null()) return *data;
    }
    throw UnknownException(std::nullopt, "javob formati kutilganidek emas");
}

// An absent key and a null both mean no value; any other non-text value throws instead of being
// passed over.
std::optional<QString> optionalReplyText(const nlohmann::json& data, const char* key) {
    const auto it = data.find(key);
    if (it == data.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) throw AccountRecordError(std::string("\"") + key + "\" is not text");
    return QString::fromStdString(it->get<std::string>());
}

}  // namespace

// The request methods use the client without a check, so it must not be null.
ManagementApi::ManagementApi(std::shared_ptr<ApiClient> api) : m_api(std::move(api)) {}

QFuture<QList<UserDto>> ManagementApi::listStaff() {
    return andThen(m_api->call(HttpRequest::get(QStringLiteral("/users"))), [](const HttpResponse& response) {
        const nlohmann::json data = envelopeData(response.body);
        if (!data.is_array()) throw UnknownException(std::nullopt, "users: list kutilgan edi");
        QList<UserDto> users;
        users.reserve(qsizetype(data.size()));
        // Nothing is caught here, so one user that fails to parse fails the whole list.
        for (const nlohmann::json& user : data) users.append(UserDto::fromJson(user));
        return users;
    });
}

QFuture<UserDto> ManagementApi::createStaff(const QString& fullName, const QString& phone, const QString& password) {
    nlohmann::ordered_json body;
    body["full_name"] = fullName.toStdString();
    body["phone"] = phone.toStdString();
    body["password"] = password.toStdString();
    return andThen(m_api->call(HttpRequest::post(QStringLiteral("/users"), std::move(body))),
                   [](const HttpResponse& response) { return UserDto::fromJson(unwrapEnvelope(response.body)); });
}

QFuture<UserDto> ManagementApi::updateStaff(const QString& userId, const StaffChange& change) {
    // Starts as an object because a default JSON value is null: with no change set, the body is {}
    // and not null.
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    // Tests whether a value is present, not the value itself, so deactivating still sends
    // "is_active": false.
    if (change.active) body["is_active"] = *change.active;
    if (change.password) body["password"] = change.password->toStdString();
    // Encoding keeps the id within one path segment: "a/b" becomes "a%2Fb".
    const QString path = QStringLiteral("/users/") + QString::fromUtf8(QUrl::toPercentEncoding(userId));
    return andThen(m_api->call(HttpRequest::patch(path, std::move(body))),
                   [](const HttpResponse& response) { return UserDto::fromJson(unwrapEnvelope(response.body)); });
}

// The outer optional says whether to send the field, the inner one what to send. With name "A",
// phone holding an empty inner value and address unset, the body is {"name":"A","phone":null}.
QFuture<Shop> ManagementApi::updateShop(const QString& name, const std::optional<std::optional<QString>>& phone,
                                        const std::optional<std::optional<QString>>& address) {
    nlohmann::ordered_json body;
    body["name"] = name.toStdString();
    if (phone) body["phone"] = shopFieldOrNull(*phone);
    if (address) body["address"] = shopFieldOrNull(*address);
    return andThen(
        m_api->call(HttpRequest::patch(QStringLiteral("/shops/me"), std::move(body))),
        [](const HttpResponse& response) { return ShopDto::fromJson(unwrapEnvelope(response.body)).toShop(); });
}

QFuture<TelegramLinkCode> ManagementApi::telegramLinkCode(const std::optional<QString>& customerId) {
    // Filled in by hand because HttpRequest::post would always set a body; here the customer id
    // travels in the query, and is left out when not given.
    HttpRequest request;
    request.method = "POST";
    request.path = QStringLiteral("/telegram/link-code");
    if (customerId) request.query.append({QStringLiteral("customer_id"), *customerId});
    return andThen(m_api->call(std::move(request)),
                   [](const HttpResponse& response) { return linkCodeFromJson(unwrapEnvelope(response.body)); });
}

// Only "code" is required; the link and the bot name may be absent or null.
TelegramLinkCode ManagementApi::linkCodeFromJson(const nlohmann::json& data) {
    const auto code = data.find("code");
    if (code == data.end() || !code->is_string()) throw AccountRecordError("\"code\" is not text");
    return {QString::fromStdString(code->get<std::string>()), optionalReplyText(data, "deep_link"),
            optionalReplyText(data, "bot_username")};
}

}  // namespace borvik
