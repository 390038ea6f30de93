// Accounts: registration, sign-in, tokens, account deletion, and the email
// codes that attach an email, sign in and reset a password.

#include "route_group.h"

#include "sync_rules.h"

#include "core/utils/ids.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

namespace borvik::service::routes {

namespace {

constexpr int kMaxCodeAttempts = 5;

// The languages a code's message is written in; English for any other.
enum class MailLanguage { uz, ru, en };

std::optional<MailLanguage> languageNamed(std::string tag) {
    // "ru-RU", "uz_Latn": the language is what comes before the region.
    tag = tag.substr(0, tag.find_first_of("-_"));
    std::transform(tag.begin(), tag.end(), tag.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (tag == "uz") return MailLanguage::uz;
    if (tag == "ru") return MailLanguage::ru;
    if (tag == "en") return MailLanguage::en;
    return std::nullopt;
}

// The app says its language in the body's "language"; other clients may say
// it in Accept-Language, whose first language this service writes wins.
MailLanguage mailLanguage(const httplib::Request& req, const json& body) {
    if (const auto it = body.find("language"); it != body.end() && it->is_string()) {
        if (const auto named = languageNamed(it->get<std::string>())) return *named;
    }
    const std::string header = req.get_header_value("Accept-Language");
    std::size_t from = 0;
    while (from <= header.size()) {
        const std::size_t comma = std::min(header.find(',', from), header.size());
        std::string item = header.substr(from, comma - from);
        item = item.substr(0, item.find(';'));
        item.erase(0, item.find_first_not_of(" \t"));
        item.erase(item.find_last_not_of(" \t") + 1);
        if (const auto named = languageNamed(item)) return *named;
        from = comma + 1;
    }
    return MailLanguage::en;
}

// A header's text beyond ASCII travels encoded (RFC 2047).
std::string headerText(const std::string& text) {
    if (std::all_of(text.begin(), text.end(), [](unsigned char c) { return c >= 0x20 && c < 0x7f; })) return text;
    std::string out(sodium_base64_ENCODED_LEN(text.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    out.resize(std::strlen(out.c_str()));
    return "=?UTF-8?B?" + out + "?=";
}

struct CodeMail {
    std::string subject;
    std::string text;
};

CodeMail codeMail(MailLanguage language, const std::string& code, int minutes) {
    const std::string count = std::to_string(minutes);
    switch (language) {
    case MailLanguage::uz:
        return {"Borvik kodi", "Sizning kodingiz: " + code + "\r\nKod " + count + " daqiqa amal qiladi."};
    case MailLanguage::ru: {
        const int last = minutes % 10, lastTwo = minutes % 100;
        const char* noun = (last == 1 && lastTwo != 11)                                 ? "минуту"
                           : (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14)) ? "минуты"
                                                                                        : "минут";
        return {"Код Borvik", "Ваш код: " + code + "\r\nОн действует " + count + " " + noun + "."};
    }
    case MailLanguage::en: break;
    }
    return {"Borvik code",
            "Your code: " + code + "\r\nIt is valid for " + count + (minutes == 1 ? " minute." : " minutes.")};
}

class AuthRoutes final : public RouteGroup {
public:
    explicit AuthRoutes(const RouteContext& context)
        : RouteGroup(context),
          m_phoneFailures(m_store, "login-phone", m_config.throttle.loginFailuresPerPhone),
          m_addressFailures(m_store, "login-address", m_config.throttle.loginFailuresPerAddress),
          m_passwordCalls(m_store, "password-calls-address", m_config.throttle.passwordCallsPerAddress),
          m_registrations(m_store, "registrations-address", m_config.throttle.registrationsPerAddress),
          m_codeRequestsByEmail(m_store, "code-requests-email", m_config.throttle.codeRequestsPerEmail),
          m_codeRequestsByAddress(m_store, "code-requests-address", m_config.throttle.codeRequestsPerAddress),
          m_codeRequestsByAccount(m_store, "code-requests-account", m_config.throttle.codeRequestsPerAccount),
          m_codeTriesByEmail(m_store, "code-tries-email", m_config.throttle.codeTriesPerEmail),
          m_codeTriesByAddress(m_store, "code-tries-address", m_config.throttle.codeTriesPerAddress) {}

    void mount(httplib::Server& server) override;

private:
    // Phone and password checked against the live account of the phone, or,
    // when asked and the phone has none, against the account of it deleted
    // last, which the purge keeps with its password for the retention time.
    // Failures slow down the phone and the client's address. A slowed phone
    // still lets in a client whose address has not failed, so guesses from
    // elsewhere never lock the owner out; a success forgets the phone's
    // failures but not the address's, or signing in to one's own account
    // between guesses would wipe them.
    struct Checked {
        std::optional<UserRecord> user;
        bool ok = false;
    };
    enum class Accounts { live, deletedToo };
    Checked checkPassword(const httplib::Request& req, const std::string& phone, const std::string& password,
                          httplib::Response& res, Accounts accounts = Accounts::live) {
        const std::int64_t now = nowMs();
        const std::string& address = req.remote_addr;
        const LoginThrottle::Standing byAddress = m_addressFailures.standing(address, now);
        int wait = byAddress.wait;
        if (wait == 0 && byAddress.failed) wait = m_phoneFailures.standing(phone, now).wait;
        if (wait > 0) tooMany(res, wait);
        takeTurn(m_passwordCalls, address, res);
        auto user = m_store.userByPhone(phone);
        if (!user && accounts == Accounts::deletedToo) user = m_store.deletedUserByPhone(phone);
        const bool ok = verifyPassword(user ? user->passwordHash : m_decoyHash, password) && user;
        if (ok) {
            m_phoneFailures.succeeded(phone, now);
        } else {
            m_phoneFailures.failed(phone, now);
            m_addressFailures.failed(address, now);
        }
        return Checked{user, ok};
    }

    // Why an account can no longer act is told only to whoever knows its
    // password: to anyone else a phone with a removed or deleted account
    // answers as a phone with no account does, so the answers tell nobody
    // which phones had one. The right password of such an account is
    // confirmed by that, as the right password of a live one is by a
    // session; the limits on failures guard both alike.
    static UserRecord signedInUser(const Checked& checked) {
        if (!checked.ok) fail(401, "INVALID_CREDENTIALS", "wrong phone or password");
        if (!checked.user->isActive) fail(403, "USER_INACTIVE", "the account is deactivated");
        return *checked.user;
    }

    ShopRecord liveShop(const UserRecord& user) {
        const auto shop = m_store.shop(user.shopId);
        if (!shop || shop->deletedAt) fail(401, "INVALID_CREDENTIALS", "wrong phone or password");
        return *shop;
    }

    void mailOn() {
        if (m_config.mailDir.empty()) fail(503, "EMAIL_DISABLED", "email is not switched on");
    }

    // Messages hold plain codes: readable by the service's user only.
    void sendMail(const std::string& to, const std::string& subject, const std::string& text) {
        namespace fs = std::filesystem;
        const fs::path dir(m_config.mailDir);
        fs::create_directories(dir);
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace);
        const std::string name = std::to_string(nowMs()) + "-" + newLinkCode(8);
        const fs::path part = dir / (name + ".part");
        const std::string message = "To: " + to + "\r\nSubject: " + headerText(subject) +
                                    "\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" + text + "\r\n";
        const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const bool written = fd >= 0 && ::write(fd, message.data(), message.size()) == ssize_t(message.size());
        if (fd >= 0) ::close(fd);
        if (!written) fail(500, "MAIL_FAILED", nullptr);
        fs::rename(part, dir / (name + ".eml"));
    }

    void sendCode(const std::string& purpose, const std::string& email, const std::string& userId,
                  MailLanguage language) {
        const std::string code = newDigits(6);
        m_store.putEmailCode(EmailCodeRecord{purpose, email, userId, secretHash(code),
                                             nowMs() + m_config.codeMinutes * 60'000LL, 0});
        const CodeMail mail = codeMail(language, code, int(m_config.codeMinutes));
        sendMail(email, mail.subject, mail.text);
    }

    // Asking for a code, whether or not the email has an account.
    void codeAsked(const httplib::Request& req, httplib::Response& res, const std::string& email) {
        takeTurn(m_codeRequestsByAddress, req.remote_addr, res);
        takeTurn(m_codeRequestsByEmail, email, res);
    }

    // The stored code for (purpose, email) when `code` matches it. Every try
    // takes a turn of the email and of the address, whichever code it was
    // for: a new code does not bring new tries.
    EmailCodeRecord checkCode(const httplib::Request& req, httplib::Response& res, const std::string& purpose,
                              const std::string& email, const json& body) {
        const std::string code = requiredText(body, "code", 1, 20, true);
        takeTurn(m_codeTriesByAddress, req.remote_addr, res);
        takeTurn(m_codeTriesByEmail, email, res);
        const EmailCodeCheck check = m_store.useEmailCode(purpose, email, secretHash(code), nowMs(), kMaxCodeAttempts);
        if (check.outcome != EmailCodeCheck::Outcome::Used) fail(422, "INVALID_CODE", "the code is wrong or expired");
        return check.code;
    }

    // Verified against when a phone has no account, so both answers take as long.
    const std::string m_decoyHash = hashPassword(newToken());
    LoginThrottle m_phoneFailures;
    LoginThrottle m_addressFailures;
    RateLimiter m_passwordCalls;
    RateLimiter m_registrations;
    RateLimiter m_codeRequestsByEmail;
    RateLimiter m_codeRequestsByAddress;
    RateLimiter m_codeRequestsByAccount;
    RateLimiter m_codeTriesByEmail;
    RateLimiter m_codeTriesByAddress;
};

void AuthRoutes::mount(httplib::Server& server) {
    // ---- accounts ----

    server.Post(api + "/auth/register", hashingBody([this](const httplib::Request& req, httplib::Response& res) {
        const json body = bodyObject(req);
        const std::string shopName = requiredText(body, "shop_name", 1, 200, true);
        const std::string fullName = requiredText(body, "full_name", 1, 200, true);
        const std::string phone = requiredPhone(body);
        const std::string password = requiredPassword(body, "password");
        // The turns come before the look-up: a registered phone costs a
        // turn like any other, and once the address is refused every phone
        // is refused alike, so the refusals tell nobody which phones have
        // accounts.
        takeTurn(m_registrations, req.remote_addr, res);
        takeTurn(m_passwordCalls, req.remote_addr, res);
        if (m_store.userByPhone(phone)) {
            fail(409, "PHONE_ALREADY_EXISTS", ojson::array({ojson{{"field", "phone"}, {"message", "already registered"}}}));
        }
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
                hashingBody([this](const httplib::Request& req, httplib::Response& res) {
                    const json body = bodyObject(req);
                    const std::string phone = requiredText(body, "phone", 1, 20);
                    const std::string password = requiredPassword(body, "password", 1);
                    const Checked checked = checkPassword(req, phone, password, res, Accounts::deletedToo);
                    if (checked.ok && checked.user->deletedAt) {
                        // The device may have signed out before it learnt of
                        // the deletion: it is told now, as its token would have told it.
                        failIfGone(checked.user, m_store.shop(checked.user->shopId));
                    }
                    const UserRecord user = signedInUser(checked);
                    const ShopRecord shop = liveShop(user);
                    sendData(res, issue(user, shop, {}));
                }));

    server.Post(api + "/auth/refresh", handleBody([this](const httplib::Request& req, httplib::Response& res) {
        const json body = bodyObject(req);
        const std::string hash = secretHash(requiredText(body, "refresh_token", 1, 200));
        const auto token = m_store.token(hash);
        if (!token || token->kind != "refresh") fail(401, "INVALID_REFRESH_TOKEN", "the refresh token is not valid");
        const auto user = m_store.userById(token->userId);
        const auto shop = user ? m_store.shop(user->shopId) : std::nullopt;
        if (!user || user->deletedAt || !user->isActive || !shop || shop->deletedAt) {
            m_store.revokeFamily(token->family);
            // Why the device lost its session, even when that revoked the token.
            failIfGone(user, shop);
            fail(401, "USER_INACTIVE", "the account is deactivated or deleted");
        }
        if (token->revoked) failIfPasswordChanged(*token);
        if (token->revoked || token->expiresAt <= nowMs()) {
            fail(401, "INVALID_REFRESH_TOKEN", "the refresh token is not valid");
        }
        if (!m_store.useToken(hash)) {
            // A used refresh token came back: somebody holds a copy. End the whole chain.
            m_store.revokeFamily(token->family);
            fail(401, "REFRESH_TOKEN_REUSED", "the refresh token was already used");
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

    server.Get(api + "/auth/me", handle([this](const httplib::Request& req, httplib::Response& res) {
        const Session s = bearer(req);
        sendData(res, ojson{{"user", userJson(s.user)}, {"shop", shopJson(s.shop)}});
    }));

    server.Post(api + "/auth/delete-account",
                hashingBody([this](const httplib::Request& req, httplib::Response& res) {
                    const json body = bodyObject(req);
                    const std::string phone = requiredText(body, "phone", 1, 20);
                    const std::string password = requiredPassword(body, "password", 1);
                    const UserRecord user = signedInUser(checkPassword(req, phone, password, res));
                    const ShopRecord shop = liveShop(user);
                    const std::string now = isoNow();
                    const std::string purgeAfter = isoAfter(std::int64_t(m_config.purgeAfterDays) * 86'400);
                    if (user.role == "owner") {
                        m_store.deleteShop(shop.id, now, purgeAfter);
                    } else {
                        // Deleted already (a second device at the same time): the same answer.
                        UserChange change;
                        change.deletedAt = now;
                        change.signOut = true;
                        m_store.changeUser(user.id, change);
                    }
                    sendData(res, ojson{{"purge_after", purgeAfter}});
                }));

    // ---- email codes ----

    server.Post(api + "/auth/email/attach/request",
                handleBody([this](const httplib::Request& req, httplib::Response& res) {
                    const Session s = bearer(req);
                    mailOn();
                    const json body = bodyObject(req);
                    const std::string email = requiredEmail(body);
                    if (const auto other = m_store.userByEmail(email); other && other->id != s.user.id) {
                        fail(409, "EMAIL_TAKEN", "the email belongs to another account");
                    }
                    codeAsked(req, res, email);
                    // Per account too: one account asking from many addresses for many emails.
                    takeTurn(m_codeRequestsByAccount, s.user.id, res);
                    sendCode("attach", email, s.user.id, mailLanguage(req, body));
                    sendData(res, ojson::object());
                }));

    server.Post(api + "/auth/email/attach/confirm",
                handleBody([this](const httplib::Request& req, httplib::Response& res) {
                    Session s = bearer(req);
                    mailOn();
                    const json body = bodyObject(req);
                    const std::string email = requiredEmail(body);
                    const EmailCodeRecord code = checkCode(req, res, "attach", email, body);
                    if (code.userId != s.user.id) fail(422, "INVALID_CODE", "the code is wrong or expired");
                    UserChange change;
                    change.email = email;
                    std::optional<UserRecord> changed;
                    try {
                        changed = m_store.changeUser(s.user.id, change);
                    } catch (const UniqueTaken&) {
                        fail(409, "EMAIL_TAKEN", "the email belongs to another account");
                    }
                    if (!changed) fail(401, "UNAUTHORIZED", "the account no longer exists");
                    sendData(res, userJson(*changed));
                }));

    // Sign-in and reset codes go only to a live account's email; the answer is
    // the same either way, so it tells nobody which emails have accounts.
    const auto requestFor = [this](const std::string& purpose) {
        return [this, purpose](const httplib::Request& req, httplib::Response& res) {
            mailOn();
            const json body = bodyObject(req);
            const std::string email = requiredEmail(body);
            codeAsked(req, res, email);
            // An account out of turns gets no message, and the answer stays the
            // same: a refusal here would tell that the email has an account.
            if (const auto user = m_store.userByEmail(email);
                user && user->isActive && m_codeRequestsByAccount.take(user->id, nowMs()) == 0) {
                sendCode(purpose, email, user->id, mailLanguage(req, body));
            }
            sendData(res, ojson::object());
        };
    };
    server.Post(api + "/auth/email/login/request", handleBody(requestFor("login")));
    server.Post(api + "/auth/password/reset/request", handleBody(requestFor("reset")));

    server.Post(api + "/auth/email/login/confirm",
                handleBody([this](const httplib::Request& req, httplib::Response& res) {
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
                hashingBody([this](const httplib::Request& req, httplib::Response& res) {
                    mailOn();
                    const json body = bodyObject(req);
                    const std::string email = requiredEmail(body);
                    const std::string password = requiredPassword(body, "new_password");
                    const EmailCodeRecord code = checkCode(req, res, "reset", email, body);
                    auto user = m_store.userById(code.userId);
                    if (!user || user->deletedAt || user->email != email) {
                        fail(422, "INVALID_CODE", "the code is wrong or expired");
                    }
                    UserChange change;
                    change.passwordHash = hashPassword(password);
                    change.signOut = true;
                    change.passwordChangedAtMs = nowMs();
                    if (!m_store.changeUser(user->id, change)) fail(422, "INVALID_CODE", "the code is wrong or expired");
                    sendData(res, ojson::object());
                }));
}

}  // namespace

std::unique_ptr<RouteGroup> authRoutes(const RouteContext& context) {
    return std::make_unique<AuthRoutes>(context);
}

}  // namespace borvik::service::routes
