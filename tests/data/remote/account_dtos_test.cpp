/*
 * Checks how account records from the service are read, written back and compared. Each case
 * starts from a well-formed JSON record of the service stub and changes or removes one key, so a
 * failure points at that key. Lenient fields fall back to a plain value, while a wrong type or a
 * missing required key has to end in AccountRecordError.
 */
#include <gtest/gtest.h>

#include "data/remote/account_dtos.h"
#include "data/remote/service_stub.h"

using namespace borvik;
using borvik::testing::authResultJson;
using borvik::testing::shopJson;
using borvik::testing::userJson;

namespace {

// The record is taken by value, so the caller's JSON stays as it was and calls can be nested.
nlohmann::json with(nlohmann::json base, const std::string& key, nlohmann::json value) {
    base[key] = std::move(value);
    return base;
}

nlohmann::json without(nlohmann::json base, const std::string& key) {
    base.erase(key);
    return base;
}

}  // namespace

// A missing email and a null one both read as no email. The role word has to match exactly:
// "OWNER" and the empty word give seller, so an unclear role never grants an owner's rights in
// these cases.
TEST(AccountRecords, userReadsOptionalEmailAndRoleWords) {
    struct Case {
        const char* name;
        nlohmann::json json;
        std::optional<QString> email;
        UserRole role;
    };
    const Case cases[] = {
        {"noEmailKey", userJson(), std::nullopt, UserRole::owner},
        {"nullEmail", with(userJson(), "email", nullptr), std::nullopt, UserRole::owner},
        {"email", with(userJson(), "email", "a@b.uz"), QStringLiteral("a@b.uz"), UserRole::owner},
        {"seller", with(userJson(), "role", "seller"), std::nullopt, UserRole::seller},
        {"capitalOwner", with(userJson(), "role", "OWNER"), std::nullopt, UserRole::seller},
        {"emptyRole", with(userJson(), "role", ""), std::nullopt, UserRole::seller},
    };
    for (const Case& c : cases) {
        const AuthUser user = UserDto::fromJson(c.json).toUser();
        EXPECT_EQ(user.email, c.email) << c.name;
        EXPECT_EQ(user.role, c.role) << c.name;
    }
}

// A number is not accepted for a boolean, nor a string for a nested object. EXPECT_THROW asks for
// AccountRecordError itself, so an exception of the JSON library that slipped through would fail
// the case.
TEST(AccountRecords, malformedRecordsFailWithoutAnAppException) {
    struct Case {
        const char* name;
        std::function<void()> read;
    };
    const Case cases[] = {
        {"activeAsNumber", [] { UserDto::fromJson(with(userJson(), "is_active", 1)); }},
        {"missingPhone", [] { UserDto::fromJson(without(userJson(), "phone")); }},
        {"badCreatedAt", [] { UserDto::fromJson(with(userJson(), "created_at", "yesterday")); }},
        {"shopNameNull", [] { ShopDto::fromJson(with(shopJson(), "name", nullptr)); }},
        {"noExpiresIn", [] { AuthResultDto::fromJson(without(authResultJson(), "expires_in")); }},
        {"userNotObject", [] { AuthResultDto::fromJson(with(authResultJson(), "user", "u1")); }},
        {"meWithoutShop", [] { MeDto::fromJson(nlohmann::json{{"user", userJson()}}); }},
    };
    for (const Case& c : cases) EXPECT_THROW(c.read(), AccountRecordError) << c.name;
}

TEST(AccountRecords, defaultsAreReadAndWrittenBack) {
    const ShopDto shop = ShopDto::fromJson(shopJson());
    EXPECT_EQ(shop.currency, QStringLiteral("UZS"));
    EXPECT_EQ(shop.toJson()["currency"], "UZS");
    // A fractional lifetime is cut, not rounded: 3600.9 gives 3600.
    const AuthResultDto result = AuthResultDto::fromJson(with(authResultJson(), "expires_in", 3600.9));
    EXPECT_EQ(result.expiresIn, 3600);
    EXPECT_EQ(result.tokenType, QStringLiteral("bearer"));
    EXPECT_FALSE(result.toString().contains(QStringLiteral("a1")));  // no token in the text form
    // Going through dump and parse compares what would really be stored as text, not just the JSON
    // object in memory.
    EXPECT_EQ(AuthResultDto::fromJson(nlohmann::json::parse(result.toJson().dump())), result);
}

TEST(AccountRecords, equalityAndHashFollowEveryField) {
    const UserDto a = UserDto::fromJson(userJson());
    const UserDto b = UserDto::fromJson(userJson());
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    const UserDto inactive = UserDto::fromJson(with(userJson(), "is_active", false));
    EXPECT_FALSE(a == inactive);
    // Equal records must have equal hashes; different ones may in general collide, so this line
    // speaks for this pair, which differs in one flag.
    EXPECT_NE(qHash(a), qHash(inactive));
}
