#include "domain/entities/personal.h"

#include <algorithm>

namespace borvik {

bool Borrowing::isOverdue(const QDateTime& now) const {
    return dueDate && rest() >= 1 && *dueDate < now.date();
}

std::optional<QDate> PersonalItem::nextOccurrence(const QDateTime& now) const {
    if (!date) return std::nullopt;
    const QDate today = now.date();
    if (repeatYearly) {
        // 29 February falls on 28 February in other years.
        const auto inYear = [this](int year) {
            return QDate(year, date->month(), std::min(date->day(), QDate(year, date->month(), 1).daysInMonth()));
        };
        const QDate thisYear = inYear(today.year());
        return thisYear < today ? inYear(today.year() + 1) : thisYear;
    }
    if (*date < today) return std::nullopt;
    return date;
}

}  // namespace borvik
