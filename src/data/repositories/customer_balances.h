#pragma once

#include <QHash>
#include <QString>

#include <functional>

#include "data/local/connection.h"

namespace borvik {

// The ledger's balance of every customer id that has live debts or live
// payments: the sum of its live debts that are not cancelled minus the sum of
// its live payments (the rules of data/local/ledger_sql.h), clamped to the
// 64-bit range rather than failing. Read from the maintained per-customer
// totals (data/local/ledger_totals.h): one row per customer, whatever the
// number of debts and payments behind it.
QHash<QString, qint64> customerBalances(Connection& c);

// Calls `visit(row, balance)` for each live customer of the shop (archived
// ones included) whose balance is above zero, in the order of the shop's
// customer index; the row holds the customer's id (column 0) and full name
// (column 1). The totals of the customers who owe are read first, then the
// shop's customers are matched against them without a query each.
void forEachDebtor(Connection& c, const QString& shopId,
                   const std::function<void(const RowView& row, qint64 balance)>& visit);

}  // namespace borvik
