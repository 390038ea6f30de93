#include "route_group.h"

#include "http_server.h"
#include "sync_rules.h"

#include "core/utils/column_bounds.h"
#include "core/utils/gzip.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace borvik::service::routes {

namespace {

constexpr int kMaxDepth = 32;

}  // namespace


[[noreturn]] void fail(int status, const std::string& code, ojson details) {
    throw ApiError{status, code, std::move(details)};
}

[[noreturn]] void invalidField(const std::string& field, const std::string& message) {
    fail(422, "VALIDATION_FAILED", ojson::array({ojson{{"field", field}, {"message", message}}}));
}

void sendData(httplib::Response& res, const ojson& data, int status) {
    res.status = status;
    res.set_content(ojson{{"data", data}}.dump(), "application/json");
}

void sendError(httplib::Response& res, const ApiError& e) {
    res.status = e.status;
    res.set_content(ojson{{"error", ojson{{"code", e.code}, {"details", e.details}}}}.dump(), "application/json");
}

namespace {

// Whether an Accept-Encoding header lets the answer be gzip-compressed ("gzip"
// or "*", without q=0).
bool acceptsGzip(const std::string& header) {
    std::istringstream items(header);
    std::string item;
    while (std::getline(items, item, ',')) {
        const auto semicolon = item.find(';');
        std::string name = item.substr(0, semicolon);
        name.erase(0, name.find_first_not_of(" \t"));
        name.erase(name.find_last_not_of(" \t") + 1);
        if (name != "gzip" && name != "*") continue;
        if (semicolon == std::string::npos) return true;
        std::string params = item.substr(semicolon + 1);
        params.erase(std::remove_if(params.begin(), params.end(), [](char c) { return c == ' ' || c == '\t'; }),
                     params.end());
        if (params.rfind("q=", 0) != 0) return true;
        return std::strtod(params.c_str() + 2, nullptr) > 0;
    }
    return false;
}


}  // namespace

// Hands the answer's body to the HTTP library as a sized provider, gzip-compressed
// when the client accepts it and the body is worth it. The library would
// otherwise compress every body itself, choosing brotli at its slowest quality for
// clients that accept it (Qt does): several milliseconds of CPU per pulled or
// pushed row, most of a sync's time. A sized provider is sent as it stands.
// 15 Dec 2026, sync_bench 10000/0: push 24.1 -> 6.2 s, pull 17.6 -> 1.5 s,
// the service's CPU 0.85 -> 0.11 of the wall time.
void encodeBody(const httplib::Request& req, httplib::Response& res) {
    constexpr size_t kCompressFrom = 1024;
    if (res.body.empty()) return;
    auto body = std::make_shared<std::string>(std::move(res.body));
    res.body.clear();
    if (body->size() >= kCompressFrom && acceptsGzip(req.get_header_value("Accept-Encoding"))) {
        if (auto packed = gzipCompressed(*body)) {
            *body = std::move(*packed);
            res.set_header("Content-Encoding", "gzip");
        }
    }
    res.set_header("Vary", "Accept-Encoding");
    const std::string type = res.get_header_value("Content-Type");
    res.headers.erase("Content-Type");
    res.set_content_provider(body->size(), type.empty() ? "application/json" : type,
                             [body](size_t offset, size_t length, httplib::DataSink& sink) {
                                 return sink.write(body->data() + offset, std::min(length, body->size() - offset));
                             });
}

// The body as a JSON object; refuses malformed, too deeply nested and non-object bodies.
json bodyObject(const httplib::Request& req) {
    if (req.body.empty()) fail(400, "INVALID_JSON", "the body must be a JSON object");
    bool tooDeep = false;
    json body = json::parse(
        req.body,
        [&](int depth, json::parse_event_t event, json&) {
            // `depth` is the number of objects and lists around the event: an
            // object or list that starts at depth 32 is the 33rd level.
            const bool opens = event == json::parse_event_t::object_start || event == json::parse_event_t::array_start;
            if (opens && depth >= kMaxDepth) tooDeep = true;
            return !tooDeep;
        },
        false);
    if (tooDeep) fail(400, "JSON_TOO_DEEP", "nesting deeper than " + std::to_string(kMaxDepth));
    if (body.is_discarded()) fail(400, "INVALID_JSON", "the body is not valid JSON");
    if (!body.is_object()) fail(400, "INVALID_JSON", "the body must be a JSON object");
    return body;
}

// A text member: trimmed when asked, within the bounds (UTF-16 code units).
std::string requiredText(const json& body, const char* key, int minLength, int maxLength, bool trim) {
    const auto it = body.find(key);
    if (it == body.end() || it->is_null()) invalidField(key, "is required");
    if (!it->is_string()) invalidField(key, "must be a text");
    std::string text = it->get<std::string>();
    // A NUL would reach PostgreSQL as the end of a C string, the text cut short.
    if (bounds::hasControlCharacters(text)) invalidField(key, "must not hold control characters");
    if (trim) text = QString::fromStdString(text).trimmed().toStdString();
    const qsizetype length = utf16Length(text);
    if (length < minLength) invalidField(key, minLength <= 1 ? "is required" : "is too short");
    if (length > maxLength) invalidField(key, "is too long");
    return text;
}

namespace {

bool isPhone(const std::string& phone) {
    thread_local const QRegularExpression shape(QStringLiteral("^\\+\\d{9,15}$"));
    return shape.match(QString::fromStdString(phone)).hasMatch();
}


}  // namespace
std::string requiredPhone(const json& body, const char* key) {
    const std::string phone = requiredText(body, key, 1, 20);
    if (!isPhone(phone)) invalidField(key, "must be + and 9 to 15 digits");
    return phone;
}

std::string requiredPassword(const json& body, const char* key, int minLength) {
    const auto it = body.find(key);
    if (it == body.end() || !it->is_string()) invalidField(key, "is required");
    const std::string password = it->get<std::string>();
    // The one rule of every route that takes a password, sign-in included:
    // a password another route took could never be typed at sign-in.
    if (bounds::hasControlCharacters(password)) invalidField(key, "must not hold control characters");
    if (utf16Length(password) < minLength) {
        invalidField(key, minLength <= 1 ? "is required" : "must have at least " + std::to_string(minLength) + " characters");
    }
    if (password.size() > 256) invalidField(key, "is too long");
    return password;
}

std::string requiredEmail(const json& body) {
    std::string email = requiredText(body, "email", 3, 254, true);
    thread_local const QRegularExpression shape(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    const QString q = QString::fromStdString(email);
    if (!shape.match(q).hasMatch()) invalidField("email", "is not an email");
    return q.toLower().toStdString();
}

std::string isoAfter(std::int64_t seconds) {
    return QDateTime::currentDateTimeUtc()
        .addSecs(seconds)
        .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"))
        .toStdString();
}

namespace {

ojson optionalJson(const std::optional<std::string>& value) {
    return value ? ojson(*value) : ojson(nullptr);
}


}  // namespace
ojson userJson(const UserRecord& u) {
    return ojson{{"id", u.id},         {"shop_id", u.shopId}, {"phone", u.phone},         {"full_name", u.fullName},
                 {"email", optionalJson(u.email)}, {"role", u.role}, {"is_active", u.isActive}, {"created_at", u.createdAt}};
}

ojson shopJson(const ShopRecord& s) {
    return ojson{{"id", s.id},
                 {"name", s.name},
                 {"phone", optionalJson(s.phone)},
                 {"address", optionalJson(s.address)},
                 {"currency", s.currency},
                 {"created_at", s.createdAt}};
}


namespace {

// Holds a turn of a semaphore for a scope.
class Turn {
public:
    explicit Turn(std::counting_semaphore<>& turns) : m_turns(turns) { m_turns.acquire(); }
    ~Turn() { m_turns.release(); }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

private:
    std::counting_semaphore<>& m_turns;
};


}  // namespace
[[noreturn]] void tooMany(httplib::Response& res, int wait) {
    res.set_header("Retry-After", std::to_string(wait));
    fail(429, "TOO_MANY_ATTEMPTS", ojson{{"retry_after", wait}});
}

// Throws 429 when the limiter has no turn left for the key.
void takeTurn(RateLimiter& limiter, const std::string& key, httplib::Response& res) {
    if (const int wait = limiter.take(key, nowMs()); wait > 0) tooMany(res, wait);
}

RouteGroup::RouteGroup(const RouteContext& context)
    : m_store(context.store),
      m_config(context.config),
      m_turns(context.turns),
      m_hashTurns(context.hashTurns),
      m_log(context.log) {}

httplib::Server::Handler RouteGroup::handleIn(std::counting_semaphore<>& turns, Handler fn) const {
    return [this, &turns, fn = std::move(fn)](const httplib::Request& req, httplib::Response& res) {
        try {
            Turn turn(turns);
            fn(req, res);
        } catch (const ApiError& e) {
            sendError(res, e);
        } catch (const std::exception& e) {
            m_log("failed " + req.method + " " + req.path + ": " + e.what());
            sendError(res, ApiError{500, "INTERNAL", nullptr});
        }
        encodeBody(req, res);
    };
}

httplib::Server::Handler RouteGroup::handle(Handler fn) const {
    return handleIn(m_turns, std::move(fn));
}

httplib::Server::HandlerWithContentReader RouteGroup::handleBody(Handler fn) const {
    return readingBody(handleIn(m_turns, std::move(fn)));
}

httplib::Server::HandlerWithContentReader RouteGroup::hashingBody(Handler fn) const {
    return readingBody(handleIn(m_hashTurns, std::move(fn)));
}

// Routes that take a body read it through the library's content reader,
// which inflates a compressed body as it arrives. The library bounds only
// the bytes that arrive (the payload limit), so a few kilobytes of gzip
// could inflate to gigabytes; here the inflated bytes are counted and
// the read stops at the same limit.
httplib::Server::HandlerWithContentReader RouteGroup::readingBody(httplib::Server::Handler inner) const {
    return [inner = std::move(inner), limit = m_config.maxBodyBytes](
               const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
        if (req.is_multipart_form_data()) {
            // Left unread: the connection cannot serve another request after it.
            connection::closeAfterAnswer();
            sendError(res, ApiError{415, "UNSUPPORTED_MEDIA_TYPE", "the body must be JSON"});
            encodeBody(req, res);
            return;
        }
        std::string body;
        bool overLimit = false;
        const bool read = reader([&](const char* data, size_t length) {
            if (length > limit - body.size()) {
                overLimit = true;
                return false;
            }
            body.append(data, length);
            return true;
        });
        if (!read) {
            connection::closeAfterAnswer();
            // The library sets 413 itself when the announced length is over.
            if (overLimit || res.status == 413 || connection::overByteLimit()) {
                sendError(res, ApiError{413, "PAYLOAD_TOO_LARGE", nullptr});
            } else if (connection::timedOut()) {
                sendError(res, ApiError{408, "REQUEST_TIMEOUT", "the body came too slowly"});
            } else {
                sendError(res, ApiError{400, "BAD_REQUEST", nullptr});
            }
            encodeBody(req, res);
            return;
        }
        httplib::Request withBody = req;
        withBody.body = std::move(body);
        inner(withBody, res);
    };
}

Session RouteGroup::bearer(const httplib::Request& req) const {
    const std::string header = req.get_header_value("Authorization");
    const std::string prefix = "Bearer ";
    if (header.compare(0, prefix.size(), prefix) != 0 || header.size() == prefix.size()) {
        fail(401, "UNAUTHORIZED", "a bearer token is required");
    }
    const auto token = m_store.token(secretHash(header.substr(prefix.size())));
    if (!token || token->kind != "access") fail(401, "UNAUTHORIZED", "the token is not valid");
    const auto user = m_store.userById(token->userId);
    const auto shop = user ? m_store.shop(user->shopId) : std::nullopt;
    // Told before the token's own state: removing a seller or deleting the
    // shop revokes the tokens, and the device must learn why it lost them.
    failIfGone(user, shop);
    if (token->revoked) {
        failIfPasswordChanged(*token);
        fail(401, "UNAUTHORIZED", "the token is not valid");
    }
    if (token->expiresAt <= nowMs()) fail(401, "TOKEN_EXPIRED", "the token has expired");
    if (!user || !shop) fail(401, "UNAUTHORIZED", "the account no longer exists");
    return Session{*user, *shop};
}

void RouteGroup::failIfGone(const std::optional<UserRecord>& user, const std::optional<ShopRecord>& shop) const {
    if (shop && shop->deletedAt) {
        // Which shop: a device signed out before it learnt of the deletion
        // removes that shop's rows when told at sign-in.
        fail(401, "SHOP_DELETED", ojson{{"purge_after", optionalJson(shop->purgeAfter)}, {"shop_id", shop->id}});
    }
    if (user && user->deletedAt) {
        const QDateTime deleted = QDateTime::fromString(QString::fromStdString(*user->deletedAt), Qt::ISODateWithMs);
        const std::string purge = deleted.addDays(m_config.purgeAfterDays)
                                      .toUTC()
                                      .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"))
                                      .toStdString();
        fail(401, "ACCOUNT_DELETED", ojson{{"purge_after", deleted.isValid() ? ojson(purge) : ojson()}});
    }
    if (user && !user->isActive) fail(401, "USER_INACTIVE", "the account is deactivated");
}

void RouteGroup::failIfPasswordChanged(const TokenRecord& token) const {
    const std::optional<std::int64_t> changed = m_store.passwordChangedAt(token.userId);
    if (!changed) return;
    const std::int64_t lifetime = token.kind == "access" ? std::int64_t(m_config.accessTokenSeconds) * 1000
                                                         : std::int64_t(m_config.refreshTokenDays) * 86'400'000;
    if (token.expiresAt - lifetime <= *changed) fail(401, "PASSWORD_CHANGED", "the password was changed");
}

void RouteGroup::ownerOnly(const Session& s) {
    if (s.user.role != "owner") fail(403, "OWNER_ONLY", "only the shop owner may do this");
}

ojson RouteGroup::issue(const UserRecord& user, const ShopRecord& shop, std::string family) const {
    if (family.empty()) family = newToken();
    const std::string access = newToken();
    const std::string refresh = newToken();
    const std::int64_t now = nowMs();
    m_store.insertToken(TokenRecord{secretHash(access), "access", user.id, family,
                                    now + std::int64_t(m_config.accessTokenSeconds) * 1000, false, false});
    m_store.insertToken(TokenRecord{secretHash(refresh), "refresh", user.id, family,
                                    now + std::int64_t(m_config.refreshTokenDays) * 86'400'000, false, false});
    return ojson{{"access_token", access},
                 {"refresh_token", refresh},
                 {"token_type", "bearer"},
                 {"expires_in", m_config.accessTokenSeconds},
                 {"user", userJson(user)},
                 {"shop", shopJson(shop)}};
}

}  // namespace borvik::service::routes
