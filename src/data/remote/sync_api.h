#pragma once

#include "data/sync/sync_queue_dao.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <stdexcept>

namespace borvik {

class ApiClient;

// The service's answer to one pushed change: "applied", "conflict", or any
// other word for a refusal (a reason starting "ROLE_FORBIDDEN": the user's
// role may not make that change).
struct PushResult {
    QString table;
    QString id;
    QString status;
    std::optional<QString> reason;
    // The version the service holds, when it holds the row.
    std::optional<qint64> serverVersion = std::nullopt;
    // On a refusal for the role, the row the service holds, as a pull gives it.
    std::optional<nlohmann::json> serverRow = std::nullopt;
};

struct PulledChange {
    QString table;
    qint64 version = 1;
    nlohmann::json data = nlohmann::json::object();
};

struct PullPage {
    QList<PulledChange> changes;
    std::optional<QString> nextCursor;
    bool hasMore = false;
};

// An answer of the wrong shape. Not an AppException: it is the service's fault.
class SyncAnswerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/**
 * The two calls of the sync protocol: push queued changes, pull one page of
 * changes made elsewhere. Holds no state; failures are the AppException kinds
 * of the API client, or SyncAnswerError for a malformed answer.
 */
class SyncApi {
public:
    static constexpr int kPullLimit = 500;

    SyncApi(std::shared_ptr<ApiClient> api, QString appVersion);

    QFuture<QList<PushResult>> push(const QList<PendingChange>& changes, const QString& deviceId) const;
    QFuture<PullPage> pull(const QString& deviceId, const std::optional<QString>& cursor) const;
    // Changes whenever the signed-in session ends: a run compares it before
    // each request, so no request carries one session's outbox or cursor
    // with the tokens of the next.
    quint64 sessionMark() const;

    // The request body of a push, keys in wire order.
    nlohmann::ordered_json pushBody(const QList<PendingChange>& changes, const QString& deviceId) const;
    static QList<PushResult> parsePush(const nlohmann::json& body);
    // Taken by value: the rows' data is moved out of the answer, not copied.
    static PullPage parsePull(nlohmann::json body);

private:
    std::shared_ptr<ApiClient> m_api;
    QString m_appVersion;
};

}  // namespace borvik
