#pragma once

#include <QFuture>
#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <optional>

namespace borvik {

class ApiClient;

// The service's update document: the published build decides, the version
// is for display, the url is the download page.
struct UpdateInfo {
    QString version;
    qint64 build = 0;
    QString url;
    std::optional<QString> notes;

    // None unless "version" and "url" are text and "build" a JSON integer
    // (9.0 and "9" are not), and the url an https address with a host: the
    // banner hands it to the system to open. A "notes" that is neither text
    // nor null throws std::invalid_argument: the whole check fails.
    static std::optional<UpdateInfo> tryParse(const nlohmann::json& document);
    // The same, whatever the url is.
    static std::optional<UpdateInfo> tryParseAnyLink(const nlohmann::json& document);
    // Whether the url may be handed to the system: https with a host.
    bool hasSafeLink() const;
};

// How one check ended: an update offered; none newer; no document published
// (the service answers 404); a newer build whose download link is not one the
// app hands to the system; or no usable answer (no connection, a refused
// address, another error, a document too large or malformed).
struct UpdateCheckResult {
    enum class Outcome { available, upToDate, nonePublished, linkRefused, failed };
    Outcome outcome = Outcome::failed;
    std::optional<UpdateInfo> info;  // with available and linkRefused
};

// The most of the update document that is read; a longer answer fails.
inline constexpr qint64 kUpdateDocumentMaxBytes = 64 * 1024;

// The running build as the update check compares it: the build number's text
// as an integer (0 when it is not one), folded below 1000 (1008 counts as 8),
// since store builds carry the channel in the thousands.
qint64 comparableBuild(const QString& buildNumber);

// The update document's address: "/app/version.json" on the scheme and host
// of the API root, outside its "/api/v1".
QUrl updateDocumentUrl(const QUrl& apiRoot);

// Asks once for the document (no token, no refresh, the service address's
// https rule, at most kUpdateDocumentMaxBytes) and says how it ended.
QFuture<UpdateCheckResult> runUpdateCheck(ApiClient& api, qint64 runningBuild);
// The same, silent: the update when its build is above `runningBuild`;
// every failure gives none.
QFuture<std::optional<UpdateInfo>> checkForUpdate(ApiClient& api, qint64 runningBuild);

}  // namespace borvik
