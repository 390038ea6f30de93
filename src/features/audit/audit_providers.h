#pragma once

#include "core/state/provider.h"
#include "data/local/audit_dao.h"

namespace borvik {

// The activity log's filter for the life of the process, so leaving the
// screen and opening it again keeps the choice. Starts at every kind, 30 days.
class AuditFilterController : public StateNotifier {
    Q_OBJECT
public:
    const AuditFilter& state() const { return m_filter; }
    // None clears the field.
    void setDays(std::optional<int> days);
    void setEntity(std::optional<AuditEntity> entity);

private:
    void replace(AuditFilter filter);
    AuditFilter m_filter{std::nullopt, 30};
};
extern const Provider<AuditFilterController> auditFilterProvider;

// The activity log of the signed-in shop; null while nobody is signed in.
// Made again when the user or the database changes.
extern const Provider<AuditDao> auditDaoProvider;

// The newest (at most 100) entries that match the filter; subscribes again
// when the filter or the data-access object changes. Signed out: one empty list.
extern const StreamProvider<QList<AuditEntry>> auditEntriesProvider;

}  // namespace borvik
