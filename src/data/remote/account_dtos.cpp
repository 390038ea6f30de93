/*
 * Turns the account part of service answers into typed records and back, and maps them to the
 * app's own user and shop. Small helpers fetch one key each and throw AccountRecordError on a bad
 * value, so a fromJson call either returns a whole record or throws. The sign-in and "me" records
 * hand their nested objects to the user and shop readers. Equality and hashing work on the same
 * fields and must change together.
 */
#include "data/remote/account_dtos.h"

#include <QHashFunctions>
#include <QTimeZone>

#include <cmath>

namespace borvik {

namespace {

// Returns a reference into the given JSON, so the JSON must outlive its use. A key holding null
// counts as missing.
const nlohmann::json& required(const nlohmann::json& json, const char* key) {
    if (!json.is_object()) throw AccountRecordError("account record is not a JSON object");
    const auto found = json.find(key);
    if (found == json.end() || found->is_null()) throw AccountRecordError(std::string("missing \"") + key + "\"");
    return *found;
}

// An empty text passes; only a missing key, null or another type throws.
QString requiredText(const nlohmann::json& json, const char* key) {
    const nlohmann::json& value = required(json, key);
    if (!value.is_string()) throw AccountRecordError(std::string("\"") + key + "\" is not text");
    return QString::fromStdString(value.get<std::string>());
}

// Missing and null both give none, but a value of another type still throws. It does not check for
// an object itself: the fromJson methods read a required key first, which rejects anything else.
std::optional<QString> optionalText(const nlohmann::json& json, const char* key) {
    const auto found = json.find(key);
    if (found == json.end() || found->is_null()) return std::nullopt;
    if (!found->is_string()) throw AccountRecordError(std::string("\"") + key + "\" is not text");
    return QString::fromStdString(found->get<std::string>());
}

QDateTime requiredInstant(const nlohmann::json& json, const char* key) {
    const QString text = requiredText(json, key);
    // Text without an offset is local time, as Qt reads it.
    QDateTime instant = QDateTime::fromString(text, Qt::ISODateWithMs);
    // A second try for text the first format does not accept; only when both fail is the record
    // refused.
    if (!instant.isValid()) instant = QDateTime::fromString(text, Qt::ISODate);
    if (!instant.isValid()) throw AccountRecordError(std::string("\"") + key + "\" is not a date-time");
    return instant;
}

// Keeps the key with a null instead of dropping it; optionalText reads that null back as none, so
// a written record reads back the same.
nlohmann::ordered_json textOrNull(const std::optional<QString>& value) {
    return value ? nlohmann::ordered_json(value->toStdString()) : nlohmann::ordered_json(nullptr);
}

QString show(const std::optional<QString>& value) { return value ? *value : QStringLiteral("null"); }

// The text carries milliseconds and the offset: "2024-05-01T10:00:00Z" is written as
// "2024-05-01T10:00:00.000Z". Local time is written without an offset, and requiredInstant reads
// it as local time again.
std::string instantText(const QDateTime& instant) {
    return instant.toString(Qt::ISODateWithMs).toStdString();
}

// Same moment, and both UTC or both not.
bool sameInstant(const QDateTime& a, const QDateTime& b) {
    // 10:00Z and 15:00+05:00 are the same moment yet differ here, since just one is UTC;
    // 15:00+05:00 and 14:00+04:00 are equal.
    return a == b && (a.timeSpec() == Qt::UTC) == (b.timeSpec() == Qt::UTC);
}

}  // namespace

UserDto UserDto::fromJson(const nlohmann::json& json) {
    UserDto user;
    user.id = requiredText(json, "id");
    user.shopId = requiredText(json, "shop_id");
    user.phone = requiredText(json, "phone");
    user.fullName = requiredText(json, "full_name");
    user.email = optionalText(json, "email");
    user.role = requiredText(json, "role");
    const nlohmann::json& active = required(json, "is_active");
    // No conversion is made: 1 or "true" throws. The member's default of true does not stand in
    // for a missing key either, as required has already thrown.
    if (!active.is_boolean()) throw AccountRecordError("\"is_active\" is not a boolean");
    user.isActive = active.get<bool>();
    user.createdAt = requiredInstant(json, "created_at");
    return user;
}

nlohmann::ordered_json UserDto::toJson() const {
    nlohmann::ordered_json json;
    json["id"] = id.toStdString();
    json["shop_id"] = shopId.toStdString();
    json["phone"] = phone.toStdString();
    json["full_name"] = fullName.toStdString();
    json["email"] = textOrNull(email);
    json["role"] = role.toStdString();
    json["is_active"] = isActive;
    json["created_at"] = instantText(createdAt);
    return json;
}

QString UserDto::toString() const {
    return QStringLiteral("UserDto(id: %1, shopId: %2, phone: %3, fullName: %4, email: %5, role: %6, isActive: %7, "
                          "createdAt: %8)")
        .arg(id, shopId, phone, fullName, show(email), role, isActive ? QStringLiteral("true") : QStringLiteral("false"),
             createdAt.toString(Qt::ISODateWithMs));
}

bool UserDto::operator==(const UserDto& o) const {
    return id == o.id && shopId == o.shopId && phone == o.phone && fullName == o.fullName && email == o.email &&
           role == o.role && isActive == o.isActive && sameInstant(createdAt, o.createdAt);
}

AuthUser UserDto::toUser() const {
    AuthUser user;
    user.id = id;
    user.email = email;
    user.shopId = shopId;
    user.phone = phone;
    user.fullName = fullName;
    // The comparison is case-sensitive: "Owner" or an empty role gives a seller.
    user.role = role == QLatin1String("owner") ? UserRole::owner : UserRole::seller;
    user.isActive = isActive;
    return user;
}

ShopDto ShopDto::fromJson(const nlohmann::json& json) {
    ShopDto shop;
    shop.id = requiredText(json, "id");
    shop.name = requiredText(json, "name");
    shop.phone = optionalText(json, "phone");
    shop.address = optionalText(json, "address");
    // The default applies to a missing or null currency; an empty text is kept as sent.
    shop.currency = optionalText(json, "currency").value_or(QStringLiteral("UZS"));
    shop.createdAt = requiredInstant(json, "created_at");
    return shop;
}

nlohmann::ordered_json ShopDto::toJson() const {
    nlohmann::ordered_json json;
    json["id"] = id.toStdString();
    json["name"] = name.toStdString();
    json["phone"] = textOrNull(phone);
    json["address"] = textOrNull(address);
    json["currency"] = currency.toStdString();
    json["created_at"] = instantText(createdAt);
    return json;
}

QString ShopDto::toString() const {
    return QStringLiteral("ShopDto(id: %1, name: %2, phone: %3, address: %4, currency: %5, createdAt: %6)")
        .arg(id, name, show(phone), show(address), currency, createdAt.toString(Qt::ISODateWithMs));
}

bool ShopDto::operator==(const ShopDto& o) const {
    return id == o.id && name == o.name && phone == o.phone && address == o.address && currency == o.currency &&
           sameInstant(createdAt, o.createdAt);
}

// Values go in by position. Phone and address have the same type, so swapping them would still
// compile. Currency and createdAt are not carried over.
Shop ShopDto::toShop() const { return Shop{id, name, phone, address}; }

AuthResultDto AuthResultDto::fromJson(const nlohmann::json& json) {
    AuthResultDto result;
    result.accessToken = requiredText(json, "access_token");
    result.refreshToken = requiredText(json, "refresh_token");
    result.tokenType = optionalText(json, "token_type").value_or(QStringLiteral("bearer"));
    const nlohmann::json& expires = required(json, "expires_in");
    if (!expires.is_number()) throw AccountRecordError("\"expires_in\" is not a number");
    // A fraction is cut toward zero, so 3599.9 becomes 3599; whole numbers are read directly,
    // without a detour through double.
    result.expiresIn = expires.is_number_float() ? qint64(std::trunc(expires.get<double>())) : expires.get<qint64>();
    const nlohmann::json& user = required(json, "user");
    const nlohmann::json& shop = required(json, "shop");
    // Checked before either is parsed, so the error names these keys. Otherwise the nested reader
    // would throw its general "not a JSON object" text, which does not say where.
    if (!user.is_object() || !shop.is_object()) throw AccountRecordError("\"user\" or \"shop\" is not an object");
    result.user = UserDto::fromJson(user);
    result.shop = ShopDto::fromJson(shop);
    return result;
}

// Unlike toString, this includes both tokens in plain text, so its output does not belong in a
// log.
nlohmann::ordered_json AuthResultDto::toJson() const {
    nlohmann::ordered_json json;
    json["access_token"] = accessToken.toStdString();
    json["refresh_token"] = refreshToken.toStdString();
    json["token_type"] = tokenType.toStdString();
    json["expires_in"] = expiresIn;
    json["user"] = user.toJson();
    json["shop"] = shop.toJson();
    return json;
}

QString AuthResultDto::toString() const {
    return QStringLiteral("AuthResultDto(tokenType: %1, expiresIn: %2, user: %3, shop: %4)")
        .arg(tokenType)
        .arg(expiresIn)
        .arg(user.toString(), shop.toString());
}

// The tokens count too: two results for the same user and shop differ when either token does.
bool AuthResultDto::operator==(const AuthResultDto& o) const {
    return accessToken == o.accessToken && refreshToken == o.refreshToken && tokenType == o.tokenType &&
           expiresIn == o.expiresIn && user == o.user && shop == o.shop;
}

MeDto MeDto::fromJson(const nlohmann::json& json) {
    const nlohmann::json& user = required(json, "user");
    const nlohmann::json& shop = required(json, "shop");
    if (!user.is_object() || !shop.is_object()) throw AccountRecordError("\"user\" or \"shop\" is not an object");
    // The braces evaluate left to right, so when both parts are bad the user's error is the one
    // thrown.
    return MeDto{UserDto::fromJson(user), ShopDto::fromJson(shop)};
}

nlohmann::ordered_json MeDto::toJson() const {
    nlohmann::ordered_json json;
    json["user"] = user.toJson();
    json["shop"] = shop.toJson();
    return json;
}

QString MeDto::toString() const {
    return QStringLiteral("MeDto(user: %1, shop: %2)").arg(user.toString(), shop.toString());
}

bool MeDto::operator==(const MeDto& o) const { return user == o.user && shop == o.shop; }

size_t qHash(const UserDto& u, size_t seed) {
    // has_value is hashed beside the text because value_or alone would make no email and an empty
    // email look alike, which == tells apart. The time goes in as its moment only: equal records
    // still hash equally, while 10:00Z and 15:00+05:00 merely collide.
    return qHashMulti(seed, QStringLiteral("UserDto"), u.id, u.shopId, u.phone, u.fullName, u.email.value_or(QString()),
                      u.email.has_value(), u.role, u.isActive, u.createdAt.toMSecsSinceEpoch());
}

size_t qHash(const ShopDto& s, size_t seed) {
    return qHashMulti(seed, QStringLiteral("ShopDto"), s.id, s.name, s.phone.value_or(QString()), s.phone.has_value(),
                      s.address.value_or(QString()), s.address.has_value(), s.currency, s.createdAt.toMSecsSinceEpoch());
}

size_t qHash(const AuthResultDto& r, size_t seed) {
    // The nested hashes are taken with their default seed 0; the caller's seed enters once,
    // through qHashMulti.
    return qHashMulti(seed, QStringLiteral("AuthResultDto"), r.accessToken, r.refreshToken, r.tokenType, r.expiresIn,
                      qHash(r.user), qHash(r.shop));
}

size_t qHash(const MeDto& m, size_t seed) {
    // The order matters to the mix, so keep user before shop; the leading type name separates this
    // hash from those of the other records.
    return qHashMulti(seed, QStringLiteral("MeDto"), qHash(m.user), qHash(m.shop));
}

}  // namespace borvik
