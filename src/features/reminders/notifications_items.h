#pragma once

#include "core/state/provider.h"
#include "data/sync/lost_edits.h"
#include "domain/entities/personal.h"
#include "domain/entities/reminder.h"
#include "domain/entities/scheduled_payment.h"

#include <QDateTime>
#include <QList>

#include <utility>

namespace borvik {

// Everything the bell counts: the reminder sections with items, and for the
// owner alone the bills, the money to repay and the special days of the
// next three days.
struct NotificationItems {
    QList<ReminderSection> dueSections;
    QList<ScheduledPaymentView> dueBills;
    QList<Borrowing> dueBorrowings;
    // Borrowings deleted here and brought back by a repayment recorded on
    // another computer, until the owner has seen them (Debts › Taken).
    QList<Borrowing> cameBack;
    QList<std::pair<PersonalItem, QDate>> dueEvents;  // by date
    // The user's edits that the sync did not keep are counted and listed
    // apart (lostEditsProvider): a note dismissed redraws its row alone.

    // Whether every list the items are made of has been read: until then an
    // empty set says nothing, and the page does not say "All good".
    bool known = true;

    qint64 count() const;
    bool isEmpty() const { return count() == 0; }
};

// A seller's items never hold the owner's bills, borrowings or dates.
// Calendar days from `now`'s local date: today's date + 3 days is the horizon.
NotificationItems buildNotificationItems(const QList<ReminderSection>& sections, bool isOwner,
                                         const QList<ScheduledPaymentView>& upcomingBills,
                                         const QList<Borrowing>& borrowings, const QList<PersonalItem>& datedItems,
                                         const QDateTime& now);

// The badge: the count below 100, else "99+"; empty for none.
QString bellBadgeText(qint64 count);

// What the bell counts in all: the items and the signed-in user's notes.
qint64 bellCount(ProviderContainer& container);

extern const Provider<NotificationItems> notificationItemsProvider;

}  // namespace borvik
