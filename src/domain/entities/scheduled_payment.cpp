#include "domain/entities/scheduled_payment.h"
#include "domain/entities/personal.h"

#include "core/utils/app_date.h"

namespace borvik {

qint64 ScheduledPayment::daysUntil(const QDateTime& now) const { return AppDate::daysBetween(now.date(), dueDate); }

QDateTime ScheduledPayment::dueAt() const {
    int hour = 9;
    int minute = 0;
    if (dueTime) {
        const QStringList parts = dueTime->split(QLatin1Char(':'));
        bool ok = false;
        const int h = parts.value(0).toInt(&ok);
        hour = ok && h >= 0 && h < 24 ? h : 9;
        const int m = parts.value(1).toInt(&ok);
        minute = ok && m >= 0 && m < 60 ? m : 0;
    }
    return QDateTime(dueDate, QTime(hour, minute));
}

bool ScheduledPayment::isOverdue(const QDateTime& now) const { return !isPaid() && dueDate < now.date(); }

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
