#include "data/local/ledger_totals.h"

#include "data/local/connection.h"
#include "data/local/derived_table.h"
#include "data/local/ledger_sql.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

namespace borvik::ledgerTotals {

namespace {

// Why the table: 14 Dec 2026, on the generated ledger of 10 000 customers,
// the customers list by balance 108.8 -> 14.9 ms (customers_bench) and the
// dashboard 97.7 -> 22.8 ms (dashboard_bench) once they read these rows
// instead of summing every debt and payment; at 50 000 customers 733 -> 118
// ms and 763 -> 86 ms. The customers list's raw baseline, which still sums,
// took 94-124 ms at 10 000.
const QString kTable = QStringLiteral("customer_totals");

// As SQLite keeps it in sqlite_master (no IF NOT EXISTS), so that the stored
// text can be compared with it.
QString tableDefinition() {
    return QStringLiteral(
        "CREATE TABLE customer_totals (customer_id TEXT NOT NULL PRIMARY KEY, debt_total INTEGER NOT NULL, "
        "paid_total INTEGER NOT NULL, debt_last_at INTEGER, paid_last_at INTEGER, last_debt_day TEXT, "
        "last_payment_day TEXT) WITHOUT ROWID");
}

// The customer's row made again from its live rows: first removed, then
// inserted when anything is left. Summed exactly: a total that no longer
// fits fails the write. Removing first means the insert never
// meets a conflict, so an outer "INSERT OR IGNORE" or similar on the
// triggering statement, which would override a conflict clause here,
// changes nothing.
QStringList refreshStatements(const QString& who) {
    return {QStringLiteral("DELETE FROM customer_totals WHERE customer_id = %1;").arg(who),
            QStringLiteral(
                "INSERT INTO customer_totals (customer_id, debt_total, paid_total, debt_last_at, paid_last_at, "
                "last_debt_day, last_payment_day) "
                "SELECT %1, COALESCE(d.total, 0), COALESCE(p.total, 0), d.last_at, p.last_at, d.last_day, p.last_day "
                "FROM (SELECT %2 AS total, MAX(created_at) AS last_at, MAX(debt_date) AS last_day FROM debts "
                "WHERE customer_id = %1 AND deleted_at IS NULL) AS d, "
                "(SELECT %3 AS total, MAX(created_at) AS last_at, MAX(payment_date) AS last_day FROM payments "
                "WHERE customer_id = %1 AND %4) AS p "
                "WHERE d.last_at IS NOT NULL OR p.last_at IS NOT NULL;")
                .arg(who,
                     ledgerSql::exactSum(QStringLiteral("CASE WHEN %1 THEN amount END").arg(ledgerSql::countedDebt())),
                     ledgerSql::exactSum(QStringLiteral("amount")), ledgerSql::countedPayment())};
}

QString refreshOf(const QString& who) { return refreshStatements(who).join(u' '); }

using TriggerSpec = DerivedTable::Trigger;

// Two numbers strictly inside ±2^62 add up to one strictly inside ±2^63,
// so the stored total (which is then the exact sum, not one the rebuild
// clamped) takes the new row by one addition. The edge itself is out:
// 2^62 + 2^62 is one past the largest 64-bit integer, which SQLite's "+"
// turns into a REAL without a word. Beyond the bound the customer's total
// is summed again with SQLite's SUM, which refuses the write when the total
// does not fit.
const QString kSmall = QStringLiteral("BETWEEN -4611686018427387903 AND 4611686018427387903");

// A new live row adds itself to its customer's row (or makes it): one
// upsert, whatever the number of rows the customer already has, so a bulk
// insert (an import, a pull) costs the same per row.
QString addNewRow(const QString& table, const QString& totalColumn, const QString& lastAtColumn,
                  const QString& dayColumn, const QString& rowDay, const QString& counted, const QString& fullSum) {
    // No conflict clause anywhere (the row is made only where none is), so
    // nothing on the triggering statement can change what these do.
    return QStringLiteral(
               "CREATE TRIGGER customer_totals_%1_insert AFTER INSERT ON %1 WHEN NEW.deleted_at IS NULL BEGIN "
               "INSERT INTO customer_totals (customer_id, debt_total, paid_total) SELECT NEW.customer_id, 0, 0 "
               "WHERE NOT EXISTS (SELECT 1 FROM customer_totals WHERE customer_id = NEW.customer_id); "
               "UPDATE customer_totals SET "
               "%2 = CASE WHEN %6 THEN (CASE WHEN %2 %8 AND NEW.amount %8 THEN %2 + NEW.amount ELSE (%7) END) "
               "ELSE %2 END, "
               "%3 = CASE WHEN %3 IS NULL OR NEW.created_at > %3 THEN NEW.created_at ELSE %3 END, "
               "%4 = CASE WHEN %4 IS NULL OR NEW.%5 > %4 THEN NEW.%5 ELSE %4 END "
               "WHERE customer_id = NEW.customer_id; "
               "END")
        .arg(table, totalColumn, lastAtColumn, dayColumn, rowDay, counted, fullSum, kSmall);
}

// A debt or payment moves a customer's totals when it comes, goes, or
// changes its customer, amount, deletion, creation instant or day; a debt
// also when it enters or leaves the cancelled state. The allocation
// recompute's many writes of remaining and open/partial/closed fire nothing.
// A change or removal makes the customer's row again from its rows.
QList<TriggerSpec> triggerSpecs() {
    struct Source {
        const char* table;
        const char* day;
        const char* total;
        const char* lastAt;
        const char* lastDay;
        const char* extra;  // the debt's own condition, empty for payments
    };
    const Source sources[] = {
        {"debts", "debt_date", "debt_total", "debt_last_at", "last_debt_day",
         " OR (NEW.status = 'cancelled') IS NOT (OLD.status = 'cancelled')"},
        {"payments", "payment_date", "paid_total", "paid_last_at", "last_payment_day", ""},
    };
    QList<TriggerSpec> out;
    for (const Source& s : sources) {
        const QString table = QString::fromLatin1(s.table);
        const QString day = QString::fromLatin1(s.day);
        const bool debts = table == QLatin1String("debts");
        const QString watched = QStringLiteral("customer_id, amount, deleted_at, created_at, %1%2")
                                    .arg(day, debts ? QStringLiteral(", status") : QString());
        const QString changed =
            QStringLiteral("NEW.customer_id IS NOT OLD.customer_id OR NEW.amount IS NOT OLD.amount OR "
                           "NEW.deleted_at IS NOT OLD.deleted_at OR NEW.created_at IS NOT OLD.created_at OR "
                           "NEW.%1 IS NOT OLD.%1%2")
                .arg(day, QString::fromLatin1(s.extra));
        const QString counted = debts ? ledgerSql::countedDebt(QStringLiteral("NEW."))
                                      : ledgerSql::countedPayment(QStringLiteral("NEW."));
        const QString fullSum =
            QStringLiteral("SELECT COALESCE(%1, 0) FROM %2 WHERE customer_id = NEW.customer_id AND deleted_at IS NULL")
                .arg(ledgerSql::exactSum(QStringLiteral("CASE WHEN %1 THEN amount END")
                                             .arg(debts ? ledgerSql::countedDebt() : ledgerSql::countedPayment())),
                     table);
        out.append({QStringLiteral("customer_totals_%1_insert").arg(table),
                    addNewRow(table, QString::fromLatin1(s.total), QString::fromLatin1(s.lastAt),
                              QString::fromLatin1(s.lastDay), day, counted, fullSum)});
        out.append({QStringLiteral("customer_totals_%1_update").arg(table),
                    QStringLiteral("CREATE TRIGGER customer_totals_%1_update AFTER UPDATE OF %2 ON %1 WHEN %3 "
                                   "BEGIN %4 END")
                        .arg(table, watched, changed, refreshOf(QStringLiteral("NEW.customer_id")))});
        out.append({QStringLiteral("customer_totals_%1_move").arg(table),
                    QStringLiteral("CREATE TRIGGER customer_totals_%1_move AFTER UPDATE OF customer_id ON %1 "
                                   "WHEN NEW.customer_id IS NOT OLD.customer_id BEGIN %2 END")
                        .arg(table, refreshOf(QStringLiteral("OLD.customer_id")))});
        // A customer without a row has no live rows, so removing one of
        // its rows changes nothing (a wipe empties the totals first).
        out.append({QStringLiteral("customer_totals_%1_delete").arg(table),
                    QStringLiteral("CREATE TRIGGER customer_totals_%1_delete AFTER DELETE ON %1 WHEN EXISTS "
                                   "(SELECT 1 FROM customer_totals WHERE customer_id = OLD.customer_id) BEGIN %2 END")
                        .arg(table, refreshOf(QStringLiteral("OLD.customer_id")))});
    }
    return out;
}

// The rows made again from the debts and payments, each total summed by
// `sum` (ledgerSql::sum or exactSum): every row, or those of the customers a
// condition on customer_id picks (with its parameters).
void fill(Connection& c, QString (*sum)(const QString&), const QString& customers = {},
          const SqlParams& params = {}) {
    const QString only = customers.isEmpty() ? QString() : QStringLiteral(" AND ") + customers;
    c.execute(customers.isEmpty() ? QStringLiteral("DELETE FROM customer_totals")
                                  : QStringLiteral("DELETE FROM customer_totals WHERE ") + customers,
              params);
    c.execute(QStringLiteral("INSERT INTO customer_totals (customer_id, debt_total, paid_total, debt_last_at, "
                             "last_debt_day) "
                             "SELECT customer_id, COALESCE(%1, 0), 0, MAX(created_at), MAX(debt_date) FROM debts "
                             "WHERE deleted_at IS NULL%2 GROUP BY customer_id")
                  .arg(sum(QStringLiteral("CASE WHEN %1 THEN amount END").arg(ledgerSql::countedDebt())), only),
              params);
    c.execute(QStringLiteral("INSERT INTO customer_totals (customer_id, debt_total, paid_total, paid_last_at, "
                             "last_payment_day) "
                             "SELECT customer_id, 0, COALESCE(%1, 0), MAX(created_at), MAX(payment_date) FROM payments "
                             "WHERE %2%3 GROUP BY customer_id "
                             "ON CONFLICT (customer_id) DO UPDATE SET paid_total = excluded.paid_total, "
                             "paid_last_at = excluded.paid_last_at, last_payment_day = excluded.last_payment_day")
                  .arg(sum(QStringLiteral("amount")), ledgerSql::countedPayment(), only),
              params);
}

}  // namespace

// The whole table made again clamps as the screens' sums do: a file whose
// rows no longer fit a total (written by another program) still opens, and
// a write that leaves a customer's rows beyond what a total holds is refused.
void ensure(Connection& c) {
    ensureDerivedTable(c, {kTable, tableDefinition(), triggerSpecs()}, [&c] { fill(c, &ledgerSql::sum); });
}

void rebuild(Connection& c) {
    Transaction transaction(c);
    fill(c, &ledgerSql::sum);
    transaction.commit();
}

QString debtInsertTrigger() { return QStringLiteral("customer_totals_debts_insert"); }

void refreshCustomers(Connection& c, const QStringList& customerIds) {
    // The rebuild's three statements over the named customers, a few
    // thousand at a time, rather than two statements per customer; summed
    // exactly, as the set-aside trigger would have. In parts, so that an
    // import of 200 000 new customers does not hold their ids as one text
    // (and SQLite's copy and list of it) of some tens of megabytes.
    constexpr qsizetype kPart = 4096;
    for (qsizetype from = 0; from < customerIds.size(); from += kPart) {
        fill(c, &ledgerSql::exactSum, QStringLiteral("customer_id IN (SELECT value FROM json_each(?1))"),
             {QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(customerIds.mid(from, kPart)))
                                    .toJson(QJsonDocument::Compact))});
    }
}

QString totalsOfCustomerSql() {
    return QStringLiteral(
        "SELECT COALESCE(t.debt_total, 0) AS debt_total, COALESCE(t.paid_total, 0) AS paid_total "
        "FROM customers c LEFT JOIN customer_totals t ON t.customer_id = c.id WHERE c.id = ?1 AND c.shop_id = ?2");
}

}  // namespace borvik::ledgerTotals
