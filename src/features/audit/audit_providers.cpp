/*
 * Supplies the activity log as a chain of providers: the session and the database give the
 * data-access object, and that object with the filter gives a live stream of entries. A filter
 * change or a new session reruns the steps that watch it. Objects captured in deleters and dispose
 * handlers keep the chain's lower links alive while they are in use.
 */
#include "features/audit/audit_providers.h"

#include "features/root/root_providers.h"
#include "features/auth/session_providers.h"

namespace borvik {

void AuditFilterController::setDays(std::optional<int> days) {
    // An empty value leaves a field as it is, so clearing one takes a separate flag: the fourth
    // argument for days, the third for the entity.
    replace(days ? m_filter.copyWith(std::nullopt, days) : m_filter.copyWith(std::nullopt, std::nullopt, false, true));
}

void AuditFilterController::setEntity(std::optional<AuditEntity> entity) {
    replace(entity ? m_filter.copyWith(entity) : m_filter.copyWith(std::nullopt, std::nullopt, true));
}

// An equal filter emits nothing, so listeners see real changes only. The new filter is stored
// before the signal, since listeners read it back through state().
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
        // Both dependencies are watched before the null check, so the filter stays watched while
        // signed out.
        auto dao = ref.watch(auditDaoProvider);
        const AuditFilter filter = ref.watch(auditFilterProvider)->state();
        if (!dao) {
            controller.setValue({});
            return;
        }
        std::shared_ptr<Watch<QList<AuditEntry>>> watch = dao->watch(filter);
        // The handlers capture raw pointers: a shared pointer to the watch inside its own
        // connection would keep it alive for good.
        AsyncController<QList<AuditEntry>>* target = &controller;
        Watch<QList<AuditEntry>>* source = watch.get();
        // The watch is the context: its results stop with it.
        QObject::connect(source, &WatchBase::updated, source, [target, source] { target->setValue(source->value()); });
        QObject::connect(source, &WatchBase::failed, source, [target, source] {
            // Passes the last value along with the error.
            target->setState(AsyncValue<QList<AuditEntry>>::failure(source->error(), target->state().value()));
        });
        // Keeps the watch (and its dao) until the holder is disposed.
        ref.onDispose([watch, dao]() mutable {
            // The watch goes first, as it came from this dao.
            watch.reset();
            dao.reset();
        });
    });

}  // namespace borvik

#include "moc_audit_providers.cpp"
