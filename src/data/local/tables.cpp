/*
 * Builds the single shared AllTables object and the ordered pointer list over its tables.
 */
#include "data/local/tables.h"

namespace borvik {

// The pointers refer to this object's own members, so a copy would still point into the original.
AllTables::AllTables()
    : all{&shops,          &users,          &customers,  &debts,       &debtItems,           &debtInstallments, &payments,
          &paymentAllocations, &auditLogs,  &cashAccounts, &cashCategories, &cashOrders,     &cashEntries,
          &cashScheduled,  &borrowings,     &borrowingRepayments, &personalItems, &messageLogs, &syncQueue, &syncMeta} {}

const AllTables& tables() {
    static const AllTables instance;
    return instance;
}

} // namespace borvik
