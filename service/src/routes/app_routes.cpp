// The app's own calls: its error reports and the update document.

#include "route_group.h"

#include "sync_rules.h"

#include <fstream>
#include <sstream>

namespace borvik::service::routes {

namespace {

class AppRoutes final : public RouteGroup {
public:
    explicit AppRoutes(const RouteContext& context)
        : RouteGroup(context), m_clientErrors(m_store, "client-errors-address", m_config.throttle.clientErrorsPerAddress) {}
    void mount(httplib::Server& server) override;

private:
    RateLimiter m_clientErrors;
};

void AppRoutes::mount(httplib::Server& server) {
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

}  // namespace

std::unique_ptr<RouteGroup> appRoutes(const RouteContext& context) {
    return std::make_unique<AppRoutes>(context);
}

}  // namespace borvik::service::routes
