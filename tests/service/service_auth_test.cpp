// Accounts over loopback: registration, sign-in, tokens, staff and shop.

#include "service/service_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <atomic>
#include <cstdio>
#include <memory>

namespace borvik::service::test {
namespace {

// Drives the account calls of the service over HTTP and judges them by status, error code and
// reply body. The tests of this suite talk to the service they get from service(), so a test
// builds its own shop with registerShop and nextNumber, and what it revokes, deletes or slows down
// belongs to that shop alone. The usual path is register or log in, keep the access and refresh
// tokens in an Account, change something, then replay those tokens to see what the service says.
// The suites further down start services of their own, where limits, mail folder or update
// document have to be chosen by the test.
class ServiceAuth : public SharedServiceTest {};

// The phone here is a fixed one, so no other test on the shared service may register it: a second
// registration would be answered 409 instead of 201. The shop name goes in with two blanks on
// either side and comes back trimmed, while the password, which also has outer blanks, must not be
// touched.
TEST_P(ServiceAuth, registersTheShopWithItsOwnerAndAnswersMe) {
    const Reply r = service().call("POST", "/api/v1/auth/register",
                                  json{{"shop_name", "  Zarvon  "}, {"full_name", "Aziz"}, {"phone", "+998901112233"},
                                       {"password", " pass word "}});
    ASSERT_EQ(r.status, 201) << r.body;
    const json& d = r.data();
    EXPECT_EQ(d["token_type"], "bearer");
    EXPECT_GT(d["expires_in"].get<int>(), 0);
    EXPECT_EQ(d["user"]["role"], "owner");
    EXPECT_EQ(d["user"]["is_active"], true);
    EXPECT_EQ(d["user"]["shop_id"], d["shop"]["id"]);
    EXPECT_EQ(d["shop"]["name"], "Zarvon");
    EXPECT_EQ(d["shop"]["currency"], "UZS");
    EXPECT_TRUE(d["user"]["email"].is_null());

    // The token handed out by registration is used directly, with no sign-in between, so
    // registering has to open a full session. The ids are compared with those of the registration
    // reply to show that the token leads to the same user and the same shop.
    const Reply me = service().call("GET", "/api/v1/auth/me", std::nullopt, d["access_token"]);
    ASSERT_EQ(me.status, 200) << me.body;
    EXPECT_EQ(me.data()["user"]["id"], d["user"]["id"]);
    EXPECT_EQ(me.data()["shop"]["id"], d["shop"]["id"]);

    // The password is kept as typed, blanks included.
    EXPECT_EQ(service().call("POST", "/api/v1/auth/login", json{{"phone", "+998901112233"}, {"password", " pass word "}}).status, 200);
    EXPECT_EQ(service().call("POST", "/api/v1/auth/login", json{{"phone", "+998901112233"}, {"password", "pass word"}}).status, 401);
}

TEST_P(ServiceAuth, refusesBadRegistrationsAndSignIns) {
    const Account taken = registerShop(service(), nextNumber());
    // One refused call and its expected answer. `field` is the name the first entry of the error
    // details must carry; it is null for the two wrong sign-ins, which answer INVALID_CREDENTIALS
    // and are not checked for a field.
    struct Case {
        const char* name;
        const char* path;
        json body;
        int status;
        const char* code;
        const char* field;
    };
    // Each row has a single fault and otherwise acceptable fields, so the first detail can only be
    // about that fault. A second fault in a row would make the result depend on the order in which
    // the service checks its fields. The rows that should fail validation share one phone, which
    // must stay unregistered: the sign-in after the loop proves by its 401 that none of them left
    // an account behind.
    const Case cases[] = {
        {"phone already registered", "/api/v1/auth/register",
         {{"shop_name", "S"}, {"full_name", "F"}, {"phone", taken.phone}, {"password", "secret1"}}, 409,
         "PHONE_ALREADY_EXISTS", "phone"},
        {"phone not normalised", "/api/v1/auth/register",
         {{"shop_name", "S"}, {"full_name", "F"}, {"phone", "90 123 45 67"}, {"password", "secret1"}}, 422,
         "VALIDATION_FAILED", "phone"},
        {"password of five", "/api/v1/auth/register",
         {{"shop_name", "S"}, {"full_name", "F"}, {"phone", "+998977777777"}, {"password", "12345"}}, 422,
         "VALIDATION_FAILED", "password"},
        {"shop name blank", "/api/v1/auth/register",
         {{"shop_name", "   "}, {"full_name", "F"}, {"phone", "+998977777777"}, {"password", "secret1"}}, 422,
         "VALIDATION_FAILED", "shop_name"},
        {"shop name of 201", "/api/v1/auth/register",
         {{"shop_name", std::string(201, 'a')}, {"full_name", "F"}, {"phone", "+998977777777"}, {"password", "secret1"}},
         422, "VALIDATION_FAILED", "shop_name"},
        {"full name a number", "/api/v1/auth/register",
         {{"shop_name", "S"}, {"full_name", 5}, {"phone", "+998977777777"}, {"password", "secret1"}}, 422,
         "VALIDATION_FAILED", "full_name"},
        {"wrong password", "/api/v1/auth/login", {{"phone", taken.phone}, {"password", "secret2"}}, 401,
         "INVALID_CREDENTIALS", nullptr},
        {"unknown phone", "/api/v1/auth/login", {{"phone", "+998900000001"}, {"password", "secret1"}}, 401,
         "INVALID_CREDENTIALS", nullptr},
        {"login without password", "/api/v1/auth/login", {{"phone", taken.phone}}, 422, "VALIDATION_FAILED",
         "password"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Reply r = service().call("POST", c.path, c.body);
        EXPECT_EQ(r.status, c.status) << r.body;
        EXPECT_EQ(r.code(), c.code);
        if (c.field) {
            // The array is asserted before it is indexed because indexing a const json value of
            // another type throws, which would hide the reply that the message prints. As a fatal
            // assertion it ends the whole test, not just this row.
            ASSERT_TRUE(r.body["error"]["details"].is_array()) << r.body;
            EXPECT_EQ(r.body["error"]["details"][0]["field"], c.field);
        }
    }
    // Nothing of the refused registrations was kept.
    EXPECT_EQ(service().call("POST", "/api/v1/auth/login", json{{"phone", "+998977777777"}, {"password", "secret1"}}).status, 401);
}

TEST_P(ServiceAuth, refusesMissingWrongAndRevokedAccessTokens) {
    const Account a = registerShop(service(), nextNumber());
    // A token that is no access token of a session, and the name shown when its row fails. All the
    // rows expect the same plain UNAUTHORIZED, unlike the tokens of removed accounts, which are
    // answered with a code that gives the reason.
    struct Case {
        const char* name;
        std::string token;
    };
    // The last row is the subtle one: the refresh token was really issued by the service and is
    // still good for renewal, yet it must not open a call that needs an access token.
    const Case cases[] = {{"no token", ""}, {"made-up token", "abc"}, {"refresh token used as access", a.refresh}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Reply r = service().call("GET", "/api/v1/auth/me", std::nullopt, c.token);
        EXPECT_EQ(r.status, 401);
        EXPECT_EQ(r.code(), "UNAUTHORIZED");
    }
}

// Follows one chain of tokens: the registration gives the first pair, a refresh gives the second,
// and the first refresh token is then sent again. The order matters, since the reuse ends the
// chain and the new pair has to be seen working before that.
TEST_P(ServiceAuth, rotatesRefreshTokensAndRefusesAReusedOne) {
    const Account a = registerShop(service(), nextNumber());
    const Reply first = service().call("POST", "/api/v1/auth/refresh", json{{"refresh_token", a.refresh}});
    ASSERT_EQ(first.status, 200) << first.body;
    const std::string access2 = first.data()["access_token"];
    const std::string refresh2 = first.data()["refresh_token"];
    EXPECT_NE(refresh2, a.refresh);
    // This 200 is the control for the 401 further down: the same token works now and is refused
    // after the reuse, so the reuse is what ended it and not a faulty renewal.
    EXPECT_EQ(service().call("GET", "/api/v1/auth/me", std::nullopt, access2).status, 200);

    // The old refresh token comes back: refused, and the chain it started ends.
    const Reply reuse = service().call("POST", "/api/v1/auth/refresh", json{{"refresh_token", a.refresh}});
    EXPECT_EQ(reuse.status, 401);
    EXPECT_EQ(reuse.code(), "REFRESH_TOKEN_REUSED");
    // The second refresh token has not been used before, so its refusal cannot be a reuse of its
    // own. It fails because it descends from the token that came back, and the access token issued
    // beside it falls too.
    EXPECT_EQ(service().call("POST", "/api/v1/auth/refresh", json{{"refresh_token", refresh2}}).status, 401);
    EXPECT_EQ(service().call("GET", "/api/v1/auth/me", std::nullopt, access2).status, 401);

    // Another sign-in of the same user is a chain of its own and still works.
    const Account b = login(service(), a.phone, "secret1");
    EXPECT_EQ(service().call("GET", "/api/v1/auth/me", std::nullopt, b.access).status, 200);
}

// Logging out sends just the refresh token in the body, with no access token, and must still end
// the access token of the same session. The second sign-in is made before the logout so that there
// is another live session of the same user to compare with.
TEST_P(ServiceAuth, logoutRevokesBothTokensOfTheSession) {
    const Account a = registerShop(service(), nextNumber());
    const Account other = login(service(), a.phone, "secret1");
    EXPECT_EQ(service().call("POST", "/api/v1/auth/logout", json{{"refresh_token", a.refresh}}).status, 200);
    EXPECT_EQ(service().call("POST", "/api/v1/auth/refresh", json{{"refresh_token", a.refresh}}).status, 401);
    EXPECT_EQ(service().call("GET", "/api/v1/auth/me", std::nullopt, a.access).status, 401);
    // The user's other session is untouched; an unknown token is no error.
    EXPECT_EQ(service().call("GET", "/api/v1/auth/me", std::nullopt, other.access).status, 200);
    EXPECT_EQ(service().call("POST", "/api/v1/auth/logout", json{{"refresh_token", "unknown"}}).status, 200);
}

// Five wrong passwords are each still answered 401; the sixth attempt is the first to be slowed,
// although its password is right. A test that needs a plain 401 from this service must therefore
// stay below that many failures for one phone.
TEST_P(ServiceAuth, slowsRepeatedFailedSignInsForOnePhone) {
    const Account a = registerShop(service(), nextNumber());
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(service().call("POST", "/api/v1/auth/login", json{{"phone", a.phone}, {"password", "wrong!"}}).status, 401);
    }
    // Even the right password waits now, and another phone does not.
    const Reply slowed = service().call("POST", "/api/v1/auth/login", json{{"phone", a.phone}, {"password", "secret1"}});
    EXPECT_EQ(slowed.status, 429);
    EXPECT_EQ(slowed.code(), "TOO_MANY_ATTEMPTS");
    // An empty header would make std::stoi throw, so it is ruled out first. The wait is a number
    // of seconds and has to lie from 1 to 30: zero would invite an immediate retry, and a larger
    // value would keep the user out longer than this limit allows.
    ASSERT_FALSE(slowed.retryAfter.empty());
    EXPECT_GE(std::stoi(slowed.retryAfter), 1);
    EXPECT_LE(std::stoi(slowed.retryAfter), 30);
    const Account b = registerShop(service(), nextNumber());
    EXPECT_EQ(service().call("POST", "/api/v1/auth/login", json{{"phone", b.phone}, {"password", "secret1"}}).status, 200);
}

// The steps depend on each other: the seller is created and signed in, the refusals are tried
// while the seller is active, and the account is switched off only afterwards. With the seller
// switched off earlier, the rows that expect 403 OWNER_ONLY would meet a 401 for the token
// instead.
TEST_P(ServiceAuth, ownerManagesStaffAndADeactivatedSellerIsRefusedAtOnce) {
    const Account owner = registerShop(service(), nextNumber());
    // The prefix and seven digits make a full phone number: with 7 from nextNumber the sum is
    // 1000007, and adding to 1000000 keeps the leading digits from being lost. The operator digits
    // after the country code differ from test to test, which keeps these sellers apart from one
    // another.
    const std::string sellerPhone = "+99893" + std::to_string(1000000 + nextNumber());
    const Reply created = service().call("POST", "/api/v1/users",
                                        json{{"full_name", "Seller"}, {"phone", sellerPhone}, {"password", "seller1"}},
                                        owner.access);
    ASSERT_EQ(created.status, 201) << created.body;
    EXPECT_EQ(created.data()["role"], "seller");
    const std::string sellerId = created.data()["id"];
    const Account seller = login(service(), sellerPhone, "seller1");

    const Reply list = service().call("GET", "/api/v1/users", std::nullopt, owner.access);
    ASSERT_EQ(list.status, 200);
    // The shop was registered by this very test, so its staff is exactly the owner and the seller
    // just added. The next check also relies on the owner being listed first.
    ASSERT_EQ(list.data().size(), 2u);
    EXPECT_EQ(list.data()[0]["role"], "owner");

    // A call that must be refused. A null `body` means the call is sent without one, and `token`
    // decides who is asking.
    struct Case {
        const char* name;
        std::string method, path;
        json body;
        std::string token;
        int status;
        const char* code;
    };
    // Every row is refused, so the account and the shop are unchanged when the loop ends. Two rows
    // have a seller patch their own id, to show that being the subject of the change gives no
    // right to make it. The owner is refused on their own account with a different code,
    // OWNER_LOCKED. The flag sent as 0 must fail validation and not be read as false, which would
    // switch the seller off.
    const Case cases[] = {
        {"seller lists staff", "GET", "/api/v1/users", nullptr, seller.access, 403, "OWNER_ONLY"},
        {"seller adds staff", "POST", "/api/v1/users", json{{"full_name", "X"}, {"phone", "+998911111111"}, {"password", "secret1"}},
         seller.access, 403, "OWNER_ONLY"},
        {"seller edits the shop", "PATCH", "/api/v1/shops/me", json{{"name", "X"}}, seller.access, 403, "OWNER_ONLY"},
        {"seller switches themselves on", "PATCH", "/api/v1/users/" + sellerId, json{{"is_active", true}}, seller.access,
         403, "OWNER_ONLY"},
        {"seller sets their own password", "PATCH", "/api/v1/users/" + sellerId, json{{"password", "mine123"}},
         seller.access, 403, "OWNER_ONLY"},
        {"owner touches the owner", "PATCH", "/api/v1/users/" + owner.userId, json{{"is_active", false}}, owner.access,
         403, "OWNER_LOCKED"},
        {"unknown user", "PATCH", "/api/v1/users/nobody", json{{"is_active", false}}, owner.access, 404, "NOT_FOUND"},
        {"active flag as a number", "PATCH", "/api/v1/users/" + sellerId, json{{"is_active", 0}}, owner.access, 422,
         "VALIDATION_FAILED"},
        {"staff with a taken phone", "POST", "/api/v1/users",
         json{{"full_name", "X"}, {"phone", sellerPhone}, {"password", "secret1"}}, owner.access, 409,
         "PHONE_ALREADY_EXISTS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A row's null body becomes an empty optional here; passing it on as it is would send the
        // JSON value null. The other branch is wrapped explicitly so that both sides of the
        // conditional have one type.
        const Reply r = service().call(c.method, c.path, c.body.is_null() ? std::nullopt : std::optional<json>(c.body), c.token);
        EXPECT_EQ(r.status, c.status) << r.body;
        EXPECT_EQ(r.code(), c.code);
    }

    // From here the seller is off, and the three ways in are tried in turn: the access token
    // issued earlier, the renewal, and a new sign-in. The tokens answer 401, while the sign-in
    // with the right password answers 403 with the reason, so the client can tell a closed account
    // from a mistyped password.
    const Reply off = service().call("PATCH", "/api/v1/users/" + sellerId, json{{"is_active", false}}, owner.access);
    ASSERT_EQ(off.status, 200) << off.body;
    EXPECT_EQ(off.data()["is_active"], false);
    EXPECT_EQ(service().call("GET", "/api/v1/auth/me", std::nullopt, seller.access).status, 401);
    EXPECT_EQ(service().call("POST", "/api/v1/auth/refresh", json{{"refresh_token", seller.refresh}}).status, 401);
    const Reply refused = service().call("POST", "/api/v1/auth/login", json{{"phone", sellerPhone}, {"password", "seller1"}});
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.code(), "USER_INACTIVE");

    // Active again with a new password: the old one no longer opens.
    ASSERT_EQ(service().call("PATCH", "/api/v1/users/" + sellerId, json{{"is_active", true}, {"password", "fresh12"}},
                            owner.access).status, 200);
    // One PATCH both reactivated the account and replaced the password. The two sign-ins separate
    // these effects: the old password gets 401 and no longer the 403 of an inactive user, and the
    // new one is accepted.
    EXPECT_EQ(service().call("POST", "/api/v1/auth/login", json{{"phone", sellerPhone}, {"password", "seller1"}}).status, 401);
    EXPECT_EQ(service().call("POST", "/api/v1/auth/login", json{{"phone", sellerPhone}, {"password", "fresh12"}}).status, 200);
}

// Fields are set first so that the second PATCH has something to keep and something to clear. That
// second call leaves the phone out and sends the address as null, which are two different
// requests: the phone keeps its value and the address becomes null.
TEST_P(ServiceAuth, updatesTheShopProfileAndClearsFieldsSentAsNull) {
    const Account owner = registerShop(service(), nextNumber());
    const Reply set = service().call("PATCH", "/api/v1/shops/me",
                                    json{{"name", " New name "}, {"phone", "+998901234567"}, {"address", "Bozor 1"}},
                                    owner.access);
    ASSERT_EQ(set.status, 200) << set.body;
    EXPECT_EQ(set.data()["name"], "New name");
    EXPECT_EQ(set.data()["phone"], "+998901234567");
    // Absent keeps, null clears.
    const Reply partly = service().call("PATCH", "/api/v1/shops/me", json{{"name", "N2"}, {"address", nullptr}}, owner.access);
    ASSERT_EQ(partly.status, 200) << partly.body;
    EXPECT_EQ(partly.data()["phone"], "+998901234567");
    EXPECT_TRUE(partly.data()["address"].is_null());
    // The new name is read back through another call, so the change must have been stored and not
    // merely echoed in the answer to the PATCH.
    EXPECT_EQ(service().call("GET", "/api/v1/auth/me", std::nullopt, owner.access).data()["shop"]["name"], "N2");
}

// Account deletion takes no token; the phone and password in the body identify the account. The
// wrong password is tried while the account exists, and the deletions run from seller to owner,
// because the owner's deletion takes the shop and its sellers with it.
TEST_P(ServiceAuth, deletingAccountsEndsTheirSessions) {
    const Account owner = registerShop(service(), nextNumber());
    const std::string sellerPhone = "+99894" + std::to_string(1000000 + nextNumber());
    ASSERT_EQ(service().call("POST", "/api/v1/users", json{{"full_name", "S"}, {"phone", sellerPhone}, {"password", "seller1"}},
                            owner.access).status, 201);
    const Account seller = login(service(), sellerPhone, "seller1");

    const Reply wrong = service().call("POST", "/api/v1/auth/delete-account", json{{"phone", owner.phone}, {"password", "nope!!"}});
    EXPECT_EQ(wrong.status, 401);
    EXPECT_EQ(wrong.code(), "INVALID_CREDENTIALS");

    // A seller's deletion leaves the shop.
    const Reply gone = service().call("POST", "/api/v1/auth/delete-account", json{{"phone", sellerPhone}, {"password", "seller1"}});
    ASSERT_EQ(gone.status, 200) << gone.body;
    // The reply names the time after which the data is purged. It is checked to be a string, not
    // for a particular time.
    EXPECT_TRUE(gone.data()["purge_after"].is_string());
    EXPECT_EQ(service().call("GET", "/api/v1/auth/me", std::nullopt, seller.access).status, 401);
    EXPECT_EQ(service().call("GET", "/api/v1/auth/me", std::nullopt, owner.access).status, 200);

    // The owner's deletion ends the shop; the phone may register anew.
    ASSERT_EQ(service().call("POST", "/api/v1/auth/delete-account", json{{"phone", owner.phone}, {"password", "secret1"}}).status, 200);
    // The three answers after the owner's deletion belong together: the token is dead, the old
    // credentials get 401, and the phone is free again. Without the last effect the registration
    // would be answered 409, as it is for a phone whose account still exists.
    EXPECT_EQ(service().call("GET", "/api/v1/auth/me", std::nullopt, owner.access).status, 401);
    EXPECT_EQ(service().call("POST", "/api/v1/auth/login", json{{"phone", owner.phone}, {"password", "secret1"}}).status, 401);
    EXPECT_EQ(service().call("POST", "/api/v1/auth/register",
                            json{{"shop_name", "Again"}, {"full_name", "O"}, {"phone", owner.phone}, {"password", "secret1"}})
                  .status,
              201);
}

// A device whose tokens were revoked because its seller was removed, its
// own account deleted or its shop deleted learns which, from the call it was
// making and from its token renewal: it must tell its user and act on it.
TEST_P(ServiceAuth, revokedTokensSayWhyTheAccountCanNoLongerAct) {
    // `code` does double duty: it is the error expected from both calls, and it selects which
    // action the loop performs to bring that error about. `purgeDate` marks the two deletions,
    // whose error details also have to carry a purge time.
    struct Case {
        const char* name;
        const char* code;
        bool purgeDate;
    };
    const Case cases[] = {{"seller removed", "USER_INACTIVE", false},
                          {"seller deleted their account", "ACCOUNT_DELETED", true},
                          {"owner deleted the shop", "SHOP_DELETED", true},
                          {"owner set the seller a new password", "PASSWORD_CHANGED", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The actions are destructive, so every round has its own owner and seller. The seller
        // signs in before the action is taken, which leaves tokens in hand that the action then
        // revokes.
        const Account owner = registerShop(service(), nextNumber());
        const std::string phone = "+99893" + std::to_string(1000000 + nextNumber());
        const Reply created = service().call("POST", "/api/v1/users",
                                             json{{"full_name", "S"}, {"phone", phone}, {"password", "seller1"}}, owner.access);
        ASSERT_EQ(created.status, 201);
        const Account seller = login(service(), phone, "seller1");
        // Held as a std::string so that the comparisons below compare the text; with the plain
        // pointer from the row, == would compare addresses.
        const std::string code = c.code;
        if (code == "USER_INACTIVE") {
            ASSERT_EQ(service().call("PATCH", "/api/v1/users/" + created.data()["id"].get<std::string>(),
                                     json{{"is_active", false}}, owner.access).status, 200);
        } else if (code == "PASSWORD_CHANGED") {
            ASSERT_EQ(service().call("PATCH", "/api/v1/users/" + created.data()["id"].get<std::string>(),
                                     json{{"password", "fresh12"}}, owner.access).status, 200);
        } else if (code == "ACCOUNT_DELETED") {
            ASSERT_EQ(service().call("POST", "/api/v1/auth/delete-account", json{{"phone", phone}, {"password", "seller1"}})
                          .status, 200);
        } else {
            ASSERT_EQ(service().call("POST", "/api/v1/auth/delete-account",
                                     json{{"phone", owner.phone}, {"password", "secret1"}}).status, 200);
        }
        const Reply me = service().call("GET", "/api/v1/auth/me", std::nullopt, seller.access);
        EXPECT_EQ(me.status, 401);
        EXPECT_EQ(me.code(), c.code);
        const Reply renewal = service().call("POST", "/api/v1/auth/refresh", json{{"refresh_token", seller.refresh}});
        EXPECT_EQ(renewal.status, 401);
        EXPECT_EQ(renewal.code(), c.code);
        if (c.purgeDate) {
            EXPECT_TRUE(me.body["error"]["details"]["purge_after"].is_string()) << me.body;
            // Both calls must give identical details, so it makes no difference whether a device
            // first learns of the deletion from an ordinary call or from its token renewal.
            EXPECT_EQ(me.body["error"]["details"], renewal.body["error"]["details"]);
        }
        if (code == "PASSWORD_CHANGED") {
            // A session begun after the change is not told of it; signed out, it is plainly refused.
            const Account again = login(service(), phone, "fresh12");
            EXPECT_EQ(service().call("GET", "/api/v1/auth/me", std::nullopt, again.access).status, 200);
            ASSERT_EQ(service().call("POST", "/api/v1/auth/logout", json{{"refresh_token", again.refresh}}).status, 200);
            EXPECT_EQ(service().call("POST", "/api/v1/auth/refresh", json{{"refresh_token", again.refresh}}).code(),
                      "INVALID_REFRESH_TOKEN");
        }
    }
}

// Why an account can no longer act is said only to the right password: a
// wrong one answers as a phone that never had an account, for sign-in and
// account deletion alike. A removed seller, a seller who deleted their
// account and the users of a deleted shop each learn theirs at sign-in,
// also on a device that signed out before it learnt of it.
TEST_P(ServiceAuth, signInSaysWhyAnAccountCannotActOnlyToItsPassword) {
    // From an address of its own: its wrong passwords count against no other test's.
    const auto ask = [&](const char* path, const std::string& phone, const std::string& password) {
        // This test makes ten calls from this address that end as wrong credentials: one for the
        // unknown phone, two in each of the four cases, and one for the old password at the end.
        // The service's limit per address has to leave room for them, or a 429 would take the
        // place of an expected 401. No account's phone gets more than two of them, which is below
        // the five failures that slow a phone down.
        return service().callFrom("127.0.0.43", "POST", path, json{{"phone", phone}, {"password", password}});
    };
    // The answer for a phone without an account is the yardstick: later wrong passwords are
    // compared with its whole body, so a difference in message or details counts as well as one in
    // the code. It is asserted fatally because the comparisons mean nothing if this answer is not
    // the plain refusal.
    const Reply nobody = ask("/api/v1/auth/login", "+998977777777", "wrong!!");
    ASSERT_EQ(nobody.status, 401);
    ASSERT_EQ(nobody.code(), "INVALID_CREDENTIALS");
    // `ownerSignsIn` chooses whose phone and password are tried after the action. It matters for
    // the deleted shop, where the owner who deleted it and the seller who did not must get the
    // same reason.
    struct Case {
        const char* name;
        const char* code;
        int status;
        bool ownerSignsIn;
    };
    const Case cases[] = {
        {"seller removed", "USER_INACTIVE", 403, false},
        {"seller deleted their account", "ACCOUNT_DELETED", 401, false},
        {"owner deleted the shop, its seller signs in", "SHOP_DELETED", 401, false},
        {"owner deleted the shop, the owner signs in", "SHOP_DELETED", 401, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Account owner = registerShop(service(), nextNumber());
        const std::string sellerPhone = "+99896" + std::to_string(1000000 + nextNumber());
        const Reply created = service().call(
            "POST", "/api/v1/users", json{{"full_name", "S"}, {"phone", sellerPhone}, {"password", "seller1"}}, owner.access);
        ASSERT_EQ(created.status, 201);
        const std::string sellerId = created.data()["id"];
        const std::string code = c.code;
        if (code == "USER_INACTIVE") {
            ASSERT_EQ(service().call("PATCH", "/api/v1/users/" + sellerId, json{{"is_active", false}}, owner.access).status,
                      200);
        } else if (code == "ACCOUNT_DELETED") {
            ASSERT_EQ(service().call("POST", "/api/v1/auth/delete-account",
                                     json{{"phone", sellerPhone}, {"password", "seller1"}}).status, 200);
        } else {
            ASSERT_EQ(service().call("POST", "/api/v1/auth/delete-account",
                                     json{{"phone", owner.phone}, {"password", "secret1"}}).status, 200);
        }
        const std::string phone = c.ownerSignsIn ? owner.phone : sellerPhone;
        const std::string password = c.ownerSignsIn ? "secret1" : "seller1";
        // Both calls that take a password are tried with a wrong one. If deletion answered
        // differently from sign-in, it would reveal what sign-in keeps back. The wrong passwords
        // come before the right one, so the account is already in its final state and the password
        // is all that differs between the answers.
        for (const char* path : {"/api/v1/auth/login", "/api/v1/auth/delete-account"}) {
            SCOPED_TRACE(path);
            const Reply wrong = ask(path, phone, "wrong!!");
            EXPECT_EQ(wrong.status, 401) << wrong.body;
            EXPECT_EQ(wrong.body, nobody.body) << "a wrong password tells nothing more than an unknown phone";
        }
        const Reply right = ask("/api/v1/auth/login", phone, password);
        EXPECT_EQ(right.status, c.status) << right.body;
        EXPECT_EQ(right.code(), c.code);
        EXPECT_FALSE(right.body.contains("data")) << "no session";
        if (code != "USER_INACTIVE") {
            EXPECT_TRUE(right.body["error"]["details"]["purge_after"].is_string()) << right.body;
            // The deleted shop's id tells a signed-out device which rows to remove.
            if (code == "SHOP_DELETED") {
                // value() returns an empty string when the key is absent, so a missing shop id
                // shows up as a failed comparison with the reply printed, where indexing a const
                // object by an absent key would be undefined.
                EXPECT_EQ(right.body["error"]["details"].value("shop_id", ""), owner.shopId) << right.body;
            }
        } else {
            // The removed seller cannot delete the account the owner keeps, and
            // is still there for the owner to bring back.
            const Reply deletion = ask("/api/v1/auth/delete-account", phone, password);
            EXPECT_EQ(deletion.status, 403) << deletion.body;
            EXPECT_EQ(deletion.code(), "USER_INACTIVE");
            ASSERT_EQ(service().call("PATCH", "/api/v1/users/" + sellerId, json{{"is_active", true}}, owner.access).status,
                      200);
            // Signing in again with the same password shows two things: the refused deletion left
            // the account in place, and switching it back on needs no new password.
            EXPECT_EQ(ask("/api/v1/auth/login", phone, password).status, 200);
        }
    }

    // A phone registered anew after its shop's deletion is the new account's:
    // the old password answers as any wrong one.
    const Account first = registerShop(service(), nextNumber());
    // The old account is deleted and the same phone registered with another password, so two
    // accounts have existed under one number. The earlier one must no longer be reported as
    // SHOP_DELETED, even to someone who knows its password.
    ASSERT_EQ(service().call("POST", "/api/v1/auth/delete-account", json{{"phone", first.phone}, {"password", "secret1"}})
                  .status,
              200);
    ASSERT_EQ(service().call("POST", "/api/v1/auth/register",
                             json{{"shop_name", "Again"}, {"full_name", "O"}, {"phone", first.phone}, {"password", "other12"}})
                  .status,
              201);
    const Reply old = ask("/api/v1/auth/login", first.phone, "secret1");
    EXPECT_EQ(old.body, nobody.body);
    EXPECT_EQ(ask("/api/v1/auth/login", first.phone, "other12").status, 200);
}

// Signs in from a chosen source address. The limits in the tests below are counted per address, so
// the caller has to say which client is asking.
Reply signIn(const ServiceClient& service, const std::string& from, const std::string& phone, const std::string& password) {
    return service.callFrom(from, "POST", "/api/v1/auth/login", json{{"phone", phone}, {"password", password}});
}

// Guesses slow down the phone and the address they come from; a client that
// has not failed still signs in with the right password.
class ServiceAbuse : public OnEveryStore {};

// The limits are set low so that each can be reached alone. Three guesses on the owner's phone
// reach the phone limit of 3 while the address stands at 3 of its 4, so the first 429 comes from
// the phone. The second part turns this round: four phones fail once each, which leaves every
// phone under its limit and brings the address to 4.
TEST_P(ServiceAbuse, slowsSignInsPerAddressWithoutLockingOutTheOwner) {
    ServiceConfig config;
    config.throttle.loginFailuresPerPhone = 3;
    config.throttle.loginFailuresPerAddress = 4;
    // A service of its own, because the small limits would disturb tests that share one. It starts
    // without accounts, which is why the fixed number 1 can be registered.
    InProcessService service(config);
    const Account owner = registerShop(service, 1);

    for (int i = 0; i < 3; ++i) EXPECT_EQ(signIn(service, "127.0.0.2", owner.phone, "guess" + std::to_string(i)).status, 401);
    // The guesser waits, even with the right password...
    EXPECT_EQ(signIn(service, "127.0.0.2", owner.phone, "secret1").status, 429);
    // ...and the owner, on a client that never failed, does not.
    EXPECT_EQ(signIn(service, "127.0.0.3", owner.phone, "secret1").status, 200);

    // One address trying a password on many phones is slowed by its own failures.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(signIn(service, "127.0.0.4", "+99890555000" + std::to_string(i), "secret1").status, 401);
    // This phone has not been tried yet, so the 429 is due to the address alone. The same phone
    // asked from a fresh address afterwards gets the ordinary 401, which confirms that the phone
    // itself is not held back.
    const Reply sprayed = signIn(service, "127.0.0.4", "+998905550009", "secret1");
    EXPECT_EQ(sprayed.status, 429);
    EXPECT_EQ(sprayed.code(), "TOO_MANY_ATTEMPTS");
    EXPECT_FALSE(sprayed.retryAfter.empty());
    EXPECT_EQ(signIn(service, "127.0.0.5", "+998905550009", "secret1").status, 401);
}

// Calls open to anybody that cost the service CPU or disk are limited per
// address, and the error reports kept are bounded.
TEST_P(ServiceAbuse, limitsRegistrationsPasswordCallsAndErrorReportsPerAddress) {
    // Each limit is a pair of a count and the time window it applies to. The password limit of 4
    // is above the registration limit of 2, so the third registration runs into its own limit and
    // not into that of the password calls. `clientErrorsKept` is a bound on storage and works
    // independently of the address limits.
    ServiceConfig config;
    config.throttle.registrationsPerAddress = {2, kHourMs};
    config.throttle.passwordCallsPerAddress = {4, kHourMs};
    config.throttle.clientErrorsPerAddress = {3, kHourMs};
    config.clientErrorsKept = 2;
    InProcessService service(config);
    // `n` is the last digit of the phone, so it has to stay a single digit for the number to keep
    // its length.
    const auto registration = [&](const std::string& from, int n) {
        return service.callFrom(from, "POST", "/api/v1/auth/register",
                                json{{"shop_name", "S"}, {"full_name", "F"}, {"phone", "+99897000000" + std::to_string(n)},
                                     {"password", "secret1"}});
    };
    EXPECT_EQ(registration("127.0.0.2", 1).status, 201);
    EXPECT_EQ(registration("127.0.0.2", 2).status, 201);
    const Reply third = registration("127.0.0.2", 3);
    EXPECT_EQ(third.status, 429);
    EXPECT_FALSE(third.retryAfter.empty());
    // The number refused a moment ago is accepted from another address. That shows the limit is
    // counted per address, and that the refused call did not leave the phone registered.
    EXPECT_EQ(registration("127.0.0.3", 3).status, 201);
    // Two registrations and two sign-ins used the address's password turns.
    EXPECT_EQ(signIn(service, "127.0.0.2", "+998970000001", "secret1").status, 200);
    // This sign-in is the fourth password call that counts: two registrations and two sign-ins.
    // The refused third registration took no turn, since with it this would be the fifth call and
    // would already answer 429.
    EXPECT_EQ(signIn(service, "127.0.0.2", "+998970000001", "secret1").status, 200);
    EXPECT_EQ(signIn(service, "127.0.0.2", "+998970000001", "secret1").status, 429);

    // The message has 4000 characters, the longest length accepted; a test further down has one of
    // 4001 refused. Large reports are used because what is being limited here is the space they
    // take.
    const json report{{"platform", "windows"}, {"message", std::string(4000, 'm')}, {"stack", std::string(20000, 's')}};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(service.callFrom("127.0.0.4", "POST", "/api/v1/client-errors", report).status, 201);
    EXPECT_EQ(service.callFrom("127.0.0.4", "POST", "/api/v1/client-errors", report).status, 429);
    EXPECT_EQ(service.callFrom("127.0.0.5", "POST", "/api/v1/client-errors", report).status, 201);
    // Four reports were accepted, three from the first address and one from the second, but the
    // store holds two. Acceptance and keeping are separate: a report over the bound is still
    // answered 201.
    EXPECT_EQ(service.clientErrorsKept(), 2);
}

}  // namespace
}  // namespace borvik::service::test

namespace borvik::service::test {
namespace {

// A service with a mail folder, a bot name and an update document.
class ServiceExtras : public OnEveryStore {
protected:
    // Everything the process is told about on its command line is prepared first. The update
    // document is written and closed before the start, so its content is flushed to disk whenever
    // the service reads it. Data, mail and document lie side by side in one temporary folder,
    // which gives each test a fresh service.
    void SetUp() override {
        mail = dir.path().toStdString() + "/mail";
        update = dir.path().toStdString() + "/version.json";
        FILE* f = std::fopen(update.c_str(), "w");
        std::fputs(R"({"version":"1.4.2","build":9,"url":"https://example.invalid/borvik.exe","notes":null})", f);
        std::fclose(f);
        service = std::make_unique<ServiceProcess>(dir.path().toStdString() + "/data",
                                                   std::vector<std::string>{"--mail-dir", mail, "--telegram-bot",
                                                                            "borvik_bot", "--update-file", update});
    }

    // The member has the same name as the free function and hides it inside the class, so the call
    // has to be qualified with the namespace.
    std::string lastCode(const std::string& email) { return test::lastCode(mail, email); }

    // Declared before `service` on purpose: members are destroyed in reverse order, so the service
    // object goes first and the folder it works in is removed after it.
    QTemporaryDir dir;
    std::string mail;
    std::string update;
    std::unique_ptr<ServiceProcess> service;
};

// One email goes through its three uses in order: attached to an account, used to sign in, used to
// reset the password. The order is required, because sign-in and reset send a code only to an
// email that an account already has.
TEST_P(ServiceExtras, emailCodesAttachSignInAndResetThroughTheMailFolder) {
    const Account a = registerShop(*service, 1);
    const Account b = registerShop(*service, 2);
    // The email is sent with outer blanks and capitals, and the code is then looked up under the
    // trimmed lower-case form. The mail must therefore be addressed to the normalised email, which
    // is also what the later calls use.
    ASSERT_EQ(service->call("POST", "/api/v1/auth/email/attach/request", json{{"email", " Aziz@Mail.uz "}}, a.access).status, 200);
    const std::string code = lastCode("aziz@mail.uz");
    ASSERT_EQ(code.size(), 6u);
    // The wrong code has to be wrong for certain: it is all zeros, unless the real code happens to
    // be that, and then it is all ones. The right code is accepted right after it, so one bad
    // guess does not spend the code.
    const Reply wrong = service->call("POST", "/api/v1/auth/email/attach/confirm",
                                      json{{"email", "aziz@mail.uz"}, {"code", code == "000000" ? "111111" : "000000"}}, a.access);
    EXPECT_EQ(wrong.status, 422);
    EXPECT_EQ(wrong.code(), "INVALID_CODE");
    const Reply attached = service->call("POST", "/api/v1/auth/email/attach/confirm", json{{"email", "aziz@mail.uz"}, {"code", code}}, a.access);
    ASSERT_EQ(attached.status, 200) << attached.body;
    EXPECT_EQ(attached.data()["email"], "aziz@mail.uz");
    // Used once only; another account cannot take the email.
    EXPECT_EQ(service->call("POST", "/api/v1/auth/email/attach/confirm", json{{"email", "aziz@mail.uz"}, {"code", code}}, a.access).code(), "INVALID_CODE");
    EXPECT_EQ(service->call("POST", "/api/v1/auth/email/attach/request", json{{"email", "aziz@mail.uz"}}, b.access).code(), "EMAIL_TAKEN");

    ASSERT_EQ(service->call("POST", "/api/v1/auth/email/login/request", json{{"email", "aziz@mail.uz"}}).status, 200);
    // The code is read after the request, since each request writes a new message and lastCode has
    // to find that one. The code used for attaching is already spent and would be refused.
    const Reply signedIn = service->call("POST", "/api/v1/auth/email/login/confirm", json{{"email", "aziz@mail.uz"}, {"code", lastCode("aziz@mail.uz")}});
    ASSERT_EQ(signedIn.status, 200) << signedIn.body;
    EXPECT_EQ(signedIn.data()["user"]["id"], a.userId);

    ASSERT_EQ(service->call("POST", "/api/v1/auth/password/reset/request", json{{"email", "aziz@mail.uz"}}).status, 200);
    const Reply reset = service->call("POST", "/api/v1/auth/password/reset/confirm",
                                      json{{"email", "aziz@mail.uz"}, {"code", lastCode("aziz@mail.uz")}, {"new_password", "newpass1"}});
    ASSERT_EQ(reset.status, 200) << reset.body;
    // Every session of the account ends, and says why.
    EXPECT_EQ(service->call("GET", "/api/v1/auth/me", std::nullopt, a.access).code(), "PASSWORD_CHANGED");
    EXPECT_EQ(service->call("POST", "/api/v1/auth/refresh", json{{"refresh_token", a.refresh}}).code(), "PASSWORD_CHANGED");
    // The session opened by the email code is checked apart from the one opened at registration.
    // The reset has to end sessions however they were begun.
    EXPECT_EQ(service->call("POST", "/api/v1/auth/refresh",
                            json{{"refresh_token", signedIn.data()["refresh_token"].get<std::string>()}}).code(),
              "PASSWORD_CHANGED");
    EXPECT_EQ(service->call("POST", "/api/v1/auth/login", json{{"phone", a.phone}, {"password", "newpass1"}}).status, 200);

    // An unknown email gets the same answer and no message.
    const int before = QDir(QString::fromStdString(mail)).entryList({"*.eml"}, QDir::Files).size();
    // The status matches that of a known email, so the answer does not disclose whether an account
    // has it. The difference is visible only in the folder, where the number of messages stays as
    // it was before.
    EXPECT_EQ(service->call("POST", "/api/v1/auth/email/login/request", json{{"email", "nobody@mail.uz"}}).status, 200);
    EXPECT_EQ(QDir(QString::fromStdString(mail)).entryList({"*.eml"}, QDir::Files).size(), before);
}

// The newest message to `email`: its subject (decoded when the header had to
// encode it) and its text.
std::pair<QString, QString> newestMail(const std::string& mailDir, const std::string& email) {
    // Stays a pair of empty strings when no message to the email is found, so a caller comparing
    // the subject fails on the comparison.
    std::pair<QString, QString> found;
    // The files come sorted by name and a later match overwrites an earlier one, so the last name
    // wins. This gives the newest message as long as the mail files are named in the order they
    // are written.
    for (const QFileInfo& file :
         QDir(QString::fromStdString(mailDir)).entryInfoList({"*.eml"}, QDir::Files, QDir::Name)) {
        QFile f(file.absoluteFilePath());
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QString message = QString::fromUtf8(f.readAll());
        if (!message.contains(QString::fromStdString("To: " + email + "\r\n"))) continue;
        // Takes the rest of the header line up to the line break. A plain ASCII subject such as
        // "Borvik code" is used as captured; a Cyrillic one arrives as a base64 encoded word and
        // is decoded below. The pattern is anchored at both ends, so it covers a subject made of a
        // single encoded word.
        QString subject = QRegularExpression(QStringLiteral("Subject: ([^\r\n]*)")).match(message).captured(1);
        if (const auto encoded =
                QRegularExpression(QStringLiteral("^=\\?UTF-8\\?B\\?([A-Za-z0-9+/=]*)\\?=$")).match(subject);
            encoded.hasMatch()) {
            subject = QString::fromUtf8(QByteArray::fromBase64(encoded.captured(1).toLatin1()));
        }
        // Headers end at the first empty line. Section 1 runs from there to the end of the
        // message, so empty lines within the text are kept.
        found = {subject, message.section(QStringLiteral("\r\n\r\n"), 1)};
    }
    return found;
}

// A code's message is written in the language the client asks in: the
// body's "language", else the first language of Accept-Language this
// service writes; English for any other, as before.
TEST_P(ServiceExtras, emailCodesAreWrittenInTheLanguageAsked) {
    // The rows cover which source decides. In the third, the body's "en" wins over a header asking
    // for Russian. In the fifth, German is passed over and "uz-Latn-UZ" counts as Uzbek by its
    // first part. In the sixth, an unsupported language in the body leads to English. `text` holds
    // %1 where the code of the actual message is filled in.
    const struct {
        const char* language;  // "" sends none
        const char* acceptLanguage;
        const char* subject;
        const char* text;
    } cases[] = {
        {"uz", "", "Borvik kodi", "Sizning kodingiz: %1\r\nKod 15 daqiqa amal qiladi."},
        {"ru", "", "Код Borvik", "Ваш код: %1\r\nОн действует 15 минут."},
        {"en", "ru", "Borvik code", "Your code: %1\r\nIt is valid for 15 minutes."},
        {"", "ru-RU,ru;q=0.9,en;q=0.8", "Код Borvik", "Ваш код: %1\r\nОн действует 15 минут."},
        {"", "de-DE, uz-Latn-UZ;q=0.8", "Borvik kodi", "Sizning kodingiz: %1\r\nKod 15 daqiqa amal qiladi."},
        {"fr", "", "Borvik code", "Your code: %1\r\nIt is valid for 15 minutes."},
        {"", "", "Borvik code", "Your code: %1\r\nIt is valid for 15 minutes."},
    };
    // Posts with httplib directly in order to set Accept-Language. The body is taken by value, so
    // adding the language leaves the caller's json alone. The result is the status, or -1 when no
    // reply came, which fails the comparison with 200 instead of reading an absent response.
    const auto ask = [this](const std::string& path, json body, const char* language, const char* acceptLanguage,
                            const std::string& token) {
        if (*language) body["language"] = language;
        httplib::Client client(service->host(), service->port());
        httplib::Headers headers;
        if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
        if (*acceptLanguage) headers.emplace("Accept-Language", acceptLanguage);
        const auto r = client.Post(path.c_str(), headers, body.dump(), "application/json");
        return r ? r->status : -1;
    };
    // Raised before each use, so the seven rows register the numbers 61 to 67 and the account
    // after the loop gets 68. The number also goes into the email, which gives every row an
    // address of its own and keeps newestMail from finding another row's message.
    int n = 60;
    for (const auto& c : cases) {
        const Account a = registerShop(*service, ++n);
        const std::string email = "lang" + std::to_string(n) + "@mail.uz";
        ASSERT_EQ(
            ask("/api/v1/auth/email/attach/request", json{{"email", email}}, c.language, c.acceptLanguage, a.access),
            200);
        const auto [subject, text] = newestMail(mail, email);
        const std::string code = lastCode(email);
        EXPECT_EQ(subject.toStdString(), c.subject) << c.language << " / " << c.acceptLanguage;
        // The expected text is built with the code that lastCode read from the same mail, and the
        // mail's text is trimmed because it may end in line breaks. The line break inside the text
        // remains and has to match.
        EXPECT_EQ(text.trimmed().toStdString(),
                  QString::fromUtf8(c.text).arg(QString::fromStdString(code)).toStdString())
            << c.language << " / " << c.acceptLanguage;
    }

    // Sign-in and reset codes alike.
    const Account a = registerShop(*service, ++n);
    ASSERT_EQ(ask("/api/v1/auth/email/attach/request", json{{"email", "lang@mail.uz"}}, "", "", a.access), 200);
    // The email must be attached to the account before the two requests that follow; for an
    // unknown one they would also answer 200 but write no message.
    ASSERT_EQ(service
                  ->call("POST", "/api/v1/auth/email/attach/confirm",
                         json{{"email", "lang@mail.uz"}, {"code", lastCode("lang@mail.uz")}}, a.access)
                  .status,
              200);
    ASSERT_EQ(ask("/api/v1/auth/email/login/request", json{{"email", "lang@mail.uz"}}, "ru", "", {}), 200);
    // The messages to this email change language each time: English for attaching, Russian for
    // sign-in, Uzbek for the reset. If a request wrote nothing, the previous message would be
    // found and its subject would not match.
    EXPECT_EQ(newestMail(mail, "lang@mail.uz").first.toStdString(), "Код Borvik");
    ASSERT_EQ(ask("/api/v1/auth/password/reset/request", json{{"email", "lang@mail.uz"}}, "", "uz", {}), 200);
    EXPECT_EQ(newestMail(mail, "lang@mail.uz").first.toStdString(), "Borvik kodi");
}

TEST_P(ServiceExtras, linkCodesUpdateDocumentAndClientErrors) {
    const Account a = registerShop(*service, 3);
    const Reply link = service->call("POST", "/api/v1/telegram/link-code", std::nullopt, a.access);
    ASSERT_EQ(link.status, 200) << link.body;
    const std::string code = link.data()["code"];
    EXPECT_EQ(code.size(), 8u);
    EXPECT_EQ(link.data()["bot_username"], "borvik_bot");
    EXPECT_EQ(link.data()["deep_link"], "https://t.me/borvik_bot?start=" + code);
    // A second request must give a different code, not repeat the one still outstanding. The call
    // after it leaves out the token and is refused, since a link code belongs to a signed-in
    // account.
    EXPECT_NE(service->call("POST", "/api/v1/telegram/link-code", std::nullopt, a.access).data()["code"], code);
    EXPECT_EQ(service->call("POST", "/api/v1/telegram/link-code").status, 401);

    const Reply version = service->call("GET", "/app/version.json");
    ASSERT_EQ(version.status, 200);
    // The document is served as it stands in the file written by SetUp, with `build` at the top
    // level and without the `data` wrapper that the API replies use.
    EXPECT_EQ(version.body["build"], 9);
    EXPECT_FALSE(version.body.contains("data"));

    struct Case {
        const char* name;
        json body;
        int status;
    };
    // The two accepted rows show that stack and version may be null and the context empty. The
    // refused rows go one past a limit, with 4001 characters for a message and 201 for a context,
    // or send a number where text is expected. The reports carry no token, so a client can report
    // an error before anyone has signed in.
    const Case cases[] = {
        {"a full report", {{"platform", "windows"}, {"message", "TypeError: x"}, {"stack", "a\nb"}, {"app_version", "1.4.1+8"}, {"context", "async"}}, 201},
        {"stack and version null", {{"platform", "windows"}, {"message", "E"}, {"stack", nullptr}, {"app_version", nullptr}, {"context", ""}}, 201},
        {"message over 4000", {{"platform", "windows"}, {"message", std::string(4001, 'm')}}, 422},
        {"context over 200", {{"platform", "windows"}, {"message", "E"}, {"context", std::string(201, 'c')}}, 422},
        {"message a number", {{"platform", "windows"}, {"message", 5}}, 422},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(service->call("POST", "/api/v1/client-errors", c.body).status, c.status);
    }
}

class ServiceEmailOff : public OnEveryStore {};

// The process is started with a data folder and no other option, so neither email nor the update
// document is configured. The version call at the end therefore answers 404.
TEST_P(ServiceEmailOff, answersEmailDisabledWithoutAMailFolder) {
    QTemporaryDir dir;
    ServiceProcess service(dir.path().toStdString());
    const Account a = registerShop(service, 1);
    struct Case {
        const char* path;
        json body;
        std::string token;
    };
    // The attach request needs a signed-in account and so carries a token; the other three are
    // open calls. The last row confirms a made-up code and must still hear EMAIL_DISABLED, not
    // that the code is invalid.
    const Case cases[] = {
        {"/api/v1/auth/email/attach/request", {{"email", "a@b.uz"}}, a.access},
        {"/api/v1/auth/email/login/request", {{"email", "a@b.uz"}}, ""},
        {"/api/v1/auth/password/reset/request", {{"email", "a@b.uz"}}, ""},
        {"/api/v1/auth/email/login/confirm", {{"email", "a@b.uz"}, {"code", "123456"}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(service.call("POST", c.path, c.body, c.token).code(), "EMAIL_DISABLED");
    }
    EXPECT_EQ(service.call("GET", "/app/version.json").status, 404);
}

// Tests written with TEST_P run only for suites that are instantiated with parameters, so a new
// suite in this file needs a line here as well.
BORVIK_ON_EVERY_STORE(ServiceAuth);
BORVIK_ON_EVERY_STORE(ServiceAbuse);
BORVIK_ON_EVERY_STORE(ServiceExtras);
BORVIK_ON_EVERY_STORE(ServiceEmailOff);

}  // namespace
}  // namespace borvik::service::test
