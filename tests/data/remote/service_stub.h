/*
 * Runs an httplib server on its own thread and sends GET, POST and PATCH requests through one
 * dispatcher, which logs the request, looks up a handler by method and exact path, and answers 404
 * when there is none. The test thread and the server's workers share the log and the handler map
 * under one mutex. A test constructs the stub, registers handlers with on(), makes its calls and
 * then reads seen() or count(). The free functions at the end build ready-made JSON records for
 * such handlers.
 */
#pragma once

// A scriptable stand-in for the shop service over loopback, for the failure
// shapes a real service is not easily made to give (a 401 storm, a slow or
// malformed answer, a 5xx). Handlers run on the server's threads; each
// request is recorded before its handler runs.

#include <QString>
#include <QUrl>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace borvik::testing {

struct SeenRequest {
    std::string method;
    std::string path;
    std::string authorization;  // empty when absent
    std::string contentEncoding;  // empty when absent; the body is already decoded
    // Null when the request had no body, and a discarded value when the body was not JSON; rawBody
    // still has the text then.
    nlohmann::json body;
    std::string rawBody;
    std::multimap<std::string, std::string> query;
};

// The dispatcher captures this, so the stub must stay in place while it runs. Whatever a handler
// captures by reference must live until stop() has returned.
class ServiceStub {
public:
    using Handler = std::function<void(const SeenRequest&, httplib::Response&)>;

    // port 0: any free port.
    explicit ServiceStub(int port = 0) {
        auto dispatch = [this](const httplib::Request& req, httplib::Response& res) {
            SeenRequest seen;
            seen.method = req.method;
            seen.path = req.path;
            seen.authorization = req.get_header_value("Authorization");
            seen.contentEncoding = req.get_header_value("Content-Encoding");
            seen.rawBody = req.body;
            // The false turns parse exceptions off, so a malformed body is recorded instead of
            // throwing on a worker thread.
            if (!req.body.empty()) seen.body = nlohmann::json::parse(req.body, nullptr, false);
            for (const auto& [k, v] : req.params) seen.query.emplace(k, v);
            // The handler is copied under the lock and called after its release. It can thus call
            // seen() or on() itself without deadlocking on m_mutex, and a slow handler does not
            // hold up other requests.
            Handler handler;
            {
                std::lock_guard lock(m_mutex);
                m_seen.push_back(seen);
                auto found = m_handlers.find(req.method + " " + req.path);
                if (found != m_handlers.end()) handler = found->second;
            }
            if (handler) {
                handler(seen, res);
            } else {
                res.status = 404;
            }
        };
        // The library's workers wait out an idle connection's keep-alive before
        // stop() returns, and the app keeps its connection open: 5 s per test.
        m_server.set_keep_alive_timeout(1);
        // PUT and DELETE have no route here, so such requests never reach the dispatcher and leave
        // no entry in the log.
        m_server.Get(".*", dispatch);
        m_server.Post(".*", dispatch);
        m_server.Patch(".*", dispatch);
        if (port == 0) {
            m_port = m_server.bind_to_any_port("127.0.0.1");
        } else {
            m_server.set_address_family(AF_INET);
            m_port = m_server.bind_to_port("127.0.0.1", port) ? port : -1;
        }
        // The port is bound before the thread starts, so m_port is settled by then. The
        // constructor waits until the server runs, so a request or a stop() may follow at once.
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running()) std::this_thread::yield();
    }
    ~ServiceStub() { stop(); }

    void stop() {
        // After the join the thread is no longer joinable, so a test may stop the service midway
        // and the destructor's call then does nothing. The join must finish before the members are
        // destroyed, as workers use the mutex, map and log.
        if (m_thread.joinable()) {
            m_server.stop();
            m_thread.join();
        }
    }

    int port() const { return m_port; }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port)); }

    // "POST /api/v1/auth/login"
    void on(const std::string& methodAndPath, Handler handler) {
        std::lock_guard lock(m_mutex);
        // Registering the same key again replaces the handler, also while the server is running,
        // so a test can change an answer between two calls.
        m_handlers[methodAndPath] = std::move(handler);
    }

    // Gives a copy, so the result does not change when later requests arrive.
    std::vector<SeenRequest> seen() {
        std::lock_guard lock(m_mutex);
        return m_seen;
    }
    int count(const std::string& path) {
        std::lock_guard lock(m_mutex);
        int n = 0;
        // Compares the path alone, so a GET and a PATCH to one path count as 2.
        for (const auto& r : m_seen) n += r.path == path;
        return n;
    }
    void clearSeen() {
        std::lock_guard lock(m_mutex);
        m_seen.clear();
    }

    static void reply(httplib::Response& res, int status, const nlohmann::json& body) {
        res.status = status;
        res.set_content(body.dump(), "application/json");
    }
    // Wraps the payload as the service does: {"code": "X"} goes out as {"data": {"code": "X"}}.
    static void data(httplib::Response& res, const nlohmann::json& payload) { reply(res, 200, {{"data", payload}}); }
    // Without details the key is still sent, as null: {"error": {"code": "ROLE_FORBIDDEN",
    // "details": null}}.
    static void error(httplib::Response& res, int status, const std::string& code, nlohmann::json details = nullptr) {
        reply(res, status, {{"error", {{"code", code}, {"details", details}}}});
    }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::map<std::string, Handler> m_handlers;
    std::vector<SeenRequest> m_seen;
};

inline nlohmann::json userJson(const std::string& id = "u1", const std::string& role = "owner") {
    return {{"id", id},          {"shop_id", "s1"}, {"phone", "+998901234567"}, {"full_name", "Ali Valiyev"},
            {"role", role},      {"is_active", true}, {"created_at", "2026-01-02T03:04:05.000Z"}};
}

// Phone, address and currency are left out; a test that needs them has to add them. The default id
// equals the shop_id in userJson, which keeps the pair in authResultJson consistent.
inline nlohmann::json shopJson(const std::string& id = "s1") {
    return {{"id", id}, {"name", "Baraka"}, {"created_at", "2026-01-02T03:04:05.000Z"}};
}

inline nlohmann::json authResultJson(const std::string& access = "a1", const std::string& refresh = "r1") {
    return {{"access_token", access}, {"refresh_token", refresh}, {"expires_in", 900},
            {"user", userJson()},     {"shop", shopJson()}};
}

}  // namespace borvik::testing
