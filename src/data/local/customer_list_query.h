#pragma once

#include "data/local/connection.h"
#include "domain/entities/customer.h"

#include <QList>
#include <QString>

namespace borvik {

// The customers list of a shop: at most 500 live customers that the filter
// and search let through, in the sort's order, each with its balance, last
// activity and last days. A search matches names and phones containing the
// trimmed text as typed ("%" and "_" are plain characters).
//
// Built for big ledgers: the sort keys come from the customers' maintained
// totals (ledger_totals.h), one row per customer, and only the listed
// customers are read in full.
QList<CustomerListItem> readCustomerList(Connection& c, const QString& shopId, CustomerFilter filter,
                                         const QString& search, CustomerSort sort);

}  // namespace borvik
