/*
 * Keeps a table of customers waiting for a recompute, filled by defer and drained one shop at a
 * time by spreadWaiting.
 */
#include "data/sync/pulled_spreads.h"

#include "data/local/connection.h"
#include "data/local/ledger_dao.h"

namespace borvik::pulledSpreads {

QString tableDefinition() {
    return QStringLiteral("CREATE TABLE IF NOT EXISTS sync_pull_spreads (customer_id TEXT NOT NULL PRIMARY KEY, "
                          "shop_id TEXT NOT NULL) WITHOUT ROWID");
}

void defer(Connection& c, const QString& shopId, const QStringList& customerIds) {
    for (const QString& customer : customerIds) {
        // The customer id alone is the key, so a customer met on several pages keeps one row, the
        // first one written.
        c.execute(QStringLiteral("INSERT OR IGNORE INTO sync_pull_spreads (customer_id, shop_id) VALUES (?1, ?2)"),
                  {customer, shopId});
    }
}

void spreadWaiting(Connection& c, const LedgerDao& ledger) {
    QStringList waiting;
    c.forEachRow(QStringLiteral("SELECT customer_id FROM sync_pull_spreads WHERE shop_id = ?1 ORDER BY customer_id"),
                 {ledger.shopId()}, [&](const RowView& row) { waiting.append(row.text(0)); });
    // The ids were gathered first, so no recompute runs while the query is still open. If one
    // throws, the DELETE below is not reached.
    for (const QString& customer : waiting) ledger.recomputeAllocations(c, customer);
    c.execute(QStringLiteral("DELETE FROM sync_pull_spreads WHERE shop_id = ?1"), {ledger.shopId()});
}

void clear(Connection& c) { c.execute(QStringLiteral("DELETE FROM sync_pull_spreads")); }

}  // namespace borvik::pulledSpreads
