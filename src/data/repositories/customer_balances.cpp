/*
 * Turns stored debt and payment totals into balances, either as a map of them all or as a visit to
 * the customers who owe. The visit fills and seals an index of positive balances, then streams the
 * shop's customers past it.
 */
#include "data/repositories/customer_balances.h"

#include "core/utils/checked_math.h"
#include "data/local/id_index.h"

namespace borvik {

QHash<QString, qint64> customerBalances(Connection& c) {
    QHash<QString, qint64> balances;
    // With debts of 500 and payments of 700 the balance is -200, so an overpaid customer stays in
    // the map.
    c.forEachRow(QStringLiteral("SELECT customer_id, debt_total, paid_total FROM customer_totals"), {},
                 [&](const RowView& row) { balances.insert(row.text(0), saturatingSub(row.integer(1), row.integer(2))); });
    return balances;
}

void forEachDebtor(Connection& c, const QString& shopId,
                   const std::function<void(const RowView& row, qint64 balance)>& visit) {
    // A clamped difference is above zero exactly when the debts' total is
    // above the payments' total, so SQL picks the rows without computing it.
    IdIndex<qint64> owing;
    c.forEachRow(QStringLiteral("SELECT customer_id, debt_total, paid_total FROM customer_totals "
                                "WHERE debt_total > paid_total"),
                 {}, [&](const RowView& row) {
                     owing.add(utf8At(row, 0), saturatingSub(row.integer(1), row.integer(2)));
                 });
    // With nobody owing, the customers query is skipped.
    if (owing.empty()) return;
    owing.seal();
    c.forEachRow(QStringLiteral("SELECT id, full_name FROM customers WHERE shop_id = ?1 AND deleted_at IS NULL"),
                 {shopId}, [&](const RowView& row) {
                     // Totals of deleted customers or other shops match no row here.
                     if (const qint64* balance = owing.find(utf8At(row, 0))) visit(row, *balance);
                 });
}

}  // namespace borvik
