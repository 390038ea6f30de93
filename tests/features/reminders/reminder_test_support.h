#pragma once

#include "domain/entities/scheduled_payment.h"

#include <optional>

namespace borvik::testing {

// A bill as the reminders read it; only what a case sets differs.
struct BillSpec {
    qint64 amount = 100'00;
    QList<int> remindDays = {};
    QList<int> remindHours = {};
    std::optional<QString> time = std::nullopt;
    QString currency = QStringLiteral("UZS");
};

inline ScheduledPayment billOf(const QString& id, const QDate& due, const BillSpec& spec = {}) {
    ScheduledPayment b;
    b.id = id;
    b.title = id;
    b.amount = spec.amount;
    b.currency = spec.currency;
    b.dueDate = due;
    b.dueTime = spec.time;
    b.remindDaysBefore = spec.remindDays;
    b.remindHoursBefore = spec.remindHours;
    return b;
}

}  // namespace borvik::testing
