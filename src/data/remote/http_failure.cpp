/*
 * Builds requests and turns transport failures into the app's exception kinds. The factories fill
 * an HttpRequest, and HttpFailure carries what went wrong together with the response, if there was
 * one. mapHttpFailure chooses by failure kind; for a bad response it hands over to mapResponse,
 * which chooses by status and reads the error envelope. The mapped errors are returned as
 * exception pointers, not thrown, so the caller decides where they surface.
 */
#include "data/remote/http_failure.h"

#include "core/errors/app_exception.h"

namespace borvik {

HttpRequest HttpRequest::get(QString path, QList<QPair<QString, QString>> query, HttpOptions options) {
    HttpRequest request;
    request.method = "GET";
    request.path = std::move(path);
    request.query = std::move(query);
    request.options = options;
    return request;
}

// The body is set even when the JSON value is null, so a POST with no body at all has to be filled
// in by hand.
HttpRequest HttpRequest::post(QString path, nlohmann::ordered_json body, HttpOptions options) {
    HttpRequest request;
    request.method = "POST";
    request.path = std::move(path);
    request.body = std::move(body);
    request.options = options;
    return request;
}

HttpRequest HttpRequest::patch(QString path, nlohmann::ordered_json body, HttpOptions options) {
    HttpRequest request = post(std::move(path), std::move(body), options);
    request.method = "PATCH";
    return request;
}

HttpFailure::HttpFailure(HttpFailureKind kind, QString message, std::optional<HttpResponse> response)
    : m_kind(kind), m_message(std::move(message)), m_response(std::move(response)) {
    // Reads the member, since the parameter has already been moved from. The text is built once
    // here, so what() can hand out a pointer without allocating; a 404 with message "x" gives
    // "HTTP failure: x (status 404)".
    m_what = "HTTP failure: " + m_message.toStdString();
    if (m_response) m_what += " (status " + std::to_string(m_response->status) + ")";
}

namespace {

// Tolerant by design of its checks: details that are not an array give an empty list, and an
// element without a text "field" and "message" is skipped while the rest are kept. Errors for
// phone, name and phone again come out as phone, name.
ValidationException::FieldErrors fieldErrors(const nlohmann::json& details) {
    ValidationException::FieldErrors out;
    if (!details.is_array()) return out;
    for (const auto& element : details) {
        if (!element.is_object()) continue;
        const auto field = element.find("field");
        const auto message = element.find("message");
        if (field == element.end() || !field->is_string() || message == element.end() || !message->is_string()) continue;
        const QString name = QString::fromStdString(field->get<std::string>());
        if (name.isEmpty()) continue;
        const QString text = QString::fromStdString(message->get<std::string>());
        bool replaced = false;
        for (auto& pair : out) {
            // A field named again keeps its first place and takes the later message.
            if (pair.first == name) {
                pair.second = text;
                replaced = true;
                break;
            }
        }
        if (!replaced) out.append({name, text});
    }
    return out;
}

// A missing response counts as status 0 and ends as UnknownException. The code and details stay
// empty when the body has no "error" object, so the status alone still decides the kind.
std::exception_ptr mapResponse(const std::optional<HttpResponse>& response) {
    const int status = response ? response->status : 0;
    std::optional<QString> code;
    nlohmann::json details = nullptr;
    if (response && response->body.is_object()) {
        const auto error = response->body.find("error");
        if (error != response->body.end() && error->is_object()) {
            const auto c = error->find("code");
            // A code that is not text counts as none.
            if (c != error->end() && c->is_string()) code = QString::fromStdString(c->get<std::string>());
            const auto d = error->find("details");
            if (d != error->end()) details = *d;
        }
    }
    switch (status) {
    case 401: return std::make_exception_ptr(UnauthorizedException(code, details));
    case 403: return std::make_exception_ptr(ForbiddenException(code, details));
    case 404: return std::make_exception_ptr(NotFoundException(code, details));
    case 409:
    case 422: return std::make_exception_ptr(ValidationException(code, details, fieldErrors(details)));
    case 429: return std::make_exception_ptr(TooManyRequestsException(code, details));
    default: break;
    }
    // Reached by statuses without a case above: 503 becomes ServerException, 400 becomes
    // UnknownException.
    if (status >= 500) return std::make_exception_ptr(ServerException(code, details));
    return std::make_exception_ptr(UnknownException(code, details));
}

}  // namespace

std::exception_ptr mapHttpFailure(const HttpFailure& failure) {
    const std::string message = failure.message().toStdString();
    // There is no default case, so a compiler that checks enum switches can report a kind added
    // later; unhandled, it would end as NetworkException below.
    switch (failure.kind()) {
    case HttpFailureKind::connectTimeout:
    case HttpFailureKind::sendTimeout:
    case HttpFailureKind::receiveTimeout: return std::make_exception_ptr(TimeoutException(std::nullopt, message));
    case HttpFailureKind::badCertificate:
        return std::make_exception_ptr(NetworkException(std::nullopt, "bad certificate"));
    // The failure's own message is dropped here; status and envelope say more.
    case HttpFailureKind::badResponse: return mapResponse(failure.response());
    case HttpFailureKind::cancelled: return std::make_exception_ptr(UnknownException(std::nullopt, "cancelled"));
    // The device may be online: nothing was tried, and the fix is the address.
    case HttpFailureKind::badServiceAddress:
        return std::make_exception_ptr(BadServiceAddressException(std::nullopt, message));
    case HttpFailureKind::connectionError:
    case HttpFailureKind::other: break;
    }
    return std::make_exception_ptr(NetworkException(std::nullopt, message));
}

// Rethrowing is how the type behind the pointer is found, so the pointer must not be null. The
// inner call picks the overload for HttpFailure and does not recurse.
std::exception_ptr mapHttpFailure(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const HttpFailure& failure) {
        return mapHttpFailure(failure);
    } catch (...) {
        return error;
    }
}

}  // namespace borvik
