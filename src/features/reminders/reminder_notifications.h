#pragma once

#include "core/state/provider.h"
#include "domain/entities/personal.h"
#include "domain/entities/scheduled_payment.h"
#include "features/reminders/reminder_plan.h"
#include "l10n/l10n_kind.h"
#include "platform/local_notifications.h"

#include <QByteArray>
#include <QDateTime>
#include <QFuture>
#include <QList>

#include <functional>
#include <optional>
#include <variant>

namespace borvik {

// Identifier ranges of the booked notifications, one per kind; each range
// is cleared before it is booked again.
inline constexpr int kPlanFirstId = 1000, kPlanLastId = 1006;
inline constexpr int kBillFirstId = 2000, kBillLastId = 2059;
inline constexpr int kPersonalFirstId = 3000, kPersonalLastId = 3059;

// A reminder `hours` before a bill falls due.
struct BillReminder {
    ScheduledPayment bill;
    int hours = 0;
    QDateTime when;
};

enum class PersonalReminderKind { eventTomorrow, eventToday, borrowingTomorrow, borrowingToday };

struct PersonalPlanEntry {
    QDateTime when;
    PersonalReminderKind kind = PersonalReminderKind::eventToday;
    std::variant<PersonalItem, Borrowing> subject;
};

struct PersonalReminder {
    QDateTime when;
    QString bodyText;
    std::optional<QByteArray> photoBytes;
};

// The notification texts in one language. Amounts carry their own
// currency: a dollar bill or borrowing is never worded as so'm.
struct ReminderTexts {
    L10nKind kind = L10nKind::uz;

    QString personalText(PersonalReminderKind reminderKind, const std::variant<PersonalItem, Borrowing>& subject) const;
    QString billText(const ScheduledPayment& bill, int hours) const;
    QString billTextMinutes(const ScheduledPayment& bill, int minutes) const;
    QString notificationTitle() const;
    QString channelName() const;
    QString channelDescription() const;
    QString planBody(const PlannedReminder& reminder) const;
};
ReminderTexts reminderTexts(L10nKind kind);

// Each unpaid bill's reminders, `hours` before its due moment for each of
// its remind hours, kept when after now and within 14 days; by time.
QList<BillReminder> billReminderPlan(const QList<ScheduledPayment>& bills, const QDateTime& now);
// The day before and the day of each coming event and each borrowing still
// owed, at 09:00, kept when after now and within 14 days; by time.
QList<PersonalPlanEntry> personalReminderPlan(const QList<Borrowing>& borrowings, const QList<PersonalItem>& events,
                                              const QDateTime& now);

// A stored photo as Base64 text, decoded; none when empty or not valid
// Base64, so a damaged photo never stops the reminders from being booked.
std::optional<QByteArray> decodeStoredPhoto(const QString& text);

/**
 * Books the reminders with the notifications service. Where that service is
 * not ready (no notification service in the session), nothing is cancelled
 * or booked. A booking that fails ends that kind's booking with a diagnostic
 * line; the other kinds are still booked.
 */
class ReminderNotifications {
public:
    explicit ReminderNotifications(std::shared_ptr<LocalNotifications> service) : m_service(std::move(service)) {}

    QFuture<void> schedule(const QList<PlannedReminder>& plan, const ReminderTexts& texts);
    QFuture<void> scheduleBills(const QList<ScheduledPayment>& bills, const ReminderTexts& texts, const QDateTime& now);
    QFuture<void> schedulePersonal(const QList<PersonalReminder>& reminders, const QDateTime& now);
    // Clears every booked reminder of the three kinds.
    QFuture<void> cancelAll();

    // A rebook begun, by number: only the newest may book, so one that read
    // its data before a newer one (a start, when the bills are not loaded yet)
    // never books over it.
    int beginRebook() { return ++m_rebooks; }
    bool isNewestRebook(int rebook) const { return rebook == m_rebooks; }

private:
    QFuture<void> bookRange(int firstId, int lastId, QList<LocalNotification> notifications, const QString& failure);
    static QFuture<void> bookRangeNow(std::shared_ptr<LocalNotifications> service, int firstId, int lastId,
                                      QList<LocalNotification> notifications, const QString& failure);

    std::shared_ptr<LocalNotifications> m_service;
    int m_rebooks = 0;
    // The booking under way: a range's cancels and bookings never mix with
    // another's.
    QFuture<void> m_booking = QtFuture::makeReadyFuture();
};

// The notifications booked with the desktop: held by the app and shown
// through the host's notification service (HeldNotifications); the
// unavailable one where the host has no such service.
extern const Provider<LocalNotifications> localNotificationsProvider;
extern const Provider<ReminderNotifications> reminderNotificationsProvider;

// Rebooks every kind of reminder for the signed-in shop when the flag
// "reminder_notifications" is "1" (absent, another value, signed out or a
// failed read: off); the data is read only then. Sellers get the debt plan, never the owner's
// bills or personal dates. Never awaited by the wrappers.
QFuture<void> rebookReminders(ProviderContainer& container, L10nKind kind);
// The same in the active language, not waited for: a failure ends at the
// error reporter.
void rebookInBackground(ProviderContainer& container);

}  // namespace borvik
