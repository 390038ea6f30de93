#pragma once

// The customers whose stored allocations are known to be exactly what
// LedgerDao::recomputeAllocations would make of their rows now, kept in the
// table "allocation_marks" (customer_id, shop_id: the shop the spread was
// made for). Only a marked customer's new payment may be placed on its own
// (LedgerDao::allocateNewPayment) instead of re-spreading the whole history.
//
// The mark is set only by the recompute and by that placement, at their
// end. Triggers remove it inside the very statement that changes anything
// the spread depends on: a debt's or payment's customer, shop, amount, day,
// creation instant, deletion, a debt's remaining or status, and any change
// of an allocation row (through its payment's customer). So a pull, an
// import, a repair, a hand edit or any write yet to be written can never
// leave a customer marked over rows the spread has not seen; the worst a
// missed case costs is one full recompute.
//
// Like the customer totals, the table is this device's alone: never synced,
// never in the outbox. A missing or different table, trigger or index (an
// older file, a crash between versions) is made again empty on open, and a
// restore empties it: no customer is then marked until its next recompute.

#include <QString>

namespace borvik {

class Connection;

namespace allocationMarks {

// Makes the table, its triggers and the open debts' index when any of them
// is missing or was made by another definition, with no customer marked;
// otherwise does nothing. Runs when the file opens.
void ensure(Connection& c);

// Unmarks every customer.
void clear(Connection& c);

// The trigger that unmarks the customer of a new debt, and the same done by
// hand for one customer: a bulk insert of debts (DebtInsertsInBulk) sets the
// trigger aside and unmarks the customers it wrote for.
QString debtInsertTrigger();
void unmark(Connection& c, const QString& customerId);

}  // namespace allocationMarks
}  // namespace borvik
