#pragma once

#include "domain/entities/debt.h"
#include "domain/entities/scheduled_payment.h"
#include "l10n/l10n_kind.h"

#include <QDateTime>
#include <QList>
#include <QSet>

namespace borvik {

// One unpaid amount falling due on a day.
struct OwedDate {
    QDate dueOn;
    qint64 unpaidAmount = 0;  // at least 1
    bool operator==(const OwedDate&) const = default;
};

// One planned morning reminder: what is overdue, due that day and due soon
// on its day, and the bills counted then. Bill totals are kept per currency:
// a dollar bill is never added to so'm.
struct PlannedReminder {
    QDateTime at;  // the day at 09:00 local time
    int overdueCount = 0;
    int dueTodayCount = 0;
    int dueSoonCount = 0;
    qint64 debtTotal = 0;  // tiyin
    int billCount = 0;
    qint64 billTotal = 0;     // tiyin, so'm bills
    qint64 billTotalUsd = 0;  // cents, dollar bills
    QString billTitle;        // the bill's title, when it is the only one
    bool operator==(const PlannedReminder&) const = default;
};

// The unpaid parts of the open and partly paid debts: a debt without a
// schedule by its own due date and remaining amount, a scheduled one by each
// instalment its payments do not cover yet.
QList<OwedDate> owedDates(const QList<Debt>& debts, const QList<Installment>& installments);

/**
 * At most seven morning reminders, one a day from today, for the days on
 * which something is overdue, due, due within one of `daysBefore` days, or a
 * bill is due or reminded. Pure: `now` is the only clock it reads, and every
 * day distance is a difference of calendar dates, so a daylight-saving change
 * never moves a part to another day.
 */
QList<PlannedReminder> planReminders(const QList<ScheduledPayment>& bills, const QSet<int>& daysBefore,
                                     const QList<Debt>& debts, const QDateTime& now,
                                     const QList<Installment>& installments, bool repeatOverdue);

// The last due date the plan can count from `now` with `daysBefore`: its
// last day plus the largest offset. Reads of the plan's debts stop there.
QDate planHorizon(const QDateTime& now, const QSet<int>& daysBefore);

// The notification text of a planned day in `kind`'s language.
QString planBody(const PlannedReminder& reminder, L10nKind kind);

}  // namespace borvik
