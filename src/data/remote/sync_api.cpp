/*
 * Builds the body of a push from the queued changes, and turns the service's JSON answers into
 * push results and pull pages. push and pull each send one request through the shared client and
 * give the answered body to parsePush or parsePull inside the completer's guard, so an answer of
 * the wrong shape fails the returned future. Both parsers first take the envelope's "data", then
 * read its members through small helpers that throw SyncAnswerError on a wrong type. One malformed
 * element therefore fails the whole answer, and no partial list is delivered.
 */
#include "data/remote/sync_api.h"

#include "data/remote/api_client.h"
#include "core/utils/async_step.h"
#include "data/local/token_store.h"
#include "data/sync/sync_payloads.h"

#include <cmath>

namespace borvik {

namespace {

// The envelope's "data": missing or null counts as an empty object.
const nlohmann::json& envelopeData(const nlohmann::json& body, const nlohmann::json& empty) {
    // The result refers into `body` or is `empty` itself, so both must outlive it. That is why
    // each parser holds its empty object in a local.
    if (!body.is_object()) {
        if (body.is_null()) return empty;
        throw SyncAnswerError("answer is not a JSON object");
    }
    const auto data = body.find("data");
    if (data == body.end() || data->is_null()) return empty;
    if (!data->is_object()) throw SyncAnswerError("\"data\" is not an object");
    return *data;
}

// Null for a missing or null member, which the parsers take as "nothing listed"; any other type
// than an array throws. The pointer leads into `object` and lasts only as long as it does.
const nlohmann::json* arrayMember(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return nullptr;
    if (!found->is_array()) throw SyncAnswerError(std::string("\"") + key + "\" is not an array");
    return &*found;
}

// For members that must be there: missing, null and non-text all throw, while an empty string
// passes.
QString text(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) throw SyncAnswerError(std::string("\"") + key + "\" is not text");
    return QString::fromStdString(found->get<std::string>());
}

std::optional<QString> syncOptionalText(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return std::nullopt;
    if (!found->is_string()) throw SyncAnswerError(std::string("\"") + key + "\" is not text");
    return QString::fromStdString(found->get<std::string>());
}

std::optional<qint64> optionalInteger(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return std::nullopt;
    if (!found->is_number()) throw SyncAnswerError(std::string("\"") + key + "\" is not a number");
    // A version written as a float is cut toward zero instead of refused: 7.0 gives 7 and 7.9
    // gives 7.
    return found->is_number_float() ? qint64(std::trunc(found->get<double>())) : found->get<qint64>();
}

}  // namespace

SyncApi::SyncApi(std::shared_ptr<ApiClient> api, QString appVersion)
    : m_api(std::move(api)), m_appVersion(std::move(appVersion)) {}

// The mark is the token store's count of clears, so two equal marks mean no clear was counted
// between them.
quint64 SyncApi::sessionMark() const { return m_api->tokenStore().clearCount(); }

nlohmann::ordered_json SyncApi::pushBody(const QList<PendingChange>& changes, const QString& deviceId) const {
    // The ordered JSON type keeps keys as they are inserted, so the order of the assignments below
    // is the order on the wire.
    nlohmann::ordered_json body;
    body["device_id"] = deviceId.toStdString();
    body["platform"] = "windows";
    body["app_version"] = m_appVersion.toStdString();
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const PendingChange& change : changes) {
        nlohmann::ordered_json item;
        item["table"] = change.table.toStdString();
        item["op"] = change.op.toStdString();
        item["id"] = change.id.toStdString();
        item["version"] = change.version;
        // This and the next two keys are left out when the change has no value for them; they are
        // not sent as null.
        if (change.baseVersion) item["base_version"] = *change.baseVersion;
        if (!change.changeId.isEmpty()) item["change_id"] = change.changeId.toStdString();
        if (!change.earlierChangeIds.isEmpty()) {
            nlohmann::ordered_json earlier = nlohmann::ordered_json::array();
            for (const QString& id : change.earlierChangeIds) earlier.push_back(id.toStdString());
            item["earlier_change_ids"] = std::move(earlier);
        }
        item["updated_at"] = isoInstant(change.updatedAt).toStdString();
        item["data"] = change.data;
        list.push_back(std::move(item));
    }
    body["changes"] = std::move(list);
    return body;
}

// Gives the results in the answer's order, without matching them to the changes that were sent. No
// "results" gives an empty list, so a caller has to pair them by table and id and cannot count on
// one for each change.
QList<PushResult> SyncApi::parsePush(const nlohmann::json& body) {
    const nlohmann::json empty = nlohmann::json::object();
    const nlohmann::json& data = envelopeData(body, empty);
    QList<PushResult> results;
    const nlohmann::json* list = arrayMember(data, "results");
    if (!list) return results;
    for (const nlohmann::json& element : *list) {
        if (!element.is_object()) throw SyncAnswerError("a push result is not an object");
        PushResult result{text(element, "table"), text(element, "id"), text(element, "status"),
                          syncOptionalText(element, "reason")};
        result.serverVersion = optionalInteger(element, "server_version");
        const auto row = element.find("server_row");
        // A null row counts as absent, so serverRow holds an object whenever it is set.
        if (row != element.end() && !row->is_null()) {
            if (!row->is_object()) throw SyncAnswerError("\"server_row\" of a result is not an object");
            result.serverRow = *row;
        }
        results.append(std::move(result));
    }
    return results;
}

PullPage SyncApi::parsePull(nlohmann::json body) {
    const nlohmann::json empty = nlohmann::json::object();
    const nlohmann::json& data = envelopeData(body, empty);
    PullPage page;
    // Casting the const away below is allowed because a list found here lies in `body`, a
    // non-const parameter. When the answer had no data, `data` is the const `empty`, which has no
    // "changes", so the loop is not reached.
    if (const nlohmann::json* list = arrayMember(data, "changes")) {
        page.changes.reserve(qsizetype(list->size()));
        // The answer is ours alone: each row's data is moved out of it.
        for (nlohmann::json& element : const_cast<nlohmann::json&>(*list)) {
            if (!element.is_object()) throw SyncAnswerError("a pulled change is not an object");
            PulledChange change;
            change.table = text(element, "table");
            // "op" and "id" are read only to check them: a change without either as text fails the
            // page, though PulledChange keeps neither.
            text(element, "op");
            text(element, "id");
            change.version = optionalInteger(element, "version").value_or(1);
            const auto rowData = element.find("data");
            // Without row data the change keeps its default, an empty object, so readers of `data`
            // never meet a null.
            if (rowData != element.end() && !rowData->is_null()) {
                if (!rowData->is_object()) throw SyncAnswerError("\"data\" of a change is not an object");
                change.data = std::move(*rowData);
            }
            page.changes.append(std::move(change));
        }
    }
    page.nextCursor = syncOptionalText(data, "next_cursor");
    // A missing or null "has_more" leaves the page marked as the last, whatever "next_cursor"
    // says.
    const auto more = data.find("has_more");
    if (more != data.end() && !more->is_null()) {
        if (!more->is_boolean()) throw SyncAnswerError("\"has_more\" is not a boolean");
        page.hasMore = more->get<bool>();
    }
    return page;
}

QFuture<QList<PushResult>> SyncApi::push(const QList<PendingChange>& changes, const QString& deviceId) const {
    Completer<QList<PushResult>> done;
    done.guard([&] {
        // The callback captures only `done`, and parsePush is static, so it does not touch this
        // SyncApi when the answer arrives.
        thenOn(m_api->call(HttpRequest::post(QStringLiteral("/sync/push"), pushBody(changes, deviceId))), m_api.get(),
               [done](QFuture<HttpResponse> answered) mutable {
                   done.guard([&] { done.finish(parsePush(moveResult(answered).body)); });
               });
    });
    return done.future();
}

QFuture<PullPage> SyncApi::pull(const QString& deviceId, const std::optional<QString>& cursor) const {
    QList<QPair<QString, QString>> query{{QStringLiteral("device_id"), deviceId}};
    // An empty cursor is treated like none: "since" is left out of the query.
    if (cursor && !cursor->isEmpty()) query.append({QStringLiteral("since"), *cursor});
    query.append({QStringLiteral("limit"), QString::number(kPullLimit)});
    Completer<PullPage> done;
    done.guard([&] {
        thenOn(m_api->call(HttpRequest::get(QStringLiteral("/sync/pull"), query)), m_api.get(),
               [done](QFuture<HttpResponse> answered) mutable {
                   done.guard([&] { done.finish(parsePull(std::move(moveResult(answered).body))); });
               });
    });
    return done.future();
}

}  // namespace borvik
