#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

namespace borvik {

// The kind of record an activity-log entry is about.
enum class AuditEntity { customer, debt, payment, cash, other };
enum class AuditAction { create, update, remove, restore };

namespace AuditEntities {
// The stored entity_type of every kind's tables; other texts read as other.
AuditEntity parse(const QString& entityType);
// The entity_type texts that a filter on this kind selects.
QStringList aliasesOf(AuditEntity entity);
}  // namespace AuditEntities

// "create", "delete" and "restore" read as themselves, anything else update.
AuditAction parseAuditAction(const QString& action);

// One activity-log entry, as the activity-log screen shows it.
struct AuditEntry {
    AuditEntity entity = AuditEntity::other;
    AuditAction action = AuditAction::update;
    std::optional<QString> userId;
    QDateTime createdAt;  // UTC, whole seconds
    nlohmann::ordered_json before = nlohmann::ordered_json::object();
    nlohmann::ordered_json after = nlohmann::ordered_json::object();
    // The customer the entry is about (the customer itself, or the one of a
    // debt or payment), by the name the ledger holds now; none for the rest.
    std::optional<QString> customerName;

    // Keys of both maps, once each, without "sync", in code-unit order; none
    // for a sync note.
    QStringList changedKeys() const;
    // A note of the sync engine: `after` is exactly one key, "sync".
    bool isSyncNote() const;
};

// The activity-log screen's filter: no entity means every kind, no days
// means no age limit. The screen starts with 30 days and every kind.
class AuditFilter {
public:
    AuditFilter() = default;
    AuditFilter(std::optional<AuditEntity> entity, std::optional<int> days)
        : m_entity(entity), m_days(days) {}

    std::optional<AuditEntity> entity() const { return m_entity; }
    std::optional<int> days() const { return m_days; }

    // A set clear flag empties its field; an absent value keeps the old one.
    AuditFilter copyWith(std::optional<AuditEntity> entity = std::nullopt,
                         std::optional<int> days = std::nullopt, bool clearEntity = false,
                         bool clearDays = false) const;

    bool operator==(const AuditFilter&) const = default;

private:
    std::optional<AuditEntity> m_entity;
    std::optional<int> m_days;
};

}  // namespace borvik
