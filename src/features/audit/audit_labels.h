#pragma once

#include "domain/entities/audit_entry.h"
#include "l10n/l10n_kind.h"

#include <QDate>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

namespace borvik {

// The activity log's words in a language: kinds, actions and field labels.
QString auditEntityName(AuditEntity entity, L10nKind kind);
QString auditActionName(AuditAction action, L10nKind kind);
// What an entry is about: its kind's name, and for a debt whose change
// records its kind, the name of that kind (a loan is no credit).
QString auditSubjectName(const AuditEntry& entry, L10nKind kind);
// The label of a value key; a key without a label is shown as it is.
QString auditFieldName(const QString& key, L10nKind kind);
// An entry's title: what it is about and what happened to it, the words
// agreeing (Russian: "Оплата создана", "Долг изменён"); a debt whose status
// became cancelled is named a cancellation. A sync note has a title of its own.
QString auditTitle(const AuditEntry& entry, L10nKind kind);
// The changed keys the before/after sheet shows: those with a label, without
// the customer (named in the title) and without a debt's kind where it only
// says what the entry is about (the title names it).
QStringList auditShownKeys(const AuditEntry& entry);

// One side of a change, as text: "—" for no value; amounts in so'm; status and
// method by their names; yes/no; an ISO date-time cut to its date.
QString auditValue(const QString& key, const nlohmann::ordered_json* value, L10nKind kind);

// Entries grouped by the local calendar day of their time, in list order.
struct AuditDayGroup {
    QDate day;
    QList<AuditEntry> entries;
};
QList<AuditDayGroup> groupAuditByDay(const QList<AuditEntry>& entries);

}  // namespace borvik
