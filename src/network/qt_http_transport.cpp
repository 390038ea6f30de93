/*
 * Sends HTTP calls through Qt's network classes and reports each outcome as an answer holding
 * either a status with headers and body, or a failure with an error text. The network manager
 * hangs on the caller's owner object, the reply on the manager and the timer on the reply, so
 * destroying the owner tears down the whole request. A small shared record notes why the code
 * itself aborted a reply, and the finished handler reads it before looking at Qt's own result. The
 * work is asynchronous: send returns at once and the callback runs later from the event loop.
 */
#include "network/qt_http_transport.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QTimer>

#include <memory>

namespace borvik {

namespace {

// Reached only when the reply has no HTTP status and neither the timer nor the size limit stopped
// it. A cancellation seen here therefore came from elsewhere, and TimeoutError is Qt's own
// time-out, not the timer set in send.
HttpTransportFailure failureOf(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::OperationCanceledError: return HttpTransportFailure::cancelled;
    case QNetworkReply::SslHandshakeFailedError: return HttpTransportFailure::badCertificate;
    case QNetworkReply::TimeoutError: return HttpTransportFailure::receiveTimeout;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::UnknownNetworkError: return HttpTransportFailure::connectionError;
    // Errors not listed above, such as an unsupported protocol, end up here, so a new Qt error
    // code needs no change to keep the function total.
    default: return HttpTransportFailure::other;
    }
}

// Finds or creates the manager of this owner, so later calls with the same owner reuse it along
// with its open connections. The owner must not be null and must live in the calling thread,
// because Qt requires parent and child to share a thread.
QNetworkAccessManager* managerOf(QObject* owner) {
    // Only direct children count: a manager found deeper in the tree belongs to another object and
    // could be destroyed while this owner still waits for a reply.
    auto* manager = owner->findChild<QNetworkAccessManager*>(QString(), Qt::FindDirectChildrenOnly);
    if (!manager) manager = new QNetworkAccessManager(owner);
    return manager;
}

// Has no fields: what a request needs lives in its reply, its timer and the captures of its
// handlers, which is why a single instance can serve many calls at once.
class QtHttpTransport final : public HttpTransport {
public:
    // The callback runs at most once, and not at all if the owner is destroyed before the reply
    // finishes. Code that must run in either case cannot rely on it.
    void send(const HttpCall& call, QObject* owner, Done done) override {
        QNetworkRequest request(call.url);
        // setRawHeader replaces an earlier value of the same name, so if a name is repeated the
        // last one wins.
        for (const auto& [name, value] : call.headers) request.setRawHeader(name, value);
        // The first policy follows redirects but refuses to go from https to http. With the manual
        // policy a 3xx answer is not followed and reaches the caller as an ordinary status with
        // its headers.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             call.followSafeRedirects ? QNetworkRequest::NoLessSafeRedirectPolicy
                                                      : QNetworkRequest::ManualRedirectPolicy);
        QNetworkAccessManager* manager = managerOf(owner);
        // The test is for the presence of a body, not its length, so a body that is present but
        // empty still goes through the overload that takes data.
        QNetworkReply* reply = call.body ? manager->sendCustomRequest(request, call.method, *call.body)
                                         : manager->sendCustomRequest(request, call.method);

        // Connect time-out until the request is out, then a receive time-out
        // that restarts whenever bytes arrive.
        struct Clock {
            // Selects which time-out the timer stands for when it fires: connecting while false,
            // receiving once true.
            bool receiving = false;
            // Kept apart from the time-out because both end in abort(), after which Qt reports the
            // same cancellation error for either.
            bool tooLarge = false;
            // The value none means the timer has not fired; otherwise it holds the kind of
            // time-out to report.
            HttpTransportFailure timedOut = HttpTransportFailure::none;
        };
        // Shared ownership keeps the record alive for whichever handler runs last, since send has
        // returned long before they fire.
        auto clock = std::make_shared<Clock>();
        // As a child of the reply the timer is deleted with it, so it cannot fire for a reply that
        // no longer exists.
        auto* timer = new QTimer(reply);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, reply, [reply, clock] {
            // Must be stored before abort(), which emits finished straight away; set afterwards,
            // the finished handler would report a plain cancellation.
            clock->timedOut = clock->receiving ? HttpTransportFailure::receiveTimeout : HttpTransportFailure::connectTimeout;
            reply->abort();
        });
        timer->start(call.connectTimeoutMs);
        const int receiveMs = call.receiveTimeoutMs;
        auto receiving = [timer, clock, receiveMs] {
            // The abort can bring further signals from the reply; without this check they would
            // start the timer again after it has already decided the outcome.
            if (clock->timedOut != HttpTransportFailure::none) return;
            clock->receiving = true;
            // start() on a running timer restarts it, so the limit applies to a silence between
            // signals and not to the whole download. With 30000 ms, a download may last minutes as
            // long as progress is reported at least every 30 seconds.
            timer->start(receiveMs);
        };
        QObject::connect(reply, &QNetworkReply::requestSent, timer, receiving);
        QObject::connect(reply, &QNetworkReply::downloadProgress, timer, receiving);
        // A limit of zero or less means no limit, and the check is then not connected at all.
        if (const qint64 limit = call.maxAnswerBytes; limit > 0) {
            // Checked as bytes arrive and against the announced length, so an
            // endless answer is never kept in memory whole.
            QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, clock, limit](qint64 got, qint64 total) {
                // Qt passes a total of -1 when the length is unknown, which passes the second test
                // and leaves the bytes received to decide. With a limit of 1000, an announced 5000
                // aborts on the first progress signal, while an unannounced answer aborts once
                // more than 1000 bytes have come in.
                if (clock->tooLarge || (got <= limit && total <= limit)) return;
                // Set before abort() for the same reason as the time-out: the finished handler
                // runs inside that call and reads the flag.
                clock->tooLarge = true;
                reply->abort();
            });
        }

        // Bound to the owner: once it is gone, so is this connection, and its
        // manager deletes the reply.
        QObject::connect(reply, &QNetworkReply::finished, owner, [reply, clock, done = std::move(done)] {
            // Deletion is deferred to the event loop because this handler runs inside a signal of
            // the reply, and the code below still reads from it.
            reply->deleteLater();
            HttpAnswer answer;
            // The two reasons recorded by this code are checked before the status. An answer that
            // was cut off for its size or a time-out may already have a valid status, and would
            // otherwise pass as a complete one.
            if (clock->tooLarge) {
                answer.failure = HttpTransportFailure::other;
                answer.error = QStringLiteral("the answer is larger than allowed");
            } else if (clock->timedOut != HttpTransportFailure::none) {
                // The recorded kind is passed on as it is, so the caller can tell a server that
                // was not reached from one that stopped sending.
                answer.failure = clock->timedOut;
                answer.error = clock->timedOut == HttpTransportFailure::connectTimeout
                                   ? QStringLiteral("connection timed out")
                                   : QStringLiteral("receive timed out");
            } else if (const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
                       status.isValid()) {
                // Any HTTP status counts as an answer, including 404 or 500, for which Qt also
                // sets an error on the reply. The caller judges the status and can still read the
                // body the server sent with it.
                answer.status = status.toInt();
                answer.headers = reply->rawHeaderPairs();
                answer.body = reply->readAll();
            } else {
                // With no status there was no HTTP response to hand over, so the status, headers
                // and body keep their defaults and Qt's error explains why.
                answer.failure = failureOf(reply->error());
                answer.error = reply->errorString();
            }
            done(std::move(answer));
        });
    }
};

}  // namespace

// Creates the transport on the first call and returns the same one afterwards; initialisation of a
// local static is thread-safe in C++. Sharing it does not mix requests, since connections are kept
// per owner and not in the transport.
std::shared_ptr<HttpTransport> qtHttpTransport() {
    static const std::shared_ptr<HttpTransport> transport = std::make_shared<QtHttpTransport>();
    return transport;
}

}  // namespace borvik
