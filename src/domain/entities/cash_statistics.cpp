#include "domain/entities/cash_statistics.h"

#include "core/utils/checked_math.h"

#include <QHash>

#include <algorithm>

namespace borvik {

std::optional<double> SpendingComparison::expensePercent() const {
    if (previousExpense == 0) return std::nullopt;
    return (double(currentExpense) - double(previousExpense)) / double(previousExpense);
}

bool SpendingComparison::isEmpty() const {
    return currentExpense == 0 && previousExpense == 0 && currentIncome == 0 && previousIncome == 0;
}

SpendingWindows spendingWindows(SpendingPeriod period, const QDateTime& now) {
    const QDateTime local = now.toLocalTime();
    const QDate today = local.date();
    QDate currentDay;
    QDate previousDay;
    if (period == SpendingPeriod::month) {
        currentDay = QDate(today.year(), today.month(), 1);
        previousDay = currentDay.addMonths(-1);
    } else {
        currentDay = today.addDays(1 - today.dayOfWeek());
        previousDay = currentDay.addDays(-7);
    }
    SpendingWindows windows;
    windows.currentStart = currentDay.startOfDay();
    windows.previousStart = previousDay.startOfDay();
    // As many calendar days into the previous span as today is into the
    // current one, at the same time of day.
    const QDate previousEndDay = previousDay.addDays(currentDay.daysTo(today));
    windows.previousEnd = QDateTime(previousEndDay, local.time());
    if (!windows.previousEnd.isValid()) {
        // The clocks jumped over that time on that day (02:30 on a spring
        // change): as far into the day as now's clock says, which is the
        // first moment after the jump. An invalid end would match nothing.
        windows.previousEnd = previousEndDay.startOfDay().addSecs(QTime(0, 0).secsTo(local.time()));
    }
    if (windows.previousEnd > windows.currentStart) windows.previousEnd = windows.currentStart;
    return windows;
}

QList<CategoryComparison> mergeComparisons(const QList<CategoryTotal>& current, const QList<CategoryTotal>& previous) {
    QList<CategoryComparison> merged;
    QHash<QString, qsizetype> index;
    auto rowFor = [&](const QString& name) -> CategoryComparison& {
        auto found = index.constFind(name);
        if (found == index.constEnd()) {
            found = index.insert(name, merged.size());
            merged.append(CategoryComparison{name, 0, 0});
        }
        return merged[*found];
    };
    for (const CategoryTotal& row : current) {
        CategoryComparison& to = rowFor(row.name);
        to.current = saturatingAdd(to.current, row.total);
    }
    for (const CategoryTotal& row : previous) {
        CategoryComparison& to = rowFor(row.name);
        to.previous = saturatingAdd(to.previous, row.total);
    }
    // The size of a change as an unsigned number: it cannot overflow.
    auto change = [](const CategoryComparison& row) {
        const quint64 a = quint64(row.current), b = quint64(row.previous);
        return row.current >= row.previous ? a - b : b - a;
    };
    std::stable_sort(merged.begin(), merged.end(),
                     [&](const CategoryComparison& a, const CategoryComparison& b) { return change(a) > change(b); });
    return merged;
}

}  // namespace borvik
