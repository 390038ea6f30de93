#include "service.h"

#include "http_server.h"
#include "routes/route_group.h"
#include "sync_rules.h"

#include <httplib.h>

#include <QDateTime>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <mutex>

namespace borvik::service {

using routes::ApiError;
using routes::encodeBody;
using routes::sendError;

Service::Service(Store& store, ServiceConfig config)
    : m_store(store),
      m_config(std::move(config)),
      m_turns(std::make_unique<std::counting_semaphore<>>(std::max(1, m_config.workers))),
      m_hashTurns(std::make_unique<std::counting_semaphore<>>(std::max(1, m_config.workers / 2))) {
    const routes::RouteContext context{m_store, m_config, *m_turns, *m_hashTurns,
                                       [this](const std::string& line) { log(line); }};
    // The app's group goes last: it ends with the catch-all of unknown paths,
    // and routes are tried in the order they were added.
    m_groups.push_back(routes::authRoutes(context));
    m_groups.push_back(routes::syncRoutes(context));
    m_groups.push_back(routes::usersRoutes(context));
    m_groups.push_back(routes::telegramRoutes(context));
    m_groups.push_back(routes::appRoutes(context));
}

Service::~Service() = default;

std::string logSafe(const std::string& text) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7f || c == '\\') {
            out += '\\';
            out += 'x';
            out += hex[c >> 4];
            out += hex[c & 0xf];
        } else {
            out += ch;
        }
    }
    return out;
}

void Service::log(const std::string& raw) const {
    // A line holds what clients sent (the decoded path, causes quoting it):
    // a line break there would write a request line of its own.
    const std::string line = logSafe(raw);
    if (m_config.log) {
        m_config.log(line);
        return;
    }
    // One write a line: standard error flushes after every insertion, and a
    // line and its end inserted apart cost two writes, under the lock.
    const std::string whole = line + '\n';
    static std::mutex lock;
    std::lock_guard guard(lock);
    std::cerr << whole;
}

int Service::purgeDue() {
    return m_store.purge(isoNow(), routes::isoAfter(-std::int64_t(m_config.purgeAfterDays) * 86'400));
}

void Service::mount(httplib::Server& server) {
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
    for (const auto& group : m_groups) group->mount(server);
}

}  // namespace borvik::service
