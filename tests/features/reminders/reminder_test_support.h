#pragma once

#include "domain/entities/scheduled_payment.h"

#include <optional>

namespace borvik::testing {

// A bill as the reminders read it; only what a case sets differs.
struct BillFields {
    qint64 amount = 100'00;
    QList<int> remindDays = {};
    QList<int> remindHours = {};
    std::optional<QString> time = std::nullopt;
    QString currency = QStringLiteral("UZS");
};

inline ScheduledPayment billOf(const QString& id, const QDate& due, const BillFields& bill = {}) {
    ScheduledPayment b;
    b.id = id;
    b.title = id;
    b.amount = bill.amount;
    b.currency = parseCurrency(bill.currency);
    b.dueDate = due;
    b.dueTime = bill.time;
    b.remindDaysBefore = bill.remindDays;
    b.remindHoursBefore = bill.remindHours;
    return b;
}

}  // namespace borvik::testing
