/*
 * Serves one shop's audit log as a live, newest-first list, with entries tied to the customer they
 * concern. A filter is turned into SQL with numbered parameters on the calling thread; the watch
 * then runs that query on the database worker. Rows are first decoded into entries while a
 * parallel list collects customer ids, and a second query on the same connection then fills in
 * names. Both lists must stay the same length and order, since names are matched by position.
 */
#include "data/local/audit_dao.h"

#include "core/utils/clock.h"

#include <QHash>
#include <QSet>

namespace borvik {

AuditDao::AuditDao(AppDatabase& db, QString shopId) : m_db(&db), m_shopId(std::move(shopId)) {}

// Each value is pushed before its placeholder is written, so the list's size is that placeholder's
// number. With two aliases and a day limit: ?1 shop, ?2 and ?3 aliases, ?4 cutoff, ?5 row limit.
AuditDao::Query AuditDao::queryFor(const QString& shopId, const AuditFilter& filter, const QDateTime& nowUtc) {
    Query q;
    QString where = QStringLiteral("shop_id = ?1");
    q.params.push_back(shopId);
    if (const auto entity = filter.entity()) {
        QStringList marks;
        for (const QString& alias : AuditEntities::aliasesOf(*entity)) {
            q.params.push_back(alias);
            marks << QStringLiteral("?%1").arg(q.params.size());
        }
        where += QStringLiteral(" AND entity_type IN (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    if (const auto days = filter.days()) {
        // Seven days gives a cutoff 604800 seconds before nowUtc; the 64-bit factor keeps the
        // product from overflowing.
        q.params.push_back(nowUtc.addSecs(-qint64(*days) * 24 * 3600));
        where += QStringLiteral(" AND created_at >= ?%1").arg(q.params.size());
    }
    q.params.push_back(limit);
    // Entries sharing a created_at fall back to rowid, which keeps their order, and the cut made
    // by LIMIT, the same between runs.
    q.sql = QStringLiteral("SELECT * FROM audit_logs WHERE ") + where +
            QStringLiteral(" ORDER BY created_at DESC, rowid DESC LIMIT ?%1").arg(q.params.size());
    return q;
}

WatchPtr<QList<AuditEntry>> AuditDao::watch(const AuditFilter& filter) const {
    // The query is built once and copied into the lambda, so re-runs keep the cutoff of the moment
    // watch() was called.
    const Query q = queryFor(m_shopId, filter, Clock::nowUtc());
    // The customers' table too: a renamed customer is named anew.
    return m_db->watch({QStringLiteral("audit_logs"), QStringLiteral("customers")}, [q](Connection& c) {
        QList<AuditEntry> entries;
        QStringList customerIds;  // one per entry, empty when it names none
        c.forEachRow(q.sql, q.params, [&](const RowView& row) {
            entries.append(entryFrom(row));
            customerIds << customerIdOf(entries.last(), row.text(QStringLiteral("entity_id")));
        });
        nameCustomers(c, entries, customerIds);
        return entries;
    });
}

// The state after the change is searched before the one preceding it, so an entry with no new data
// still finds its customer in the old. Empty means no customer.
QString AuditDao::customerIdOf(const AuditEntry& entry, const QString& entityId) {
    if (entry.entity == AuditEntity::customer) return entityId;
    if (entry.entity != AuditEntity::debt && entry.entity != AuditEntity::payment) return {};
    for (const nlohmann::ordered_json* side : {&entry.after, &entry.before}) {
        const auto it = side->find("customer_id");
        if (it != side->end() && it->is_string()) return QString::fromStdString(it->get<std::string>());
    }
    return {};
}

void AuditDao::nameCustomers(Connection& c, QList<AuditEntry>& entries, const QStringList& customerIds) {
    // One look-up for the page's (at most a hundred) customers.
    SqlParams params;
    QStringList marks;
    QSet<QString> asked;
    for (const QString& id : customerIds) {
        if (id.isEmpty() || asked.contains(id)) continue;
        asked.insert(id);
        params.push_back(id);
        marks << QStringLiteral("?%1").arg(params.size());
    }
    QHash<QString, QString> names;
    if (!params.empty()) {
        c.forEachRow(QStringLiteral("SELECT id, full_name FROM customers WHERE id IN (%1)").arg(marks.join(u',')),
                     params, [&](const RowView& row) { names.insert(row.text(0), row.text(1)); });
    }
    for (qsizetype i = 0; i < entries.size(); ++i) {
        AuditEntry& entry = entries[i];
        // The customer's present name wins over the one recorded in the entry.
        if (const auto found = names.constFind(customerIds[i]); found != names.constEnd()) {
            entry.customerName = *found;
            continue;
        }
        if (entry.entity != AuditEntity::customer) continue;
        // A customer the ledger no longer holds goes by the name the entry kept.
        for (const nlohmann::ordered_json* side : {&entry.after, &entry.before}) {
            const auto it = side->find("full_name");
            if (it != side->end() && it->is_string()) {
                entry.customerName = QString::fromStdString(it->get<std::string>());
                break;
            }
        }
    }
}

AuditEntry AuditDao::entryFrom(const RowView& row) {
    AuditEntry e;
    e.entity = AuditEntities::parse(row.text(QStringLiteral("entity_type")));
    e.action = parseAuditAction(row.text(QStringLiteral("action")));
    e.userId = row.optText(QStringLiteral("user_id"));
    e.createdAt = instantFromSeconds(row.integer(QStringLiteral("created_at")));
    e.before = decode(row.optText(QStringLiteral("old_data")));
    e.after = decode(row.optText(QStringLiteral("new_data")));
    return e;
}

// The result is an object whatever the input, which lets callers use find() and end() without
// checking the type first.
nlohmann::ordered_json AuditDao::decode(const std::optional<QString>& text) {
    if (!text || text->isEmpty()) {
        return nlohmann::ordered_json::object();
    }
    nlohmann::ordered_json parsed =
        nlohmann::ordered_json::parse(text->toStdString(), nullptr, /*allow_exceptions=*/false);
    if (!parsed.is_object()) {
        // Arrays, scalars and text that is not JSON (discarded) all read as empty.
        return nlohmann::ordered_json::object();
    }
    return parsed;
}

}  // namespace borvik
