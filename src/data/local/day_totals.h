#pragma once

// Per shop and day figures, kept in the table "day_totals" so that the
// dashboard and the reports read one row per day instead of every debt and
// payment of a month, a year or the whole overdue range.
//
// Like the customer totals (ledger_totals.h) the table belongs to this device
// alone, is never synced or queued, and can always be made again from the
// rows. Triggers keep it inside the statement that changes the rows. A row
// (shop_id, kind, day, method) holds the number of rows and the total of:
//   given  the counted debts (ledgerSql::countedDebt) by debt_date: amount
//   taken  the counted payments by payment_date and stored method: amount
//   owed   the owed debts (ledgerSql::owedDebt) with a due day, by due_date:
//          remaining
// method is empty for the two debt kinds. A key without rows has no row.
//
// The triggers use SQLite's built-in SQL alone, so that any SQLite tool can
// write the file. A row's total takes a row by addition or subtraction only
// while no term can leave the 64-bit range, and is summed again from the
// group's rows with SQLite's SUM otherwise: a write that would take a day's
// total beyond 64 bits fails with "integer overflow" and is undone whole.
// The rebuild when the file opens sums with ledger_sum, which clamps, so that
// a file whose rows do not fit still opens: a total at either end of the
// range may therefore be a clamped one, and a figure summed over several rows
// then has to be read from the rows (see rangeSum).

#include "data/local/sql_value.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace borvik {

class Connection;

namespace dayTotals {

enum class Kind { given, taken, owed };

// The kind's name as stored in the table.
QString kindName(Kind kind);

// Makes the table and its triggers when they are missing or were made by
// another definition, then rebuilds every row; otherwise does nothing. Runs
// when the file opens, before any screen reads.
void ensure(Connection& c);

// Recomputes every row from the debts and payments, in one transaction.
void rebuild(Connection& c);

// The triggers that add a new debt to the table: set aside by a bulk insert
// of debts (DebtInsertsInBulk), which then calls refreshDebtDays.
QStringList debtInsertTriggers();

// Makes the shop's given rows of `debtDays` and owed rows of `dueDays` again
// from the debts, as a full rebuild would leave them.
void refreshDebtDays(Connection& c, const QString& shopId, const QStringList& debtDays, const QStringList& dueDays);

struct Sum {
    qint64 count = 0;
    qint64 total = 0;
};

// The count and total of the kind's rows of shop ?1 whose day satisfies
// `dayCondition` (SQL over the column "day" and parameters from ?2 on, e.g.
// "day < ?2"), summed as ledger_sum sums: nullopt when one of the rows read
// holds a total at an end of the 64-bit range, which may be a clamped one,
// and the figure has to be summed from the debts or payments themselves.
std::optional<Sum> rangeSum(Connection& c, Kind kind, const QString& dayCondition, const SqlParams& params);

// Per day (column 0, a day key), method (column 1, empty for debts) and
// total (column 2) of the kind within ?2 <= day <= ?3 for shop ?1, in day
// and method order: the rows a grouped sum of the debts or payments by the same keys
// gives.
QString perDaySql(Kind kind);

}  // namespace dayTotals
}  // namespace borvik
