// Sync: a device pushes its changes and pulls the shop's after a cursor.

#include "route_group.h"

#include "sync_rules.h"

#include <QRegularExpression>
#include <QString>

namespace borvik::service::routes {

namespace {

// An upper bound on the list only; the size of a single change is bounded by the body limit, not
// here.
constexpr int kMaxChanges = 500;
constexpr int kDefaultPullLimit = 500;
constexpr int kMaxPullLimit = 1000;

// Both calls take the shop from the bearer token, so a device can't name another shop in its body
// or query.
class SyncRoutes final : public RouteGroup {
public:
    using RouteGroup::RouteGroup;
    void mount(httplib::Server& server) override;
};

// Push reads everything, applies it in one call and answers per change; pull is a plain read that
// the client repeats with the returned cursor while has_more is true.
void SyncRoutes::mount(httplib::Server& server) {
    server.Post(api + "/sync/push", handleBody([this](const httplib::Request& req, httplib::Response& res) {
        const Session s = bearer(req);
        const json body = bodyObject(req);
        // Checked for presence and length only: the value is dropped and plays no part in applying
        // the changes.
        requiredText(body, "device_id", 1, 100);
        const auto changes = body.find("changes");
        if (changes == body.end() || !changes->is_array()) invalidField("changes", "must be a list");
        // Refused before a single element is read, so an oversized list costs no parsing work
        // beyond the body itself.
        if (changes->size() > size_t(kMaxChanges)) {
            invalidField("changes", "at most " + std::to_string(kMaxChanges) + " changes per push");
        }
        std::vector<PushChange> read;
        read.reserve(changes->size());
        // The whole list is read before applyPush runs, so a change refused while reading leaves
        // the store untouched.
        for (const json& element : *changes) read.push_back(readChange(element));
        const Actor actor{s.shop.id, s.user.id, s.user.role == "owner"};
        const std::vector<PushResult> results = applyPush(m_store, actor, read, isoNow());
        // Written as text, as a pull is: a JSON object per result cost more
        // than reading the change.
        std::string out = R"({"data":{"results":[)";
        out.reserve(out.size() + results.size() * 120);
        for (size_t i = 0; i < results.size(); ++i) {
            if (i > 0) out += ',';
            appendPushResult(out, results[i]);
        }
        out += "]}}";
        res.set_content(out, "application/json");
    }));

    server.Get(api + "/sync/pull", handle([this](const httplib::Request& req, httplib::Response& res) {
        const Session s = bearer(req);
        std::int64_t since = 0;
        if (req.has_param("since") && !req.get_param_value("since").empty()) {
            // At most 18 digits, so the largest value, 999999999999999999, fits a signed 64-bit
            // integer and stoll below can't overflow. An absent or empty cursor skips this and
            // pulls from 0.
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
            // toInt clears ok for text that isn't a number and for one too large for int, so both
            // are refused like a limit out of range.
            limit = QString::fromStdString(req.get_param_value("limit")).toInt(&ok);
            if (!ok || limit < 1 || limit > kMaxPullLimit) {
                invalidField("limit", "must be from 1 to " + std::to_string(kMaxPullLimit));
            }
        }
        // What a seller may not write is not theirs to read either.
        static const std::vector<std::string> everything;
        const ChangePage page = m_store.changesAfter(s.shop.id, since, limit, m_config.pullPageBytes,
                                                     s.user.role == "owner" ? everything : ownerOnlyTables());
        // An empty page gives the caller's own cursor back. With since 40 and rows numbered 41 and
        // 43, the next cursor is 43.
        const std::int64_t next = page.rows.empty() ? since : page.rows.back().seq;
        std::string body = R"({"data":{"changes":[)";
        for (size_t i = 0; i < page.rows.size(); ++i) {
            if (i > 0) body += ',';
            appendPulledChange(body, page.rows[i]);
        }
        // The cursor travels as a string, so a client that reads JSON numbers as doubles can't
        // round it.
        body += R"(],"next_cursor":")" + std::to_string(next) + R"(","has_more":)" + (page.hasMore ? "true" : "false") + "}}";
        res.set_content(body, "application/json");
    }));
}

}  // namespace

std::unique_ptr<RouteGroup> syncRoutes(const RouteContext& context) {
    return std::make_unique<SyncRoutes>(context);
}

}  // namespace borvik::service::routes
