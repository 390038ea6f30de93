/*
 * Reads the day and creation time from whichever record an entry holds, and sorts a history by
 * them.
 */
#include "domain/entities/activity_entry.h"

#include <algorithm>

namespace borvik {

QDate ActivityEntry::date() const {
    if (const auto* d = debt()) return d->debt.debtDate;
    // Without a debt the entry holds a payment, so the pointer needs no check.
    return payment()->payment.paymentDate;
}

QDateTime ActivityEntry::createdAt() const {
    if (const auto* d = debt()) return d->debt.createdAt;
    return payment()->payment.createdAt;
}

QList<ActivityEntry> sortActivity(const QList<ActivityEntry>& entries) {
    QList<ActivityEntry> out = entries;
    // Entries equal in both keys keep their input order.
    std::stable_sort(out.begin(), out.end(), [](const ActivityEntry& a, const ActivityEntry& b) {
        if (a.date() != b.date()) return a.date() > b.date();
        return a.createdAt() > b.createdAt();
    });
    return out;
}

}  // namespace borvik
