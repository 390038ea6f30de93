#pragma once

#include "core/utils/async_step.h"

#include "domain/repositories/auth_repository.h"

#include <nlohmann/json.hpp>

#include <memory>

namespace borvik {

class ApiClient;
class TokenStore;

/**
 * The account calls of the service: sign-in, registration, email codes,
 * session restore, sign-out and account deletion; saves and clears the token
 * pair around them and makes the Session from the service's answers.
 *
 * A restore that cannot reach the service (no network, time-out, 5xx) opens
 * the last session this device saw confirmed by "/auth/me" or a sign-in, so
 * the ledger stays usable offline; only a 401 that survives the client's
 * refresh ends it.
 */
class AuthRepositoryImpl final : public AuthRepository {
public:
    AuthRepositoryImpl(std::shared_ptr<ApiClient> apiClient, std::shared_ptr<TokenStore> tokenStore);

    QFuture<Session> login(const QString& phone, const QString& password) override;
    QFuture<Session> registerShop(const QString& shopName, const QString& fullName, const QString& phone,
                                  const QString& password) override;
    QFuture<Session> loginWithEmailCode(const QString& email, const QString& code) override;
    QFuture<void> requestEmailCode(EmailCodePurpose purpose, const QString& email) override;
    QFuture<void> resetPassword(const QString& email, const QString& code, const QString& newPassword) override;
    QFuture<QString> attachEmail(const QString& email, const QString& code) override;
    QFuture<std::optional<Session>> restoreSession() override;
    QFuture<void> logout() override;
    QFuture<QDateTime> deleteAccount(const AccountDeletion& request) override;

private:
    QFuture<Session> authenticate(const QString& path, const nlohmann::ordered_json& body);
    QFuture<void> postIgnoringBody(const QString& path, const nlohmann::ordered_json& body, bool skipAuth);
    QFuture<std::optional<Session>> lastKnownSession(const std::optional<QString>& refreshToken,
                                                     std::exception_ptr whyOffline);

    // The deletion's end: tokens cleared, the purge date read from `holder`.
    void finishDeletion(Completer<QDateTime> done, const nlohmann::json& holder);
    // A deletion refused for its password: done if the service says this
    // device's account is already deleted, else fails with `refused`.
    void confirmDeletedAlready(Completer<QDateTime> done, std::exception_ptr refused);

    std::shared_ptr<ApiClient> m_api;
    std::shared_ptr<TokenStore> m_tokens;
};

}  // namespace borvik
