#include "data/remote/api_client.h"

#include "core/errors/app_exception.h"
#include "core/http/http_transport.h"
#include "core/utils/gzip.h"
#include "data/local/token_store.h"
#include "core/utils/async_step.h"

#include <QUrlQuery>

#ifndef BORVIK_DEFAULT_SERVICE_URL
#define BORVIK_DEFAULT_SERVICE_URL "http://127.0.0.1:8787"
#endif

namespace borvik {

namespace ServiceAddress {

QUrl defaultUrl() { return QUrl(QStringLiteral(BORVIK_DEFAULT_SERVICE_URL)); }

QUrl configured() {
    const QString fromEnvironment = qEnvironmentVariable("BORVIK_SERVICE_URL").trimmed();
    return fromEnvironment.isEmpty() ? defaultUrl() : QUrl(fromEnvironment);
}

QUrl apiRoot(const QUrl& base) {
    QUrl root = base;
    QString path = root.path();
    while (path.endsWith(QLatin1Char('/'))) path.chop(1);
    if (!path.endsWith(QLatin1String("/api/v1"))) path += QStringLiteral("/api/v1");
    root.setPath(path);
    return root;
}

namespace {

// An address in the dotted form QUrl gives every IPv4 host it understands
// ("127.1", "0x7f.1" and "2130706433" all come out as "127.0.0.1"), in
// 127.0.0.0/8. Anything else spelled with dots is a name.
bool isLoopbackIpv4(QStringView host) {
    const QList<QStringView> parts = host.split(QLatin1Char('.'));
    if (parts.size() != 4) return false;
    for (QStringView part : parts) {
        if (part.isEmpty() || part.size() > 3) return false;
        for (QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
        }
        if (part.toInt() > 255) return false;
    }
    return parts.front() == QLatin1String("127");
}

// QUrl gives IPv6 hosts without brackets and in their shortest form, so
// "::1" is the only spelling of the loopback address, and an IPv4 one mapped
// into IPv6 keeps its dotted tail ("::ffff:127.0.0.1").
bool isLoopback(const QString& host) {
    if (host == QLatin1String("localhost") || host == QLatin1String("::1")) return true;
    const QLatin1String mapped("::ffff:");
    if (host.startsWith(mapped)) return isLoopbackIpv4(QStringView(host).mid(mapped.size()));
    return isLoopbackIpv4(host);
}

}  // namespace

std::optional<QString> problem(const QUrl& base) {
    if (!base.isValid() || base.host().isEmpty()) return QStringLiteral("the service address is not a valid URL");
    const QString scheme = base.scheme().toLower();
    if (scheme == QLatin1String("https")) return std::nullopt;
    if (scheme != QLatin1String("http")) return QStringLiteral("the service address must use https");
    if (!isLoopback(base.host().toLower())) return QStringLiteral("the service address must use https");
    return std::nullopt;
}

}  // namespace ServiceAddress

namespace {

// Request bodies from this size on travel gzip-compressed. A push of 200
// changes is about 50 KB of JSON, which Qt writes in pieces of 16 KB on a
// socket with Nagle's rule, so its last piece waited for the service's
// delayed acknowledgement; compressed, it leaves with its head in one write.
// 15 Dec 2026, sync_bench 10000/0, with the service's kept connections and
// parsed answers moved along instead of copied: push 5.7 -> 1.7-2.1 s.
constexpr qsizetype kCompressBodyFrom = 1024;


nlohmann::json decodeBody(const QByteArray& bytes) {
    if (bytes.isEmpty()) return nullptr;
    nlohmann::json body = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    return body.is_discarded() ? nlohmann::json(nullptr) : body;
}

HttpFailureKind kindOf(HttpTransportFailure failure) {
    switch (failure) {
    case HttpTransportFailure::connectTimeout: return HttpFailureKind::connectTimeout;
    case HttpTransportFailure::receiveTimeout: return HttpFailureKind::receiveTimeout;
    case HttpTransportFailure::badCertificate: return HttpFailureKind::badCertificate;
    case HttpTransportFailure::cancelled: return HttpFailureKind::cancelled;
    case HttpTransportFailure::connectionError: return HttpFailureKind::connectionError;
    case HttpTransportFailure::none:
    case HttpTransportFailure::other: break;
    }
    return HttpFailureKind::other;
}

// A refresh the service answered with a client error is a refusal of the
// refresh token; everything else (no answer, 408, 429, 5xx) may pass.
bool isRefusal(const HttpFailure& failure) {
    if (failure.kind() != HttpFailureKind::badResponse) return false;
    const int status = failure.status();
    return status >= 400 && status < 500 && status != 408 && status != 429;
}

// The service's error code of an answer, or none.
std::optional<QString> errorCodeOf(const HttpFailure& failure) {
    if (!failure.response() || !failure.response()->body.is_object()) return std::nullopt;
    const nlohmann::json& body = failure.response()->body;
    const auto error = body.find("error");
    if (error == body.end() || !error->is_object()) return std::nullopt;
    const auto code = error->find("code");
    if (code == error->end() || !code->is_string()) return std::nullopt;
    return QString::fromStdString(code->get<std::string>());
}

}  // namespace

nlohmann::json unwrapEnvelope(const nlohmann::json& body) {
    if (body.is_object()) {
        const auto data = body.find("data");
        if (data != body.end() && data->is_object()) return *data;
    }
    throw UnknownException(std::nullopt, "javob formati kutilganidek emas");
}

ApiClient::ApiClient(std::function<void()> onSessionExpired, std::shared_ptr<TokenStore> tokenStore, QUrl baseUrl,
                     Timeouts timeouts, std::shared_ptr<HttpTransport> transport, QObject* parent)
    : QObject(parent),
      m_onSessionExpired(std::move(onSessionExpired)),
      m_tokenStore(std::move(tokenStore)),
      m_apiRoot(ServiceAddress::apiRoot(baseUrl)),
      m_addressProblem(ServiceAddress::problem(baseUrl)),
      m_timeouts(timeouts),
      m_transport(std::move(transport)) {}

ApiClient::ApiClient(std::function<void()> onSessionExpired, std::shared_ptr<TokenStore> tokenStore,
                     std::shared_ptr<HttpTransport> transport, QObject* parent)
    : ApiClient(std::move(onSessionExpired), std::move(tokenStore), ServiceAddress::configured(), Timeouts{},
                std::move(transport), parent) {}

ApiClient::~ApiClient() = default;

QFuture<HttpResponse> ApiClient::call(HttpRequest request) {
    Completer<HttpResponse> done;
    whenDone(send(std::move(request)), this, [done](QFuture<HttpResponse>& f) mutable {
        try {
            done.finish(moveResult(f));
        } catch (...) {
            done.fail(mapHttpFailure(std::current_exception()));
        }
    });
    return done.future();
}

QFuture<HttpResponse> ApiClient::send(HttpRequest request) {
    Completer<HttpResponse> done;
    whenDone(attachAndSend(request), this, [this, done, request](QFuture<HttpResponse>& first) mutable {
        std::exception_ptr firstError;
        std::optional<QString> firstCode;
        try {
            done.finish(moveResult(first));
            return;
        } catch (const HttpFailure& failure) {
            firstError = std::current_exception();
            if (failure.status() != 401 || request.options.retried || request.options.skipAuth) {
                done.fail(firstError);
                return;
            }
            firstCode = errorCodeOf(failure);
        } catch (...) {
            done.fail(std::current_exception());
            return;
        }
        whenDone(refreshOnce(), this, [this, done, request, firstError, firstCode](QFuture<RefreshOutcome>& refreshed) mutable {
            done.guard([&] {
                const RefreshOutcome outcome = takeResult(refreshed);
                if (outcome.renewed) {
                    request.options.retried = true;
                    whenDone(attachAndSend(request), this, [done](QFuture<HttpResponse>& retry) mutable {
                        done.guard([&] { done.finish(moveResult(retry)); });
                    });
                    return;
                }
                if (outcome.transient) {
                    // The tokens may still be good: keep them, say why it failed.
                    done.fail(outcome.transient);
                    return;
                }
                // Why the session ended, as the service put it: the renewal's
                // refusal says it best, the call's own refusal otherwise.
                m_sessionEndCode = outcome.refusalCode ? outcome.refusalCode : firstCode;
                whenDone(m_tokenStore->clear(), this, [this, done, firstError](QFuture<void>&) mutable {
                    done.guard([&] {
                        if (m_onSessionExpired) m_onSessionExpired();
                    });
                    done.fail(firstError);
                });
            });
        });
    });
    return done.future();
}

QFuture<HttpResponse> ApiClient::attachAndSend(const HttpRequest& request) {
    if (request.options.skipAuth) return transmit(request, std::nullopt);
    Completer<HttpResponse> done;
    whenDone(m_tokenStore->readAccessToken(), this, [this, done, request](QFuture<std::optional<QString>>& token) mutable {
        done.guard([&] {
            whenDone(transmit(request, takeResult(token)), this, [done](QFuture<HttpResponse>& sent) mutable {
                done.guard([&] { done.finish(moveResult(sent)); });
            });
        });
    });
    return done.future();
}

QFuture<HttpResponse> ApiClient::transmit(const HttpRequest& request, const std::optional<QString>& token) {
    Completer<HttpResponse> done;
    // An address of its own obeys the same rule as the service's: nothing
    // goes over plain http to another machine.
    const std::optional<QString> problem =
        request.absoluteUrl.isEmpty() ? m_addressProblem : ServiceAddress::problem(request.absoluteUrl);
    if (problem) {
        done.fail(std::make_exception_ptr(HttpFailure(HttpFailureKind::badServiceAddress, *problem)));
        return done.future();
    }
    QUrl url = request.absoluteUrl;
    if (url.isEmpty()) {
        url = m_apiRoot;
        url.setPath(m_apiRoot.path() + request.path);
    }
    if (!request.query.isEmpty()) {
        QUrlQuery query;
        for (const auto& [key, value] : request.query) query.addQueryItem(key, QString::fromUtf8(QUrl::toPercentEncoding(value)));
        url.setQuery(query);
    }
    HttpCall call;
    call.method = request.method;
    call.url = url;
    call.headers = {{"Content-Type", "application/json"}, {"Accept", "application/json"}};
    if (token && !token->isEmpty()) call.headers.emplaceBack("Authorization", "Bearer " + token->toUtf8());
    if (request.body) {
        QByteArray payload = QByteArray::fromStdString(request.body->dump());
        // Qt hands a body to the socket in pieces of 16 KB and the socket keeps
        // Nagle's rule, so the last piece of a larger body waited for the
        // service's delayed acknowledgement (some 40 ms per sync push).
        // Compressed, a push of 200 changes goes out with its head in one write.
        if (payload.size() >= kCompressBodyFrom) {
            const std::string_view plain(payload.constData(), size_t(payload.size()));
            if (std::optional<std::string> packed = gzipCompressed(plain)) {
                payload = QByteArray::fromStdString(*packed);
                call.headers.emplaceBack("Content-Encoding", "gzip");
            }
        }
        call.body = std::move(payload);
    } else if (request.method == "POST" || request.method == "PATCH") {
        // A POST without a body still states its length (0): without it the
        // service waits for a body that never comes.
        call.body = QByteArray();
    }
    call.connectTimeoutMs = m_timeouts.connectMs;
    call.receiveTimeoutMs = m_timeouts.receiveMs;
    // Redirects are never followed: one could carry the token to another host.
    call.followSafeRedirects = false;
    call.maxAnswerBytes = request.options.maxAnswerBytes;

    m_transport->send(call, this, [done](HttpAnswer answer) mutable {
        if (answer.failure != HttpTransportFailure::none) {
            done.fail(std::make_exception_ptr(HttpFailure(kindOf(answer.failure), answer.error)));
            return;
        }
        HttpResponse response{answer.status, decodeBody(answer.body)};
        if (response.status <= 399) {
            done.finish(std::move(response));
        } else {
            done.fail(std::make_exception_ptr(HttpFailure(
                HttpFailureKind::badResponse, QStringLiteral("status %1").arg(response.status), std::move(response))));
        }
    });
    return done.future();
}

QFuture<ApiClient::RefreshOutcome> ApiClient::refreshOnce() {
    Completer<RefreshOutcome> mine;
    if (m_refreshWaiters) {
        m_refreshWaiters->push_back(mine);
        return mine.future();
    }
    m_refreshWaiters.emplace();
    m_refreshWaiters->push_back(mine);
    whenDone(refresh(), this, [this](QFuture<RefreshOutcome>& outcome) {
        RefreshOutcome result;
        try {
            result = takeResult(outcome);
        } catch (...) {
            result = RefreshOutcome{false, std::current_exception()};
        }
        // Cleared first: a 401 from now on starts a new refresh.
        std::vector<Completer<RefreshOutcome>> waiters = std::move(*m_refreshWaiters);
        m_refreshWaiters.reset();
        for (auto& waiter : waiters) waiter.finish(result);
    });
    return mine.future();
}

QFuture<ApiClient::RefreshOutcome> ApiClient::refresh() {
    Completer<RefreshOutcome> done;
    whenDone(m_tokenStore->readRefreshToken(), this, [this, done](QFuture<std::optional<QString>>& stored) mutable {
        done.guard([&] {
            const std::optional<QString> refreshToken = takeResult(stored);
            if (!refreshToken || refreshToken->isEmpty()) {
                done.finish(RefreshOutcome{});
                return;
            }
            nlohmann::ordered_json body = {{"refresh_token", refreshToken->toStdString()}};
            whenDone(transmit(HttpRequest::post(QStringLiteral("/auth/refresh"), body, {.skipAuth = true}), std::nullopt),
                     this, [this, done](QFuture<HttpResponse>& answered) mutable {
                         HttpResponse response;
                         try {
                             response = takeResult(answered);
                         } catch (const HttpFailure& failure) {
                             if (isRefusal(failure)) done.finish(RefreshOutcome{false, nullptr, errorCodeOf(failure)});
                             else done.finish(RefreshOutcome{false, mapHttpFailure(failure)});
                             return;
                         } catch (...) {
                             done.finish(RefreshOutcome{false, std::current_exception()});
                             return;
                         }
                         const nlohmann::json& body = response.body;
                         const auto data = body.is_object() ? body.find("data") : body.end();
                         if (!body.is_object() || data == body.end() || !data->is_object()) {
                             done.finish(RefreshOutcome{});
                             return;
                         }
                         const auto access = data->find("access_token");
                         const auto refreshed = data->find("refresh_token");
                         if (access == data->end() || !access->is_string() || refreshed == data->end() ||
                             !refreshed->is_string()) {
                             done.finish(RefreshOutcome{});
                             return;
                         }
                         whenDone(m_tokenStore->save(QString::fromStdString(access->get<std::string>()),
                                                     QString::fromStdString(refreshed->get<std::string>())),
                                  this, [done](QFuture<void>&) mutable { done.finish(RefreshOutcome{true, nullptr}); });
                     });
        });
    });
    return done.future();
}

}  // namespace borvik

#include "moc_api_client.cpp"
