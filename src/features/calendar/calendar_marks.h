#pragma once

#include "domain/entities/debt.h"
#include "domain/entities/personal.h"
#include "domain/entities/scheduled_payment.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace borvik {

// What a day of the calendar can hold, in the order the screen lists them.
enum class CalendarMarkKind { debtDue, borrowingDue, billDue, birthday, important, plan };

// One thing that falls on a day: a debt customers repay to the shop, money
// the owner repays, an unpaid bill, a special day or a plan's deadline.
struct CalendarMark {
    QDate date;
    CalendarMarkKind kind = CalendarMarkKind::debtDue;
    QString title;
    std::optional<qint64> amount;  // none for personal items; a bill's in its own currency
    QString refId;                 // the debt, borrowing, bill or item it comes from
    Currency currency = Currency::uzs;
};

// The marks of one month by day, each day's in the order debts, borrowings,
// bills, personal items, each group in its input order. Days without a mark
// are not keys.
using CalendarMonth = QMap<QDate, QList<CalendarMark>>;

/**
 * The marks of the month holding `month` (any day of it):
 * - a debt with a due day in the month, at least 1 tiyin left and not
 *   cancelled, titled with its customer's name from `names` (empty when the
 *   customer is not there); a debt on a schedule instead on each
 *   instalment's day in the month, with the part of it the debt's payments
 *   (amount - remaining, instalments oldest first) do not cover yet;
 * - a borrowing with a due day in the month and at least 1 tiyin left;
 * - an unpaid bill due in the month;
 * - a plan not done, on its day; an event on its day, a yearly one on its
 *   month and day in the month's year (29 February on the 28th in a common
 *   year) from its own date on: a birthday, or a special day for any other
 *   status. Books and achievements are never marked.
 */
CalendarMonth calendarMarks(const QList<ScheduledPaymentView>& bills, const QList<Borrowing>& borrowings,
                            const QHash<QString, QString>& names, const QList<Debt>& debts,
                            const QList<PersonalItem>& items, const QDate& month);

// The first day of the month `delta` months after `month`'s.
QDate shiftMonth(const QDate& month, int delta);

// The day selected after moving to `shownMonth`: today in today's month,
// else the month's first day.
QDate selectedDayAfterShift(const QDate& shownMonth, const QDate& today);

// Each kind once, in the order it first occurs among the day's marks.
QList<CalendarMarkKind> distinctKinds(const QList<CalendarMark>& dayMarks);

// The month grid's layout: empty cells before the first day (weeks start
// on Monday) and the number of week rows.
struct MonthGridShape {
    int lead = 0;
    int days = 0;
    int rows = 0;
    // The day of the cell, or 0 for an empty cell.
    int dayAt(int row, int column) const;
};
MonthGridShape monthGridShape(const QDate& month);

}  // namespace borvik
