// borvik-service: the shop's service that Borvik's devices sign in to and sync with.
//
//   borvik-service (--data DIR | --store postgresql://...) [--bind 127.0.0.1] [--port N]
//                  [--tls-cert F --tls-key F] [--mail-dir DIR] [--telegram-bot NAME] [--update-file F]
//                  [--threads N]
//
// The first line written to standard output is the address it listens on.

#include "http_server.h"
#include "service.h"
#include "sqlite_store.h"
#ifdef BORVIK_WITH_POSTGRES
#include "postgres_store.h"
#endif

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <sys/stat.h>

namespace {

// The server a signal has to stop. It is null except while main listens, so stopOnSignal does
// nothing at other times.
httplib::Server* g_server = nullptr;

// Stopping the server makes listen_after_bind return in main, which then ends the purge thread and
// returns 0 in the ordinary way.
void stopOnSignal(int) {
    if (g_server) g_server->stop();
}

const char* const kUsage =
    "usage: borvik-service (--data DIR | --store postgresql://...) [--bind ADDRESS] [--port N]\n"
    "                      [--tls-cert FILE --tls-key FILE] [--mail-dir DIR] [--telegram-bot NAME]\n"
    "                      [--update-file FILE] [--threads N]\n";

// Gives main its exit code for a bad command line, 2; failures after the options were accepted end
// with 1.
int usage(const std::string& problem) {
    std::cerr << "borvik-service: " << problem << "\n" << kUsage;
    return 2;
}

// Asked for: the usage and what each option does, on standard output.
int help() {
    std::cout << kUsage
              << "\n"
                 "  --data DIR          keep the store in DIR/borvik-service.sqlite (created when missing)\n"
                 "  --store URL         keep the store on a PostgreSQL server instead (a libpq URL)\n"
                 "  --bind ADDRESS      the address to listen on (127.0.0.1)\n"
                 "  --port N            the port to listen on (8080; 0 takes a free one)\n"
                 "  --tls-cert FILE     PEM certificate: the service then speaks HTTPS only\n"
                 "  --tls-key FILE      the certificate's PEM key\n"
                 "  --mail-dir DIR      switch email on: each message is written into DIR as a .eml file\n"
                 "  --telegram-bot NAME the Telegram bot's user name, for the link codes' deep links\n"
                 "  --update-file FILE  the JSON document served at /app/version.json\n"
                 "  --threads N         handlers that run at once (8)\n"
                 "  --help              this text\n"
                 "\n"
                 "The first line on standard output is the address it listens on. SIGINT or SIGTERM stop it.\n";
    return 0;
}

// rfind with position 0 can match only at the start, so this is a prefix test that does not search
// the rest of the URL.
bool isPostgresUrl(const std::string& url) {
    return url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0;
}

bool isLoopback(const std::string& address) {
    return address == "localhost" || address == "::1" || address.rfind("127.", 0) == 0;
}

}  // namespace

// Checks every option before anything is created on disk, then builds store, service and server in
// that order. Each uses the one before it, and leaving the block destroys them in reverse.
int main(int argc, char** argv) {
    using namespace borvik::service;
    std::string dataDir, storeUrl, bind = "127.0.0.1", tlsCert, tlsKey;
    int port = 8080;
    ServiceConfig config;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Help is looked for before the value check because it is the one option that takes no
        // value; any other option in last place is an error.
        if (arg == "--help" || arg == "-h") return help();
        if (i + 1 >= argc) return usage("missing value after " + arg);
        const std::string value = argv[++i];
        try {
            if (arg == "--data") dataDir = value;
            else if (arg == "--store") storeUrl = value;
            else if (arg == "--bind") bind = value;
            else if (arg == "--port") port = std::stoi(value);
            else if (arg == "--tls-cert") tlsCert = value;
            else if (arg == "--tls-key") tlsKey = value;
            else if (arg == "--mail-dir") config.mailDir = value;
            else if (arg == "--telegram-bot") config.telegramBot = value;
            else if (arg == "--update-file") config.updateFile = value;
            else if (arg == "--threads") config.workers = std::stoi(value);
            else return usage("unknown option " + arg);
        } catch (const std::exception&) {
            // std::stoi throws for text that does not start with a number and for one too large
            // for an int; both end here.
            return usage("bad value for " + arg);
        }
    }
    // The URL may hold a password: no message repeats it.
    if (dataDir.empty() == storeUrl.empty()) return usage("give either --data or --store");
    if (!storeUrl.empty() && !isPostgresUrl(storeUrl)) return usage("--store takes a postgresql:// URL");
#ifndef BORVIK_WITH_POSTGRES
    if (!storeUrl.empty()) return usage("this build has no PostgreSQL store (libpq was not found)");
#endif
    // The two are compared for being empty, so giving both or neither passes and giving just one
    // is refused.
    if (tlsCert.empty() != tlsKey.empty()) return usage("--tls-cert and --tls-key go together");
    // Port 0 is allowed and asks for a free port.
    if (port < 0 || port > 65535 || config.workers < 1 || config.workers > 256) return usage("port or threads out of range");

    // The store and the mail folder hold password hashes and plain codes:
    // whatever the service creates is its user's alone.
    ::umask(077);
    try {
        initCrypto();
        std::unique_ptr<Store> store;
        if (!dataDir.empty()) {
            std::filesystem::create_directories(dataDir);
            store = std::make_unique<SqliteStore>((std::filesystem::path(dataDir) / "borvik-service.sqlite").string());
        }
#ifdef BORVIK_WITH_POSTGRES
        else {
            store = std::make_unique<PostgresStore>(storeUrl);
        }
#endif
        Service service(*store, config);

        SSL_CTX* tls = nullptr;
        if (!tlsCert.empty()) {
            std::string error;
            tls = GuardedServer::newTlsContext(tlsCert, tlsKey, error);
            if (!tls) {
                std::cerr << "borvik-service: " << error << "\n";
                return 1;
            }
        } else if (!isLoopback(bind)) {
            std::cerr << "borvik-service: warning: listening on " << bind
                      << " without TLS; passwords and tokens cross the network in the clear "
                         "(use --tls-cert and --tls-key)\n";
        }
        auto server = std::make_unique<GuardedServer>(ConnectionLimits{}, tls);
        service.mount(*server);

        // With --port 0 the result is the port really taken, so the address line below prints
        // `bound` and not `port`.
        const int bound = server->bindTo(bind, port);
        if (bound < 0) {
            std::cerr << "borvik-service: cannot listen on " << bind << ":" << port << "\n";
            return 1;
        }
        // An IPv6 address needs brackets in a URL, or its colons would run into the port's: ::1
        // with port 8080 becomes [::1]:8080.
        const std::string host = bind.find(':') != std::string::npos ? "[" + bind + "]" : bind;
        // std::endl flushes, so a program reading this through a pipe gets the address now and not
        // when a buffer fills. The port is already bound.
        std::cout << (tlsCert.empty() ? "http://" : "https://") << host << ":" << bound << std::endl;

        // Deleted shops are purged when their time comes: checked at start and every hour.
        std::mutex purgeLock;
        std::condition_variable purgeWake;
        // Read and written under purgeLock.
        bool stopping = false;
        // The loop purges before its first wait. The lock is held during a purge and let go while
        // waiting, so a shutdown waits for a running purge to finish. An exception must not leave
        // the thread, as that would end the process; a failed purge is tried again an hour later.
        std::thread purger([&] {
            std::unique_lock lock(purgeLock);
            do {
                try {
                    service.purgeDue();
                } catch (const std::exception& e) {
                    std::cerr << "borvik-service: purge failed: " << e.what() << "\n";
                }
            } while (!purgeWake.wait_for(lock, std::chrono::hours(1), [&] { return stopping; }));
        });

        // Set before the handlers are installed, so the first signal they take finds the server.
        g_server = server.get();
        std::signal(SIGINT, stopOnSignal);
        std::signal(SIGTERM, stopOnSignal);
        // Blocks until the server is stopped.
        server->listen_after_bind();
        g_server = nullptr;
        {
            // Changing the flag under the lock means the purger cannot check it, miss the change
            // and then sleep through the wake-up.
            std::lock_guard lock(purgeLock);
            stopping = true;
        }
        purgeWake.notify_all();
        // The thread uses `service` and the locals above by reference, so it must end before they
        // are destroyed.
        purger.join();
    } catch (const std::exception& e) {
        std::cerr << "borvik-service: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
