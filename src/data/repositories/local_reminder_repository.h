#pragma once

#include <QDate>
#include <QFuture>
#include <QString>

#include <optional>

#include "data/repositories/local_repository_base.h"
#include "domain/repositories/reminder_repository.h"

namespace borvik {

// The read side of customer reminders: what falls due, the message template,
// the log of sent messages and the operating-system reminder flag.
class LocalReminderRepository : public ReminderRepository, private LocalRepositoryBase {
public:
    static constexpr int sectionLimit = 300;
    static constexpr int horizonDays = 3;

    explicit LocalReminderRepository(std::shared_ptr<const LedgerDao> dao);

    // Today and the horizon (today + 3 days) are fixed when the watch starts,
    // so a watch kept open past midnight keeps its first day.
    WatchPtr<QList<ReminderSection>> watchReminders() const override;
    QFuture<MessageTemplate> loadTemplate() const override;
    QFuture<void> saveTemplate(const MessageTemplate& messageTemplate) override;
    QFuture<void> logMessage(const QString& body, MessageChannel channel, const QString& customerId,
                             const std::optional<QString>& debtId) override;
    WatchPtr<QList<MessageLogEntry>> watchMessages(const QString& customerId) const override;
    QFuture<std::optional<bool>> flag(const QString& key) const override;

    QFuture<ReminderPlanInputs> planInputs(const QDate& lastDue) const override;

    // One run of the reminders query on a connection: each section lists its
    // earliest `limit` items and tallies the whole group.
    static QList<ReminderSection> reminders(Connection& c, const QString& shopId, const QDate& today,
                                            int limit = sectionLimit);
    static ReminderPlanInputs planInputs(Connection& c, const QString& shopId, const QDate& lastDue);
};

}  // namespace borvik
