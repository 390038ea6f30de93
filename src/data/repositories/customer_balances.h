#pragma once

#include <QHash>
#include <QString>

#include "data/local/connection.h"

namespace borvik {

// The ledger's balance of every customer id that has live debts or live
// payments: the sum of its live debts that are not cancelled minus the sum of
// its live payments (the rules of data/local/ledger_sql.h), clamped to the
// 64-bit range rather than failing. Read from the maintained per-customer
// totals (data/local/ledger_totals.h): one row per customer, whatever the
// number of debts and payments behind it.
QHash<QString, qint64> customerBalances(Connection& c);

}  // namespace borvik
