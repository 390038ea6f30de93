#pragma once

#include "core/state/provider.h"
#include "core/state/provider_family.h"
#include "domain/entities/reminder.h"
#include "domain/repositories/reminder_repository.h"
#include "features/root/preference_controller.h"

#include <QList>
#include <QSet>

namespace borvik {

// Null signed out; else the reminders of the session's shop.
extern const Provider<ReminderRepository> reminderRepositoryProvider;
// The stored message template; the built-in one signed out.
extern const FutureProvider<MessageTemplate> messageTemplateProvider;
// Overdue, today and soon (up to today + 3 days); three empty sections signed out.
extern const StreamProvider<QList<ReminderSection>> remindersProvider;
// A customer's sent messages, newest first.
extern const ProviderFamily<QString, AsyncController<QList<MessageLogEntry>>> messageLogProvider;
// Whether the start-up dialog of today's reminders may show.
extern const Provider<bool> reminderDialogProvider;
// Whether the operating system books the reminders: the stored flag
// "reminder_notifications" is "1". Signed out, absent or unreadable: false.
extern const FutureProvider<bool> reminderNotificationsEnabledProvider;

// "pref_remind_days_before": the days before a due date on which the morning
// reminder counts it (0 is the day itself). Never empty: {0, 1} by default.
class ReminderDaysBeforeController : public PreferenceController<QSet<int>> {
public:
    explicit ReminderDaysBeforeController(Ref ref);
    // Adds the day, or removes it unless it is the last one left; finishes
    // when the new set is stored (at once when nothing changes).
    QFuture<void> toggle(int day);
};

// "pref_remind_repeat_overdue": overdue parts are counted on every planned
// day (the default), or only on the first.
class ReminderRepeatOverdueController : public PreferenceController<bool> {
public:
    explicit ReminderRepeatOverdueController(Ref ref);
};

extern const Provider<ReminderDaysBeforeController> reminderDaysBeforeProvider;
extern const Provider<ReminderRepeatOverdueController> reminderRepeatOverdueProvider;

// The stored days-before text read back: every piece that is an integer;
// none when nothing is left.
std::optional<QSet<int>> daysBeforeFromStored(const QString& text);

}  // namespace borvik
