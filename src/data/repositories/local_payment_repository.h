#pragma once

#include "data/repositories/local_repository_base.h"
#include "domain/repositories/payment_repository.h"

namespace borvik {

// Payments of the signed-in shop, over the session's LedgerDao.
class LocalPaymentRepository : public PaymentRepository, private LocalRepositoryBase {
public:
    explicit LocalPaymentRepository(std::shared_ptr<const LedgerDao> dao);

    QFuture<PaymentResult> create(qint64 amount, const QString& customerId, PaymentMethod method,
                                  const std::optional<QString>& note, const QDate& paymentDate) override;
    QFuture<void> softDelete(const QString& id) override;
    QFuture<std::optional<PaymentWithAllocations>> findWithAllocations(const QString& id) const override;
    WatchPtr<PaymentPage> watchPayments(const std::optional<QString>& customerId,
                                        const ListWindow& window = {}) const override;

    // The payment's delete inside the caller's job: its customer's spread
    // again, the activity log and the outbox told.
    static void softDelete(const LedgerDao& dao, Connection& c, const QString& id);
    // customer_id, amount, payment_date, method.
    static nlohmann::ordered_json auditMap(const Payment& payment);
    // The payments list query run once (the watch re-runs exactly this).
    static PaymentPage paymentPage(const LedgerDao& dao, Connection& c, const std::optional<QString>& customerId,
                                   const ListWindow& window);
};

}  // namespace borvik
