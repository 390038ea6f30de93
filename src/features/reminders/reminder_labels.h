#pragma once

#include "domain/entities/customer.h"
#include "domain/entities/reminder.h"
#include "l10n/l10n_kind.h"

#include <QDate>
#include <QString>

#include <optional>

namespace borvik {

// "Overdue", "Today", "Next 3 days".
QString reminderGroupName(ReminderGroup group, L10nKind kind);
// "Telegram", "SMS", "WhatsApp", or the copy label.
QString messageChannelName(MessageChannel channel, L10nKind kind);
// An entry's status line on the reminders screen: the days left for a soon
// item, the due day for today's, the days overdue for an overdue one.
// Calendar days from `today`: a daylight-saving change never shifts them.
QString reminderStatusText(const DueDebt& item, ReminderGroup group, const QDate& today, L10nKind kind,
                           const QString& localeTag);

/**
 * The message for `customer` from the template: with a debt, the debt's
 * remaining amount and its own due day (the whole debt's, also with a
 * schedule); without one, what the customer owes in all (`balance`, never
 * below 0) and "no due date".
 */
QString renderReminderMessage(const MessageTemplate& messageTemplate, const Customer& customer,
                              const std::optional<Debt>& debt, qint64 balance, const QString& shopName, L10nKind kind,
                              const QString& localeTag);

}  // namespace borvik
