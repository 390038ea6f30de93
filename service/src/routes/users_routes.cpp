// The shop's users (the owner's staff call) and the shop's own profile.

#include "route_group.h"

#include "sync_rules.h"

#include "core/utils/ids.h"

namespace borvik::service::routes {

namespace {

class UsersRoutes final : public RouteGroup {
public:
    explicit UsersRoutes(const RouteContext& context)
        : RouteGroup(context),
          m_staffPasswords(m_store, "staff-passwords-shop", m_config.throttle.staffPasswordsPerShop) {}
    void mount(httplib::Server& server) override;

private:
    // Every new seller and new password is a hash: a shop's owner may not
    // take the hashing turns every shop shares.
    RateLimiter m_staffPasswords;
};

void UsersRoutes::mount(httplib::Server& server) {
    server.Get(api + "/users", handle([this](const httplib::Request& req, httplib::Response& res) {
        const Session s = bearer(req);
        ownerOnly(s);
        ojson users = ojson::array();
        for (const UserRecord& u : m_store.usersOfShop(s.shop.id)) users.push_back(userJson(u));
        sendData(res, users);
    }));

    server.Post(api + "/users", hashingBody([this](const httplib::Request& req, httplib::Response& res) {
        const Session s = bearer(req);
        ownerOnly(s);
        const json body = bodyObject(req);
        const std::string fullName = requiredText(body, "full_name", 1, 200, true);
        const std::string phone = requiredPhone(body);
        const std::string password = requiredPassword(body, "password");
        // The turn first: a look-up before it would tell any owner, without
        // limit, whether a phone has an account anywhere. Once the turns are
        // spent every phone gets the same answer.
        takeTurn(m_staffPasswords, s.shop.id, res);
        if (m_store.userByPhone(phone)) {
            fail(409, "PHONE_ALREADY_EXISTS", ojson::array({ojson{{"field", "phone"}, {"message", "already registered"}}}));
        }
        UserRecord user{newId().toStdString(), s.shop.id, phone, fullName, std::nullopt, "seller", true,
                        hashPassword(password), isoNow(), std::nullopt};
        try {
            m_store.insertUser(user);
        } catch (const UniqueTaken&) {
            fail(409, "PHONE_ALREADY_EXISTS", ojson::array({ojson{{"field", "phone"}, {"message", "already registered"}}}));
        }
        sendData(res, userJson(user), 201);
    }));

    server.Patch(api + R"(/users/([^/]+))",
                 hashingBody([this](const httplib::Request& req, httplib::Response& res) {
                     const Session s = bearer(req);
                     ownerOnly(s);
                     auto target = m_store.userById(req.matches[1].str());
                     if (!target || target->shopId != s.shop.id || target->deletedAt) {
                         fail(404, "NOT_FOUND", "no such user in this shop");
                     }
                     if (target->role == "owner") fail(403, "OWNER_LOCKED", "the owner's account is not changed here");
                     const json body = bodyObject(req);
                     // Only what the request changes is written: a password
                     // set at the same time as a deactivation on another
                     // device must not write back the flag it read.
                     UserChange change;
                     if (const auto it = body.find("is_active"); it != body.end()) {
                         if (!it->is_boolean()) invalidField("is_active", "must be true or false");
                         change.isActive = it->get<bool>();
                         change.signOut = !*change.isActive;
                     }
                     if (body.contains("password")) {
                         const std::string password = requiredPassword(body, "password");
                         takeTurn(m_staffPasswords, s.shop.id, res);
                         change.passwordHash = hashPassword(password);
                         change.signOut = true;
                         change.passwordChangedAtMs = nowMs();
                     }
                     const auto changed = m_store.changeUser(target->id, change);
                     if (!changed) fail(404, "NOT_FOUND", "no such user in this shop");
                     sendData(res, userJson(*changed));
                 }));

    server.Patch(api + "/shops/me", handleBody([this](const httplib::Request& req, httplib::Response& res) {
        Session s = bearer(req);
        ownerOnly(s);
        const json body = bodyObject(req);
        s.shop.name = requiredText(body, "name", 1, 200, true);
        if (const auto it = body.find("phone"); it != body.end()) {
            if (it->is_null()) s.shop.phone.reset();
            else s.shop.phone = requiredPhone(body);
        }
        if (const auto it = body.find("address"); it != body.end()) {
            if (it->is_null()) s.shop.address.reset();
            else s.shop.address = requiredText(body, "address", 0, 500);
        }
        m_store.updateShop(s.shop);
        sendData(res, shopJson(s.shop));
    }));
}

}  // namespace

std::unique_ptr<RouteGroup> usersRoutes(const RouteContext& context) {
    return std::make_unique<UsersRoutes>(context);
}

}  // namespace borvik::service::routes
