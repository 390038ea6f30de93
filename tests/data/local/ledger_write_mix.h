/*
 * Sends one randomly chosen write at a time to an AppDatabase and waits for it before returning.
 * Local writes go through the three repositories, pulled and removed rows go through transactions
 * on the database itself, and both share one LedgerDao. The id lists link the steps: a create or a
 * pull adds an id, later steps draw from the lists, and removing a row takes its id out. The seed
 * fixes the random draws.
 */
#pragma once

// A random mix of every kind of write that moves a customer's balance:
// the repositories' creates, edits, cancellations and deletions, pulled rows
// (new, changed, moved to another customer, deleted, cancelled) with the
// sync engine's recompute after them, and rows removed outright. Used by the
// totals' consistency test and by the writer the crash test kills.

#include "core/utils/app_date.h"
#include "data/local/ledger_dao.h"
#include "data/repositories/local_customer_repository.h"
#include "data/repositories/local_debt_repository.h"
#include "data/repositories/local_payment_repository.h"
#include "data/sync/sync_payloads.h"

#include <QStringList>

#include <exception>
#include <random>

namespace borvik::testing {

class LedgerWriteMix {
public:
    LedgerWriteMix(AppDatabase& db, const QString& shop, unsigned seed)
        : m_db(db), m_shop(shop), m_dao(std::make_shared<LedgerDao>(db, shop, QStringLiteral("user-1"))),
          m_customers(m_dao), m_debts(m_dao), m_payments(m_dao), m_rng(seed) {}

    // One write; returns what it was (for a failing test's trace). A write
    // the ledger refuses (a cancelled debt's edit, say) is part of the mix.
    QString step() {
        // The first three steps make customers, so the other writes have one to draw. After that a
        // new customer comes in one step of twenty. This call stands outside refusedOrDone, so a
        // failure here reaches the caller.
        if (m_customerIds.size() < 3 || pick(0, 19) == 0) return addCustomer();
        // Ten equal draws: new debts and new payments get two each, the other kinds one each.
        switch (pick(0, 9)) {
        case 0:
        case 1: return refusedOrDone(QStringLiteral("debt"), [&] { addDebt(); });
        case 2:
        case 3: return refusedOrDone(QStringLiteral("payment"), [&] { addPayment(); });
        case 4: return refusedOrDone(QStringLiteral("edit debt"), [&] { editDebt(); });
        case 5: return refusedOrDone(QStringLiteral("cancel debt"), [&] { cancelDebt(); });
        case 6: return refusedOrDone(QStringLiteral("delete payment"), [&] { deletePayment(); });
        case 7: return refusedOrDone(QStringLiteral("pulled debt"), [&] { pullDebt(); });
        case 8: return refusedOrDone(QStringLiteral("pulled payment"), [&] { pullPayment(); });
        default: return refusedOrDone(QStringLiteral("row removed"), [&] { removeRow(); });
        }
    }

private:
    // Both ends are included.
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }
    // The list must not be empty: pick(0, -1) would break the distribution's precondition. The
    // reference points into the list and lasts until the list changes.
    template <class T>
    const T& any(const QList<T>& list) { return list[pick(0, int(list.size()) - 1)]; }
    // Whole hundreds from 100 to 50000, and in about half the draws 1 to 99 more, so 37 gives 3700
    // or, say, 3742.
    qint64 amount() { return qint64(pick(1, 500)) * 100 + pick(0, 1) * pick(1, 99); }
    // 1 January to 31 March 2024, the leap day included.
    QDate day() { return QDate(2024, 1, 1).addDays(pick(0, 90)); }
    // Ids as long as the service's.
    QString newRowId() { return QStringLiteral("pulled-%1").arg(++m_pulled, 29, 10, QLatin1Char('0')); }

    template <class F>
    QString refusedOrDone(const QString& what, F write) {
        // The exception becomes part of the returned text, so a trace tells a refused write from
        // one that went through. An id is added to its list after its create has succeeded, so a
        // refused create leaves no id behind.
        try {
            write();
            return what;
        } catch (const std::exception& e) {
            return what + QStringLiteral(" (refused: ") + QString::fromUtf8(e.what()) + QLatin1Char(')');
        }
    }

    QString addCustomer() {
        const Customer c =
            m_customers.create(QStringLiteral("Customer %1").arg(m_customerIds.size()), std::nullopt, std::nullopt,
                               std::nullopt, false)
                .result();
        m_customerIds << c.id;
        return QStringLiteral("customer");
    }

    void addDebt() {
        DebtRepository::NewDebt input;
        input.amount = amount();
        input.customerId = any(m_customerIds);
        input.debtDate = day();
        input.kind = DebtKind::qarz;
        m_debtIds << m_debts.create(input).result().id;
    }

    void addPayment() {
        const PaymentResult r =
            m_payments.create(amount(), any(m_customerIds), PaymentMethod::cash, std::nullopt, day()).result();
        m_paymentIds << r.payment.id;
    }

    void editDebt() {
        // With nothing to edit the step writes nothing but is still reported as "edit debt"; the
        // cancel, deletion and removal steps do the same.
        if (m_debtIds.isEmpty()) return;
        DebtRepository::DebtChanges changes;
        changes.amount = amount();
        // The id may belong to a debt that an earlier step cancelled or pulled as deleted.
        m_debts.update(any(m_debtIds), changes).result();
    }

    void cancelDebt() {
        if (!m_debtIds.isEmpty()) m_debts.cancel(any(m_debtIds)).result();
    }

    void deletePayment() {
        if (!m_paymentIds.isEmpty()) m_payments.softDelete(any(m_paymentIds)).waitForFinished();
    }

    // A row as the service sends it, written as the sync engine writes it,
    // then both customers' allocations made again.
    void pull(const PulledRow& row, const QString& customer, const std::optional<QString>& previousCustomer) {
        m_db.transaction([&](Connection& c) {
                // Read before the upsert, which may write another customer_id over the old one.
                // values[0] is taken as the id, so a PulledRow passed here must list its id column
                // first.
                const std::optional<SqlValue> before =
                    c.scalar(QStringLiteral("SELECT customer_id FROM \"%1\" WHERE id = ?1").arg(row.table),
                             {row.values[0]});
                upsertPulledRow(c, row);
                m_dao->recomputeAllocations(c, customer);
                // A row that moved leaves its former customer with one debt or payment fewer, so
                // that spread has to be made again too, in the same transaction as the write.
                if (before && before->toText() != customer) m_dao->recomputeAllocations(c, before->toText());
                if (previousCustomer && *previousCustomer != customer) m_dao->recomputeAllocations(c, *previousCustomer);
            })
            .waitForFinished();
    }

    void pullDebt() {
        const bool changeOne = !m_debtIds.isEmpty() && pick(0, 1) == 0;
        const QString id = changeOne ? any(m_debtIds) : newRowId();
        // Drawn afresh for a changed debt as well, which is how a stored debt moves to another
        // customer.
        const QString customer = any(m_customerIds);
        const qint64 value = amount();
        // One roll decides both, so a pulled debt is cancelled (0), deleted (1) or open and live
        // (2 to 9), but not cancelled and deleted at once.
        const int roll = pick(0, 9);
        const QString status = roll == 0 ? QStringLiteral("cancelled") : QStringLiteral("open");
        const SqlValue deleted = roll == 1 ? SqlValue(qint64(1711000000 + pick(0, 1000))) : SqlValue();
        // Names and values are matched by position. The debt arrives with its remaining equal to
        // its amount, whatever was paid on it; the recompute in pull follows.
        PulledRow row{QStringLiteral("debts"),
                      {QStringLiteral("id"), QStringLiteral("shop_id"), QStringLiteral("created_at"),
                       QStringLiteral("updated_at"), QStringLiteral("customer_id"), QStringLiteral("amount"),
                       QStringLiteral("remaining"), QStringLiteral("debt_date"), QStringLiteral("status"),
                       QStringLiteral("deleted_at")},
                      {SqlValue(id), SqlValue(m_shop), SqlValue(qint64(1710000000 + pick(0, 100000))),
                       SqlValue(qint64(1712000000)), SqlValue(customer), SqlValue(value), SqlValue(value),
                       SqlValue(dayKey(day())), SqlValue(status), deleted}};
        pull(row, customer, std::nullopt);
        // A changed id is in the list already. A second copy would outlive removeRow, which takes
        // out one, and would name a row that is gone.
        if (!changeOne) m_debtIds << id;
    }

    void pullPayment() {
        const bool changeOne = !m_paymentIds.isEmpty() && pick(0, 1) == 0;
        const QString id = changeOne ? any(m_paymentIds) : newRowId();
        const QString customer = any(m_customerIds);
        const SqlValue deleted = pick(0, 9) == 0 ? SqlValue(qint64(1711000000)) : SqlValue();
        PulledRow row{QStringLiteral("payments"),
                      {QStringLiteral("id"), QStringLiteral("shop_id"), QStringLiteral("created_at"),
                       QStringLiteral("updated_at"), QStringLiteral("customer_id"), QStringLiteral("amount"),
                       QStringLiteral("payment_date"), QStringLiteral("deleted_at")},
                      {SqlValue(id), SqlValue(m_shop), SqlValue(qint64(1710000000 + pick(0, 100000))),
                       SqlValue(qint64(1712000000)), SqlValue(customer), SqlValue(amount()),
                       SqlValue(dayKey(day())), deleted}};
        pull(row, customer, std::nullopt);
        if (!changeOne) m_paymentIds << id;
    }

    // The row is gone, not marked, and the customer's spread is made again
    // in full (as the sync engine's repair does).
    void removeRow() {
        const bool debt = pick(0, 1) == 0;
        QStringList& ids = debt ? m_debtIds : m_paymentIds;
        if (ids.isEmpty()) return;
        // Taken out of the list before the row goes, so no later step draws this id.
        const QString id = ids.takeAt(pick(0, int(ids.size()) - 1));
        const QString table = debt ? QStringLiteral("debts") : QStringLiteral("payments");
        m_db.transaction([&](Connection& c) {
                // The owner can be read only while the row exists. The allocations are matched on
                // either column because the id may be a debt's or a payment's.
                const std::optional<SqlValue> customer =
                    c.scalar(QStringLiteral("SELECT customer_id FROM %1 WHERE id = ?1").arg(table), {id});
                c.execute(QStringLiteral("DELETE FROM payment_allocations WHERE debt_id = ?1 OR payment_id = ?1"), {id});
                c.execute(QStringLiteral("DELETE FROM %1 WHERE id = ?1").arg(table), {id});
                if (customer) m_dao->recomputeAllocations(c, customer->toText());
            })
            .waitForFinished();
    }

    // Held by reference, so the database must outlive this object.
    AppDatabase& m_db;
    QString m_shop;
    // Stands before the repositories because members are initialised in declaration order and the
    // repositories are built from it.
    std::shared_ptr<LedgerDao> m_dao;
    LocalCustomerRepository m_customers;
    LocalDebtRepository m_debts;
    LocalPaymentRepository m_payments;
    std::mt19937 m_rng;
    QStringList m_customerIds, m_debtIds, m_paymentIds;
    // Shared by pulled debts and payments, so their ids differ within one object. A second object
    // counts from 1 again and produces the same ids.
    int m_pulled = 0;
};

}  // namespace borvik::testing
