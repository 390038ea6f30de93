#include "data/local/audit_dao.h"

#include "core/utils/clock.h"

namespace borvik {

AuditDao::AuditDao(AppDatabase& db, QString shopId) : m_db(&db), m_shopId(std::move(shopId)) {}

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
        q.params.push_back(nowUtc.addSecs(-qint64(*days) * 24 * 3600));
        where += QStringLiteral(" AND created_at >= ?%1").arg(q.params.size());
    }
    q.params.push_back(limit);
    q.sql = QStringLiteral("SELECT * FROM audit_logs WHERE ") + where +
            QStringLiteral(" ORDER BY created_at DESC, rowid DESC LIMIT ?%1").arg(q.params.size());
    return q;
}

WatchPtr<QList<AuditEntry>> AuditDao::watch(const AuditFilter& filter) const {
    const Query q = queryFor(m_shopId, filter, Clock::nowUtc());
    return m_db->watch({QStringLiteral("audit_logs")}, [q](Connection& c) {
        QList<AuditEntry> entries;
        c.forEachRow(q.sql, q.params, [&](const RowView& row) { entries.append(entryFrom(row)); });
        return entries;
    });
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
