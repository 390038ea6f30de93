#pragma once

#include "domain/entities/session.h"

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>

namespace borvik {

// A service answer that does not read as the expected record. Not an
// AppException: screens show it as the unexpected-error text.
class AccountRecordError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The account records of the service API as they arrive in "data". Each reads
// itself from a JSON object (AccountRecordError when a required key is
// missing, null or of another type) and writes itself back in key order.
struct UserDto {
    QString id;
    QString shopId;
    QString phone;
    QString fullName;
    std::optional<QString> email;
    QString role;  // "owner" for the shop's owner, anything else for a seller
    bool isActive = true;
    QDateTime createdAt;

    static UserDto fromJson(const nlohmann::json& json);
    nlohmann::ordered_json toJson() const;
    QString toString() const;
    bool operator==(const UserDto& other) const;
    // role "owner" exactly: owner; any other text: seller. createdAt is dropped.
    AuthUser toUser() const;
};

struct ShopDto {
    QString id;
    QString name;
    std::optional<QString> phone;
    std::optional<QString> address;
    QString currency = QStringLiteral("UZS");
    QDateTime createdAt;

    static ShopDto fromJson(const nlohmann::json& json);
    nlohmann::ordered_json toJson() const;
    QString toString() const;
    bool operator==(const ShopDto& other) const;
    Shop toShop() const;
};

struct AuthResultDto {
    QString accessToken;
    QString refreshToken;
    QString tokenType = QStringLiteral("bearer");
    qint64 expiresIn = 0;
    UserDto user;
    ShopDto shop;

    static AuthResultDto fromJson(const nlohmann::json& json);
    nlohmann::ordered_json toJson() const;
    // Leaves both tokens out.
    QString toString() const;
    bool operator==(const AuthResultDto& other) const;
};

struct MeDto {
    UserDto user;
    ShopDto shop;

    static MeDto fromJson(const nlohmann::json& json);
    nlohmann::ordered_json toJson() const;
    QString toString() const;
    bool operator==(const MeDto& other) const;
};

size_t qHash(const UserDto& user, size_t seed = 0);
size_t qHash(const ShopDto& shop, size_t seed = 0);
size_t qHash(const AuthResultDto& result, size_t seed = 0);
size_t qHash(const MeDto& me, size_t seed = 0);

}  // namespace borvik
