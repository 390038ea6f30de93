#pragma once

#include "domain/entities/reminder.h"
#include "domain/repositories/watch_fwd.h"

#include <QFuture>

#include <optional>

namespace borvik {

// What the morning plan and the operating-system reminders read of the
// ledger: every owed debt that falls due by a day, with its live lines due
// by then; never a list's page. The debts carry their id, amount,
// remaining amount, due date and status only.
struct ReminderPlanInputs {
    QList<Debt> debts;
    QList<Installment> installments;
};

class ReminderRepository {
public:
    virtual ~ReminderRepository() = default;
    // Exactly three sections: overdue, today, soon. Today and the horizon
    // are fixed when the watch starts.
    virtual WatchPtr<QList<ReminderSection>> watchReminders() const = 0;
    virtual QFuture<MessageTemplate> loadTemplate() const = 0;
    virtual QFuture<void> saveTemplate(const MessageTemplate& messageTemplate) = 0;
    virtual QFuture<void> logMessage(const QString& body, MessageChannel channel, const QString& customerId,
                                     const std::optional<QString>& debtId) = 0;
    // Newest first.
    virtual WatchPtr<QList<MessageLogEntry>> watchMessages(const QString& customerId) const = 0;
    // The owed debts falling due by `lastDue` (a scheduled debt through its
    // lines) and those lines; read once, not watched.
    virtual QFuture<ReminderPlanInputs> planInputs(const QDate& lastDue) const = 0;
    // No value when the key has no row or a NULL value; else whether it is "1".
    virtual QFuture<std::optional<bool>> flag(const QString& key) const = 0;
};

}  // namespace borvik
