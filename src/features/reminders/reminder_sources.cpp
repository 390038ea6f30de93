/*
 * Publishes one empty list on each of the four streams as soon as it starts, so a reader has a
 * value at once instead of waiting in the loading state.
 */
#include "features/reminders/reminder_sources.h"

namespace borvik {

namespace {

// Only the element type differs between the streams, so one template serves them all.
template <class T>
void noneYet(Ref&, AsyncController<QList<T>>& controller) {
    controller.setValue({});
}

}  // namespace

const StreamProvider<QList<ScheduledPaymentView>> scheduledPaymentsProvider("scheduledPayments",
                                                                             noneYet<ScheduledPaymentView>);
const StreamProvider<QList<ScheduledPaymentView>> upcomingPaymentsProvider("upcomingPayments",
                                                                            noneYet<ScheduledPaymentView>);
const StreamProvider<QList<Borrowing>> borrowingsProvider("borrowings", noneYet<Borrowing>);
const StreamProvider<QList<PersonalItem>> datedItemsProvider("datedItems", noneYet<PersonalItem>);

}  // namespace borvik
