#pragma once

#include <QHash>
#include <QString>

#include "data/local/connection.h"

namespace borvik {

// The ledger's balance of every customer id that has live debts or live
// payments: the sum of its live debts that are not cancelled minus the sum of
// its live payments (the rules of data/local/ledger_sql.h), clamped to the
// 64-bit range rather than failing. Two grouped passes over the covering indices
// ix_debts_customer_totals and ix_payments_customer_totals, merged in memory:
// on a ledger of 100 000 debts and 200 000 payments this is several times
// faster than a pair of correlated sums per customer, and it is read once
// however many figures are drawn from it.
QHash<QString, qint64> customerBalances(Connection& c);

}  // namespace borvik
