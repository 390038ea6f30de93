#include "service.h"

#include "http_server.h"
#include "sync_rules.h"

#include "core/utils/gzip.h"
#include "core/utils/ids.h"

#include <httplib.h>

#include <fcntl.h>
#include <unistd.h>

#include <QDateTime>
#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <filesystem>
#include <mutex>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

namespace borvik::service {

namespace {

using json = nlohmann::json;
using ojson = nlohmann::ordered_json;

constexpr int kMaxDepth = 32;
constexpr int kMaxChanges = 500;
constexpr int kDefaultPullLimit = 500;
constexpr int kMaxPullLimit = 1000;
constexpr int kMaxCodeAttempts = 5;

// A failure answered with the error envelope.
struct ApiError {
    int status;
    std::string code;
    ojson details;
};

[[noreturn]] void fail(int status, const std::string& code, ojson details = nullptr) {
    throw ApiError{status, code, std::move(details)};
}

[[noreturn]] void invalidField(const std::string& field, const std::string& message) {
    fail(422, "VALIDATION_FAILED", ojson::array({ojson{{"field", field}, {"message", message}}}));
}

void sendData(httplib::Response& res, const ojson& data, int status = 200) {
    res.status = status;
    res.set_content(ojson{{"data", data}}.dump(), "application/json");
}

void sendError(httplib::Response& res, const ApiError& e) {
    res.status = e.status;
    res.set_content(ojson{{"error", ojson{{"code", e.code}, {"details", e.details}}}}.dump(), "application/json");
}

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
        [&](int depth, json::parse_event_t, json&) {
            if (depth > kMaxDepth) tooDeep = true;
            return !tooDeep;
        },
        false);
    if (tooDeep) fail(400, "JSON_TOO_DEEP", "nesting deeper than " + std::to_string(kMaxDepth));
    if (body.is_discarded()) fail(400, "INVALID_JSON", "the body is not valid JSON");
    if (!body.is_object()) fail(400, "INVALID_JSON", "the body must be a JSON object");
    return body;
}

qsizetype utf16Length(const std::string& text) {
    return QString::fromStdString(text).size();
}

// A text member: trimmed when asked, within the bounds (UTF-16 code units).
std::string requiredText(const json& body, const char* key, int minLength, int maxLength, bool trim = false) {
    const auto it = body.find(key);
    if (it == body.end() || it->is_null()) invalidField(key, "is required");
    if (!it->is_string()) invalidField(key, "must be a text");
    std::string text = it->get<std::string>();
    if (trim) text = QString::fromStdString(text).trimmed().toStdString();
    const qsizetype length = utf16Length(text);
    if (length < minLength) invalidField(key, minLength <= 1 ? "is required" : "is too short");
    if (length > maxLength) invalidField(key, "is too long");
    return text;
}

bool isPhone(const std::string& phone) {
    thread_local const QRegularExpression shape(QStringLiteral("^\\+\\d{9,15}$"));
    return shape.match(QString::fromStdString(phone)).hasMatch();
}

std::string requiredPhone(const json& body, const char* key = "phone") {
    const std::string phone = requiredText(body, key, 1, 20);
    if (!isPhone(phone)) invalidField(key, "must be + and 9 to 15 digits");
    return phone;
}

std::string requiredPassword(const json& body, const char* key) {
    const auto it = body.find(key);
    if (it == body.end() || !it->is_string()) invalidField(key, "is required");
    const std::string password = it->get<std::string>();
    if (utf16Length(password) < 6) invalidField(key, "must have at least 6 characters");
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

ojson optionalJson(const std::optional<std::string>& value) {
    return value ? ojson(*value) : ojson(nullptr);
}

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

struct Session {
    UserRecord user;
    ShopRecord shop;
};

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

[[noreturn]] void tooMany(httplib::Response& res, int wait) {
    res.set_header("Retry-After", std::to_string(wait));
    fail(429, "TOO_MANY_ATTEMPTS", ojson{{"retry_after", wait}});
}

// Throws 429 when the limiter has no turn left for the key.
void takeTurn(RateLimiter& limiter, const std::string& key, httplib::Response& res) {
    if (const int wait = limiter.take(key, nowMs()); wait > 0) tooMany(res, wait);
}

}  // namespace

Service::Service(Store& store, ServiceConfig config)
    : m_store(store),
      m_config(std::move(config)),
      m_phoneFailures(m_config.throttle.loginFailuresPerPhone),
      m_addressFailures(m_config.throttle.loginFailuresPerAddress),
      m_passwordCalls(m_config.throttle.passwordCallsPerAddress),
      m_registrations(m_config.throttle.registrationsPerAddress),
      m_codeRequestsByEmail(m_config.throttle.codeRequestsPerEmail),
      m_codeRequestsByAddress(m_config.throttle.codeRequestsPerAddress),
      m_codeTriesByEmail(m_config.throttle.codeTriesPerEmail),
      m_codeTriesByAddress(m_config.throttle.codeTriesPerAddress),
      m_clientErrors(m_config.throttle.clientErrorsPerAddress),
      m_turns(std::make_unique<std::counting_semaphore<>>(std::max(1, m_config.workers))),
      m_hashTurns(std::make_unique<std::counting_semaphore<>>(std::max(1, m_config.workers / 2))) {}

void Service::log(const std::string& line) const {
    if (m_config.log) {
        m_config.log(line);
        return;
    }
    static std::mutex lock;
    std::lock_guard guard(lock);
    std::cerr << line << '\n';
}

int Service::purgeDue() {
    return m_store.purge(isoNow(), isoAfter(-std::int64_t(m_config.purgeAfterDays) * 86'400));
}

void Service::mount(httplib::Server& server) {
    // Verified against when a phone has no account, so both answers take as long.
    const std::string decoyHash = hashPassword(newToken());

    // A handler runs in its turn: at most `workers` at once, and those that
    // hash passwords in turns of their own.
    const auto handleIn = [this](std::counting_semaphore<>& turns) {
        return [this, &turns](auto fn) {
            return [this, &turns, fn](const httplib::Request& req, httplib::Response& res) {
                try {
                    Turn turn(turns);
                    fn(req, res);
                } catch (const ApiError& e) {
                    sendError(res, e);
                } catch (const std::exception& e) {
                    log("failed " + req.method + " " + req.path + ": " + e.what());
                    sendError(res, ApiError{500, "INTERNAL", nullptr});
                }
                encodeBody(req, res);
            };
        };
    };
    const auto handle = handleIn(*m_turns);
    const auto hashing = handleIn(*m_hashTurns);

    // Routes that take a body read it through the library's content reader,
    // which inflates a compressed body as it arrives. The library bounds only
    // the bytes that arrive (the payload limit), so a few kilobytes of gzip
    // could inflate to gigabytes; here the inflated bytes are counted and
    // the read stops at the same limit.
    const auto readingBody = [limit = m_config.maxBodyBytes](auto inner) {
        return [inner, limit](const httplib::Request& req, httplib::Response& res,
                              const httplib::ContentReader& reader) {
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
    };
    const auto handleBody = [handle, readingBody](auto fn) { return readingBody(handle(fn)); };
    const auto hashingBody = [hashing, readingBody](auto fn) { return readingBody(hashing(fn)); };

    const auto bearer = [this](const httplib::Request& req) -> Session {
        const std::string header = req.get_header_value("Authorization");
        const std::string prefix = "Bearer ";
        if (header.compare(0, prefix.size(), prefix) != 0 || header.size() == prefix.size()) {
            fail(401, "UNAUTHORIZED", "a bearer token is required");
        }
        const auto token = m_store.token(secretHash(header.substr(prefix.size())));
        if (!token || token->kind != "access" || token->revoked) fail(401, "UNAUTHORIZED", "the token is not valid");
        if (token->expiresAt <= nowMs()) fail(401, "TOKEN_EXPIRED", "the token has expired");
        const auto user = m_store.userById(token->userId);
        if (!user || user->deletedAt) fail(401, "UNAUTHORIZED", "the account no longer exists");
        if (!user->isActive) fail(401, "USER_INACTIVE", "the account is deactivated");
        const auto shop = m_store.shop(user->shopId);
        if (!shop || shop->deletedAt) fail(401, "UNAUTHORIZED", "the shop no longer exists");
        return Session{*user, *shop};
    };

    const auto ownerOnly = [](const Session& s) {
        if (s.user.role != "owner") fail(403, "OWNER_ONLY", "only the shop owner may do this");
    };

    // A new token pair; `family` ties a refresh chain together.
    const auto issue = [this](const UserRecord& user, const ShopRecord& shop, std::string family) {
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
    };

    // Phone and password checked against the live account of the phone.
    // Failures slow down the phone and the client's address. A slowed phone
    // still lets in a client whose address has not failed, so guesses from
    // elsewhere never lock the owner out; a success forgets the phone's
    // failures but not the address's, or signing in to one's own account
    // between guesses would wipe them.
    struct Checked {
        std::optional<UserRecord> user;
        bool ok = false;
    };
    const auto checkPassword = [this, decoyHash](const httplib::Request& req, const std::string& phone,
                                                 const std::string& password, httplib::Response& res) -> Checked {
        const std::int64_t now = nowMs();
        const std::string& address = req.remote_addr;
        int wait = m_addressFailures.retryAfter(address, now);
        if (wait == 0 && m_addressFailures.hasFailed(address, now)) wait = m_phoneFailures.retryAfter(phone, now);
        if (wait > 0) tooMany(res, wait);
        takeTurn(m_passwordCalls, address, res);
        const auto user = m_store.userByPhone(phone);
        const bool ok = verifyPassword(user ? user->passwordHash : decoyHash, password) && user;
        if (ok) {
            m_phoneFailures.succeeded(phone);
        } else {
            m_phoneFailures.failed(phone, now);
            m_addressFailures.failed(address, now);
        }
        return Checked{user, ok};
    };

    // A deactivated account is told as such whatever the password, so the
    // answer never confirms a guessed one.
    const auto signedInUser = [](const Checked& checked) -> UserRecord {
        if (checked.user && !checked.user->isActive) fail(403, "USER_INACTIVE", "the account is deactivated");
        if (!checked.ok) fail(401, "INVALID_CREDENTIALS", "wrong phone or password");
        return *checked.user;
    };

    const auto liveShop = [this](const UserRecord& user) -> ShopRecord {
        const auto shop = m_store.shop(user.shopId);
        if (!shop || shop->deletedAt) fail(401, "INVALID_CREDENTIALS", "wrong phone or password");
        return *shop;
    };

    const auto mailOn = [this] {
        if (m_config.mailDir.empty()) fail(503, "EMAIL_DISABLED", "email is not switched on");
    };

    // Messages hold plain codes: readable by the service's user only.
    const auto sendMail = [this](const std::string& to, const std::string& subject, const std::string& text) {
        namespace fs = std::filesystem;
        const fs::path dir(m_config.mailDir);
        fs::create_directories(dir);
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace);
        const std::string name = std::to_string(nowMs()) + "-" + newLinkCode(8);
        const fs::path part = dir / (name + ".part");
        const std::string message = "To: " + to + "\r\nSubject: " + subject +
                                    "\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" + text + "\r\n";
        const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const bool written = fd >= 0 && ::write(fd, message.data(), message.size()) == ssize_t(message.size());
        if (fd >= 0) ::close(fd);
        if (!written) fail(500, "MAIL_FAILED", nullptr);
        fs::rename(part, dir / (name + ".eml"));
    };

    const auto sendCode = [this, sendMail](const std::string& purpose, const std::string& email,
                                           const std::string& userId) {
        const std::string code = newDigits(6);
        m_store.putEmailCode(EmailCodeRecord{purpose, email, userId, secretHash(code),
                                             nowMs() + m_config.codeMinutes * 60'000LL, 0});
        sendMail(email, "Borvik code", "Your code: " + code + "\r\nIt is valid for " +
                                           std::to_string(m_config.codeMinutes) + " minutes.");
    };

    // Asking for a code, whether or not the email has an account.
    const auto codeAsked = [this](const httplib::Request& req, httplib::Response& res, const std::string& email) {
        takeTurn(m_codeRequestsByAddress, req.remote_addr, res);
        takeTurn(m_codeRequestsByEmail, email, res);
    };

    // The stored code for (purpose, email) when `code` matches it. Every try
    // takes a turn of the email and of the address, whichever code it was
    // for: a new code does not bring new tries.
    const auto checkCode = [this](const httplib::Request& req, httplib::Response& res, const std::string& purpose,
                                  const std::string& email, const json& body) -> EmailCodeRecord {
        const std::string code = requiredText(body, "code", 1, 20, true);
        takeTurn(m_codeTriesByAddress, req.remote_addr, res);
        takeTurn(m_codeTriesByEmail, email, res);
        const EmailCodeCheck check = m_store.useEmailCode(purpose, email, secretHash(code), nowMs(), kMaxCodeAttempts);
        if (check.outcome != EmailCodeCheck::Outcome::Used) fail(422, "INVALID_CODE", "the code is wrong or expired");
        return check.code;
    };

    server.set_payload_max_length(m_config.maxBodyBytes);
    // An answer leaves as two writes, head and body: with Nagle's rule the
    // body could wait for the client's delayed acknowledgement of the head.
    server.set_tcp_nodelay(true);
    server.set_error_handler([](const httplib::Request& req, httplib::Response& res) {
        // A routed answer carries its own error body (already handed over, so
        // told by its type); only the library's own refusals get one here.
        if (!res.body.empty() || res.has_header("Content-Type")) return;
        std::string code = "HTTP_" + std::to_string(res.status);
        if (res.status == 404) code = "NOT_FOUND";
        if (res.status == 413) code = "PAYLOAD_TOO_LARGE";
        if (res.status == 400) code = "BAD_REQUEST";
        if (res.status == 405) code = "METHOD_NOT_ALLOWED";
        sendError(res, ApiError{res.status, code, nullptr});
        encodeBody(req, res);
    });
    server.set_exception_handler([this](const httplib::Request& req, httplib::Response& res, std::exception_ptr error) {
        std::string cause = "unknown exception";
        try {
            if (error) std::rethrow_exception(error);
        } catch (const std::exception& e) {
            cause = e.what();
        } catch (...) {
        }
        log("failed " + req.method + " " + req.path + ": " + cause);
        sendError(res, ApiError{500, "INTERNAL", nullptr});
        encodeBody(req, res);
    });
    // One line per answered request; no query, header or body, which may hold secrets.
    server.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        char ms[32];
        std::snprintf(ms, sizeof ms, "%.1f", connection::elapsedMs());
        log(isoNow() + " " + req.remote_addr + " " + req.method + " " + req.path + " " + std::to_string(res.status) +
            " " + ms + " ms");
    });
    // Only POST and PATCH routes take a body, and only their bounded reader
    // (handleBody) reads one. Any other request's body would be read whole
    // by the library before routing (PUT, DELETE), chunked without a bound,
    // and compressed ones inflated too: such a request is answered at once,
    // unread, and its connection closed.
    server.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
        connection::bodyBegins();
        if (req.method == "POST" || req.method == "PATCH") return httplib::Server::HandlerResponse::Unhandled;
        const std::string encoding = req.get_header_value("Content-Encoding");
        const std::string length = req.get_header_value("Content-Length");
        const bool hasBody = req.has_header("Transfer-Encoding") || (!length.empty() && length != "0");
        if (!encoding.empty() && encoding != "identity") {
            sendError(res, ApiError{415, "UNSUPPORTED_ENCODING", "only POST and PATCH bodies may be compressed"});
        } else if (hasBody) {
            const bool known = req.method == "GET" || req.method == "HEAD";
            sendError(res, known ? ApiError{400, "BAD_REQUEST", "only POST and PATCH take a body"}
                                 : ApiError{404, "NOT_FOUND", nullptr});
        } else {
            return httplib::Server::HandlerResponse::Unhandled;
        }
        if (hasBody) {
            connection::closeAfterAnswer();
            res.set_header("Connection", "close");
        }
        encodeBody(req, res);
        return httplib::Server::HandlerResponse::Handled;
    });

    const std::string api = "/api/v1";

    // ---- accounts ----

    server.Post(api + "/auth/register", hashingBody([this, issue](const httplib::Request& req, httplib::Response& res) {
        const json body = bodyObject(req);
        const std::string shopName = requiredText(body, "shop_name", 1, 200, true);
        const std::string fullName = requiredText(body, "full_name", 1, 200, true);
        const std::string phone = requiredPhone(body);
        const std::string password = requiredPassword(body, "password");
        if (m_store.userByPhone(phone)) {
            fail(409, "PHONE_ALREADY_EXISTS", ojson::array({ojson{{"field", "phone"}, {"message", "already registered"}}}));
        }
        takeTurn(m_registrations, req.remote_addr, res);
        takeTurn(m_passwordCalls, req.remote_addr, res);
        const std::string now = isoNow();
        ShopRecord shop{newId().toStdString(), shopName, std::nullopt, std::nullopt, "UZS", now, std::nullopt, std::nullopt};
        UserRecord owner{newId().toStdString(), shop.id, phone, fullName, std::nullopt, "owner", true,
                         hashPassword(password), now, std::nullopt};
        try {
            m_store.createShopWithOwner(shop, owner);
        } catch (const UniqueTaken&) {
            fail(409, "PHONE_ALREADY_EXISTS", ojson::array({ojson{{"field", "phone"}, {"message", "already registered"}}}));
        }
        sendData(res, issue(owner, shop, {}), 201);
    }));

    server.Post(api + "/auth/login",
                hashingBody([checkPassword, signedInUser, liveShop, issue](const httplib::Request& req,
                                                                           httplib::Response& res) {
                    const json body = bodyObject(req);
                    const std::string phone = requiredText(body, "phone", 1, 20);
                    const std::string password = requiredText(body, "password", 1, 256);
                    const UserRecord user = signedInUser(checkPassword(req, phone, password, res));
                    const ShopRecord shop = liveShop(user);
                    sendData(res, issue(user, shop, {}));
                }));

    server.Post(api + "/auth/refresh", handleBody([this, issue](const httplib::Request& req, httplib::Response& res) {
        const json body = bodyObject(req);
        const std::string hash = secretHash(requiredText(body, "refresh_token", 1, 200));
        const auto token = m_store.token(hash);
        if (!token || token->kind != "refresh" || token->revoked || token->expiresAt <= nowMs()) {
            fail(401, "INVALID_REFRESH_TOKEN", "the refresh token is not valid");
        }
        if (!m_store.useToken(hash)) {
            // A used refresh token came back: somebody holds a copy. End the whole chain.
            m_store.revokeFamily(token->family);
            fail(401, "REFRESH_TOKEN_REUSED", "the refresh token was already used");
        }
        const auto user = m_store.userById(token->userId);
        const auto shop = user ? m_store.shop(user->shopId) : std::nullopt;
        if (!user || user->deletedAt || !user->isActive || !shop || shop->deletedAt) {
            m_store.revokeFamily(token->family);
            fail(401, "USER_INACTIVE", "the account is deactivated or deleted");
        }
        sendData(res, issue(*user, *shop, token->family));
    }));

    server.Post(api + "/auth/logout", handleBody([this](const httplib::Request& req, httplib::Response& res) {
        const json body = bodyObject(req);
        const std::string text = requiredText(body, "refresh_token", 1, 200);
        if (const auto token = m_store.token(secretHash(text)); token && token->kind == "refresh") {
            m_store.revokeFamily(token->family);
        }
        sendData(res, ojson::object());
    }));

    server.Get(api + "/auth/me", handle([bearer](const httplib::Request& req, httplib::Response& res) {
        const Session s = bearer(req);
        sendData(res, ojson{{"user", userJson(s.user)}, {"shop", shopJson(s.shop)}});
    }));

    server.Post(api + "/auth/delete-account",
                hashingBody([this, checkPassword, signedInUser, liveShop](const httplib::Request& req,
                                                                          httplib::Response& res) {
                    const json body = bodyObject(req);
                    const std::string phone = requiredText(body, "phone", 1, 20);
                    const std::string password = requiredText(body, "password", 1, 256);
                    UserRecord user = signedInUser(checkPassword(req, phone, password, res));
                    const ShopRecord shop = liveShop(user);
                    const std::string now = isoNow();
                    const std::string purgeAfter = isoAfter(std::int64_t(m_config.purgeAfterDays) * 86'400);
                    if (user.role == "owner") {
                        m_store.deleteShop(shop.id, now, purgeAfter);
                    } else {
                        user.deletedAt = now;
                        user.isActive = false;
                        m_store.updateUser(user);
                        m_store.revokeUser(user.id);
                    }
                    sendData(res, ojson{{"purge_after", purgeAfter}});
                }));

    // ---- email codes ----

    server.Post(api + "/auth/email/attach/request",
                handleBody([this, bearer, mailOn, codeAsked, sendCode](const httplib::Request& req,
                                                                       httplib::Response& res) {
                    const Session s = bearer(req);
                    mailOn();
                    const std::string email = requiredEmail(bodyObject(req));
                    if (const auto other = m_store.userByEmail(email); other && other->id != s.user.id) {
                        fail(409, "EMAIL_TAKEN", "the email belongs to another account");
                    }
                    codeAsked(req, res, email);
                    sendCode("attach", email, s.user.id);
                    sendData(res, ojson::object());
                }));

    server.Post(api + "/auth/email/attach/confirm",
                handleBody([this, bearer, mailOn, checkCode](const httplib::Request& req, httplib::Response& res) {
                    Session s = bearer(req);
                    mailOn();
                    const json body = bodyObject(req);
                    const std::string email = requiredEmail(body);
                    const EmailCodeRecord code = checkCode(req, res, "attach", email, body);
                    if (code.userId != s.user.id) fail(422, "INVALID_CODE", "the code is wrong or expired");
                    s.user.email = email;
                    try {
                        m_store.updateUser(s.user);
                    } catch (const UniqueTaken&) {
                        fail(409, "EMAIL_TAKEN", "the email belongs to another account");
                    }
                    sendData(res, userJson(s.user));
                }));

    // Sign-in and reset codes go only to a live account's email; the answer is
    // the same either way, so it tells nobody which emails have accounts.
    const auto requestFor = [this, mailOn, codeAsked, sendCode](const std::string& purpose) {
        return [this, mailOn, codeAsked, sendCode, purpose](const httplib::Request& req, httplib::Response& res) {
            mailOn();
            const std::string email = requiredEmail(bodyObject(req));
            codeAsked(req, res, email);
            if (const auto user = m_store.userByEmail(email); user && user->isActive) {
                sendCode(purpose, email, user->id);
            }
            sendData(res, ojson::object());
        };
    };
    server.Post(api + "/auth/email/login/request", handleBody(requestFor("login")));
    server.Post(api + "/auth/password/reset/request", handleBody(requestFor("reset")));

    server.Post(api + "/auth/email/login/confirm",
                handleBody([this, mailOn, checkCode, issue](const httplib::Request& req, httplib::Response& res) {
                    mailOn();
                    const json body = bodyObject(req);
                    const std::string email = requiredEmail(body);
                    const EmailCodeRecord code = checkCode(req, res, "login", email, body);
                    const auto user = m_store.userById(code.userId);
                    const auto shop = user ? m_store.shop(user->shopId) : std::nullopt;
                    if (!user || user->deletedAt || user->email != email || !shop || shop->deletedAt) {
                        fail(422, "INVALID_CODE", "the code is wrong or expired");
                    }
                    if (!user->isActive) fail(403, "USER_INACTIVE", "the account is deactivated");
                    sendData(res, issue(*user, *shop, {}));
                }));

    server.Post(api + "/auth/password/reset/confirm",
                hashingBody([this, mailOn, checkCode](const httplib::Request& req, httplib::Response& res) {
                    mailOn();
                    const json body = bodyObject(req);
                    const std::string email = requiredEmail(body);
                    const std::string password = requiredPassword(body, "new_password");
                    const EmailCodeRecord code = checkCode(req, res, "reset", email, body);
                    auto user = m_store.userById(code.userId);
                    if (!user || user->deletedAt || user->email != email) {
                        fail(422, "INVALID_CODE", "the code is wrong or expired");
                    }
                    user->passwordHash = hashPassword(password);
                    m_store.updateUser(*user);
                    m_store.revokeUser(user->id);
                    sendData(res, ojson::object());
                }));

    // ---- sync ----

    server.Post(api + "/sync/push", handleBody([this, bearer](const httplib::Request& req, httplib::Response& res) {
        const Session s = bearer(req);
        const json body = bodyObject(req);
        requiredText(body, "device_id", 1, 100);
        const auto changes = body.find("changes");
        if (changes == body.end() || !changes->is_array()) invalidField("changes", "must be a list");
        if (changes->size() > size_t(kMaxChanges)) {
            invalidField("changes", "at most " + std::to_string(kMaxChanges) + " changes per push");
        }
        std::vector<PushChange> read;
        read.reserve(changes->size());
        for (const json& element : *changes) read.push_back(readChange(element));
        const Actor actor{s.shop.id, s.user.id, s.user.role == "owner"};
        const std::vector<PushResult> results = applyPush(m_store, actor, read, isoNow());
        ojson out = ojson::array();
        for (const PushResult& r : results) {
            ojson item{{"table", r.table}, {"id", r.id}, {"status", r.status}};
            if (r.serverVersion) item["server_version"] = *r.serverVersion;
            if (r.reason) item["reason"] = *r.reason;
            out.push_back(std::move(item));
        }
        sendData(res, ojson{{"results", out}});
    }));

    server.Get(api + "/sync/pull", handle([this, bearer](const httplib::Request& req, httplib::Response& res) {
        const Session s = bearer(req);
        std::int64_t since = 0;
        if (req.has_param("since") && !req.get_param_value("since").empty()) {
            thread_local const QRegularExpression digits(QStringLiteral("^\\d{1,18}$"));
            const std::string text = req.get_param_value("since");
            if (!digits.match(QString::fromStdString(text)).hasMatch()) {
                fail(400, "INVALID_CURSOR", "the cursor is not one this service gave");
            }
            since = std::stoll(text);
        }
        int limit = kDefaultPullLimit;
        if (req.has_param("limit")) {
            bool ok = false;
            limit = QString::fromStdString(req.get_param_value("limit")).toInt(&ok);
            if (!ok || limit < 1 || limit > kMaxPullLimit) {
                invalidField("limit", "must be from 1 to " + std::to_string(kMaxPullLimit));
            }
        }
        const ChangePage page = m_store.changesAfter(s.shop.id, since, limit, m_config.pullPageBytes);
        const std::int64_t next = page.rows.empty() ? since : page.rows.back().seq;
        std::string body = R"({"data":{"changes":[)";
        for (size_t i = 0; i < page.rows.size(); ++i) {
            if (i > 0) body += ',';
            appendPulledChange(body, page.rows[i]);
        }
        body += R"(],"next_cursor":")" + std::to_string(next) + R"(","has_more":)" + (page.hasMore ? "true" : "false") + "}}";
        res.set_content(body, "application/json");
    }));

    // ---- users and shop ----

    server.Get(api + "/users", handle([this, bearer, ownerOnly](const httplib::Request& req, httplib::Response& res) {
        const Session s = bearer(req);
        ownerOnly(s);
        ojson users = ojson::array();
        for (const UserRecord& u : m_store.usersOfShop(s.shop.id)) users.push_back(userJson(u));
        sendData(res, users);
    }));

    server.Post(api + "/users", hashingBody([this, bearer, ownerOnly](const httplib::Request& req, httplib::Response& res) {
        const Session s = bearer(req);
        ownerOnly(s);
        const json body = bodyObject(req);
        const std::string fullName = requiredText(body, "full_name", 1, 200, true);
        const std::string phone = requiredPhone(body);
        const std::string password = requiredPassword(body, "password");
        UserRecord user{newId().toStdString(), s.shop.id, phone, fullName, std::nullopt, "seller", true,
                        hashPassword(password), isoNow(), std::nullopt};
        if (m_store.userByPhone(phone)) {
            fail(409, "PHONE_ALREADY_EXISTS", ojson::array({ojson{{"field", "phone"}, {"message", "already registered"}}}));
        }
        try {
            m_store.insertUser(user);
        } catch (const UniqueTaken&) {
            fail(409, "PHONE_ALREADY_EXISTS", ojson::array({ojson{{"field", "phone"}, {"message", "already registered"}}}));
        }
        sendData(res, userJson(user), 201);
    }));

    server.Patch(api + R"(/users/([^/]+))",
                 hashingBody([this, bearer, ownerOnly](const httplib::Request& req, httplib::Response& res) {
                     const Session s = bearer(req);
                     ownerOnly(s);
                     auto target = m_store.userById(req.matches[1].str());
                     if (!target || target->shopId != s.shop.id || target->deletedAt) {
                         fail(404, "NOT_FOUND", "no such user in this shop");
                     }
                     if (target->role == "owner") fail(403, "OWNER_LOCKED", "the owner's account is not changed here");
                     const json body = bodyObject(req);
                     bool signOut = false;
                     if (const auto it = body.find("is_active"); it != body.end()) {
                         if (!it->is_boolean()) invalidField("is_active", "must be true or false");
                         target->isActive = it->get<bool>();
                         signOut = signOut || !target->isActive;
                     }
                     if (body.contains("password")) {
                         target->passwordHash = hashPassword(requiredPassword(body, "password"));
                         signOut = true;
                     }
                     m_store.updateUser(*target);
                     if (signOut) m_store.revokeUser(target->id);
                     sendData(res, userJson(*target));
                 }));

    server.Patch(api + "/shops/me", handleBody([this, bearer, ownerOnly](const httplib::Request& req, httplib::Response& res) {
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

    server.Post(api + "/telegram/link-code", handleBody([this, bearer](const httplib::Request& req, httplib::Response& res) {
        const Session s = bearer(req);
        std::optional<std::string> customerId;
        if (req.has_param("customer_id")) {
            customerId = req.get_param_value("customer_id");
            const auto row = m_store.row("customers", *customerId);
            if (!row || row->shopId != s.shop.id || !row->data.value("deleted_at", ojson()).is_null()) {
                fail(404, "NOT_FOUND", "no such customer in this shop");
            }
        }
        const std::string code = newLinkCode(8);
        m_store.insertLinkCode(LinkCodeRecord{code, s.shop.id, s.user.id, customerId, nowMs() + m_config.codeMinutes * 60'000LL});
        const bool bot = !m_config.telegramBot.empty();
        sendData(res, ojson{{"code", code},
                            {"deep_link", bot ? ojson("https://t.me/" + m_config.telegramBot + "?start=" + code) : ojson()},
                            {"bot_username", bot ? ojson(m_config.telegramBot) : ojson()}});
    }));

    // ---- reports and the update document ----

    server.Post(api + "/client-errors", handleBody([this](const httplib::Request& req, httplib::Response& res) {
        takeTurn(m_clientErrors, req.remote_addr, res);
        const json body = bodyObject(req);
        const auto optional = [&](const char* key, int maxLength) -> std::optional<std::string> {
            const auto it = body.find(key);
            if (it == body.end() || it->is_null()) return std::nullopt;
            return requiredText(body, key, 0, maxLength);
        };
        ClientErrorRecord record{isoNow(),
                                 optional("platform", 50),
                                 optional("message", 4000),
                                 optional("stack", 20000),
                                 optional("app_version", 50),
                                 optional("context", 200)};
        m_store.insertClientError(record, m_config.clientErrorsKept);
        sendData(res, ojson::object(), 201);
    }));

    server.Get("/app/version.json", handle([this](const httplib::Request&, httplib::Response& res) {
        if (m_config.updateFile.empty()) fail(404, "NOT_FOUND", "no update is published");
        std::ifstream in(m_config.updateFile, std::ios::binary);
        if (!in) fail(404, "NOT_FOUND", "no update is published");
        std::ostringstream text;
        text << in.rdbuf();
        res.set_content(text.str(), "application/json");
    }));

    // Any other POST or PATCH path still has its body read by the bounded
    // reader before the answer; left to the library, it would be read whole,
    // inflated without limit, only to answer that the path is unknown.
    // Registered last: routes are tried in the order they were added.
    const auto unknownPath =
        handleBody([](const httplib::Request&, httplib::Response&) { fail(404, "NOT_FOUND", nullptr); });
    server.Post(".*", unknownPath);
    server.Patch(".*", unknownPath);
}

}  // namespace borvik::service
