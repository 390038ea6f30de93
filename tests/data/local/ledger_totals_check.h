/*
 * Prints customer totals from two sources in one text form, so that a test can compare two
 * strings. Both functions fill a map from customer id to a TotalsLine and hand it to describe; the
 * map's key order makes the text independent of the order in which SQL returns the rows. A missing
 * day or instant has to reach the map as "-" on both sides, or equal totals would print
 * differently.
 */
#pragma once

// The maintained customer totals beside the same figures recomputed from
// every row, one text line per customer, for comparing the two.

#include "data/local/connection.h"
#include "data/local/ledger_sql.h"

#include <QMap>
#include <QString>

namespace borvik::testing {

struct TotalsLine {
    qint64 debts = 0, paid = 0;
    QString debtLastAt, paidLastAt, lastDebtDay, lastPaymentDay;
};

inline QString describe(const QMap<QString, TotalsLine>& lines) {
    QString out;
    for (auto it = lines.begin(); it != lines.end(); ++it) {
        const TotalsLine& l = it.value();
        out += QStringLiteral("%1: %2/%3 %4 %5 %6 %7\n")
                   .arg(it.key())
                   .arg(l.debts)
                   .arg(l.paid)
                   .arg(l.debtLastAt, l.paidLastAt, l.lastDebtDay, l.lastPaymentDay);
    }
    return out;
}

inline QString optionalText(const RowView& row, int i) {
    return row.isNull(i) ? QStringLiteral("-") : row.value(i).toText();
}

// What the table holds.
inline QString storedTotals(Connection& c) {
    // Each row of the table gives a line, even one with zero sums and no dates.
    QMap<QString, TotalsLine> lines;
    c.forEachRow(QStringLiteral("SELECT customer_id, debt_total, paid_total, debt_last_at, paid_last_at, "
                                "last_debt_day, last_payment_day FROM customer_totals"),
                 {}, [&](const RowView& row) {
                     lines[row.text(0)] = {row.integer(1), row.integer(2), optionalText(row, 3), optionalText(row, 4),
                                           optionalText(row, 5), optionalText(row, 6)};
                 });
    return describe(lines);
}

// The same from the rows: the balance rule's grouped sums and plain
// MAX over the live rows.
inline QString recomputedTotals(Connection& c) {
    QMap<QString, TotalsLine> lines;
    c.forEachRow(QStringLiteral("SELECT customer_id, MAX(created_at), MAX(debt_date) FROM debts "
                                "WHERE deleted_at IS NULL GROUP BY customer_id"),
                 {}, [&](const RowView& row) {
                     TotalsLine& l = lines[row.text(0)];
                     l.debtLastAt = optionalText(row, 1);
                     l.lastDebtDay = optionalText(row, 2);
                     // The payments query may return no row for this customer, and these fields
                     // would then print as empty text where the stored side prints "-".
                     l.paidLastAt = l.lastPaymentDay = QStringLiteral("-");
                 });
    c.forEachRow(QStringLiteral("SELECT customer_id, MAX(created_at), MAX(payment_date) FROM payments "
                                "WHERE deleted_at IS NULL GROUP BY customer_id"),
                 {}, [&](const RowView& row) {
                     // Has to be asked before the lookup below, because operator[] inserts a
                     // missing key and contains would then be true.
                     const bool fresh = !lines.contains(row.text(0));
                     TotalsLine& l = lines[row.text(0)];
                     if (fresh) l.debtLastAt = l.lastDebtDay = QStringLiteral("-");
                     l.paidLastAt = optionalText(row, 1);
                     l.lastPaymentDay = optionalText(row, 2);
                 });
    // The sums come last and touch nothing else; a customer the query leaves out keeps the 0 from
    // TotalsLine.
    c.forEachRow(ledgerSql::debtTotalsByCustomer(), {},
                 [&](const RowView& row) { lines[row.text(0)].debts = row.integer(1); });
    c.forEachRow(ledgerSql::paymentTotalsByCustomer(), {},
                 [&](const RowView& row) { lines[row.text(0)].paid = row.integer(1); });
    return describe(lines);
}

}  // namespace borvik::testing
