#pragma once

// The maintained day totals beside the same figures summed from every row,
// one text line per key, for comparing the two.

#include "core/utils/checked_math.h"
#include "data/local/connection.h"
#include "ledger_totals_check.h"

#include <QMap>
#include <QPair>
#include <QString>

#include <utility>

namespace borvik::testing {

struct DayLine {
    qint64 count = 0;
    SaturatingSum total;
};

inline QString describe(const QMap<QString, QPair<qint64, qint64>>& lines) {
    QString out;
    for (auto it = lines.begin(); it != lines.end(); ++it) {
        out += QStringLiteral("%1: %2 %3\n").arg(it.key()).arg(it->first).arg(it->second);
    }
    return out;
}

inline QString dayKeyOf(const RowView& row, int shop, const char* kind, int day, const QString& method) {
    return QStringLiteral("%1|%2|%3|%4").arg(row.text(shop), QLatin1String(kind), row.text(day), method);
}

inline QString storedDayTotals(Connection& c) {
    QMap<QString, QPair<qint64, qint64>> lines;
    c.forEachRow(QStringLiteral("SELECT shop_id, kind, day, method, count, total FROM day_totals"), {},
                 [&](const RowView& row) {
                     lines[QStringLiteral("%1|%2|%3|%4").arg(row.text(0), row.text(1), row.text(2), row.text(3))] = {
                         row.integer(4), row.isNull(5) ? qint64(-999) : row.integer(5)};
                 });
    return describe(lines);
}

// The rules read off each row: a live debt that is not cancelled was given
// on its day; a live payment was taken on its day by its method; a live
// open or partly paid debt with a due day owes its remaining on that day.
inline QString recomputedDayTotals(Connection& c) {
    QMap<QString, DayLine> sums;
    c.forEachRow(QStringLiteral("SELECT shop_id, debt_date, due_date, amount, remaining, status, deleted_at FROM debts"),
                 {}, [&](const RowView& row) {
                     if (!row.isNull(6)) return;
                     const QString status = row.text(5);
                     if (status != QLatin1String("cancelled")) {
                         DayLine& l = sums[dayKeyOf(row, 0, "given", 1, QString())];
                         ++l.count;
                         l.total.add(row.integer(3));
                     }
                     if ((status == QLatin1String("open") || status == QLatin1String("partial")) && !row.isNull(2)) {
                         DayLine& l = sums[dayKeyOf(row, 0, "owed", 2, QString())];
                         ++l.count;
                         l.total.add(row.integer(4));
                     }
                 });
    c.forEachRow(QStringLiteral("SELECT shop_id, payment_date, method, amount, deleted_at FROM payments"), {},
                 [&](const RowView& row) {
                     if (!row.isNull(4)) return;
                     DayLine& l = sums[dayKeyOf(row, 0, "taken", 1, row.text(2))];
                     ++l.count;
                     l.total.add(row.integer(3));
                 });
    QMap<QString, QPair<qint64, qint64>> lines;
    for (auto it = sums.begin(); it != sums.end(); ++it) lines[it.key()] = {it->count, it->total.value()};
    return describe(lines);
}

// The customer totals and the day totals together: as stored, and as
// summed from every row.
inline std::pair<QString, QString> storedAndRecomputedTotals(Connection& c) {
    return {storedTotals(c) + storedDayTotals(c), recomputedTotals(c) + recomputedDayTotals(c)};
}

}  // namespace borvik::testing
