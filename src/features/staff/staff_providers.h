#pragma once

#include "core/state/provider.h"
#include "data/remote/management_api.h"
#include "domain/entities/session.h"

#include <QFuture>
#include <QList>

namespace borvik {

// The one ManagementApi, made again when the service client is.
extern const Provider<ManagementApi> managementApiProvider;

// The shop's users as the service lists them, fetched on first read and kept
// until invalidated or the session changes; a failed fetch is retried by the
// container's policy. Without a session: empty, nothing asked.
extern const Provider<AsyncController<QList<AuthUser>>> staffListProvider;

/**
 * The staff page's writes. Each goes to the service; adding a member and
 * switching one on or off reload the list once the service has answered
 * (a password change leaves it: nothing shown changes).
 */
class StaffController {
public:
    explicit StaffController(ProviderContainer& container) : m_container(container) {}

    QFuture<AuthUser> addSeller(const QString& fullName, const QString& phone, const QString& password);
    QFuture<AuthUser> setActive(const QString& userId, bool active);
    QFuture<AuthUser> changePassword(const QString& userId, const QString& password);

private:
    QFuture<AuthUser> thenReload(QFuture<UserDto> pending, bool reload);

    ProviderContainer& m_container;
};

extern const Provider<StaffController> staffControllerProvider;

}  // namespace borvik
