#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace borvik {

// A bill the shop pays on a date (rent, electricity), as the reminders read
// it. Amounts are minor units of its own currency: tiyin, or cents of a
// dollar bill, which are never added to so'm.
struct ScheduledPayment {
    QString id;
    QString title;
    qint64 amount = 0;
    QString currency = QStringLiteral("UZS");
    QDate dueDate;
    std::optional<QString> dueTime;  // "HH:MM"
    QList<int> remindDaysBefore;
    QList<int> remindHoursBefore;
    std::optional<QString> paidEntryId;

    bool isDollar() const { return currency == QLatin1String("USD"); }
    bool isPaid() const { return paidEntryId.has_value(); }
    // Whole calendar days from now's local date to the due date; negative once past.
    qint64 daysUntil(const QDateTime& now) const;
    // The due date at its time; 09:00 without one, hour 9 and minute 0 where
    // they do not read.
    QDateTime dueAt() const;
    bool isOverdue(const QDateTime& now) const;

    bool operator==(const ScheduledPayment& other) const { return id == other.id; }
};

// A bill with its category's name, as lists show it.
struct ScheduledPaymentView {
    ScheduledPayment payment;
    QString categoryName;
};

}  // namespace borvik
