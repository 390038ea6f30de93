#pragma once

#include "data/local/app_database.h"
#include "domain/entities/customer.h"
#include "domain/entities/debt.h"
#include "domain/entities/payment.h"
#include "domain/repositories/watch_fwd.h"

#include <QFuture>
#include <QList>
#include <QPair>
#include <QString>

#include <nlohmann/json.hpp>

#include <string_view>

#include <optional>

namespace borvik {

// The credit ledger's data access for one shop and one user.
//
// Reads run over a Connection& inside the caller's job (a write
// transaction sees its own uncommitted rows); the few that screens call on
// their own also have an asynchronous form that runs as a job of its own.
// Writes run inside the caller's transaction; the sync engine's recompute
// and audit notes also have an asynchronous form that commits by itself.
// Row mappers live in LedgerRows, the customers list in
// customer_list_query.h, and the ledger's SQL rules in ledger_sql.h.
//
// @code
//   LedgerDao dao(db, session.shop.id, session.user.id);
//   db.transaction([dao](Connection& c) {
//       ... row write ...
//       dao.recomputeAllocations(c, customerId);
//       dao.writeAudit(c, "payment", id, "create", std::nullopt, after);
//       dao.enqueueSync(c, id, "insert", "payments");
//   });
// @endcode
class LedgerDao {
public:
    using Map = nlohmann::ordered_json;

    LedgerDao(AppDatabase& db, QString shopId, QString userId);

    AppDatabase& db() const { return *m_db; }
    const QString& shopId() const { return m_shopId; }
    const QString& userId() const { return m_userId; }

    // ---- single reads (live rows of the shop; archived customers included)
    std::optional<Customer> findCustomer(Connection& c, const QString& id) const;
    bool customerExists(Connection& c, const QString& id) const;  // what findCustomer finds, without reading it
    std::optional<Debt> findDebt(Connection& c, const QString& id) const;  // with items and instalments
    QList<Installment> installmentsForDebt(Connection& c, const QString& debtId) const;
    std::optional<Payment> findPayment(Connection& c, const QString& id) const;
    QList<PaymentAllocation> allocationsForPayment(Connection& c, const QString& paymentId) const;
    QList<PaymentAllocation> allocationsForDebt(Connection& c, const QString& debtId) const;
    bool debtHasPayments(Connection& c, const QString& debtId) const;
    // Live, not cancelled debts minus live payments; 0 for an unknown customer.
    qint64 balanceOf(Connection& c, const QString& customerId) const;
    // Throws AmountTooLargeException when adding debtChange to the
    // customer's counted debts and paymentChange to its payments would take
    // either total, or the balance between them, beyond 64 bits. Every
    // write that adds to a customer's totals checks first, so that what is
    // stored always adds up.
    void ensureTotalsFit(Connection& c, const QString& customerId, qint64 debtChange, qint64 paymentChange) const;
    // Exact text match among the shop's live customers other than exceptId.
    bool phoneTaken(Connection& c, const QString& phone, const std::optional<QString>& exceptId = {}) const;
    // Id and full name of every live customer, in the order read.
    QList<QPair<QString, QString>> customerNames(Connection& c, bool withArchived = true) const;

    QFuture<std::optional<Customer>> findCustomer(const QString& id) const;
    QFuture<std::optional<Debt>> findDebt(const QString& id) const;
    QFuture<qint64> balanceOf(const QString& customerId) const;
    QFuture<bool> phoneTaken(const QString& phone, const std::optional<QString>& exceptId = {}) const;
    QFuture<QList<QPair<QString, QString>>> customerNames() const;

    // ---- watched lists
    // At most 500 rows; re-runs after writes to customers, debts or payments.
    WatchPtr<QList<CustomerListItem>> watchCustomers(CustomerFilter filter, const QString& search,
                                                     CustomerSort sort) const;
    // Without items and instalments; today's day is fixed when the watch starts.
    WatchPtr<QList<Debt>> watchDebts(const std::optional<QString>& customerId,
                                     DebtFilter filter = DebtFilter::all) const;
    WatchPtr<QList<Installment>> watchInstallments() const;

    // The customers list query run once (the watch re-runs exactly this).
    QList<CustomerListItem> customerList(Connection& c, CustomerFilter filter, const QString& search,
                                         CustomerSort sort) const;
    QList<Debt> debtList(Connection& c, const std::optional<QString>& customerId, DebtFilter filter,
                         const QDate& today) const;

    // ---- writes, inside the caller's transaction
    void writeAudit(Connection& c, const QString& entityType, const QString& entityId, const QString& action,
                    const std::optional<Map>& before = std::nullopt,
                    const std::optional<Map>& after = std::nullopt) const;
    // The same with both sides as JSON text already written out (an outbox
    // entry's data, as the entry holds it), in UTF-8.
    void writeAuditText(Connection& c, const QString& entityType, const QString& entityId, const QString& action,
                        std::string_view beforeJson, std::string_view afterJson) const;
    // The entries of after whose value differs from before's (or is new).
    static Map diffMaps(const Map& before, const Map& after);
    // Hands the row, as stored now, to the sync outbox.
    void enqueueSync(Connection& c, const QString& rowId, const QString& op, const QString& table) const;
    // Re-spreads the customer's payments over the customer's debts and
    // writes only what changed; no version, no audit, nothing queued.
    // Marks the customer's allocations as current (allocation_marks.h).
    void recomputeAllocations(Connection& c, const QString& customerId) const;
    // Whether the customer's allocations are known to be what the recompute
    // would make of them now. Read before a new payment is inserted.
    bool allocationsCurrent(Connection& c, const QString& customerId) const;
    // Places the customer's just inserted payment. When the allocations
    // were current before it (currentBefore), only it and the customer's
    // live payments after it in the spread's order (when there are few) are
    // spread again, over the debts still owed on and those the later ones
    // paid, oldest first; otherwise the whole customer is recomputed.
    // Either way the stored rows end as the recompute would leave them.
    void allocateNewPayment(Connection& c, const QString& customerId, const QString& paymentId,
                            bool currentBefore) const;
    // Prepares the statements that placing a payment and the recompute run,
    // without running them: the writes among them compile the triggers of
    // their tables, which makes a connection's first payment slow.
    static void prepareAllocationStatements(Connection& c);
    // The stored version plus one (2 when the row is missing), read inside
    // the writing transaction.
    static qint64 nextVersion(Connection& c, const QString& table, const QString& id);
    // Writes a change of one synced row: the columns set in `row`, plus
    // updated_at = now, the next version and is_synced cleared, so that the
    // sync engine pushes it and the service takes it for the newer copy.
    // The row's outbox entry is the separate, later enqueueSync: it
    // snapshots the row once the transaction's other writes are done.
    template <class Table>
    static void writeChange(Connection& c, const Table& table, const QString& id, typename Table::CompanionType row,
                            const QDateTime& now) {
        row.updatedAt = now;
        row.version = nextVersion(c, table.actualTableName(), id);
        row.isSynced = false;
        table.update(c, row, table.id.equals(id));
    }

    // Each in its own transaction (the sync engine's calls).
    QFuture<void> writeAudit(const QString& entityType, const QString& entityId, const QString& action,
                             const std::optional<Map>& before = std::nullopt,
                             const std::optional<Map>& after = std::nullopt) const;
    QFuture<void> recomputeAllocations(const QString& customerId) const;

private:
    // allocateNewPayment's own spread: the new payment and the few live
    // payments after it, over the debts they can reach. False, with nothing
    // written, when it cannot stand for the full spread.
    bool respreadFrom(Connection& c, const QString& customerId, const QString& paymentId) const;
    // respreadFrom's shortcut when the new payment and every later one lie
    // on the first debt still owed on. False, with nothing written, when
    // they do not.
    bool placeOnFirstOwedDebt(Connection& c, const QString& customerId, const QString& paymentId, qint64 amount,
                              const QString& day, qint64 created) const;

    template <class F>
    auto read(F fn) const {
        return m_db->read([dao = *this, fn = std::move(fn)](Connection& c) mutable { return fn(dao, c); });
    }

    AppDatabase* m_db;
    QString m_shopId;
    QString m_userId;
};

}  // namespace borvik
