/*
 * Turns debts, borrowings, bills and personal items into the marks of one month, and works out the
 * month grid they are shown on. The calculations use only their arguments: the current day is
 * passed in, never read from a clock. Each source is filtered and dated by its own rule, then goes
 * through one helper that files the mark under its day.
 */
#include "features/calendar/calendar_marks.h"

#include "core/utils/checked_math.h"

#include <algorithm>

namespace borvik {

namespace {

// A yearly item's day in `year`: the same month and day, the day clamped to
// that month's length.
QDate onYear(const QDate& date, int year) {
    // The first of the month exists in every year, so it can be asked for the month's length. 29
    // February 2024 moved to 2025 becomes min(29, 28), the 28th.
    const QDate first(year, date.month(), 1);
    return QDate(year, date.month(), qMin(date.day(), first.daysInMonth()));
}

}  // namespace

CalendarMonth calendarMarks(const QList<ScheduledPaymentView>& bills, const QList<Borrowing>& borrowings,
                            const QHash<QString, QString>& names, const QList<Debt>& debts,
                            const QList<PersonalItem>& items, const QDate& month) {
    const QDate start(month.year(), month.month(), 1);
    const QDate end = start.addMonths(1);
    // The range is half open: the first of the month counts, the first of the next does not. An
    // invalid date fails here too.
    const auto inRange = [&](const QDate& day) { return day.isValid() && day >= start && day < end; };
    CalendarMonth marks;
    const auto add = [&](CalendarMark mark) { marks[mark.date].append(std::move(mark)); };

    for (const Debt& debt : debts) {
        if (debt.remaining < 1 || debt.status == DebtStatus::cancelled) continue;
        const QString name = names.value(debt.customerId);
        if (debt.hasSchedule()) {
            // Due on each instalment's day, for the part its payments do not cover yet.
            QList<Installment> parts = debt.installments;
            // Payments cover the instalments in list order, so the oldest must come first. Sorting
            // needs a copy because the debt is const, and the stable sort keeps instalments of the
            // same day in their input order.
            std::stable_sort(parts.begin(), parts.end(),
                             [](const Installment& a, const Installment& b) { return a.dueDate < b.dueDate; });
            // With 300 owed in three parts of 100 and 180 remaining, 120 is paid: the first part
            // gets no mark, the second shows 80 and the third 100.
            for (const InstallmentProgress& part : fillSchedule(parts, saturatingSub(debt.amount, debt.remaining))) {
                const qint64 unpaid = part.installment.amount - part.paid;
                if (unpaid < 1 || !inRange(part.installment.dueDate)) continue;
                add({part.installment.dueDate, CalendarMarkKind::debtDue, name, unpaid, debt.id});
            }
            // A debt on a schedule never reaches the single due date below, which would mark it a
            // second time.
            continue;
        }
        if (!debt.dueDate || !inRange(*debt.dueDate)) continue;
        add({*debt.dueDate, CalendarMarkKind::debtDue, name, debt.remaining, debt.id});
    }
    for (const Borrowing& borrowing : borrowings) {
        if (!borrowing.dueDate || borrowing.rest() < 1 || !inRange(*borrowing.dueDate)) continue;
        add({*borrowing.dueDate, CalendarMarkKind::borrowingDue, borrowing.lenderName, borrowing.rest(),
             borrowing.id});
    }
    for (const ScheduledPaymentView& view : bills) {
        const ScheduledPayment& bill = view.payment;
        if (bill.isPaid()) continue;
        // An unpaid monthly bill falls due every month from its due day on, on
        // its own day of the month (or a shorter month's last day).
        QDate day = bill.dueDate;
        // In the month of its due date the bill keeps that exact day; other months work the day
        // out. A bill due 28 February with anchor day 31 falls on 31 March and 30 April, and in
        // January it is dropped as earlier than its due date.
        if (bill.repeatRule == RepeatRule::monthly && (start.year() != day.year() || start.month() != day.month())) {
            day = QDate(start.year(), start.month(), qMin(bill.anchorDay.value_or(day.day()), start.daysInMonth()));
            if (day < bill.dueDate) continue;
        }
        if (!inRange(day)) continue;
        add({day, CalendarMarkKind::billDue, bill.title, bill.amount, bill.id, bill.currency});
    }
    for (const PersonalItem& item : items) {
        if (!item.date) continue;
        if (item.kind == QLatin1String("plan")) {
            if (item.status == QLatin1String("done") || !inRange(*item.date)) continue;
            add({*item.date, CalendarMarkKind::plan, item.title, std::nullopt, item.id});
        } else if (item.isEvent()) {
            const QDate day = item.repeatYearly ? onYear(*item.date, start.year()) : *item.date;
            // A yearly day recurs from its own date on, never in the years before.
            if (!inRange(day) || day < *item.date) continue;
            const CalendarMarkKind kind = item.status == QLatin1String("birthday") ? CalendarMarkKind::birthday
                                                                                   : CalendarMarkKind::important;
            add({day, kind, item.title, std::nullopt, item.id});
        }
    }
    return marks;
}

QDate shiftMonth(const QDate& month, int delta) {
    return QDate(month.year(), month.month(), 1).addMonths(delta);
}

QDate selectedDayAfterShift(const QDate& shownMonth, const QDate& today) {
    if (today.year() == shownMonth.year() && today.month() == shownMonth.month()) return today;
    return QDate(shownMonth.year(), shownMonth.month(), 1);
}

QList<CalendarMarkKind> distinctKinds(const QList<CalendarMark>& dayMarks) {
    QList<CalendarMarkKind> kinds;
    for (const CalendarMark& mark : dayMarks) {
        if (!kinds.contains(mark.kind)) kinds.append(mark.kind);
    }
    return kinds;
}

int MonthGridShape::dayAt(int row, int column) const {
    // With a lead of 2, row 0 column 2 gives 0 + 2 - 2 + 1 = 1, the first day, while column 1
    // gives 0, an empty cell.
    const int day = row * 7 + column - lead + 1;
    return day >= 1 && day <= days ? day : 0;
}

MonthGridShape monthGridShape(const QDate& month) {
    const QDate first(month.year(), month.month(), 1);
    MonthGridShape shape;
    shape.lead = first.dayOfWeek() - 1;
    shape.days = first.daysInMonth();
    // Adding 6 rounds the division up to whole weeks: a 31-day month starting on Sunday has a lead
    // of 6, and 43 / 7 gives 6 rows.
    shape.rows = (shape.lead + shape.days + 6) / 7;
    return shape;
}

}  // namespace borvik
