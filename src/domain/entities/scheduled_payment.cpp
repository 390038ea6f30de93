/*
 * Works out when a bill falls due, when its next monthly copy does, and what it costs in the other
 * currency, and converts its repeat rule, reminder lists and time to and from stored text. Stored
 * text that does not read falls back to a default or is skipped instead of raising an error; only
 * an amount too large to hold throws.
 */
#include "domain/entities/scheduled_payment.h"

#include "core/errors/app_exception.h"

#include <QStringList>

#include <limits>

namespace borvik {

QString toName(RepeatRule value) {
    return value == RepeatRule::monthly ? QStringLiteral("monthly") : QStringLiteral("none");
}

RepeatRule parseRepeatRule(const QString& text) {
    return text == QLatin1String("monthly") ? RepeatRule::monthly : RepeatRule::none;
}

QDateTime ScheduledPayment::dueAt() const {
    int hour = 9;
    int minute = 0;
    if (dueTime) {
        // Hour and minute fall back separately, since toInt gives 0 on failure and only ok tells
        // that from a real 0: "7" is 07:00, "x:15" is 09:15, and "25:10" is rejected as a whole
        // below.
        const QStringList parts = dueTime->split(QLatin1Char(':'));
        bool ok = false;
        const int readHour = parts.value(0).toInt(&ok);
        if (ok) hour = readHour;
        if (parts.size() > 1) {
            const int readMinute = parts[1].toInt(&ok);
            if (ok) minute = readMinute;
        }
    }
    QTime time(hour, minute);
    // A synced row may hold anything: a time that is not one counts as none.
    if (!time.isValid()) time = QTime(9, 0);
    return QDateTime(dueDate, time);
}

qint64 ScheduledPayment::daysUntil(const QDateTime& now) const {
    // Only the day counts: a bill due today at 09:00 is not overdue at 18:00.
    return now.toLocalTime().date().daysTo(dueDate);
}

bool ScheduledPayment::isOverdue(const QDateTime& now) const {
    return !isPaid() && daysUntil(now) < 0;
}

ScheduledPayment ScheduledPayment::copyWith(const Changes& changes) const {
    ScheduledPayment next = *this;
    if (changes.amount) next.amount = *changes.amount;
    // The outer optional says whether to change the field and the inner one is the new value, so
    // an outer value holding none clears the category. paidEntryId works the same way, and
    // clearing it makes the bill unpaid.
    if (changes.categoryId) next.categoryId = *changes.categoryId;
    if (changes.dueDate) next.dueDate = *changes.dueDate;
    if (changes.dueTime) next.dueTime = changes.dueTime;
    if (changes.clearDueTime) next.dueTime.reset();
    if (changes.paidEntryId) next.paidEntryId = *changes.paidEntryId;
    if (changes.remindDaysBefore) next.remindDaysBefore = *changes.remindDaysBefore;
    if (changes.remindHoursBefore) next.remindHoursBefore = *changes.remindHoursBefore;
    if (changes.repeatRule) next.repeatRule = *changes.repeatRule;
    if (changes.title) next.title = *changes.title;
    return next;
}

QDate nextMonthOf(const QDate& date) {
    // The date's own day is the anchor, so repeated calls lose a longer day: 31 January, 28
    // February, 28 March.
    return nextMonthlyDue(date, date.day());
}

QDate nextMonthlyDue(const QDate& due, int anchorDay) {
    // Stepping from the first of the month keeps a long day from being shortened early and carries
    // December into January.
    const QDate first = QDate(due.year(), due.month(), 1).addMonths(1);
    return QDate(first.year(), first.month(), qBound(1, anchorDay, first.daysInMonth()));
}

int monthlyAnchorDay(const QDate& due, const std::optional<QDate>& previousDue) {
    const bool onLastDay = due.day() == due.daysInMonth();
    // A due day of 28 February 2025 after one of 31 January gives 31; without an earlier copy it
    // gives 28.
    if (onLastDay && previousDue && previousDue->day() > due.day()) return previousDue->day();
    return due.day();
}

qint64 convertBillAmount(qint64 amount, Currency from, qint64 rate) {
    // The products can exceed 64 bits, so they are formed in 128 and checked before narrowing.
    // Adding half the divisor makes the truncating division round: 500 000 at a rate of 1 280 000
    // is 101 280 000 / 2 560 000, which gives 39. The rate must not be 0.
    const __int128 wide = from == Currency::uzs ? (__int128(amount) * 200 + rate) / (__int128(rate) * 2)
                                                : (__int128(amount) * rate * 2 + 100) / 200;
    if (wide > std::numeric_limits<qint64>::max() || wide < std::numeric_limits<qint64>::min()) {
        throw AmountTooLargeException();
    }
    return qint64(wide);
}

QString joinDayList(const QList<int>& values) {
    QStringList parts;
    for (int value : values) parts << QString::number(value);
    return parts.join(QLatin1Char(','));
}

QList<int> parseDayList(const QString& text) {
    QList<int> values;
    for (const QString& piece : text.split(QLatin1Char(','))) {
        bool ok = false;
        const int value = piece.trimmed().toInt(&ok);
        if (ok) values.append(value);
    }
    return values;
}

QString dueTimeText(int hour, int minute) {
    return QStringLiteral("%1:%2").arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0'));
}

}  // namespace borvik
