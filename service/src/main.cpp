// borvik-service: the shop's service that Borvik's devices sign in to and sync with.
//
//   borvik-service --data DIR [--bind 127.0.0.1] [--port N] [--tls-cert F --tls-key F]
//                  [--mail-dir DIR] [--telegram-bot NAME] [--update-file F] [--threads N]
//
// The first line written to standard output is the address it listens on.

#include "service.h"
#include "sqlite_store.h"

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

namespace {

httplib::Server* g_server = nullptr;

void stopOnSignal(int) {
    if (g_server) g_server->stop();
}

int usage(const std::string& problem) {
    std::cerr << "borvik-service: " << problem << "\n"
              << "usage: borvik-service --data DIR [--bind ADDRESS] [--port N] [--tls-cert FILE --tls-key FILE]\n"
              << "                      [--mail-dir DIR] [--telegram-bot NAME] [--update-file FILE] [--threads N]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace borvik::service;
    std::string dataDir, bind = "127.0.0.1", tlsCert, tlsKey;
    int port = 8080;
    int threads = 8;
    ServiceConfig config;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return usage("missing value after " + arg);
        const std::string value = argv[++i];
        try {
            if (arg == "--data") dataDir = value;
            else if (arg == "--bind") bind = value;
            else if (arg == "--port") port = std::stoi(value);
            else if (arg == "--tls-cert") tlsCert = value;
            else if (arg == "--tls-key") tlsKey = value;
            else if (arg == "--mail-dir") config.mailDir = value;
            else if (arg == "--telegram-bot") config.telegramBot = value;
            else if (arg == "--update-file") config.updateFile = value;
            else if (arg == "--threads") threads = std::stoi(value);
            else return usage("unknown option " + arg);
        } catch (const std::exception&) {
            return usage("bad value for " + arg);
        }
    }
    if (dataDir.empty()) return usage("--data is required");
    if (tlsCert.empty() != tlsKey.empty()) return usage("--tls-cert and --tls-key go together");
    if (port < 0 || port > 65535 || threads < 1 || threads > 256) return usage("port or threads out of range");

    try {
        initCrypto();
        std::filesystem::create_directories(dataDir);
        SqliteStore store((std::filesystem::path(dataDir) / "borvik-service.sqlite").string());
        Service service(store, config);

        std::unique_ptr<httplib::Server> server;
        if (tlsCert.empty()) server = std::make_unique<httplib::Server>();
        else server = std::make_unique<httplib::SSLServer>(tlsCert.c_str(), tlsKey.c_str());
        if (!server->is_valid()) {
            std::cerr << "borvik-service: cannot load the TLS certificate or key\n";
            return 1;
        }
        server->new_task_queue = [threads] { return new httplib::ThreadPool(size_t(threads)); };
        service.mount(*server);

        const int bound = port == 0 ? server->bind_to_any_port(bind) : (server->bind_to_port(bind, port) ? port : -1);
        if (bound < 0) {
            std::cerr << "borvik-service: cannot listen on " << bind << ":" << port << "\n";
            return 1;
        }
        const std::string host = bind.find(':') != std::string::npos ? "[" + bind + "]" : bind;
        std::cout << (tlsCert.empty() ? "http://" : "https://") << host << ":" << bound << std::endl;

        // Deleted shops are purged when their time comes: checked at start and every hour.
        std::mutex purgeLock;
        std::condition_variable purgeWake;
        bool stopping = false;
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

        g_server = server.get();
        std::signal(SIGINT, stopOnSignal);
        std::signal(SIGTERM, stopOnSignal);
        server->listen_after_bind();
        g_server = nullptr;
        {
            std::lock_guard lock(purgeLock);
            stopping = true;
        }
        purgeWake.notify_all();
        purger.join();
    } catch (const std::exception& e) {
        std::cerr << "borvik-service: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
