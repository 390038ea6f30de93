#pragma once

#include "data/remote/account_dtos.h"
#include "domain/entities/session.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace borvik {

class ApiClient;

// What the owner changes of a seller: each field only when given.
struct StaffChange {
    std::optional<bool> active;
    std::optional<QString> password;

    static StaffChange activeOnly(bool active) { return {active, std::nullopt}; }
    static StaffChange passwordOnly(QString password) { return {std::nullopt, std::move(password)}; }
};

// A one-time code that ties the shop, or one customer, to the service's
// Telegram bot. The deep link and the bot's name come from the service and
// are absent when it runs no bot.
struct TelegramLinkCode {
    QString code;
    std::optional<QString> deepLink;
    std::optional<QString> botUsername;
};

// The owner's calls about the shop and its staff, through the shared client
// (its token, refresh and time-outs apply). Every call fails with the
// service's failure kind; an answer of the wrong shape fails with
// UnknownException, a record missing a field with AccountRecordError.
class ManagementApi {
public:
    explicit ManagementApi(std::shared_ptr<ApiClient> api);

    // GET "/users": the shop's users in the service's order.
    QFuture<QList<UserDto>> listStaff();
    // POST "/users": a new seller; the password goes as typed.
    QFuture<UserDto> createStaff(const QString& fullName, const QString& phone, const QString& password);
    // PATCH "/users/{id}" with only what `change` gives.
    QFuture<UserDto> updateStaff(const QString& userId, const StaffChange& change);
    // PATCH "/shops/me": the name always; the phone and address when given,
    // where a value given as none is sent as null and clears it. Gives the
    // shop the service stored.
    QFuture<Shop> updateShop(const QString& name, const std::optional<std::optional<QString>>& phone,
                             const std::optional<std::optional<QString>>& address);
    // POST "/telegram/link-code", the customer as the query's "customer_id"
    // when given, without a body.
    QFuture<TelegramLinkCode> telegramLinkCode(const std::optional<QString>& customerId = std::nullopt);

    // The code record of a link-code answer's "data" (AccountRecordError when
    // "code" is not text, or the link or bot name is neither text nor null).
    static TelegramLinkCode linkCodeFromJson(const nlohmann::json& data);

private:
    std::shared_ptr<ApiClient> m_api;
};

}  // namespace borvik
