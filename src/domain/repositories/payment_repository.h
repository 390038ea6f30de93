#pragma once

#include "domain/entities/list_page.h"
#include "domain/entities/payment.h"
#include "domain/repositories/watch_fwd.h"

#include <QFuture>

#include <optional>

namespace borvik {

struct PaymentWithAllocations {
    Payment payment;
    QList<PaymentAllocation> allocations;
};

// Payments are recorded and deleted, never edited.
class PaymentRepository {
public:
    virtual ~PaymentRepository() = default;

    // CustomerNotFoundException. The result is computed in the same
    // transaction as the write, so a stored payment is never reported failed.
    virtual QFuture<PaymentResult> create(qint64 amount, const QString& customerId, PaymentMethod method,
                                          const std::optional<QString>& note, const QDate& paymentDate) = 0;
    // UnknownException for a missing or already deleted payment.
    virtual QFuture<void> softDelete(const QString& id) = 0;
    virtual QFuture<std::optional<PaymentWithAllocations>> findWithAllocations(const QString& id) const = 0;
    // The rows of the window grouped by day, newest day first.
    virtual WatchPtr<PaymentPage> watchPayments(const std::optional<QString>& customerId,
                                                const ListWindow& window = {}) const = 0;
};

}  // namespace borvik
