/*
 * Fetches the service's update document, compares its build with the running one and reports how
 * the check ended. runUpdateCheck makes the request and sorts the answer into an outcome;
 * checkForUpdate wraps it and lets only an offered update through. Parsing is split from the link
 * check, so that a newer build with an unusable link can be told apart from a malformed document.
 */
#include "data/remote/update_check.h"

#include "data/remote/api_client.h"
#include "data/remote/http_failure.h"
#include "core/utils/async_step.h"

#include <stdexcept>

namespace borvik {

std::optional<UpdateInfo> UpdateInfo::tryParse(const nlohmann::json& document) {
    std::optional<UpdateInfo> info = tryParseAnyLink(document);
    if (info && !info->hasSafeLink()) return std::nullopt;
    return info;
}

bool UpdateInfo::hasSafeLink() const {
    // Strict mode makes a malformed address invalid, where the tolerant default would try to
    // repair it.
    const QUrl link(url, QUrl::StrictMode);
    return link.isValid() && link.scheme().toLower() == QLatin1String("https") && !link.host().isEmpty();
}

std::optional<UpdateInfo> UpdateInfo::tryParseAnyLink(const nlohmann::json& document) {
    if (!document.is_object()) return std::nullopt;
    const auto version = document.find("version");
    const auto build = document.find("build");
    const auto url = document.find("url");
    if (version == document.end() || !version->is_string()) return std::nullopt;
    if (build == document.end() || !build->is_number_integer()) return std::nullopt;
    if (url == document.end() || !url->is_string()) return std::nullopt;
    UpdateInfo info{QString::fromStdString(version->get<std::string>()), build->get<qint64>(),
                    QString::fromStdString(url->get<std::string>()), std::nullopt};
    if (const auto notes = document.find("notes"); notes != document.end() && !notes->is_null()) {
        if (!notes->is_string()) throw std::invalid_argument("update notes are neither text nor null");
        info.notes = QString::fromStdString(notes->get<std::string>());
    }
    return info;
}

qint64 comparableBuild(const QString& buildNumber) {
    bool ok = false;
    const qint64 build = buildNumber.trimmed().toLongLong(&ok);
    if (!ok) return 0;
    // Only the last three digits count from 1000 up: 2015 gives 15, 2000 gives 0, and 999 stays
    // 999. A build number within a channel must therefore stay below 1000 to compare rightly.
    return build >= 1000 ? build % 1000 : build;
}

QUrl updateDocumentUrl(const QUrl& apiRoot) {
    // Built from an empty URL, so nothing of the root's path, query or user part carries over. A
    // root without a port gives -1, which leaves the port unset here too.
    QUrl url;
    url.setScheme(apiRoot.scheme());
    url.setHost(apiRoot.host());
    url.setPort(apiRoot.port());
    url.setPath(QStringLiteral("/app/version.json"));
    return url;
}

QFuture<UpdateCheckResult> runUpdateCheck(ApiClient& api, qint64 runningBuild) {
    HttpRequest request = HttpRequest::get(QString(), {}, {.skipAuth = true, .maxAnswerBytes = kUpdateDocumentMaxBytes});
    request.absoluteUrl = updateDocumentUrl(api.apiRoot());
    QFuture<HttpResponse> answer;
    // A failure thrown while sending becomes an ordinary result, whose default outcome is
    // `failed`.
    try {
        answer = api.send(std::move(request));
    } catch (...) {
        return QtFuture::makeReadyFuture(UpdateCheckResult{});
    }
    Completer<UpdateCheckResult> done;
    whenDone(answer, &api, [runningBuild, done](QFuture<HttpResponse>& finished) mutable {
        // Starts as `failed`, so each path below that sets no outcome, such as a document without
        // a usable "build", reports a failed check.
        UpdateCheckResult result;
        try {
            const HttpResponse response = takeResult(finished);
            if (std::optional<UpdateInfo> info = UpdateInfo::tryParseAnyLink(response.body)) {
                // Both builds are compared as given: 8 against a published 8 is up to date,
                // against 9 it is not. `runningBuild` must already be folded by comparableBuild,
                // since an unfolded 1008 would rank above 9.
                if (runningBuild >= info->build) {
                    result.outcome = UpdateCheckResult::Outcome::upToDate;
                } else {
                    // The link is asked about before `info` is moved into the result on the next
                    // step.
                    result.outcome = info->hasSafeLink() ? UpdateCheckResult::Outcome::available
                                                         : UpdateCheckResult::Outcome::linkRefused;
                    result.info = std::move(info);
                }
            }
        } catch (const HttpFailure& failure) {
            // The service is there but publishes no document.
            if (failure.kind() == HttpFailureKind::badResponse && failure.status() == 404) {
                result.outcome = UpdateCheckResult::Outcome::nonePublished;
            }
        } catch (...) {
            // No connection, an error status, a refused address, an answer
            // too large or a bad document: the check failed.
        }
        done.finish(std::move(result));
    });
    return done.future();
}

QFuture<std::optional<UpdateInfo>> checkForUpdate(ApiClient& api, qint64 runningBuild) {
    Completer<std::optional<UpdateInfo>> done;
    whenDone(runUpdateCheck(api, runningBuild), &api, [done](QFuture<UpdateCheckResult>& finished) mutable {
        // The banner is silent: only an offered update shows.
        std::optional<UpdateInfo> info;
        try {
            UpdateCheckResult result = takeResult(finished);
            // A refused link is dropped here as well, so the caller cannot tell it from being up
            // to date.
            if (result.outcome == UpdateCheckResult::Outcome::available) info = std::move(result.info);
        } catch (...) {
        }
        done.finish(std::move(info));
    });
    return done.future();
}

}  // namespace borvik
