#include "data/repositories/customer_balances.h"

#include "core/utils/checked_math.h"
#include "data/local/ledger_sql.h"

namespace borvik {

QHash<QString, qint64> customerBalances(Connection& c) {
    QHash<QString, qint64> balances;
    c.forEachRow(ledgerSql::debtTotalsByCustomer(), {},
                 [&](const RowView& row) { balances.insert(row.text(0), row.integer(1)); });
    c.forEachRow(ledgerSql::paymentTotalsByCustomer(), {}, [&](const RowView& row) {
        qint64& balance = balances[row.text(0)];
        balance = saturatingSub(balance, row.integer(1));
    });
    return balances;
}

}  // namespace borvik
