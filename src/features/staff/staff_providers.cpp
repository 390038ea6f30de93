#include "features/staff/staff_providers.h"

#include "core/utils/async_step.h"
#include "core/utils/phone.h"
#include "features/auth/session_providers.h"

#include <QPointer>

namespace borvik {

const Provider<ManagementApi> managementApiProvider("managementApi", [](Ref& ref) {
    return std::make_shared<ManagementApi>(ref.watch(apiClientProvider));
});

const Provider<AsyncController<QList<AuthUser>>> staffListProvider("staffList", [](Ref& ref) {
    auto controller = std::make_shared<AsyncController<QList<AuthUser>>>();
    // Watched so that a change of session drops the list: the next owner to
    // sign in in this run must never see another shop's sellers, not even
    // while their own list loads. An answer for the old session lands nowhere.
    const std::optional<Session> session = *ref.watch(currentSessionProvider);
    if (!session) {
        controller->setValue({});
        return controller;
    }
    controller->load(ref, andThen(ref.watch(managementApiProvider)->listStaff(), [](const QList<UserDto>& users) {
                         QList<AuthUser> staff;
                         staff.reserve(users.size());
                         for (const UserDto& user : users) {
                             AuthUser member = user.toUser();
                             member.email.reset();  // the page shows no email
                             staff.append(member);
                         }
                         return staff;
                     }));
    // The list kept to show while this one loads is another shop's after a
    // change of session: the page shows it loading instead.
    const AsyncValue<QList<AuthUser>>& state = controller->state();
    if (state.hasValue()) {
        for (const AuthUser& member : *state.value()) {
            if (member.shopId != session->shop.id) {
                controller->setState(AsyncValue<QList<AuthUser>>::loading());
                break;
            }
        }
    }
    return controller;
});

QFuture<AuthUser> StaffController::thenReload(QFuture<UserDto> pending, bool reload) {
    QPointer<ProviderContainer> container(&m_container);
    return andThen(pending, [container, reload](const UserDto& user) {
        if (reload && container) container->invalidate(staffListProvider);
        return user.toUser();
    });
}

QFuture<AuthUser> StaffController::addSeller(const QString& fullName, const QString& phone, const QString& password) {
    auto api = m_container.read(managementApiProvider);
    return thenReload(api->createStaff(fullName.trimmed(), normalizePhone(phone), password), true);
}

QFuture<AuthUser> StaffController::setActive(const QString& userId, bool active) {
    return thenReload(m_container.read(managementApiProvider)->updateStaff(userId, StaffChange::activeOnly(active)), true);
}

QFuture<AuthUser> StaffController::changePassword(const QString& userId, const QString& password) {
    return thenReload(m_container.read(managementApiProvider)->updateStaff(userId, StaffChange::passwordOnly(password)), false);
}

const Provider<StaffController> staffControllerProvider("staffController", [](Ref& ref) {
    return std::make_shared<StaffController>(ref.container());
});

}  // namespace borvik
