/*
 * Turns reminder groups, message channels, due debts and message templates into the wording a
 * person reads, in the language kind the caller passes. The functions share no state and need no
 * call order. The first three choose by enum value and leave one case to the return after the
 * switch, while the message function works out an amount and a due text and hands them to the
 * template.
 */
#include "features/reminders/reminder_labels.h"

#include "core/utils/app_date.h"
#include "core/utils/money.h"
#include "l10n/texts/reminders_texts.h"
#include "l10n/texts/shared_texts.h"

namespace borvik {

namespace t = texts::reminders;

QString reminderGroupName(ReminderGroup group, L10nKind kind) {
    switch (group) {
    case ReminderGroup::overdue: return t::groupOverdue.in(kind);
    case ReminderGroup::today: return t::groupToday.in(kind);
    case ReminderGroup::soon: break;
    }
    return t::groupSoon.in(kind);
}

QString messageChannelName(MessageChannel channel, L10nKind kind) {
    switch (channel) {
    case MessageChannel::telegram: return QStringLiteral("Telegram");
    case MessageChannel::sms: return QStringLiteral("SMS");
    case MessageChannel::whatsapp: return QStringLiteral("WhatsApp");
    case MessageChannel::copy: break;
    }
    return t::copy.in(kind);
}

QString reminderStatusText(const DueDebt& item, ReminderGroup group, const QDate& today, L10nKind kind,
                           const QString& localeTag) {
    // A missing day count becomes 0. An overdue item counts below zero: due three days ago gives
    // -3, which the last return negates to 3.
    const qint64 days = item.daysUntilDue(today).value_or(0);
    switch (group) {
    case ReminderGroup::soon: return t::daysLeft.in(kind, days);
    case ReminderGroup::today: return item.dueDate() ? AppDate::day(*item.dueDate(), localeTag) : QString();
    case ReminderGroup::overdue: break;
    }
    return t::daysOverdue.in(kind, -days);
}

QString renderReminderMessage(const MessageTemplate& messageTemplate, const Customer& customer,
                              const std::optional<Debt>& debt, qint64 balance, const QString& shopName, L10nKind kind,
                              const QString& localeTag) {
    const qint64 amount = debt ? debt->remaining : std::max<qint64>(0, balance);
    // A debt that has no due day of its own gets the same wording as no debt at all.
    const QString due = debt && debt->dueDate ? AppDate::day(*debt->dueDate, localeTag) : t::noDueDate.in(kind);
    return messageTemplate.render(Money::formatWithSuffix(amount, texts::shared::currencySuffix.in(kind)), due,
                                  customer.fullName, shopName);
}

}  // namespace borvik
