#include "data/repositories/customer_balances.h"

#include "core/utils/checked_math.h"

namespace borvik {

QHash<QString, qint64> customerBalances(Connection& c) {
    QHash<QString, qint64> balances;
    c.forEachRow(QStringLiteral("SELECT customer_id, debt_total, paid_total FROM customer_totals"), {},
                 [&](const RowView& row) { balances.insert(row.text(0), saturatingSub(row.integer(1), row.integer(2))); });
    return balances;
}

}  // namespace borvik
