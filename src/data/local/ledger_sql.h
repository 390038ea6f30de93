#pragma once

// The ledger's rules as SQL, each written once. Every query that counts what
// a customer owes, or which debts are overdue, builds its conditions here,
// so the customers list, a customer's page, the dashboard, the reports and
// the reminders cannot drift apart.

#include "data/local/sql_value.h"
#include "domain/entities/ledger_enums.h"

#include <QDate>
#include <QString>

struct sqlite3;

namespace borvik::ledgerSql {

// Registers the ledger's SQL functions on a connection (done by every
// Connection when it opens); returns SQLite's result code. Besides the sum
// below, "ledger_fold(text)" is the text case-folded for every script, for
// searches that LIKE alone would match in ASCII letters only.
int registerFunctions(sqlite3* db);

// The aggregate every amount total goes through: "ledger_sum(column)". It is
// SUM for integers, except that a total beyond 64 bits clamps to the nearest
// end of the range instead of failing the statement with "integer
// overflow": stored rows (a pulled or imported one included) may hold any
// value, and no stored data may make a shop-wide figure fail. NULL when no
// row has a value, like SUM.
QString sum(const QString& column);

// SQLite's own SUM, for what the derived tables' triggers and refreshes
// write (ledger_totals.h, day_totals.h): those run on every write of debts
// and payments, whichever program makes it, so they may use nothing but
// SQLite's built-in SQL. It fails the statement with "integer overflow"
// when a running total leaves 64 bits, and that refuses the write (the
// connection reports it as AmountTooLargeException) instead of storing a
// total that is no longer the exact one.
QString exactSum(const QString& column);

// A debt counts toward the customer's balance while it is live and not
// cancelled: a cancelled debt stays visible but was never owed.
// `alias` is the table's alias with its dot ("d.") or empty.
QString countedDebt(const QString& alias = {});
// A payment counts while it is live.
QString countedPayment(const QString& alias = {});

// A debt still owes something: live and open or partly paid. Closed debts
// are paid off and cancelled ones were never owed.
QString owedDebt(const QString& alias = {});
// An owed debt whose due day has passed: due before today (?todayParam, a
// day key). Day keys compare as text in date order; a debt due today is not
// overdue yet, and one without a due day never is.
QString overdueDebt(const QString& alias, int todayParam);

// The condition of a debts list filter, starting with " AND " (empty for
// `all`); its parameters are appended to `params` and numbered after those
// already there. `today` decides what is overdue.
QString debtFilter(DebtFilter filter, const QDate& today, SqlParams& params);

// Per customer id (column 0) the total (column 1) of its counted debts, and
// of its counted payments, over the whole file: two grouped passes over the
// covering indices ix_debts_customer and ix_payments_customer_totals.
// Screens read the maintained totals (ledger_totals.h) instead; these are
// the full recompute that checks them.
QString debtTotalsByCustomer();
QString paymentTotalsByCustomer();

// A LIKE pattern that matches text containing `text` as typed: "%", "_"
// and the backslash itself get a backslash before them, so use it with a
// backslash as the LIKE's ESCAPE character. A search for "50%" finds "50%",
// not "500".
QString containsPattern(const QString& text);

}  // namespace borvik::ledgerSql
