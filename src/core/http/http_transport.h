#pragma once

// How a request reaches the wire. The service client and the error reporter
// describe each request with the plain values below and a transport sends it:
// Qt Network's in the app (network/qt_http_transport.h), a test's own where
// one needs it. So the data and core layers, and the shop's service that links
// them, need no Qt Network.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QObject;

namespace borvik {

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// One request as it is sent: nothing is added to it but what HTTP itself
// needs (host, length).
struct HttpCall {
    QByteArray method = "GET";
    QUrl url;
    HttpHeaders headers;
    // None: the request has no body at all (not even a length of 0).
    std::optional<QByteArray> body;
    // Until the request is out; then the receive time-out, started again
    // whenever bytes arrive.
    int connectTimeoutMs = 10000;
    int receiveTimeoutMs = 20000;
    // Follow a redirect unless it leads from https to http. Off, a redirect
    // is the answer: one must never carry a token to another host.
    bool followSafeRedirects = false;
    // Above 0: an answer whose body grows past this many bytes is cut off and
    // fails (HttpTransportFailure::other) instead of being read whole.
    qint64 maxAnswerBytes = 0;
};

// Why no answer came.
enum class HttpTransportFailure {
    none,
    connectTimeout,
    receiveTimeout,
    badCertificate,
    cancelled,
    connectionError,  // refused, host not found, dropped, or nothing to send with
    other,
};

// What came back: a status with its headers and body, or a failure with the
// reason (never a header or a body: requests carry tokens and passwords).
struct HttpAnswer {
    HttpTransportFailure failure = HttpTransportFailure::none;
    QString error;
    int status = 0;
    HttpHeaders headers;
    QByteArray body;
};

class HttpTransport {
public:
    using Done = std::function<void(HttpAnswer)>;

    virtual ~HttpTransport() = default;
    // Sends `call` on the calling thread, which must run an event loop, and
    // hands the answer to `done` there later, never inside send(). `owner`
    // bounds the request: destroying it first aborts the request and `done`
    // never runs.
    virtual void send(const HttpCall& call, QObject* owner, Done done) = 0;
};

}  // namespace borvik
