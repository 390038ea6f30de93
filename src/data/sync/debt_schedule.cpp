/*
 * Reads, compares and replaces the instalment rows of a single debt, and lists debts whose rows
 * disagree with their amount. The functions keep no state of their own: what links them is the
 * is_synced and deleted_at columns of debt_installments. A local edit leaves parts with is_synced
 * = 0, which hasUnsentChange finds, and either markSynced or take settles them. Each function runs
 * on the caller's connection and opens no transaction itself.
 */
#include "data/sync/debt_schedule.h"

#include "core/utils/clock.h"
#include "data/sync/sync_payloads.h"

#include <QSet>

namespace borvik::debt_schedule {

namespace {

using json = nlohmann::json;

// A part's field as the user reads it; an absent note is no note.
json partField(const json& part, const char* key) {
    // A missing key and a stored null both come back as null, so a part without "note" equals one
    // whose note is null.
    const auto found = part.find(key);
    return found == part.end() ? json() : *found;
}

}  // namespace

nlohmann::ordered_json live(Connection& c, const QString& debtId) {
    nlohmann::ordered_json parts = nlohmann::ordered_json::array();
    // The id breaks ties between parts due on the same day, so the order is repeatable; same()
    // compares by position and depends on it.
    c.forEachRow(QStringLiteral("SELECT id, due_date, amount, note FROM debt_installments WHERE debt_id = ?1 AND "
                                "deleted_at IS NULL ORDER BY due_date, id"),
                 {debtId}, [&](const RowView& row) {
                     nlohmann::ordered_json part = nlohmann::ordered_json::object();
                     part["id"] = row.text(0).toStdString();
                     part["due_date"] = row.text(1).toStdString();
                     part["amount"] = row.integer(2);
                     part["note"] = row.isNull(3) ? nlohmann::ordered_json() : nlohmann::ordered_json(row.text(3).toStdString());
                     parts.push_back(std::move(part));
                 });
    return parts;
}

bool hasUnsentChange(Connection& c, const QString& debtId) {
    // Deleted parts are not filtered out, so removing an instalment counts as a change too.
    return c.scalar(QStringLiteral("SELECT 1 FROM debt_installments WHERE debt_id = ?1 AND is_synced = 0 LIMIT 1"),
                    {debtId})
        .has_value();
}

bool same(const json& a, const json& b) {
    if (!a.is_array() || !b.is_array() || a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (!a[i].is_object() || !b[i].is_object()) return false;
        for (const char* key : {"due_date", "amount", "note"}) {
            if (partField(a[i], key) != partField(b[i], key)) return false;
        }
    }
    return true;
}

void take(Connection& c, const QString& shopId, const QString& debtId, const json& parts) {
    if (!parts.is_array()) return;
    json kept = json::array();
    for (const json& part : parts) {
        // A part skipped here never reaches `kept`, so a live local row with its id is put aside
        // below.
        if (!part.is_object() || partField(part, "debt_id") != json(debtId.toStdString())) continue;
        const std::optional<PulledRow> row = pulledRow(QStringLiteral("debt_installments"), part);
        if (!row) continue;
        upsertPulledRow(c, *row);
        kept.push_back(part.at("id"));
    }
    const QDateTime now = Clock::nowUtc();
    // An empty list leaves nothing in `kept`, so every live part of the debt is deleted. Setting
    // is_synced = 1 keeps hasUnsentChange from taking this removal for a local edit.
    c.execute(QStringLiteral("UPDATE debt_installments SET deleted_at = ?3, updated_at = ?3, is_synced = 1 "
                             "WHERE debt_id = ?1 AND shop_id = ?2 AND deleted_at IS NULL "
                             "AND id NOT IN (SELECT value FROM json_each(?4))"),
              {debtId, shopId, now, QString::fromStdString(kept.dump())});
}

void markSynced(Connection& c, const QString& debtId) {
    c.execute(QStringLiteral("UPDATE debt_installments SET is_synced = 1 WHERE debt_id = ?1 AND is_synced = 0"),
              {debtId});
}

QStringList mismatches(Connection& c, const QString& shopId) {
    QStringList out;
    // The inner join leaves out debts with no live parts. A debt of 300 with parts 100 and 150
    // totals 250 and is listed as "amount 300, schedule 100 + 150".
    c.forEachRow(QStringLiteral("SELECT d.id, d.amount, group_concat(i.amount, ' + ') FROM debts d "
                                "JOIN debt_installments i ON i.debt_id = d.id AND i.deleted_at IS NULL "
                                "WHERE d.shop_id = ?1 AND d.deleted_at IS NULL GROUP BY d.id "
                                "HAVING TOTAL(i.amount) <> d.amount ORDER BY d.id"),
                 {shopId}, [&](const RowView& row) {
                     out << QStringLiteral("%1: amount %2, schedule %3")
                                .arg(row.text(0))
                                .arg(row.integer(1))
                                .arg(row.text(2));
                 });
    return out;
}

}  // namespace borvik::debt_schedule
