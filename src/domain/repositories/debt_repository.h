#pragma once

#include "domain/entities/debt.h"
#include "domain/entities/list_page.h"
#include "domain/entities/payment.h"
#include "domain/repositories/watch_fwd.h"

#include <QFuture>
#include <QPair>

#include <optional>

namespace borvik {

struct DebtWithAllocations {
    Debt debt;
    QList<PaymentAllocation> allocations;
};

// Debts with goods lines and instalment schedules.
class DebtRepository {
public:
    struct NewDebt {
        qint64 amount = 0;
        QString customerId;
        QDate debtDate;
        std::optional<QString> description = std::nullopt;
        std::optional<QDate> dueDate = std::nullopt;
        DebtKind kind = DebtKind::qarz;
        QList<InstallmentDraft> installments = {};
        QList<DebtItemDraft> items = {};
    };

    struct DebtChanges {
        std::optional<QDate> dueDate = std::nullopt;
        std::optional<qint64> amount = std::nullopt;
        bool clearDueDate = false;
        std::optional<QString> description = std::nullopt;  // absent keeps the stored one
        // Absent leaves the schedule alone; an empty list removes it.
        std::optional<QList<InstallmentDraft>> installments = std::nullopt;
    };

    virtual ~DebtRepository() = default;

    // CustomerNotFoundException.
    virtual QFuture<Debt> create(const NewDebt& debt) = 0;
    // UnknownException, DebtAlreadyCancelledException, DebtAmountLockedException.
    virtual QFuture<Debt> update(const QString& id, const DebtChanges& changes) = 0;
    // UnknownException, DebtAlreadyCancelledException, DebtHasPaymentsException.
    virtual QFuture<Debt> cancel(const QString& id) = 0;
    // UnknownException for a missing or deleted instalment.
    virtual QFuture<void> moveInstallment(const QString& installmentId, const QDate& newDate) = 0;
    // With items and instalments.
    virtual QFuture<std::optional<Debt>> findById(const QString& id) const = 0;
    virtual QFuture<std::optional<DebtWithAllocations>> findWithAllocations(const QString& id) const = 0;
    // Without items and instalments; the rows of the window, with the count
    // and remaining total of the whole filter.
    virtual WatchPtr<DebtPage> watchDebts(const std::optional<QString>& customerId, DebtFilter filter = DebtFilter::all,
                                          const ListWindow& window = {}) const = 0;
    virtual WatchPtr<QList<Installment>> watchInstallments() const = 0;
};

}  // namespace borvik
