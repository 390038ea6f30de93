#pragma once

// What the money rules say of a device's rows, for the sync tests that let
// devices part and meet again.

#include "data/local/day_totals_check.h"
#include "data/local/ledger_sql.h"
#include "data/local/ledger_totals_check.h"
#include "data/sync/debt_schedule.h"

namespace borvik::testing {

// The ledger as a device holds it, row by row in id order. Allocations are
// compared by what they say (payment, debt, amount), not by row id: each
// side derives them under ids of its own until the service's rows arrive.
// Versions are left out: undoing a change the service refused to a seller
// makes the row as it was but keeps the version the change gave it, and
// versions only decide which of two edits wins.
inline QStringList ledgerOf(Connection& c) {
    QStringList out;
    const auto rows = [&](const QString& title, const QString& sql) {
        out << title;
        c.forEachRow(sql, {}, [&](const RowView& row) {
            QStringList cells;
            for (int i = 0; i < row.columnCount(); ++i)
                cells << (row.isNull(i) ? QStringLiteral("-") : row.value(i).toText());
            out << cells.join(QLatin1Char('|'));
        });
    };
    rows(QStringLiteral("customers"),
         QStringLiteral("SELECT id, full_name, phone, deleted_at IS NULL FROM customers ORDER BY id"));
    rows(QStringLiteral("debts"),
         QStringLiteral("SELECT id, customer_id, amount, remaining, status, debt_date, due_date, number, "
                        "deleted_at IS NULL FROM debts ORDER BY id"));
    rows(QStringLiteral("payments"),
         QStringLiteral("SELECT id, customer_id, amount, payment_date, method, deleted_at IS NULL "
                        "FROM payments ORDER BY id"));
    rows(QStringLiteral("live allocations"),
         QStringLiteral("SELECT payment_id, debt_id, amount FROM payment_allocations WHERE deleted_at IS NULL "
                        "ORDER BY 1, 2, 3"));
    rows(QStringLiteral("customer totals"),
         QStringLiteral("SELECT customer_id, debt_total, paid_total, last_debt_day, last_payment_day "
                        "FROM customer_totals ORDER BY 1"));
    rows(QStringLiteral("day totals"),
         QStringLiteral("SELECT shop_id, kind, day, method, count, total FROM day_totals ORDER BY 1, 2, 3, 4"));
    return out;
}

// What the money rules say of a device's rows, one line per breach:
// no debt takes more than it is owed, no payment places more than it has,
// a payment keeps money back only when its customer owes nothing more, and
// the maintained totals are the sums of the rows.
inline QStringList breachesOf(Connection& c) {
    QStringList out;
    c.forEachRow(
        QStringLiteral("SELECT d.id, d.amount, d.remaining, "
                       "(SELECT TOTAL(a.amount) FROM payment_allocations a JOIN payments p ON p.id = a.payment_id "
                       " WHERE a.debt_id = d.id AND a.deleted_at IS NULL AND p.deleted_at IS NULL) "
                       "FROM debts d WHERE d.deleted_at IS NULL AND d.status <> 'cancelled'"),
        {}, [&](const RowView& r) {
            const qint64 amount = r.integer(1), remaining = r.integer(2), placed = qint64(r.real(3));
            if (placed > amount || remaining < 0 || remaining != amount - placed) {
                out << QStringLiteral("debt %1: amount %2, remaining %3, placed %4")
                           .arg(r.text(0))
                           .arg(amount)
                           .arg(remaining)
                           .arg(placed);
            }
        });
    const QString payments = QStringLiteral(
                                 "SELECT p.id, p.amount, p.customer_id, "
                                 "(SELECT TOTAL(a.amount) FROM payment_allocations a "
                                 " WHERE a.payment_id = p.id AND a.deleted_at IS NULL), "
                                 "(SELECT COUNT(*) FROM debts d WHERE d.customer_id = p.customer_id AND ") +
                             ledgerSql::owedDebt(QStringLiteral("d.")) +
                             QStringLiteral(") FROM payments p WHERE p.deleted_at IS NULL");
    c.forEachRow(payments, {}, [&](const RowView& r) {
        const qint64 amount = r.integer(1), placed = qint64(r.real(3)), owing = r.integer(4);
        const qint64 unapplied = amount - placed;
        if (unapplied < 0 || (unapplied > 0 && owing > 0)) {
            out << QStringLiteral("payment %1: amount %2, placed %3, customer's owed debts %4")
                       .arg(r.text(0))
                       .arg(amount)
                       .arg(placed)
                       .arg(owing);
        }
    });
    // Live shares of a payment or debt that no longer counts.
    c.forEachRow(QStringLiteral("SELECT a.payment_id, a.debt_id, a.amount FROM payment_allocations a "
                                "LEFT JOIN payments p ON p.id = a.payment_id LEFT JOIN debts d ON d.id = a.debt_id "
                                "WHERE a.deleted_at IS NULL AND (p.id IS NULL OR p.deleted_at IS NOT NULL OR "
                                "d.id IS NULL OR d.deleted_at IS NOT NULL OR d.status = 'cancelled')"),
                 {}, [&](const RowView& r) {
                     out << QStringLiteral("share %1>%2=%3 of a row that does not count")
                                .arg(r.text(0), r.text(1))
                                .arg(r.integer(2));
                 });
    // A live debt's schedule spreads its amount, cancelled or not.
    QStringList shops;
    c.forEachRow(QStringLiteral("SELECT DISTINCT shop_id FROM debts"), {}, [&](const RowView& r) { shops << r.text(0); });
    for (const QString& shop : shops) out << debt_schedule::mismatches(c, shop);
    if (borvik::testing::storedTotals(c) != borvik::testing::recomputedTotals(c))
        out << QStringLiteral("customer totals drifted");
    if (borvik::testing::storedDayTotals(c) != borvik::testing::recomputedDayTotals(c))
        out << QStringLiteral("day totals drifted");
    return out;
}

}  // namespace borvik::testing
