#pragma once

#include "auth.h"
#include "store.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <semaphore>
#include <string>

#include <vector>

namespace httplib {
class Server;
}

namespace borvik::service {

namespace routes {
class RouteGroup;
}

// How often one client address may make the calls that cost the service
// CPU, disk or an account's safety. Each limit lets `burst` calls through at
// once and one more every `refillMs`. The counts live in the store, so
// several processes on one store let no more through than one.
struct ThrottleConfig {
    // Failed sign-ins before a phone, or an address, waits (30 s, doubling).
    int loginFailuresPerPhone = LoginThrottle::kFreeFailures;
    int loginFailuresPerAddress = 20;
    // Calls that check or hash a password (sign-in, registration, account deletion, reset).
    RateLimit passwordCallsPerAddress{100, 1'000};
    RateLimit registrationsPerAddress{50, 60'000};
    // Email codes asked for, per email and per address.
    RateLimit codeRequestsPerEmail{5, 180'000};
    RateLimit codeRequestsPerAddress{20, 60'000};
    // Email codes sent for one account, whichever emails and addresses ask.
    RateLimit codeRequestsPerAccount{5, 180'000};
    // Tries of email codes, per email (whichever code it was) and per address.
    RateLimit codeTriesPerEmail{10, 360'000};
    RateLimit codeTriesPerAddress{20, 180'000};
    RateLimit clientErrorsPerAddress{30, 2'000};
    // Staff passwords hashed for one shop (new sellers, changed passwords).
    RateLimit staffPasswordsPerShop{10, 6'000};
    // Telegram link codes made by one user, and in one shop.
    RateLimit linkCodesPerUser{10, 30'000};
    RateLimit linkCodesPerShop{30, 10'000};
};

// The text with every control character and backslash written as \xNN, so
// that a log line stays one line whatever a client put into it.
std::string logSafe(const std::string& text);

struct ServiceConfig {
    // Folder where each email is written as a file; empty: email is switched off.
    std::string mailDir;
    // The Telegram bot's user name for link codes; empty: no deep link.
    std::string telegramBot;
    // The update document served at /app/version.json; empty: 404.
    std::string updateFile;
    int accessTokenSeconds = 15 * 60;
    int refreshTokenDays = 30;
    int purgeAfterDays = 30;
    std::size_t maxBodyBytes = 8 * 1024 * 1024;
    // Handlers that run at once (a request's body is read before it takes its turn).
    int workers = 8;
    // A pull page ends after the row that takes it past this many bytes.
    std::size_t pullPageBytes = 4 * 1024 * 1024;
    // Client error reports kept; the oldest go first.
    int clientErrorsKept = 10'000;
    int codeMinutes = 15;
    ThrottleConfig throttle;
    // Where a line per request and the cause of every failure go; empty: standard error.
    std::function<void(const std::string&)> log;
};

// The HTTP face of the service: every call of the app under "/api/v1", the
// update document, and the envelopes {"data": ...} and
// {"error": {"code", "details"}}.
class Service {
public:
    Service(Store& store, ServiceConfig config);
    ~Service();
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;
    // Installs the routes, the size limit and the error handlers.
    void mount(httplib::Server& server);
    // Removes deleted shops whose purge time has come, and sellers deleted
    // longer ago than the same delay. Gives the number of shops removed.
    int purgeDue();

private:
    void log(const std::string& line) const;

    Store& m_store;
    ServiceConfig m_config;
    // Turns to run a handler; password hashing has turns of its own, so a
    // flood of sign-ins leaves the other calls theirs.
    std::unique_ptr<std::counting_semaphore<>> m_turns;
    std::unique_ptr<std::counting_semaphore<>> m_hashTurns;
    // One group of routes per resource, each in a file of its own (routes/).
    std::vector<std::unique_ptr<routes::RouteGroup>> m_groups;
};

}  // namespace borvik::service
