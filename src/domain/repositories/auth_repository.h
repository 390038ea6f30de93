#pragma once

#include "domain/entities/session.h"

#include <QDateTime>
#include <QFuture>

#include <optional>

namespace borvik {

// Account operations against the shop's service.
class AuthRepository {
public:
    virtual ~AuthRepository() = default;

    virtual QFuture<Session> login(const QString& phone, const QString& password) = 0;
    virtual QFuture<Session> registerShop(const QString& shopName, const QString& fullName, const QString& phone,
                                          const QString& password) = 0;
    virtual QFuture<Session> loginWithEmailCode(const QString& email, const QString& code) = 0;
    virtual QFuture<void> requestEmailCode(EmailCodePurpose purpose, const QString& email) = 0;
    virtual QFuture<void> resetPassword(const QString& email, const QString& code, const QString& newPassword) = 0;
    // The attached email.
    virtual QFuture<QString> attachEmail(const QString& email, const QString& code) = 0;
    // Nothing when no refresh token is stored.
    virtual QFuture<std::optional<Session>> restoreSession() = 0;
    virtual QFuture<void> logout() = 0;
    // The instant after which the service purges the shop's data.
    virtual QFuture<QDateTime> deleteAccount(const QString& phone, const QString& password) = 0;
};

}  // namespace borvik
