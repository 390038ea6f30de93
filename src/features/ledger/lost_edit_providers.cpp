#include "features/ledger/lost_edit_providers.h"

#include "features/auth/session_providers.h"
#include "features/ledger/watch_follow.h"
#include "features/root/root_providers.h"

namespace borvik {

const StreamProvider<QList<LostEdit>> lostEditsProvider(
    "lostEdits", [](Ref& ref, AsyncController<QList<LostEdit>>& controller) {
        const auto session = ref.watch(currentSessionProvider);
        if (!session->has_value()) {
            controller.setValue({});
            return;
        }
        auto database = ref.watch(databaseProvider);
        follow(ref, controller, LostEdits(*database).watch((*session)->shop.id));
    });

const ProviderFamily<QString, AsyncController<QList<LostEdit>>> recordLostEditsProvider(
    "recordLostEdits", [](Ref& ref, const QString& entityId) {
        auto controller = std::make_shared<AsyncController<QList<LostEdit>>>();
        const auto session = ref.watch(currentSessionProvider);
        if (!session->has_value()) {
            controller->setValue({});
            return controller;
        }
        auto database = ref.watch(databaseProvider);
        follow(ref, *controller, LostEdits(*database).watchRecord((*session)->shop.id, entityId));
        return controller;
    });

QFuture<void> LostEditsController::reapply(const QString& id) {
    const auto session = m_container.read(currentSessionProvider);
    if (!session->has_value()) return {};
    return LostEdits(*m_container.read(databaseProvider)).reapply(id, (*session)->shop.id, (*session)->user.id);
}

QFuture<void> LostEditsController::dismiss(const QString& id) {
    if (!m_container.read(currentSessionProvider)->has_value()) return {};
    return LostEdits(*m_container.read(databaseProvider)).dismiss(id);
}

const Provider<LostEditsController> lostEditsControllerProvider(
    "lostEditsController", [](Ref& ref) -> std::shared_ptr<LostEditsController> {
        if (!ref.watch(currentSessionProvider)->has_value()) return nullptr;
        return std::make_shared<LostEditsController>(ref.container());
    });

}  // namespace borvik
