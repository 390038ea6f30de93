#pragma once

#include "domain/entities/reminder.h"
#include "domain/repositories/watch_fwd.h"

#include <QFuture>

#include <optional>

namespace borvik {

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
    // No value when the key has no row or a NULL value; else whether it is "1".
    virtual QFuture<std::optional<bool>> flag(const QString& key) const = 0;
};

}  // namespace borvik
