/*
 * Applies partial edits to a copy of a customer and totals the payments and debts loaded for a
 * customer's page.
 */
#include "domain/entities/customer.h"

#include "core/utils/checked_math.h"

namespace borvik {

Customer Customer::copyWith(const Changes& changes) const {
    Customer out = *this;
    if (changes.fullName) out.fullName = *changes.fullName;
    if (changes.phone) out.phone = changes.phone;
    // Comes after the assignment above so that clearing wins when both are given.
    if (changes.clearPhone) out.phone.reset();
    if (changes.address) out.address = changes.address;
    if (changes.note) out.note = changes.note;
    if (changes.isArchived) out.isArchived = *changes.isArchived;
    return out;
}

qint64 CustomerDetail::totalPaid() const {
    SaturatingSum sum;
    for (const Payment& p : payments) sum.add(p.amount);
    return sum.value();
}

qint64 CustomerDetail::totalGiven() const {
    SaturatingSum sum;
    for (const Debt& d : debts) {
        // Open, partial and closed debts count at their full amount, not at what remains.
        if (d.status != DebtStatus::cancelled) sum.add(d.amount);
    }
    return sum.value();
}

}  // namespace borvik
