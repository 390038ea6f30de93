#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <exception>
#include <optional>
#include <string>

namespace borvik {

// Per-request options read by the client's token handling.
struct HttpOptions {
    // Send without "Authorization"; a 401 is passed on without a refresh.
    bool skipAuth = false;
    // Set on the one retry after a refresh; a 401 on it is passed on.
    bool retried = false;
    // Above 0: a longer answer fails instead of being read whole.
    qint64 maxAnswerBytes = 0;
};

// One request to the service: a path under the API root ("/auth/login"), or
// an absolute address that the root does not affect.
struct HttpRequest {
    QByteArray method = "GET";
    QString path;
    QUrl absoluteUrl;
    std::optional<nlohmann::ordered_json> body;
    QList<QPair<QString, QString>> query;  // in this order
    HttpOptions options;

    static HttpRequest get(QString path, QList<QPair<QString, QString>> query = {}, HttpOptions options = {});
    static HttpRequest post(QString path, nlohmann::ordered_json body, HttpOptions options = {});
    static HttpRequest patch(QString path, nlohmann::ordered_json body, HttpOptions options = {});
};

// A response with a status; the body decoded from JSON (null when it was empty
// or not JSON).
struct HttpResponse {
    int status = 0;
    nlohmann::json body;
};

enum class HttpFailureKind {
    connectTimeout,
    sendTimeout,
    receiveTimeout,
    badCertificate,
    badResponse,  // a status above 399; carries the response
    cancelled,
    connectionError,
    // Never sent: the service address is unusable (not a URL, or plain http
    // to anything but this machine).
    badServiceAddress,
    other,
};

// A failed request as the HTTP client reports it. Its message never holds a
// header or a body: requests carry tokens and passwords.
class HttpFailure : public std::exception {
public:
    HttpFailure(HttpFailureKind kind, QString message, std::optional<HttpResponse> response = std::nullopt);

    HttpFailureKind kind() const { return m_kind; }
    const QString& message() const { return m_message; }
    const std::optional<HttpResponse>& response() const { return m_response; }
    int status() const { return m_response ? m_response->status : 0; }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    HttpFailureKind m_kind;
    QString m_message;
    std::optional<HttpResponse> m_response;
    std::string m_what;
};

// The AppException kind of an HTTP failure, reading the service's error
// envelope {"error": {"code", "details"}}; callers throw it in place of the
// failure. Any other error is returned unchanged.
std::exception_ptr mapHttpFailure(const HttpFailure& failure);
std::exception_ptr mapHttpFailure(std::exception_ptr error);

}  // namespace borvik
