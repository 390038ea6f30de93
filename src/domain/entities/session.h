#pragma once

#include "domain/entities/ledger_enums.h"

#include <QHash>
#include <QString>

#include <optional>

namespace borvik {

// The signed-in user. Equal by id alone.
struct AuthUser {
    QString id;
    std::optional<QString> email;
    QString shopId;
    QString phone;
    QString fullName;
    UserRole role = UserRole::seller;
    bool isActive = true;

    AuthUser withEmail(std::optional<QString> newEmail) const {
        AuthUser copy = *this;
        copy.email = std::move(newEmail);
        return copy;
    }
    bool operator==(const AuthUser& other) const { return id == other.id; }
};

// Equal by id alone.
struct Shop {
    QString id;
    QString name;
    std::optional<QString> phone;
    std::optional<QString> address;

    bool operator==(const Shop& other) const { return id == other.id; }
};

// The signed-in state; the shop id scopes every ledger query.
struct Session {
    AuthUser user;
    Shop shop;
    QString accessToken;  // empty when a restored session found none stored
    QString refreshToken;
};

inline size_t qHash(const AuthUser& user, size_t seed = 0) {
    return qHash(user.id, seed);
}

inline size_t qHash(const Shop& shop, size_t seed = 0) {
    return qHash(shop.id, seed);
}

}  // namespace borvik
