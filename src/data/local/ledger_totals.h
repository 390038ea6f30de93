#pragma once

// Each customer's running totals, kept in the table "customer_totals" so that
// the customers list, the dashboard, the reports and the debtors read one row
// per customer instead of summing every debt and payment on every load.
//
// The table belongs to this device alone: it is not one of the synced
// tables, nothing of it goes to the outbox, and it can always be made again
// from the rows. Triggers on debts and payments recompute the touched
// customer's row inside the statement that changes the rows, so every write
// (the repositories, the allocation recompute, a sync pull, an import, a
// wipe) keeps it exact in its own transaction, and a crash loses both or
// neither. A row holds, over the customer's live rows:
//   debt_total       sum of the counted debts (ledgerSql::countedDebt)
//   paid_total       sum of the counted payments
//   debt_last_at     latest created_at of a live debt (cancelled ones too)
//   paid_last_at     latest created_at of a live payment
//   last_debt_day    latest debt_date of a live debt
//   last_payment_day latest payment_date of a live payment
// A customer without live debts and payments has no row.
//
// The triggers use SQLite's built-in SQL alone, so any SQLite tool (the
// sqlite3 shell, a recovery script) can write the ledger file and keep the
// rows right. A write that would take a total beyond 64 bits fails with
// "integer overflow" and is undone whole. Only the rebuild when the file
// opens sums with ledger_sum, which clamps, so that a file whose rows do not
// fit (written by another program) still opens and reads as the screens'
// sums read it.

#include "data/local/connection.h"

#include <QString>
#include <QStringList>

namespace borvik {

class Connection;

namespace ledgerTotals {

// Makes the table and its triggers when they are missing or were made by
// another definition (an older or newer program, a restored file), and then
// rebuilds every row from the rows; otherwise does nothing. Runs when the
// file opens, before any screen reads.
void ensure(Connection& c);

// Recomputes every row from the debts and payments, in one transaction.
void rebuild(Connection& c);

// The trigger that adds a new debt to its customer's row, and the rows of
// the named customers made again from their debts and payments, exactly as
// the triggers would have left them: a bulk insert of debts
// (DebtInsertsInBulk) sets the one aside and then calls the other.
QString debtInsertTrigger();
void refreshCustomers(Connection& c, const QStringList& customerIds);

// The customer's totals as columns debt_total and paid_total (0 for none)
// for ?1 = customer id, ?2 = shop id; no row for a customer outside the shop.
QString totalsOfCustomerSql();

}  // namespace ledgerTotals
}  // namespace borvik
