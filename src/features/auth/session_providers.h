#pragma once

#include "core/errors/app_exception.h"
#include "core/router/route_guard.h"
#include "core/state/provider.h"
#include "domain/entities/session.h"
#include "domain/repositories/auth_repository.h"

#include <QDateTime>
#include <QFuture>

#include <functional>
#include <stdexcept>
#include <memory>
#include <optional>

namespace borvik {

class ApiClient;
class HttpTransport;
class TokenStore;

// The service deleted the account but this device's data could not be wiped.
// The session has ended all the same.
class LocalWipeFailed : public std::runtime_error {
public:
    explicit LocalWipeFailed(QDateTime purgeAfter)
        : std::runtime_error("the local data could not be wiped"), m_purgeAfter(std::move(purgeAfter)) {}
    const QDateTime& purgeAfter() const { return m_purgeAfter; }

private:
    QDateTime m_purgeAfter;
};

// A sign-in refused because the shop was deleted, after this device removed
// that shop's data: the page says both.
class DeletedShopRemovedHere : public UnauthorizedException {
public:
    using UnauthorizedException::UnauthorizedException;
};

// Why the last session ended without its user signing out, for the sign-in
// page to say: the owner removed this seller (whose unsent changes stay on
// this device), the shop was deleted (and its data left this device), the
// password was changed (by the owner, or reset by e-mail), the account was
// deleted elsewhere, or the sign-in was used from another copy of it.
struct SessionEndNotice {
    enum class Reason { accessRemoved, shopDeleted, passwordChanged, accountDeleted, signInReused };
    Reason reason = Reason::accessRemoved;
    // accessRemoved: this shop's changes left unsent here; none until
    // counted, and when they could not be counted.
    std::optional<qint64> unsent;
    bool counted = false;
};

// The session as the router, the shell and the screens follow it: loading
// until restored, then the signed-in session or none.
using SessionState = AsyncValue<std::optional<Session>>;

/**
 * The signed-in state of the app. Its first value is the repository's
 * session restore; then signing in, registering, the email flows, a replaced
 * shop, signing out and account deletion change it. The API client's
 * session-expired signal sets it to none.
 */
class AuthController : public AsyncController<std::optional<Session>> {
    Q_OBJECT
public:
    // forgetShop: removes a shop's data from this device (account deletion,
    // a deleted shop), every table's rows when no other shop's are left.
    AuthController(std::shared_ptr<AuthRepository> repository,
                   std::function<QFuture<void>(const QString& shopId)> forgetShop);

    AuthRepository& repository() const { return *m_repository; }

    // Never fail: the outcome lands in the state (error, with the value held before).
    // A sign-in refused with "SHOP_DELETED" first removes that shop's data
    // here (a device signed out before it learnt of the deletion) and then
    // fails with DeletedShopRemovedHere.
    void login(const QString& phone, const QString& password);
    void registerShop(const QString& shopName, const QString& fullName, const QString& phone, const QString& password);
    // Fail with the repository's failure, leaving the state as it was.
    QFuture<void> loginWithEmail(const QString& email, const QString& code);
    QFuture<void> attachEmail(const QString& email, const QString& code);
    void replaceShop(const Shop& shop);
    // The state is none at once; completes when the tokens are cleared.
    QFuture<void> logout();
    // Deletes the account on the service, then removes its shop's local data and
    // ends the session; gives the service's purge date. Without a session
    // std::logic_error "not signed in"; a refusal or no answer leaves
    // everything as it was; a wipe that fails after the service deleted the
    // account still ends the session and fails with LocalWipeFailed.
    QFuture<QDateTime> deleteAccount(const QString& password);

    // The session-expired signal's handler. `reason`, the service's code,
    // decides what else happens: "USER_INACTIVE" (the owner removed this
    // seller) counts what stays unsent and says so; "SHOP_DELETED" removes the
    // shop's local data, as the owner's deletion promised, and says so;
    // "PASSWORD_CHANGED", "ACCOUNT_DELETED" and "REFRESH_TOKEN_REUSED" say so.
    void expire(const std::optional<QString>& reason = std::nullopt);

    // What the sign-in page says about the last session's end, if anything;
    // a new sign-in forgets it.
    const std::optional<SessionEndNotice>& sessionEndNotice() const { return m_notice; }
    // How this shop's unsent changes are counted (the outbox): with
    // `ownerRows` false, only those a seller's session sends.
    void setUnsentCounter(std::function<QFuture<qint64>(const QString& shopId, bool ownerRows)> counter) {
        m_countUnsent = std::move(counter);
    }

Q_SIGNALS:
    void sessionEndNoticeChanged();

private:
    void signIn(QFuture<Session> pending);
    std::optional<Session> currentSession() const;

    void setNotice(std::optional<SessionEndNotice> notice);
    // `told` is the service's refusal, `removed` what the page is told once the data is gone.
    void forgetDeletedShop(const QString& shopId, std::exception_ptr told, std::exception_ptr removed, quint64 generation);
    QFuture<void> forgetShopUnlessUnsent(const QString& shopId);

    std::shared_ptr<AuthRepository> m_repository;
    std::function<QFuture<void>(const QString&)> m_forgetShop;
    std::function<QFuture<qint64>(const QString&, bool)> m_countUnsent;
    std::optional<SessionEndNotice> m_notice;
    quint64 m_generation = 0;
};

// The token pair's store over the platform's secure storage; one per process.
extern const Provider<TokenStore> tokenStoreProvider;
// How the service calls reach the wire: Qt Network's transport. Tests bind
// their own where they need one.
extern const Provider<HttpTransport> httpTransportProvider;
// The one HTTP client of the service calls; its session-expired callback
// notifies sessionExpiredProvider.
extern const Provider<ApiClient> apiClientProvider;
extern const Provider<AuthRepository> authRepositoryProvider;

// The holder of the auth controller. Overrides in tests may hold a plain
// AsyncController; authControllerOf then gives null.
extern const Provider<AsyncController<std::optional<Session>>> authControllerProvider;
AuthController* authControllerOf(ProviderContainer& container);

// Ends the signed-in session: the session becomes none at once and the
// router leaves the shell. Local data stays.
QFuture<void> signOut(ProviderContainer& container);

// The current session's value (kept while it reloads), or none.
extern const Provider<std::optional<Session>> currentSessionProvider;
// True when a session exists and its user is the owner.
extern const Provider<bool> isOwnerProvider;
// Who may cancel and delete debts and payments: the same rule as isOwnerProvider.
extern const Provider<bool> canDeleteProvider;

// What the router's guard needs of a session state: restoring only while
// loading without a value; an error without a value counts as signed out.
AuthGate authGateOf(const SessionState& state);

}  // namespace borvik
