/*
 * Supplies the reminder data of the signed-in shop and the stored settings of the morning
 * reminder. The repository provider is the root: it watches the ledger DAO and is null without
 * one, and the template, the sections, the message log and the notification flag watch it in turn.
 * Each of these checks for null first and gives a fixed answer instead of an error. The two
 * preference controllers hand their key, default and text converters to a common base, which does
 * the storing.
 */
#include "features/reminders/reminder_providers.h"

#include "core/state/today_provider.h"
#include "core/state/uncaught_errors.h"
#include "core/utils/async_step.h"
#include "data/repositories/local_reminder_repository.h"
#include "features/ledger/ledger_providers.h"
#include "features/ledger/watch_follow.h"

#include <algorithm>

namespace borvik {

const Provider<ReminderRepository> reminderRepositoryProvider(
    "reminderRepository", [](Ref& ref) -> std::shared_ptr<ReminderRepository> {
        auto dao = ref.watch(ledgerDaoProvider);
        if (!dao) return nullptr;
        return std::make_shared<LocalReminderRepository>(std::shared_ptr<const LedgerDao>(dao));
    });

const FutureProvider<MessageTemplate> messageTemplateProvider("messageTemplate", [](Ref& ref) {
    auto repository = ref.watch(reminderRepositoryProvider);
    if (!repository) return QtFuture::makeReadyFuture(MessageTemplate::builtIn());
    return repository->loadTemplate();
});

const StreamProvider<QList<ReminderSection>> remindersProvider(
    "reminders", [](Ref& ref, AsyncController<QList<ReminderSection>>& controller) {
        auto repository = ref.watch(reminderRepositoryProvider);
        if (!repository) {
            controller.setValue({{ReminderGroup::overdue, {}}, {ReminderGroup::today, {}}, {ReminderGroup::soon, {}}});
            return;
        }
        // The value itself is unused; the watch is there so that a new day starts the query again.
        ref.watch(todayProvider);  // the groups take today when their query starts
        follow(ref, controller, repository->watchReminders());
    });

const ProviderFamily<QString, AsyncController<QList<MessageLogEntry>>> messageLogProvider(
    "messageLog", [](Ref& ref, const QString& customerId) {
        // Made before the repository is checked, so a signed-out reader gets a controller holding
        // an empty list and not a null pointer.
        auto controller = std::make_shared<AsyncController<QList<MessageLogEntry>>>();
        auto repository = ref.watch(reminderRepositoryProvider);
        if (!repository) {
            controller->setValue({});
        } else {
            follow(ref, *controller, repository->watchMessages(customerId));
        }
        return controller;
    });

const Provider<bool> reminderDialogProvider("reminderDialog", [](Ref&) { return std::make_shared<bool>(true); });

const FutureProvider<bool> reminderNotificationsEnabledProvider("reminderNotificationsEnabled", [](Ref& ref) {
    auto repository = ref.watch(reminderRepositoryProvider);
    if (!repository) return QtFuture::makeReadyFuture(false);
    // The step takes the finished future rather than its value, so a failed read is thrown by
    // result() inside the try. A flag that was not stored gives false through value_or.
    return andThen(repository->flag(QStringLiteral("reminder_notifications")), [](QFuture<std::optional<bool>> flag) {
        try {
            return flag.result().value_or(false);
        } catch (...) {
            return false;  // a flag that cannot be read is off
        }
    });
});

// Pieces that are no integer or are negative are skipped and repeats merge: "0, 3,x,-1,3" gives 0
// and 3. Text with no usable piece gives none rather than an empty set, because a set without
// offsets is not a valid setting.
std::optional<QSet<int>> daysBeforeFromStored(const QString& text) {
    QSet<int> days;
    for (const QString& piece : text.split(QLatin1Char(','))) {
        bool ok = false;
        const int day = piece.trimmed().toInt(&ok);
        if (ok && day >= 0) days.insert(day);
    }
    if (days.isEmpty()) return std::nullopt;
    return days;
}

namespace {

// A QSet has no fixed order, so the days are sorted to give the same text for the same set: 3, 0
// and 1 become "0,1,3". daysBeforeFromStored has to be able to read this format back.
QString daysBeforeToStored(const QSet<int>& days) {
    QList<int> sorted(days.cbegin(), days.cend());
    std::sort(sorted.begin(), sorted.end());
    QStringList parts;
    for (int day : sorted) parts.append(QString::number(day));
    return parts.join(QLatin1Char(','));
}

}  // namespace

ReminderDaysBeforeController::ReminderDaysBeforeController(Ref ref)
    : PreferenceController(std::move(ref), QStringLiteral("pref_remind_days_before"), QSet<int>{0, 1},
                           daysBeforeFromStored, daysBeforeToStored) {}

// Works on a copy, so the current state stands until set() is called. remove() tells whether the
// day was there: from {0, 1}, toggling 1 leaves {0}, and toggling 0 after that would leave
// nothing, so the call changes nothing.
QFuture<void> ReminderDaysBeforeController::toggle(int day) {
    QSet<int> next = state();
    if (!next.remove(day)) next.insert(day);
    if (next.isEmpty()) return QtFuture::makeReadyFuture();  // the last offset stays on
    // waitForFinished() does not block here, as the write is already over; it rethrows the write's
    // error. The error is reported and goes no further, so the caller's future finishes normally
    // even when saving failed.
    return andThen(set(next), [](QFuture<void> written) {
        try {
            written.waitForFinished();
        } catch (...) {
            reportUncaughtAt(std::current_exception(), QStringLiteral("save pref_remind_days_before"));
        }
    });
}

ReminderRepeatOverdueController::ReminderRepeatOverdueController(Ref ref)
    : PreferenceController(std::move(ref), QStringLiteral("pref_remind_repeat_overdue"), true, boolFromStored,
                           boolToStored) {}

const Provider<ReminderDaysBeforeController> reminderDaysBeforeProvider("reminderDaysBefore",
                                                                        makeRestored<ReminderDaysBeforeController>);
const Provider<ReminderRepeatOverdueController> reminderRepeatOverdueProvider(
    "reminderRepeatOverdue", makeRestored<ReminderRepeatOverdueController>);

}  // namespace borvik
