#include "data/repositories/customer_balances.h"

namespace borvik {

QHash<QString, qint64> customerBalances(Connection& c) {
    QHash<QString, qint64> balances;
    c.forEachRow(QStringLiteral("SELECT customer_id, SUM(amount) AS total FROM debts "
                                "WHERE deleted_at IS NULL AND status <> 'cancelled' GROUP BY customer_id"),
                 {}, [&](const RowView& row) { balances.insert(row.text(0), row.integer(1)); });
    c.forEachRow(QStringLiteral("SELECT customer_id, SUM(amount) AS total FROM payments "
                                "WHERE deleted_at IS NULL GROUP BY customer_id"),
                 {}, [&](const RowView& row) { balances[row.text(0)] -= row.integer(1); });
    return balances;
}

}  // namespace borvik
