/*
 * Records, deletes and lists a shop's payments through a shared LedgerDao. Each write runs as one
 * transaction: the payment row changes first, then its customer's allocations, then the audit log
 * and the sync outbox, so the later steps work from the changed row. Reads either fetch one
 * payment with its allocations or build a list page grouped by day. The delete and the list query
 * are also static functions on a caller's connection, so they can run inside a larger job.
 */
#include "data/repositories/local_payment_repository.h"

#include "core/errors/app_exception.h"
#include "core/utils/app_date.h"
#include "core/utils/clock.h"
#include "core/utils/ids.h"
#include "data/local/app_database.h"
#include "data/local/ledger_sql.h"
#include "data/repositories/list_window.h"

namespace borvik {

namespace {

// The new payment's row as create() writes it.
PaymentsCompanion newPaymentRow(const LedgerDao& dao, const QString& id, const QDateTime& now, qint64 amount,
                                const QString& customerId, PaymentMethod method, const std::optional<QString>& note,
                                const QDate& paymentDate) {
    // create() and the constructor's idle job both build their row here, so the statement prepared
    // ahead has the columns create() will insert. A column set in only one of them would make the
    // two statements differ.
    PaymentsCompanion row =
        PaymentsCompanion::insert(id, dao.shopId(), now, now, customerId, amount, dayKey(paymentDate));
    row.method = toName(method);
    row.note = note;
    row.createdBy = dao.userId();
    return row;
}

}  // namespace

LocalPaymentRepository::LocalPaymentRepository(std::shared_ptr<const LedgerDao> dao)
    : LocalRepositoryBase(std::move(dao)) {
    // The first payment would otherwise prepare its statements itself, each
    // write compiling its table's triggers (about 1.5 ms on the ledger's
    // schema); the worker does it while it waits for work instead. Only the
    // column set of the row matters here, not its values.
    db().whenIdle([dao = std::weak_ptr<const LedgerDao>(daoPtr())](Connection& c) {
        // The job holds only a weak pointer, so waiting for an idle moment does not keep the DAO
        // alive; if it is gone by then, there is nothing to prepare for.
        const auto held = dao.lock();
        if (!held) return;
        c.prepare(held->db().payments().insertStatement(
            newPaymentRow(*held, QString(), QDateTime(), 0, QString(), PaymentMethod::cash, std::nullopt, QDate())));
        LedgerDao::prepareAllocationStatements(c);
    });
}

// Serves as the "after" of a create and the "before" of a delete, so both entries carry the same
// keys. The note is not part of it.
nlohmann::ordered_json LocalPaymentRepository::auditMap(const Payment& payment) {
    nlohmann::ordered_json map = nlohmann::ordered_json::object();
    map["customer_id"] = text(payment.customerId);
    map["amount"] = payment.amount;
    map["payment_date"] = text(dayKey(payment.paymentDate));
    map["method"] = text(toName(payment.method));
    return map;
}

QFuture<PaymentResult> LocalPaymentRepository::create(qint64 amount, const QString& customerId, PaymentMethod method,
                                                      const std::optional<QString>& note, const QDate& paymentDate) {
    return db().transaction([dao = daoPtr(), amount, customerId, method, note, paymentDate](Connection& c) {
        if (!dao->customerExists(c, customerId)) throw CustomerNotFoundException();
        // The third argument is added debt, the fourth added payment, so a payment passes 0 and
        // then its amount. This runs before any write.
        dao->ensureTotalsFit(c, customerId, 0, amount);
        const QString id = newId();
        const QDateTime now = Clock::nowUtc();
        const PaymentsCompanion row = newPaymentRow(*dao, id, now, amount, customerId, method, note, paymentDate);
        // Read before the insert, whose own trigger takes the mark away.
        const bool current = dao->allocationsCurrent(c, customerId);
        dao->db().payments().insert(c, row);

        // Needs the row already inserted, but the mark as it stood before the insert.
        dao->allocateNewPayment(c, customerId, id, current);
        std::optional<Payment> payment = dao->findPayment(c, id);
        if (!payment) throw UnknownException();
        dao->writeAudit(c, QStringLiteral("payment"), id, QStringLiteral("create"), std::nullopt, auditMap(*payment));
        dao->enqueueSync(c, id, QStringLiteral("insert"), QStringLiteral("payments"));

        // The result is read in the same transaction: once the payment is
        // stored, nothing can make the caller believe it failed.
        PaymentResult result;
        result.payment = std::move(*payment);
        result.allocations = dao->allocationsForPayment(c, id);
        qint64 placed = 0;
        for (const PaymentAllocation& allocation : result.allocations) placed += allocation.amount;
        // What no debt took stays as the customer's advance: a payment of 500 with allocations of
        // 300 and 150 leaves 50.
        result.unapplied = amount - placed;
        result.balance = dao->balanceOf(c, customerId);
        return result;
    });
}

void LocalPaymentRepository::softDelete(const LedgerDao& dao, Connection& c, const QString& id) {
    // Read before the row is marked, because the customer id and the audit entry's "before" both
    // come from it.
    const std::optional<Payment> stored = dao.findPayment(c, id);
    if (!stored) throw UnknownException();
    const QDateTime now = Clock::nowUtc();
    PaymentsCompanion row;
    row.deletedAt = now;
    LedgerDao::writeChange(c, dao.db().payments(), id, row, now);
    // Follows the mark, so the recompute reads the table with this payment already deleted.
    dao.recomputeAllocations(c, stored->customerId);
    dao.writeAudit(c, QStringLiteral("payment"), id, QStringLiteral("delete"), auditMap(*stored), std::nullopt);
    dao.enqueueSync(c, id, QStringLiteral("delete"), QStringLiteral("payments"));
}

QFuture<void> LocalPaymentRepository::softDelete(const QString& id) {
    return db().transaction([dao = daoPtr(), id](Connection& c) { softDelete(*dao, c, id); });
}

QFuture<std::optional<PaymentWithAllocations>> LocalPaymentRepository::findWithAllocations(const QString& id) const {
    return db().read([dao = daoPtr(), id](Connection& c) -> std::optional<PaymentWithAllocations> {
        std::optional<Payment> payment = dao->findPayment(c, id);
        // A missing payment is an empty result here, while softDelete() throws for one.
        if (!payment) return std::nullopt;
        return PaymentWithAllocations{std::move(*payment), dao->allocationsForPayment(c, id)};
    });
}

PaymentPage LocalPaymentRepository::paymentPage(const LedgerDao& dao, Connection& c,
                                               const std::optional<QString>& customerId, const ListWindow& window) {
    // With a customer, its index leads ("+p.shop_id" keeps the planner off
    // the shop-and-date index).
    QString where = QStringLiteral("%1 = ?1 AND p.deleted_at IS NULL")
                        .arg(customerId ? QStringLiteral("+p.shop_id") : QStringLiteral("p.shop_id"));
    SqlParams params{dao.shopId()};
    if (customerId) {
        where += QStringLiteral(" AND p.customer_id = ?2");
        params.emplace_back(*customerId);
    }

    // Rows come newest day first; a day key sorts like its date, so equal
    // keys are adjacent and one pass groups them.
    PaymentPage page;
    QString currentKey;
    page.more = forEachInWindow(
        c,
        QStringLiteral("SELECT p.*, c.full_name AS customer_name FROM payments p "
                       "LEFT OUTER JOIN customers c ON c.id = p.customer_id WHERE ") +
            where,
        params, {QStringLiteral("p.payment_date"), QStringLiteral("p.created_at"), QStringLiteral("p.id")}, window,
        [&](const RowView& row) {
            const QString key = row.text("payment_date");
            // The empty check opens the first group, so last() below has a day to return. Rows of
            // 5 March, 5 March and 4 March give two groups, of two items and one.
            if (page.days.isEmpty() || key != currentKey) {
                currentKey = key;
                page.days.append(PaymentDayGroup{parseDay(key), {}});
            }
            // The outer join keeps a payment whose customer row is missing; its name is then null
            // and a dash stands in.
            const std::optional<QString> name = row.optText("customer_name");
            page.days.last().items.append(
                PaymentListItem{LedgerRows::paymentFrom(row), name.value_or(QStringLiteral("\u2014"))});
        });
    // Only the last day can be cut by the page; its header shows the day.
    if (page.more && !page.days.isEmpty()) {
        // Added only after the page query has run, and numbered by the list's new size: ?2 for the
        // whole shop, ?3 with a customer. If the page stops after three of a day's five payments
        // of 100, this query gives 500, not the 300 loaded.
        params.emplace_back(currentKey);
        const std::optional<SqlValue> total =
            c.scalar(QStringLiteral("SELECT %1 FROM payments p WHERE %2 AND p.payment_date = ?%3")
                         .arg(ledgerSql::sum(QStringLiteral("p.amount")), where)
                         .arg(params.size()),
                     params);
        page.days.last().dayTotal = total && !total->isNull() ? total->toInteger() : 0;
    }
    return page;
}

WatchPtr<PaymentPage> LocalPaymentRepository::watchPayments(const std::optional<QString>& customerId,
                                                            const ListWindow& window) const {
    // Customers are watched too, because the rows show names joined from that table and a rename
    // must refresh the list.
    return db().watch({QStringLiteral("payments"), QStringLiteral("customers")},
                      [dao = daoPtr(), customerId, window](Connection& c) {
                          return paymentPage(*dao, c, customerId, window);
                      });
}

}  // namespace borvik
