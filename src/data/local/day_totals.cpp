#include "data/local/day_totals.h"

#include "data/local/connection.h"
#include "data/local/derived_table.h"
#include "data/local/ledger_sql.h"

#include <QList>
#include <QStringList>

#include <limits>

namespace borvik::dayTotals {

namespace {

// Why the table: 14 Dec 2026, at 10 000 customers the dashboard 37.4 -> 6.1
// ms (dashboard_bench) and the year report 79.8 -> 15.4 ms (reports_bench);
// at 50 000, 219 -> 63 ms and 418 -> 57 ms. What the triggers cost a write:
// 6.6 us per payment inserted (typed_insert_bench/1, 660 ms more per 100 000).
const QString kTable = QStringLiteral("day_totals");

// As SQLite keeps it in sqlite_master, so that the stored text can be
// compared with it. total is NULL only inside a trigger, between a step that
// could not add or subtract exactly and the one that sums the group again.
QString tableDefinition() {
    return QStringLiteral(
        "CREATE TABLE day_totals (shop_id TEXT NOT NULL, kind TEXT NOT NULL, day TEXT NOT NULL, "
        "method TEXT NOT NULL, count INTEGER NOT NULL, total INTEGER, PRIMARY KEY (shop_id, kind, day, method)) "
        "WITHOUT ROWID");
}

// Terms within this bound keep any sum or difference of three of them
// inside the 64-bit range, so a stored total within it takes a row's value
// by plain arithmetic and stays the exact sum.
const QString kSmall = QStringLiteral("BETWEEN -2305843009213693952 AND 2305843009213693952");

// One kind: which rows count, where their key and value come from, and the
// columns whose change can move them.
struct Part {
    Kind kind;
    QString table;
    QString day;
    QString method;  // empty: the kind has no method
    QString value;
    QString watched;
    QString (*counted)(const QString& alias);
};

QString countedDebtRow(const QString& alias) { return ledgerSql::countedDebt(alias); }
QString countedPaymentRow(const QString& alias) { return ledgerSql::countedPayment(alias); }
QString owedDueDebtRow(const QString& alias) {
    return QStringLiteral("%1 AND %2due_date IS NOT NULL").arg(ledgerSql::owedDebt(alias), alias);
}

QList<Part> parts() {
    return {
        {Kind::given, QStringLiteral("debts"), QStringLiteral("debt_date"), QString(), QStringLiteral("amount"),
         QStringLiteral("shop_id, debt_date, amount, deleted_at, status"), &countedDebtRow},
        {Kind::taken, QStringLiteral("payments"), QStringLiteral("payment_date"), QStringLiteral("method"),
         QStringLiteral("amount"), QStringLiteral("shop_id, payment_date, method, amount, deleted_at"),
         &countedPaymentRow},
        {Kind::owed, QStringLiteral("debts"), QStringLiteral("due_date"), QString(), QStringLiteral("remaining"),
         QStringLiteral("shop_id, due_date, remaining, deleted_at, status"), &owedDueDebtRow},
    };
}

// The row's method as the key holds it.
QString methodOf(const Part& p, const QString& row) {
    return p.method.isEmpty() ? QStringLiteral("''") : row + p.method;
}

// The day_totals row of the table row `row` ("NEW." or "OLD.").
QString keyOf(const Part& p, const QString& row) {
    return QStringLiteral("shop_id = %1shop_id AND kind = '%2' AND day = %1%3 AND method = %4")
        .arg(row, kindName(p.kind), p.day, methodOf(p, row));
}

QString removeRow(const Part& p) {
    return QStringLiteral(
               "UPDATE day_totals SET count = count - 1, total = CASE WHEN total %1 AND OLD.%2 %1 THEN total - OLD.%2 END "
               "WHERE %3 AND %4; ")
        .arg(kSmall, p.value, p.counted(QStringLiteral("OLD.")), keyOf(p, QStringLiteral("OLD.")));
}

// No conflict clause (the row is made only where none is), so nothing on the
// triggering statement can change what these do.
QString addRow(const Part& p) {
    const QString when = p.counted(QStringLiteral("NEW."));
    const QString key = keyOf(p, QStringLiteral("NEW."));
    return QStringLiteral(
               "INSERT INTO day_totals (shop_id, kind, day, method, count, total) "
               "SELECT NEW.shop_id, '%1', NEW.%2, %3, 0, 0 WHERE %4 AND NOT EXISTS (SELECT 1 FROM day_totals WHERE %5); "
               "UPDATE day_totals SET count = count + 1, "
               "total = CASE WHEN total %6 AND NEW.%7 %6 THEN total + NEW.%7 END WHERE %4 AND %5; ")
        .arg(kindName(p.kind), p.day, methodOf(p, QStringLiteral("NEW.")), when, key, kSmall, p.value);
}

// After the steps above: a total that could not be kept by arithmetic is
// summed again from its group with SQLite's SUM (a group whose total does
// not fit refuses the write), and a key left without rows goes.
QString settle(const Part& p, const QString& row) {
    const QString methodMatch =
        p.method.isEmpty() ? QString() : QStringLiteral(" AND %1 = %2%1").arg(p.method, row);
    return QStringLiteral(
               "UPDATE day_totals SET total = (SELECT COALESCE(%1, 0) FROM %2 WHERE shop_id = %3shop_id AND %4 "
               "AND %5 = %3%5%6) WHERE %7 AND total IS NULL; "
               "DELETE FROM day_totals WHERE %7 AND count = 0; ")
        .arg(ledgerSql::exactSum(p.value), p.table, row, p.counted(QString()), p.day, methodMatch, keyOf(p, row));
}

QList<DerivedTable::Trigger> triggerSpecs() {
    QList<DerivedTable::Trigger> out;
    for (const Part& p : parts()) {
        const QString prefix = QStringLiteral("day_totals_%1").arg(kindName(p.kind));
        const QString oldCounted = p.counted(QStringLiteral("OLD."));
        const QString newCounted = p.counted(QStringLiteral("NEW."));
        // A row that counts before and after moves its figure only by a
        // change of its key or its value: deleted_at and status matter only
        // through whether the row counts, which the first condition sees. So
        // a debt going from open to partial leaves its "given" row alone.
        QStringList keyAndValue{QStringLiteral("shop_id"), p.day};
        if (!p.method.isEmpty()) keyAndValue << p.method;
        keyAndValue << p.value;
        QStringList moved;
        for (const QString& column : keyAndValue) {
            moved << QStringLiteral("NEW.%1 IS NOT OLD.%1").arg(column);
        }
        out.append({prefix + QStringLiteral("_insert"),
                    QStringLiteral("CREATE TRIGGER %1_insert AFTER INSERT ON %2 WHEN %3 BEGIN %4%5END")
                        .arg(prefix, p.table, newCounted, addRow(p), settle(p, QStringLiteral("NEW.")))});
        // Fires when the row starts or stops counting, or a counted row
        // changes its key or value: the allocation's writes of a debt's
        // remaining and state touch only the owed kind.
        out.append({prefix + QStringLiteral("_update"),
                    QStringLiteral("CREATE TRIGGER %1_update AFTER UPDATE OF %2 ON %3 WHEN (%4) IS NOT (%5) OR "
                                   "((%5) AND (%6)) BEGIN %7%8%9%10END")
                        .arg(prefix, p.watched, p.table, oldCounted, newCounted, moved.join(QStringLiteral(" OR ")),
                             removeRow(p), addRow(p), settle(p, QStringLiteral("OLD.")))
                        .arg(settle(p, QStringLiteral("NEW.")))});
        out.append({prefix + QStringLiteral("_delete"),
                    QStringLiteral("CREATE TRIGGER %1_delete AFTER DELETE ON %2 WHEN %3 BEGIN %4%5END")
                        .arg(prefix, p.table, oldCounted, removeRow(p), settle(p, QStringLiteral("OLD.")))});
    }
    return out;
}

// Clamps as the screens' sums do, so that a file whose rows do not fit a
// day's total still opens.
void fill(Connection& c) {
    c.exec(QStringLiteral("DELETE FROM day_totals"));
    for (const Part& p : parts()) {
        const QString method = p.method.isEmpty() ? QStringLiteral("''") : p.method;
        c.exec(QStringLiteral("INSERT INTO day_totals (shop_id, kind, day, method, count, total) "
                              "SELECT shop_id, '%1', %2, %3, COUNT(*), COALESCE(%4, 0) FROM %5 WHERE %6 "
                              "GROUP BY shop_id, %2, %3")
                   .arg(kindName(p.kind), p.day, method, ledgerSql::sum(p.value), p.table, p.counted(QString())));
    }
}

// The kind's rows of the shop's `days` made again from the debts or payments
// of those keys alone; a day left without rows keeps none. Summed exactly, as
// the set-aside triggers would have.
void fillDays(Connection& c, const Part& p, const QString& shopId, const QStringList& days) {
    const QString method = p.method.isEmpty() ? QStringLiteral("''") : p.method;
    const QString remove =
        QStringLiteral("DELETE FROM day_totals WHERE shop_id = ?1 AND kind = '%1' AND day = ?2").arg(kindName(p.kind));
    // Grouped by the columns alone: a constant among them (the empty method)
    // keeps SQLite from reading the groups in the index's order, and it then
    // sorts every row of the day first.
    const QString groups = p.method.isEmpty() ? QStringLiteral("shop_id, %1").arg(p.day)
                                              : QStringLiteral("shop_id, %1, %2").arg(p.day, p.method);
    const QString insert =
        QStringLiteral("INSERT INTO day_totals (shop_id, kind, day, method, count, total) "
                       "SELECT shop_id, '%1', %2, %3, COUNT(*), COALESCE(%4, 0) FROM %5 WHERE shop_id = ?1 AND %2 = ?2 "
                       "AND %6 GROUP BY %7")
            .arg(kindName(p.kind), p.day, method, ledgerSql::exactSum(p.value), p.table, p.counted(QString()), groups);
    for (const QString& day : days) {
        c.execute(remove, {shopId, day});
        c.execute(insert, {shopId, day});
    }
}

}  // namespace

QString kindName(Kind kind) {
    switch (kind) {
    case Kind::given: return QStringLiteral("given");
    case Kind::taken: return QStringLiteral("taken");
    case Kind::owed: return QStringLiteral("owed");
    }
    return {};
}

void ensure(Connection& c) {
    ensureDerivedTable(c, {kTable, tableDefinition(), triggerSpecs()}, [&] { fill(c); });
}

void rebuild(Connection& c) {
    Transaction transaction(c);
    fill(c);
    transaction.commit();
}

QStringList debtInsertTriggers() {
    QStringList out;
    for (const Part& p : parts()) {
        if (p.table == QLatin1String("debts")) out << QStringLiteral("day_totals_%1_insert").arg(kindName(p.kind));
    }
    return out;
}

void refreshDebtDays(Connection& c, const QString& shopId, const QStringList& debtDays, const QStringList& dueDays) {
    for (const Part& p : parts()) {
        if (p.kind == Kind::given) fillDays(c, p, shopId, debtDays);
        if (p.kind == Kind::owed) fillDays(c, p, shopId, dueDays);
    }
}

std::optional<Sum> rangeSum(Connection& c, Kind kind, const QString& dayCondition, const SqlParams& params) {
    const QString sql =
        QStringLiteral("SELECT COALESCE(SUM(count), 0), COALESCE(%1, 0), "
                       "COALESCE(MAX(total IN (%2, %3)), 0) FROM day_totals WHERE shop_id = ?1 AND kind = '%4' AND %5")
            .arg(ledgerSql::sum(QStringLiteral("total")))
            .arg(std::numeric_limits<qint64>::max())
            .arg(std::numeric_limits<qint64>::min())
            .arg(kindName(kind), dayCondition);
    std::optional<Sum> out;
    c.forEachRow(sql, params, [&](const RowView& row) {
        if (row.integer(2) == 0) out = Sum{row.integer(0), row.integer(1)};
    });
    return out;
}

QString perDaySql(Kind kind) {
    return QStringLiteral("SELECT day, method, total FROM day_totals WHERE shop_id = ?1 AND kind = '%1' "
                          "AND day BETWEEN ?2 AND ?3 ORDER BY day, method")
        .arg(kindName(kind));
}

}  // namespace borvik::dayTotals
