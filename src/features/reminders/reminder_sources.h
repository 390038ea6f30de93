#pragma once

#include "core/state/provider.h"
#include "domain/entities/personal.h"
#include "domain/entities/scheduled_payment.h"

#include <QList>

namespace borvik {

/**
 * What the reminders read of the shop's bills and the owner's personal
 * dates. The features that keep those bind these holders from their register
 * function (FeatureRegistry::bind); until then each gives an empty list, so
 * the plan, the bell and the scheduler work on the ledger alone.
 */
// The shop's live bills, unpaid first, then by due date.
extern const StreamProvider<QList<ScheduledPaymentView>> scheduledPaymentsProvider;
// The live unpaid bills due within 30 days (overdue ones included), earliest first.
extern const StreamProvider<QList<ScheduledPaymentView>> upcomingPaymentsProvider;
// The owner's borrowings with what was repaid of each.
extern const StreamProvider<QList<Borrowing>> borrowingsProvider;
// The owner's personal items that carry a date.
extern const StreamProvider<QList<PersonalItem>> datedItemsProvider;

}  // namespace borvik
