#pragma once

#include "domain/entities/session.h"

#include <QDateTime>
#include <QFuture>

#include <optional>

namespace borvik {

// Who asks for the account's deletion: the signed-in user's phone and the
// password as typed. Both are texts, so each comes in its own wrapper and a
// swapped pair does not compile:
// @code
//   repository.deleteAccount({AccountDeletion::Phone{user.phone}, AccountDeletion::Password{typed}});
// @endcode
struct AccountDeletion {
    struct Phone {
        QString value;
    };
    struct Password {
        QString value;
    };
    AccountDeletion(Phone phone, Password password)
        : phone(std::move(phone.value)), password(std::move(password.value)) {}

    QString phone;
    QString password;
};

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
    virtual QFuture<QDateTime> deleteAccount(const AccountDeletion& request) = 0;
};

}  // namespace borvik
