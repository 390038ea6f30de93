#pragma once

#include "auth.h"
#include "store.h"

#include <cstddef>
#include <string>

namespace httplib {
class Server;
}

namespace borvik::service {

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
};

// The HTTP face of the service: every call of the app under "/api/v1", the
// update document, and the envelopes {"data": ...} and
// {"error": {"code", "details"}}.
class Service {
public:
    Service(Store& store, ServiceConfig config);
    // Installs the routes, the size limit and the error handlers.
    void mount(httplib::Server& server);
    // Removes deleted shops whose purge time has come, and sellers deleted
    // longer ago than the same delay. Gives the number of shops removed.
    int purgeDue();

private:
    Store& m_store;
    ServiceConfig m_config;
    LoginThrottle m_throttle;
};

}  // namespace borvik::service
