#include "data/repositories/local_payment_repository.h"

#include "core/errors/app_exception.h"
#include "core/utils/app_date.h"
#include "core/utils/clock.h"
#include "core/utils/ids.h"

namespace borvik {

LocalPaymentRepository::LocalPaymentRepository(std::shared_ptr<const LedgerDao> dao)
    : LocalRepositoryBase(std::move(dao)) {}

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
        if (!dao->findCustomer(c, customerId)) throw CustomerNotFoundException();
        dao->ensureTotalsFit(c, customerId, 0, amount);
        const QString id = newId();
        const QDateTime now = Clock::nowUtc();
        PaymentsCompanion row =
            PaymentsCompanion::insert(id, dao->shopId(), now, now, customerId, amount, dayKey(paymentDate));
        row.method = toName(method);
        row.note = note;
        row.createdBy = dao->userId();
        dao->db().payments().insert(c, row);

        dao->recomputeAllocations(c, customerId);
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
        result.unapplied = amount - placed;
        result.balance = dao->balanceOf(c, customerId);
        return result;
    });
}

QFuture<void> LocalPaymentRepository::softDelete(const QString& id) {
    return db().transaction([dao = daoPtr(), id](Connection& c) {
        const std::optional<Payment> stored = dao->findPayment(c, id);
        if (!stored) throw UnknownException();
        const QDateTime now = Clock::nowUtc();
        PaymentsCompanion row;
        row.deletedAt = now;
        LedgerDao::writeChange(c, dao->db().payments(), id, row, now);
        dao->recomputeAllocations(c, stored->customerId);
        dao->writeAudit(c, QStringLiteral("payment"), id, QStringLiteral("delete"), auditMap(*stored), std::nullopt);
        dao->enqueueSync(c, id, QStringLiteral("delete"), QStringLiteral("payments"));
    });
}

QFuture<std::optional<PaymentWithAllocations>> LocalPaymentRepository::findWithAllocations(const QString& id) const {
    return db().read([dao = daoPtr(), id](Connection& c) -> std::optional<PaymentWithAllocations> {
        std::optional<Payment> payment = dao->findPayment(c, id);
        if (!payment) return std::nullopt;
        return PaymentWithAllocations{std::move(*payment), dao->allocationsForPayment(c, id)};
    });
}

QList<PaymentDayGroup> LocalPaymentRepository::paymentDays(const LedgerDao& dao, Connection& c,
                                                           const std::optional<QString>& customerId) {
    // With a customer, its index leads ("+p.shop_id" keeps the planner off
    // the shop-and-date index).
    QString sql = QStringLiteral(
        "SELECT p.*, c.full_name AS customer_name FROM payments p LEFT OUTER JOIN customers c ON c.id = p.customer_id "
        "WHERE %1 = ?1 AND p.deleted_at IS NULL")
                      .arg(customerId ? QStringLiteral("+p.shop_id") : QStringLiteral("p.shop_id"));
    SqlParams params{dao.shopId()};
    if (customerId) {
        sql += QStringLiteral(" AND p.customer_id = ?2");
        params.emplace_back(*customerId);
    }
    sql += QStringLiteral(" ORDER BY p.payment_date DESC, p.created_at DESC");

    // Rows come newest day first; a day key sorts like its date, so equal
    // keys are adjacent and one pass groups them.
    QList<PaymentDayGroup> groups;
    QString currentKey;
    c.forEachRow(sql, params, [&](const RowView& row) {
        const QString key = row.text(QStringLiteral("payment_date"));
        if (groups.isEmpty() || key != currentKey) {
            currentKey = key;
            groups.append(PaymentDayGroup{parseDay(key), {}});
        }
        const std::optional<QString> name = row.optText(QStringLiteral("customer_name"));
        groups.last().items.append(PaymentListItem{LedgerRows::paymentFrom(row), name.value_or(QStringLiteral("\u2014"))});
    });
    return groups;
}

WatchPtr<QList<PaymentDayGroup>> LocalPaymentRepository::watchPayments(const std::optional<QString>& customerId) const {
    return db().watch({QStringLiteral("payments"), QStringLiteral("customers")},
                      [dao = daoPtr(), customerId](Connection& c) { return paymentDays(*dao, c, customerId); });
}

}  // namespace borvik
