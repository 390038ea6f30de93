/*
 * Translates the activity log's stored texts into enums, lists the texts behind a kind, and works
 * out which keys an entry touched. One alias table serves both directions: parse() searches it by
 * text, aliasesOf() by kind, so a name added to a row above the last reaches both.
 */
#include "domain/entities/audit_entry.h"

#include <algorithm>

namespace borvik {

namespace {

struct AliasRow {
    AuditEntity entity;
    const char* const* names;
    // Must match the length of the names array: a larger number reads past its end, a smaller one
    // hides the last names.
    int count;
};

const char* const kCustomer[] = {"customer", "customers"};
const char* const kDebt[] = {"debt", "debts", "debt_items"};
const char* const kPayment[] = {"payment", "payments", "payment_allocations"};
const char* const kCash[] = {"cash_accounts", "cash_categories", "cash_orders", "cash_entries",
                             "cash_scheduled"};
const char* const kOther[] = {"user", "shop", "borrowings", "borrowing_repayments", "personal_items"};

// The other row has to stay last, because parse() stops there and would never reach a row below
// it.
const AliasRow kAliases[] = {
    {AuditEntity::customer, kCustomer, 2}, {AuditEntity::debt, kDebt, 3},
    {AuditEntity::payment, kPayment, 3},   {AuditEntity::cash, kCash, 5},
    {AuditEntity::other, kOther, 5},
};

}  // namespace

AuditEntity AuditEntities::parse(const QString& entityType) {
    // The other row's names map to other like every unknown text.
    for (const AliasRow& row : kAliases) {
        if (row.entity == AuditEntity::other) {
            break;
        }
        for (int i = 0; i < row.count; ++i) {
            // The match is exact and case-sensitive: "debt_items" gives debt, "Debts" gives other.
            if (entityType == QLatin1String(row.names[i])) {
                return row.entity;
            }
        }
    }
    return AuditEntity::other;
}

QStringList AuditEntities::aliasesOf(AuditEntity entity) {
    QStringList out;
    for (const AliasRow& row : kAliases) {
        // For other this yields just the listed names, although parse() reads unlisted texts as
        // other too.
        if (row.entity == entity) {
            for (int i = 0; i < row.count; ++i) {
                out << QString::fromLatin1(row.names[i]);
            }
        }
    }
    return out;
}

AuditAction parseAuditAction(const QString& action) {
    if (action == QLatin1String("create")) {
        return AuditAction::create;
    }
    if (action == QLatin1String("delete")) {
        return AuditAction::remove;
    }
    if (action == QLatin1String("restore")) {
        return AuditAction::restore;
    }
    return AuditAction::update;
}

QStringList AuditEntry::changedKeys() const {
    QStringList keys;
    // A sync note keeps the change the service did not take in `before`, in
    // the wire's words and of any kind of record; shown as a change it would
    // read as one the user made.
    if (isSyncNote()) return keys;
    // Collects the union of keys without comparing values: before {"a":1,"b":2} and after
    // {"b":2,"c":3} give a, b and c, though b is the same in both.
    for (const auto* map : {&before, &after}) {
        if (!map->is_object()) {
            continue;
        }
        for (auto it = map->begin(); it != map->end(); ++it) {
            const QString key = QString::fromStdString(it.key());
            if (key != QLatin1String("sync") && !keys.contains(key)) {
                keys << key;
            }
        }
    }
    // QString's operator< compares UTF-16 code units.
    std::sort(keys.begin(), keys.end());
    return keys;
}

bool AuditEntry::isSyncNote() const {
    // With a second key beside "sync" the entry is an ordinary change, and changedKeys() just
    // drops "sync".
    return after.is_object() && after.size() == 1 && after.contains("sync");
}

AuditFilter AuditFilter::copyWith(std::optional<AuditEntity> entity, std::optional<int> days,
                                  bool clearEntity, bool clearDays) const {
    AuditFilter next = *this;
    // A clear flag wins over a value passed along with it.
    if (clearEntity) {
        next.m_entity.reset();
    } else if (entity) {
        next.m_entity = entity;
    }
    if (clearDays) {
        next.m_days.reset();
    } else if (days) {
        next.m_days = days;
    }
    return next;
}

}  // namespace borvik
