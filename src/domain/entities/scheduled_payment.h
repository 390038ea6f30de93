#pragma once

#include "domain/entities/cash_entities.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>

#include <optional>

namespace borvik {

// Stored by name; any text but "monthly" reads as none.
enum class RepeatRule { none, monthly };
QString toName(RepeatRule value);
RepeatRule parseRepeatRule(const QString& text);

// A bill the owner has to pay on a day: paid once it carries the id of the
// expense entry that paid it. Equal by id alone.
struct ScheduledPayment {
    std::optional<QString> dueTime;  // "HH:MM", or none
    QList<int> remindHoursBefore;
    QString id;
    QString shopId;
    QString title;
    qint64 amount = 0;  // minor units of its currency
    Currency currency = Currency::uzs;
    std::optional<QString> categoryId;
    std::optional<QString> accountId;
    QDate dueDate;
    RepeatRule repeatRule = RepeatRule::none;
    QList<int> remindDaysBefore;
    std::optional<QString> paidEntryId;
    std::optional<QString> note;
    QDateTime createdAt;
    QDateTime updatedAt;
    // The day of the month a monthly bill is kept on (its copies too), so a
    // bill of the 31st paid in February comes back on 31 March. None on rows
    // from before it was kept.
    std::optional<int> anchorDay;

    bool isPaid() const { return paidEntryId.has_value(); }
    // Dollar bills are never added to so'm.
    bool isDollar() const { return currency == Currency::usd; }
    // The due time as stored. No time, or a time that is not a time of day,
    // is 09:00; an hour that does not read is 9 and a minute that is missing
    // or does not read is 0.
    QTime timeOfDay() const;
    // The due day at timeOfDay, local; a time the clocks skip that day (a
    // daylight-saving change) falls after the skip, on the same day.
    QDateTime dueAt() const;
    // Calendar days from now's local day to the due day; negative once past.
    qint64 daysUntil(const QDateTime& now) const;
    // Unpaid and its day has passed.
    bool isOverdue(const QDateTime& now) const;

    // Each given field replaces its value; clearDueTime removes the time
    // whatever dueTime says. Id, shop, currency, wallet, note and the times
    // always stay.
    struct Changes {
        std::optional<qint64> amount = std::nullopt;
        std::optional<std::optional<QString>> categoryId = std::nullopt;
        bool clearDueTime = false;
        std::optional<QDate> dueDate = std::nullopt;
        std::optional<QString> dueTime = std::nullopt;
        std::optional<std::optional<QString>> paidEntryId = std::nullopt;
        std::optional<QList<int>> remindDaysBefore = std::nullopt;
        std::optional<QList<int>> remindHoursBefore = std::nullopt;
        std::optional<RepeatRule> repeatRule = std::nullopt;
        std::optional<QString> title = std::nullopt;
    };
    ScheduledPayment copyWith(const Changes& changes) const;

    bool operator==(const ScheduledPayment& other) const { return id == other.id; }
};

inline size_t qHash(const ScheduledPayment& payment, size_t seed = 0) { return qHash(payment.id, seed); }

// What a new bill is made of.
struct NewScheduledPayment {
    qint64 amount = 0;
    std::optional<QString> categoryId;
    QDate dueDate;
    std::optional<QString> dueTime;
    QList<int> remindDays;
    QList<int> remindHours;
    RepeatRule repeatRule = RepeatRule::none;
    QString title;
    std::optional<QString> accountId = std::nullopt;
    Currency currency = Currency::uzs;
    std::optional<QString> note = std::nullopt;
    // None: the due day's.
    std::optional<int> anchorDay = std::nullopt;
    // The bill a monthly copy is made from.
    std::optional<QString> sourceId = std::nullopt;
};

// A bill with the name of its category.
struct ScheduledPaymentView {
    ScheduledPayment payment;
    std::optional<QString> categoryName;
    // More than one live expense was made by paying this bill: two devices
    // paid it offline from different versions of it.
    bool paidMoreThanOnce = false;
    // Deleted on one device while another paid it: the bill is kept for its
    // payment (paidEntryId), to be checked.
    bool paidAfterDeleted = false;
    // ...and the deletion was made on this device.
    bool deletedHere = false;
};

// The same day a month later, or that month's last day when it is shorter
// (31 January 2025 gives 28 February 2025).
QDate nextMonthOf(const QDate& date);
// The next monthly due day of a bill kept on `anchorDay` (1 to 31): that day
// of the month after `due`'s, or the month's last day when it is shorter. A
// bill of the 31st paid on 28 February comes back to 31 March, not the 28th.
QDate nextMonthlyDue(const QDate& due, int anchorDay);
// The day a monthly bill is kept on, read from its due day and the due day
// of the copy before it (none for the first): a due day on its month's last
// day, after a copy due later in its month, was clamped from that copy's day.
int monthlyAnchorDay(const QDate& due, const std::optional<QDate>& previousDue);

// A bill's amount in the other currency at `rate` (tiyin per dollar, at
// least kMinimumRate), to the nearest minor unit, halves up: 500 000 tiyin
// at 12 800 so'm a dollar is 39 cents. AmountTooLargeException when it does
// not fit.
qint64 convertBillAmount(qint64 amount, Currency from, qint64 rate);

// A reminder list as stored: its values joined by ",".
QString joinDayList(const QList<int>& values);
// Reads a stored list back: the pieces between "," trimmed, those that are
// integers kept in order ("3,,x,1" gives 3 and 1).
QList<int> parseDayList(const QString& text);

// "HH:MM" of a time of day.
QString dueTimeText(int hour, int minute);

}  // namespace borvik
