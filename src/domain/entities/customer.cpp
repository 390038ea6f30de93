#include "domain/entities/customer.h"

namespace borvik {

Customer Customer::copyWith(const Changes& changes) const {
    Customer out = *this;
    if (changes.fullName) out.fullName = *changes.fullName;
    if (changes.phone) out.phone = changes.phone;
    if (changes.clearPhone) out.phone.reset();
    if (changes.address) out.address = changes.address;
    if (changes.note) out.note = changes.note;
    if (changes.isArchived) out.isArchived = *changes.isArchived;
    return out;
}

qint64 CustomerDetail::totalPaid() const {
    qint64 sum = 0;
    for (const Payment& p : payments) sum += p.amount;
    return sum;
}

qint64 CustomerDetail::totalGiven() const {
    qint64 sum = 0;
    for (const Debt& d : debts) {
        if (d.status != DebtStatus::cancelled) sum += d.amount;
    }
    return sum;
}

}  // namespace borvik
