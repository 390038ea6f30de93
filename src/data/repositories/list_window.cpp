#include "data/repositories/list_window.h"

#include "core/utils/app_date.h"

#include <QtGlobal>

namespace borvik {

bool forEachInWindow(Connection& c, const QString& select, const SqlParams& params, const ListSortColumns& columns,
                     const ListWindow& window, const std::function<void(const RowView&)>& onRow) {
    const QString order =
        QStringLiteral(" ORDER BY %1 DESC, %2 DESC, %3 DESC").arg(columns.day, columns.createdAt, columns.id);
    const int pageSize = qMax(1, window.pageSize);
    SqlParams bound = params;
    QString next = select;
    if (window.through) {
        const int day = int(bound.size()) + 1;
        bound.emplace_back(dayKey(window.through->day));
        bound.emplace_back(window.through->createdAt);
        bound.emplace_back(window.through->id);
        // The day alone leads, so that the planner walks the day index from
        // the bound; the row value then orders the rows within that day.
        const QString key = QStringLiteral("(%1, %2, %3)").arg(columns.day, columns.createdAt, columns.id);
        const QString bounds = QStringLiteral("(?%1, ?%2, ?%3)").arg(day).arg(day + 1).arg(day + 2);
        const QString loaded = select + QStringLiteral(" AND %1 >= ?%2 AND %3 >= %4").arg(columns.day).arg(day).arg(key, bounds);
        c.forEachRow(loaded + order, bound, onRow);
        next += QStringLiteral(" AND %1 <= ?%2 AND %3 < %4").arg(columns.day).arg(day).arg(key, bounds);
    }
    // One row past the page tells whether there is more.
    bound.emplace_back(qint64(pageSize) + 1);
    next += order + QStringLiteral(" LIMIT ?%1").arg(bound.size());
    int taken = 0;
    bool more = false;
    c.forEachRow(next, bound, [&](const RowView& row) {
        if (taken == pageSize) {
            more = true;
            return;
        }
        ++taken;
        onRow(row);
    });
    return more;
}

}  // namespace borvik
