#include "features/audit/audit_providers.h"

#include "core/state/root_providers.h"
#include "core/state/session_providers.h"

namespace borvik {

void AuditFilterController::setDays(std::optional<int> days) {
    replace(days ? m_filter.copyWith(std::nullopt, days) : m_filter.copyWith(std::nullopt, std::nullopt, false, true));
}

void AuditFilterController::setEntity(std::optional<AuditEntity> entity) {
    replace(entity ? m_filter.copyWith(entity) : m_filter.copyWith(std::nullopt, std::nullopt, true));
}

void AuditFilterController::replace(AuditFilter filter) {
    if (filter == m_filter) return;
    m_filter = filter;
    Q_EMIT changed();
}

const Provider<AuditFilterController> auditFilterProvider(
    "auditFilter", [](Ref&) { return std::make_shared<AuditFilterController>(); });

const Provider<AuditDao> auditDaoProvider("auditDao", [](Ref& ref) -> std::shared_ptr<AuditDao> {
    const auto session = ref.watch(currentSessionProvider);
    if (!session->has_value()) return nullptr;
    auto database = ref.watch(databaseProvider);
    // The object refers to the database; it keeps it alive as long as it lives.
    return std::shared_ptr<AuditDao>(new AuditDao(*database, (*session)->shop.id),
                                     [database](AuditDao* dao) { delete dao; });
});

const StreamProvider<QList<AuditEntry>> auditEntriesProvider(
    "auditEntries", [](Ref& ref, AsyncController<QList<AuditEntry>>& controller) {
        auto dao = ref.watch(auditDaoProvider);
        const AuditFilter filter = ref.watch(auditFilterProvider)->state();
        if (!dao) {
            controller.setValue({});
            return;
        }
        std::shared_ptr<Watch<QList<AuditEntry>>> watch = dao->watch(filter);
        AsyncController<QList<AuditEntry>>* target = &controller;
        watch->onValue([target](const QList<AuditEntry>& entries) { target->setValue(entries); });
        watch->onError([target](const std::exception_ptr& error) {
            target->setState(AsyncValue<QList<AuditEntry>>::failure(error, target->state().value()));
        });
        // Keeps the watch (and its dao) until the holder is disposed.
        ref.onDispose([watch, dao]() mutable {
            watch.reset();
            dao.reset();
        });
    });

}  // namespace borvik
