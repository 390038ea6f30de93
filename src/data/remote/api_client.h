#pragma once

#include "core/utils/async_step.h"
#include "data/remote/http_failure.h"

#include <QFuture>
#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace borvik {

class HttpTransport;
class TokenStore;

// Where the service is: BORVIK_SERVICE_URL when set, else the default built
// into the program (BORVIK_DEFAULT_SERVICE_URL at configure time). The API
// root is that address with "/api/v1" added to its path.
namespace ServiceAddress {

QUrl defaultUrl();
// The environment's value over the default.
QUrl configured();
// `base` with "/api/v1" added to its path, unless the path already ends with it.
QUrl apiRoot(const QUrl& base);
// Why requests may not go to `base`, or nothing: it must be an http(s)
// address with a host, and plain http only to a loopback address, since
// passwords and tokens travel in every request.
std::optional<QString> problem(const QUrl& base);

}  // namespace ServiceAddress

/**
 * The one HTTP client of the app's service calls. It fixes the API root, the
 * time-outs (connect 10 s, receive 20 s) and the JSON bodies; puts the access
 * token on every request not marked skipAuth; and on a 401 renews the token
 * pair once for every request that failed meanwhile, then retries each once.
 * A refresh the service refuses clears the tokens and calls onSessionExpired;
 * a refresh that fails for a transient reason (no network, time-out, 5xx)
 * keeps the tokens and passes that failure on, so an unreachable service
 * never signs anybody out.
 *
 * Lives on the UI thread; futures finish there. Requests go out through
 * `transport`; destroying the client aborts those still in flight.
 *
 * @code
 * thenOn(api.call(HttpRequest::post("/auth/login", body, {.skipAuth = true})), ctx,
 *        [](QFuture<HttpResponse> r) { ... });   // AppException kinds
 * @endcode
 */
class ApiClient : public QObject {
    Q_OBJECT
public:
    struct Timeouts {
        int connectMs = 10000;
        int receiveMs = 20000;
    };

    ApiClient(std::function<void()> onSessionExpired, std::shared_ptr<TokenStore> tokenStore, QUrl baseUrl,
              Timeouts timeouts, std::shared_ptr<HttpTransport> transport, QObject* parent = nullptr);
    ApiClient(std::function<void()> onSessionExpired, std::shared_ptr<TokenStore> tokenStore,
              std::shared_ptr<HttpTransport> transport, QObject* parent = nullptr);
    ~ApiClient() override;

    // The response of a status of 399 or lower, else HttpFailure, after the
    // token handling above.
    QFuture<HttpResponse> send(HttpRequest request);
    // send() with every HttpFailure turned into its AppException kind.
    QFuture<HttpResponse> call(HttpRequest request);

    TokenStore& tokenStore() const { return *m_tokenStore; }
    // The service's error code of the refusal that last ended the session
    // ("USER_INACTIVE", "SHOP_DELETED"...), set before onSessionExpired runs;
    // none when the service gave no code.
    const std::optional<QString>& sessionEndCode() const { return m_sessionEndCode; }
    const QUrl& apiRoot() const { return m_apiRoot; }

private:
    QFuture<HttpResponse> attachAndSend(const HttpRequest& request);
    QFuture<HttpResponse> transmit(const HttpRequest& request, const std::optional<QString>& token);
    // How a refresh ended: new tokens, refused by the service, or a
    // transient failure (kept to pass on).
    struct RefreshOutcome {
        bool renewed = false;
        std::exception_ptr transient;
        std::optional<QString> refusalCode;  // the service's code when it refused
    };
    QFuture<RefreshOutcome> refreshOnce();
    QFuture<RefreshOutcome> refresh();

    std::function<void()> m_onSessionExpired;
    std::shared_ptr<TokenStore> m_tokenStore;
    QUrl m_apiRoot;
    std::optional<QString> m_addressProblem;
    Timeouts m_timeouts;
    std::shared_ptr<HttpTransport> m_transport;
    // Everyone waiting on the refresh in flight (a QFuture takes one
    // continuation only, so each waiter gets a future of its own).
    std::optional<std::vector<Completer<RefreshOutcome>>> m_refreshWaiters;
    std::optional<QString> m_sessionEndCode;
};

// The "data" object of a success envelope; UnknownException otherwise.
nlohmann::json unwrapEnvelope(const nlohmann::json& body);

}  // namespace borvik
