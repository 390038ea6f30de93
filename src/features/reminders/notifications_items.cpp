/*
 * Gathers what needs the user's attention and turns its number into the bell's badge.
 * notificationItemsProvider watches the source lists and hands their present values to
 * buildNotificationItems(), which filters them by role and date and looks at no clock of its own.
 * bellCount() then adds the user's lost edits to the items' count. A list not read yet counts as
 * empty, so `known` has to be looked at before an empty result is believed.
 */
#include "features/reminders/notifications_items.h"

#include "core/state/today_provider.h"
#include "core/utils/app_date.h"
#include "core/utils/clock.h"
#include "features/auth/session_providers.h"
#include "features/ledger/lost_edit_providers.h"
#include "features/reminders/reminder_providers.h"
#include "features/reminders/reminder_sources.h"

#include <algorithm>

namespace borvik {

namespace {
// The last day is included: on the 10th, something due on the 13th is listed and on the 14th it is
// not.
constexpr int kHorizonDays = 3;
}

// Sections count by the rows in them, the other lists by their length.
qint64 NotificationItems::count() const {
    qint64 n = dueBills.size() + dueBorrowings.size() + cameBack.size() + dueEvents.size();
    for (const ReminderSection& s : dueSections) n += s.count();
    return n;
}

NotificationItems buildNotificationItems(const QList<ReminderSection>& sections, bool isOwner,
                                         const QList<ScheduledPaymentView>& upcomingBills,
                                         const QList<Borrowing>& borrowings, const QList<PersonalItem>& datedItems,
                                         const QDateTime& now) {
    NotificationItems items;
    for (const ReminderSection& s : sections) {
        if (!s.items.isEmpty()) items.dueSections.append(s);
    }
    if (!isOwner) return items;
    const QDate today = now.date();
    const QDate horizon = today.addDays(kHorizonDays);
    for (const ScheduledPaymentView& bill : upcomingBills) {
        // There is no lower bound, so an unpaid bill from an earlier day stays listed until it is
        // paid.
        if (!bill.payment.isPaid() && bill.payment.dueDate <= horizon) items.dueBills.append(bill);
    }
    for (const Borrowing& b : borrowings) {
        // Told once: as come back, with what is left of it.
        if (b.cameBackFor) {
            items.cameBack.append(b);
            continue;
        }
        if (b.rest() < 1) continue;
        // 999 puts a borrowing without a due date past the horizon, so it is not listed.
        const qint64 days = b.dueDate ? AppDate::daysBetween(today, *b.dueDate) : 999;
        if (days <= kHorizonDays) items.dueBorrowings.append(b);
    }
    for (const PersonalItem& item : datedItems) {
        if (!item.isEvent()) continue;
        const auto next = item.nextOccurrence(now);
        if (next && *next <= horizon) items.dueEvents.append({item, *next});
    }
    // Stable, so events on the same day keep the order they came in.
    std::stable_sort(items.dueEvents.begin(), items.dueEvents.end(),
                     [](const auto& a, const auto& b) { return a.second < b.second; });
    return items;
}

QString bellBadgeText(qint64 count) {
    if (count < 1) return {};
    return count < 100 ? QString::number(count) : QStringLiteral("99+");
}

namespace {

// Watching here is what makes the provider run again when the list changes; a list without a value
// reads as empty.
template <class T>
QList<T> valueOf(Ref& ref, const Provider<AsyncController<QList<T>>>& holder) {
    return ref.watch(holder)->state().value().value_or(QList<T>());
}

}  // namespace

const Provider<NotificationItems> notificationItemsProvider("notificationItems", [](Ref& ref) {
    const QList<ReminderSection> sections = valueOf(ref, remindersProvider);
    const bool owner = *ref.watch(isOwnerProvider);
    ref.watch(todayProvider);  // the three-day horizon moves with the day
    // Local time, since the horizon is counted from the date part of `now`, and near midnight the
    // UTC date can be another day.
    auto items = std::make_shared<NotificationItems>(buildNotificationItems(
        sections, owner, valueOf(ref, upcomingPaymentsProvider), valueOf(ref, borrowingsProvider),
        valueOf(ref, datedItemsProvider), Clock::nowUtc().toLocalTime()));
    // A seller's items are their reminders alone.
    items->known = ref.watch(remindersProvider)->state().hasValue() &&
                   (!owner || (ref.watch(upcomingPaymentsProvider)->state().hasValue() &&
                               ref.watch(borrowingsProvider)->state().hasValue() &&
                               ref.watch(datedItemsProvider)->state().hasValue()));
    return items;
});

qint64 bellCount(ProviderContainer& container) {
    const LostEditPage lost = container.read(lostEditsProvider)->state().value().value_or(LostEditPage());
    return container.read(notificationItemsProvider)->count() + lost.total;
}

}  // namespace borvik
