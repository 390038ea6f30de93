#pragma once

#include "data/repositories/local_repository_base.h"
#include "domain/repositories/debt_repository.h"

namespace borvik {

// Debts with goods lines and schedules, over the session's LedgerDao.
class LocalDebtRepository : public DebtRepository, private LocalRepositoryBase {
public:
    explicit LocalDebtRepository(std::shared_ptr<const LedgerDao> dao);

    QFuture<Debt> create(const NewDebt& debt) override;
    QFuture<Debt> update(const QString& id, const DebtChanges& changes) override;
    QFuture<Debt> cancel(const QString& id) override;
    QFuture<void> moveInstallment(const QString& installmentId, const QDate& newDate) override;
    QFuture<std::optional<Debt>> findById(const QString& id) const override;
    QFuture<std::optional<DebtWithAllocations>> findWithAllocations(const QString& id) const override;
    WatchPtr<DebtPage> watchDebts(const std::optional<QString>& customerId, DebtFilter filter = DebtFilter::all,
                                  const ListWindow& window = {}) const override;
    WatchPtr<QList<Installment>> watchInstallments() const override;

    // The debts list query run once (the watch re-runs exactly this); today
    // decides what is overdue.
    static DebtPage debtPage(const LedgerDao& dao, Connection& c, const std::optional<QString>& customerId,
                             DebtFilter filter, const QDate& today, const ListWindow& window);
    // The same create inside the caller's transaction.
    static Debt create(const LedgerDao& dao, Connection& c, const NewDebt& debt);
    // The same update and cancel inside the caller's transaction, with the
    // same checks (an edit applied again after the sync goes this way too).
    static Debt update(const LedgerDao& dao, Connection& c, const QString& id, const DebtChanges& changes);
    static Debt cancel(const LedgerDao& dao, Connection& c, const QString& id);
    // The create's writes for a customer the caller has just found or made,
    // without reading the debt back: the import's path, row after row. With
    // `placeAdvance` false the caller recomputes the customer's allocation
    // itself once its rows are in (a full pass, so the end state is the same).
    // Returns the new debt's id.
    static QString insertNew(const LedgerDao& dao, Connection& c, const NewDebt& debt, bool placeAdvance);
    // kind, amount, description, debt_date, due_date, status.
    static nlohmann::ordered_json auditSnapshot(const Debt& debt);
    // qtyMilli x price / 1000, truncated; throws AmountTooLargeException
    // when the line total does not fit in an amount.
    static qint64 lineTotal(qint64 qtyMilli, qint64 price);
};

}  // namespace borvik
