#pragma once

#include <QString>

#include "data/local/app_database.h"
#include "domain/entities/audit_entry.h"
#include "domain/repositories/watch_fwd.h"

namespace borvik {

// Reads the shop's activity log, newest first. Writes nothing.
class AuditDao {
public:
    static constexpr int limit = 100;

    AuditDao(AppDatabase& db, QString shopId);

    // At most 100 entries of the shop, narrowed by kind and age. The age
    // cutoff (now − days × 24 h) is fixed when the watch starts.
    WatchPtr<QList<AuditEntry>> watch(const AuditFilter& filter) const;

    // The statement and its parameters for a filter, numbered ?1, ?2, ...
    struct Query {
        QString sql;
        SqlParams params;
    };
    static Query queryFor(const QString& shopId, const AuditFilter& filter, const QDateTime& nowUtc);

    static AuditEntry entryFrom(const RowView& row);
    // A JSON object's map; anything else (NULL, "", arrays, bad JSON) is empty.
    static nlohmann::ordered_json decode(const std::optional<QString>& text);

private:
    // The id of the customer an entry is about; empty for none.
    static QString customerIdOf(const AuditEntry& entry, const QString& entityId);
    static void nameCustomers(Connection& c, QList<AuditEntry>& entries, const QStringList& customerIds);

    AppDatabase* m_db;
    QString m_shopId;
};

}  // namespace borvik
