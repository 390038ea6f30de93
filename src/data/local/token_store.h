#pragma once

#include <QFuture>
#include <QPointer>
#include <QString>

#include <optional>

namespace borvik {

class SecureStorage;

/**
 * The service's token pair in the platform's secure storage ("access_token",
 * "refresh_token"), the access token also cached in memory. Alongside it, the
 * signed-in user and shop of the last successful "/auth/me" ("session_profile",
 * a JSON text without any token), so a start without a network can open the
 * last session and work locally.
 *
 * Storage failures never reach the caller: a failed read gives none, a failed
 * write or delete is skipped, each with a debug line naming the key only.
 *
 * @code
 * TokenStore tokens(storage);
 * thenOn(tokens.save(access, refresh), ctx, [] { ... });
 * @endcode
 */
class TokenStore {
public:
    static constexpr char kAccessKey[] = "access_token";
    static constexpr char kRefreshKey[] = "refresh_token";
    static constexpr char kProfileKey[] = "session_profile";

    explicit TokenStore(SecureStorage* storage);

    // Caches the access token, then writes "access_token", then "refresh_token".
    QFuture<void> save(const QString& accessToken, const QString& refreshToken);
    // The cached access token, else the stored one (then cached).
    QFuture<std::optional<QString>> readAccessToken();
    // Read from storage on every call.
    QFuture<std::optional<QString>> readRefreshToken();
    // Forgets the cache, then deletes "access_token", "refresh_token" and the profile.
    QFuture<void> clear();

    QFuture<void> saveProfile(const QString& profileJson);
    QFuture<std::optional<QString>> readProfile();

    std::optional<QString> cachedAccessToken() const { return m_cachedAccess; }
    // How many times the tokens were cleared (a sign-out, an expired session,
    // a deleted account). A sign-in always comes after one, so work begun
    // for one session can tell that it ended, even once another has begun.
    quint64 clearCount() const { return m_clears; }

private:
    QFuture<std::optional<QString>> read(const QString& key);
    QFuture<void> write(const QString& key, const QString& value);
    QFuture<void> remove(const QString& key);

    QPointer<SecureStorage> m_storage;
    std::optional<QString> m_cachedAccess;
    quint64 m_clears = 0;
};

}  // namespace borvik
