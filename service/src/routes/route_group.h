#pragma once

// What the service's resources share. Each resource (accounts, sync, users
// and shop, Telegram, the app's own calls) is a RouteGroup in a file of its
// own that registers its routes; the helpers below give them one envelope,
// one way to read a body and one bearer check.
//
// @code
// class ThingRoutes final : public RouteGroup {
//     using RouteGroup::RouteGroup;
//     void mount(httplib::Server& server) override {
//         server.Get(api + "/things", handle([this](const httplib::Request& req, httplib::Response& res) {
//             const Session s = bearer(req);
//             sendData(res, ojson::array());
//         }));
//     }
// };
// @endcode

#include "auth.h"
#include "service.h"
#include "store.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <semaphore>
#include <string>

namespace borvik::service::routes {

using json = nlohmann::json;
using ojson = nlohmann::ordered_json;

// A failure answered with the error envelope.
struct ApiError {
    int status;
    std::string code;
    ojson details;
};

[[noreturn]] void fail(int status, const std::string& code, ojson details = nullptr);
[[noreturn]] void invalidField(const std::string& field, const std::string& message);
void sendData(httplib::Response& res, const ojson& data, int status = 200);
void sendError(httplib::Response& res, const ApiError& e);
// Hands the finished body to the library, gzip-compressed when the client takes it.
void encodeBody(const httplib::Request& req, httplib::Response& res);

// The body as a JSON object; refuses malformed, too deeply nested and non-object bodies.
json bodyObject(const httplib::Request& req);
// A text member: trimmed when asked, within the bounds (UTF-16 code units).
std::string requiredText(const json& body, const char* key, int minLength, int maxLength, bool trim = false);
std::string requiredPhone(const json& body, const char* key = "phone");
// A password as every route takes it: no control characters, at most 256
// bytes, at least `minLength` characters (a new one 6; sign-in any).
std::string requiredPassword(const json& body, const char* key, int minLength = 6);
std::string requiredEmail(const json& body);
std::string isoAfter(std::int64_t seconds);

ojson userJson(const UserRecord& u);
ojson shopJson(const ShopRecord& s);

[[noreturn]] void tooMany(httplib::Response& res, int wait);
// Throws 429 when the limiter has no turn left for the key.
void takeTurn(RateLimiter& limiter, const std::string& key, httplib::Response& res);

struct Session {
    UserRecord user;
    ShopRecord shop;
};

// What every group reaches: the store, the configuration, the turns handlers
// run in, and the log. Owned by the Service, which outlives its groups.
struct RouteContext {
    Store& store;
    const ServiceConfig& config;
    std::counting_semaphore<>& turns;
    std::counting_semaphore<>& hashTurns;
    std::function<void(const std::string&)> log;
};

class RouteGroup {
public:
    explicit RouteGroup(const RouteContext& context);
    virtual ~RouteGroup() = default;
    RouteGroup(const RouteGroup&) = delete;
    RouteGroup& operator=(const RouteGroup&) = delete;

    virtual void mount(httplib::Server& server) = 0;

protected:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    static inline const std::string api = "/api/v1";

    // A handler run in its turn (at most `workers` at once), its failures
    // answered with the error envelope and its answer encoded.
    httplib::Server::Handler handle(Handler fn) const;
    // The same with a body read through the bounded reader first.
    httplib::Server::HandlerWithContentReader handleBody(Handler fn) const;
    // A handler that hashes passwords: in turns of its own, so a flood of
    // sign-ins leaves the other calls theirs.
    httplib::Server::HandlerWithContentReader hashingBody(Handler fn) const;

    // The signed-in user and shop of the request's bearer token.
    Session bearer(const httplib::Request& req) const;
    static void ownerOnly(const Session& s);
    // 401 SHOP_DELETED (with "purge_after" and "shop_id") or ACCOUNT_DELETED
    // (with "purge_after") or
    // USER_INACTIVE when the account can no longer act, whatever its token.
    void failIfGone(const std::optional<UserRecord>& user, const std::optional<ShopRecord>& shop) const;
    // 401 PASSWORD_CHANGED when the revoked `token` was issued before its
    // user's password last changed: the change signed that device out.
    void failIfPasswordChanged(const TokenRecord& token) const;
    // A new token pair; `family` ties a refresh chain together.
    ojson issue(const UserRecord& user, const ShopRecord& shop, std::string family) const;

    Store& m_store;
    const ServiceConfig& m_config;

private:
    httplib::Server::Handler handleIn(std::counting_semaphore<>& turns, Handler fn) const;
    httplib::Server::HandlerWithContentReader readingBody(httplib::Server::Handler inner) const;

    std::counting_semaphore<>& m_turns;
    std::counting_semaphore<>& m_hashTurns;
    std::function<void(const std::string&)> m_log;
};

std::unique_ptr<RouteGroup> authRoutes(const RouteContext& context);
std::unique_ptr<RouteGroup> syncRoutes(const RouteContext& context);
std::unique_ptr<RouteGroup> usersRoutes(const RouteContext& context);
std::unique_ptr<RouteGroup> telegramRoutes(const RouteContext& context);
std::unique_ptr<RouteGroup> appRoutes(const RouteContext& context);

}  // namespace borvik::service::routes
