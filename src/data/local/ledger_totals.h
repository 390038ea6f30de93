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
// A customer without live debts and payments has no row. Sums go through
// ledger_sum, so they clamp exactly as a full recompute would.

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

// Many new debts in one transaction (an import): while this lives, a debt
// insert leaves the totals alone, so the insert is a plain write of the row
// and its indices; finish() then makes the named customers' rows again from
// their rows, exactly as the trigger would have left them. Made and
// finished inside the caller's transaction, under a savepoint of its own, so
// that a failure in between (the object going without finish()) undoes the
// inserts and the set-aside trigger together. Every customer with a new
// debt must be named.
class DebtInsertsInBulk {
public:
    explicit DebtInsertsInBulk(Connection& c);
    ~DebtInsertsInBulk();
    DebtInsertsInBulk(const DebtInsertsInBulk&) = delete;
    DebtInsertsInBulk& operator=(const DebtInsertsInBulk&) = delete;
    void finish(const QStringList& customerIds);

private:
    Connection& m_c;
    Transaction m_savepoint;
};

// The customer's totals as columns debt_total and paid_total (0 for none)
// for ?1 = customer id, ?2 = shop id; no row for a customer outside the shop.
QString totalsOfCustomerSql();

}  // namespace ledgerTotals
}  // namespace borvik
