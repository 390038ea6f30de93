#include "data/local/ledger_dao.h"

#include "core/utils/app_date.h"
#include "core/utils/clock.h"
#include "core/utils/ids.h"
#include "data/local/allocation.h"
#include "data/local/tables.h"
#include "data/sync/sync_queue_dao.h"

namespace borvik {

namespace {

const QString kSelectCustomer = QStringLiteral(
    "SELECT * FROM customers WHERE id = ?1 AND shop_id = ?2 AND deleted_at IS NULL");
const QString kSelectDebt = QStringLiteral(
    "SELECT * FROM debts WHERE id = ?1 AND shop_id = ?2 AND deleted_at IS NULL");
const QString kSelectItems = QStringLiteral(
    "SELECT * FROM debt_items WHERE debt_id = ?1 AND deleted_at IS NULL");
const QString kSelectInstallments = QStringLiteral(
    "SELECT * FROM debt_installments WHERE debt_id = ?1 AND deleted_at IS NULL ORDER BY due_date ASC");
const QString kSelectPayment = QStringLiteral(
    "SELECT * FROM payments WHERE id = ?1 AND shop_id = ?2 AND deleted_at IS NULL");
const QString kAllocationsOfPayment = QStringLiteral(
    "SELECT * FROM payment_allocations WHERE payment_id = ?1 AND deleted_at IS NULL ORDER BY created_at ASC");
const QString kAllocationsOfDebt = QStringLiteral(
    "SELECT * FROM payment_allocations WHERE debt_id = ?1 AND deleted_at IS NULL ORDER BY created_at ASC");
const QString kDebtHasPayments = QStringLiteral(
    "SELECT 1 FROM payment_allocations WHERE debt_id = ?1 AND deleted_at IS NULL LIMIT 1");
const QString kBalance = QStringLiteral(
    "SELECT (    COALESCE((SELECT SUM(d.amount) FROM debts d\n"
    "              WHERE d.customer_id = c.id AND d.deleted_at IS NULL\n"
    "                AND d.status <> 'cancelled'), 0)\n"
    "  - COALESCE((SELECT SUM(p.amount) FROM payments p\n"
    "              WHERE p.customer_id = c.id AND p.deleted_at IS NULL), 0)\n"
    "  ) AS balance FROM customers c WHERE c.id = ?1 AND c.shop_id = ?2");
const QString kPhoneTaken = QStringLiteral(
    "SELECT 1 FROM customers WHERE shop_id = ?1 AND deleted_at IS NULL AND phone = ?2 "
    "AND (?3 IS NULL OR id <> ?3) LIMIT 1");
const QString kCustomerNames = QStringLiteral(
    "SELECT id, full_name FROM customers WHERE shop_id = ?1 AND deleted_at IS NULL");
const QString kInstallmentsOfShop = QStringLiteral(
    "SELECT * FROM debt_installments WHERE shop_id = ?1 AND deleted_at IS NULL ORDER BY due_date ASC");

// The recompute's reads: one customer's rows through the customer indices.
// "+shop_id" keeps the planner off the shop-and-date index, which without
// statistics it would otherwise pick and then walk every row of the shop.
const QString kAllocatableDebts = QStringLiteral(
    "SELECT id, amount, remaining, status, debt_date, created_at FROM debts "
    "WHERE customer_id = ?1 AND +shop_id = ?2 AND deleted_at IS NULL AND NOT status = 'cancelled'");
const QString kAllocatablePayments = QStringLiteral(
    "SELECT id, amount, payment_date, created_at FROM payments "
    "WHERE customer_id = ?1 AND +shop_id = ?2 AND deleted_at IS NULL");
// Allocations of the customer's payments, deleted payments included, so
// that their shares are removed.
const QString kExistingAllocations = QStringLiteral(
    "SELECT a.id, a.payment_id, a.debt_id, a.amount FROM payment_allocations a "
    "INNER JOIN payments p ON p.id = a.payment_id "
    "WHERE p.customer_id = ?1 AND a.deleted_at IS NULL ORDER BY a.created_at ASC, a.rowid ASC");
const QString kInsertAllocation = QStringLiteral(
    "INSERT INTO payment_allocations (id, shop_id, created_at, updated_at, payment_id, debt_id, amount) "
    "VALUES (?1, ?2, ?3, ?3, ?4, ?5, ?6)");
const QString kUpdateAllocation = QStringLiteral(
    "UPDATE payment_allocations SET amount = ?2, updated_at = ?3, is_synced = 0 WHERE id = ?1");
const QString kDeleteAllocation = QStringLiteral(
    "UPDATE payment_allocations SET deleted_at = ?2, updated_at = ?2, is_synced = 0 WHERE id = ?1");
const QString kUpdateDerivedDebt = QStringLiteral(
    "UPDATE debts SET remaining = ?2, status = ?3, updated_at = ?4, is_synced = 0 WHERE id = ?1");

const QString kInsertAudit = QStringLiteral(
    "INSERT INTO audit_logs (id, shop_id, created_at, updated_at, user_id, entity_type, entity_id, action, "
    "old_data, new_data) VALUES (?1, ?2, ?3, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");

std::optional<QString> optText(const RowView& row, const char* name) {
    return row.optText(QString::fromLatin1(name));
}

QDateTime instant(const RowView& row, const char* name) {
    return instantFromSeconds(row.integer(QString::fromLatin1(name)));
}

QString compactJson(const nlohmann::ordered_json& map) {
    return QString::fromStdString(map.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict));
}

DebtStatus statusFor(qint64 remaining, qint64 amount) {
    if (remaining <= 0) return DebtStatus::closed;
    return remaining < amount ? DebtStatus::partial : DebtStatus::open;
}

}  // namespace

LedgerDao::LedgerDao(AppDatabase& db, QString shopId, QString userId)
    : m_db(&db), m_shopId(std::move(shopId)), m_userId(std::move(userId)) {}

// ---- mappers -------------------------------------------------------------------

QStringList LedgerDao::decodeTags(const std::optional<QString>& text) {
    QStringList tags;
    if (!text || text->isEmpty() || *text == QLatin1String("[]")) return tags;
    // The app writes only JSON arrays here; anything else reads as no tags
    // rather than hiding the customer.
    const nlohmann::json parsed = nlohmann::json::parse(text->toStdString(), nullptr, false);
    if (!parsed.is_array()) return tags;
    for (const nlohmann::json& element : parsed) {
        tags << (element.is_string() ? QString::fromStdString(element.get<std::string>())
                                     : QString::fromStdString(element.dump()));
    }
    return tags;
}

std::optional<QDate> LedgerDao::dayOrNull(const std::optional<QString>& key) {
    if (!key) return std::nullopt;
    return parseDay(*key);
}

// Custom SQL results go through the typed mapping by column name, so the
// two kinds of reads cannot drift apart; extra columns are ignored.
Customer LedgerDao::customerFrom(const RowView& row) {
    return customerFromRow(tables().customers.map(row));
}

Debt LedgerDao::debtFrom(const RowView& row) {
    return debtFromRow(tables().debts.map(row));
}

DebtItem LedgerDao::debtItemFrom(const RowView& row) {
    return debtItemFromRow(tables().debtItems.map(row));
}

Installment LedgerDao::installmentFrom(const RowView& row) {
    return installmentFromRow(tables().debtInstallments.map(row));
}

Payment LedgerDao::paymentFrom(const RowView& row) {
    return paymentFromRow(tables().payments.map(row));
}

PaymentAllocation LedgerDao::allocationFrom(const RowView& row) {
    return allocationFromRow(tables().paymentAllocations.map(row));
}

Customer LedgerDao::customerFromRow(const CustomerRow& row) {
    return Customer{row.id,         row.shopId,     row.fullName,    row.phone,     row.address,  row.note,
                    decodeTags(row.tags), row.isArchived, row.creditLimit, row.createdAt, row.updatedAt};
}

Debt LedgerDao::debtFromRow(const DebtRow& row, QList<DebtItem> items, QList<Installment> installments) {
    Debt d;
    d.id = row.id;
    d.customerId = row.customerId;
    d.number = row.number;
    d.amount = row.amount;
    d.remaining = row.remaining;
    d.description = row.description;
    d.debtDate = parseDay(row.debtDate);
    d.dueDate = dayOrNull(row.dueDate);
    d.status = parseDebtStatus(row.status);
    d.createdAt = row.createdAt;
    d.updatedAt = row.updatedAt;
    d.kind = parseDebtKind(row.kind);
    d.items = std::move(items);
    d.installments = std::move(installments);
    return d;
}

DebtItem LedgerDao::debtItemFromRow(const DebtItemRow& row) {
    return DebtItem{row.name, row.qtyMilli, row.unit, row.price, row.total};
}

Installment LedgerDao::installmentFromRow(const DebtInstallmentRow& row) {
    return Installment{row.id, row.debtId, parseDay(row.dueDate), row.amount};
}

Payment LedgerDao::paymentFromRow(const PaymentRow& row) {
    return Payment{row.id,   row.customerId, row.amount, parseDay(row.paymentDate), parsePaymentMethod(row.method),
                   row.note, row.createdAt,  row.updatedAt};
}

PaymentAllocation LedgerDao::allocationFromRow(const PaymentAllocationRow& row) {
    return PaymentAllocation{row.id, row.debtId, row.amount, row.createdAt};
}

// ---- single reads ----------------------------------------------------------------

std::optional<Customer> LedgerDao::findCustomer(Connection& c, const QString& id) const {
    std::optional<Customer> out;
    c.forEachRow(kSelectCustomer, {id, m_shopId}, [&](const RowView& row) { out = customerFrom(row); });
    return out;
}

std::optional<Debt> LedgerDao::findDebt(Connection& c, const QString& id) const {
    std::optional<Debt> out;
    c.forEachRow(kSelectDebt, {id, m_shopId}, [&](const RowView& row) { out = debtFrom(row); });
    if (!out) return out;
    c.forEachRow(kSelectItems, {id}, [&](const RowView& row) { out->items.append(debtItemFrom(row)); });
    out->installments = installmentsForDebt(c, id);
    return out;
}

QList<Installment> LedgerDao::installmentsForDebt(Connection& c, const QString& debtId) const {
    QList<Installment> out;
    c.forEachRow(kSelectInstallments, {debtId}, [&](const RowView& row) { out.append(installmentFrom(row)); });
    return out;
}

std::optional<Payment> LedgerDao::findPayment(Connection& c, const QString& id) const {
    std::optional<Payment> out;
    c.forEachRow(kSelectPayment, {id, m_shopId}, [&](const RowView& row) { out = paymentFrom(row); });
    return out;
}

QList<PaymentAllocation> LedgerDao::allocationsForPayment(Connection& c, const QString& paymentId) const {
    QList<PaymentAllocation> out;
    c.forEachRow(kAllocationsOfPayment, {paymentId}, [&](const RowView& row) { out.append(allocationFrom(row)); });
    return out;
}

QList<PaymentAllocation> LedgerDao::allocationsForDebt(Connection& c, const QString& debtId) const {
    QList<PaymentAllocation> out;
    c.forEachRow(kAllocationsOfDebt, {debtId}, [&](const RowView& row) { out.append(allocationFrom(row)); });
    return out;
}

bool LedgerDao::debtHasPayments(Connection& c, const QString& debtId) const {
    return c.scalar(kDebtHasPayments, {debtId}).has_value();
}

qint64 LedgerDao::balanceOf(Connection& c, const QString& customerId) const {
    const std::optional<SqlValue> value = c.scalar(kBalance, {customerId, m_shopId});
    return value && !value->isNull() ? value->toInteger() : 0;
}

bool LedgerDao::phoneTaken(Connection& c, const QString& phone, const std::optional<QString>& exceptId) const {
    return c.scalar(kPhoneTaken, {m_shopId, phone, SqlValue(exceptId)}).has_value();
}

QList<QPair<QString, QString>> LedgerDao::customerNames(Connection& c) const {
    QList<QPair<QString, QString>> out;
    c.forEachRow(kCustomerNames, {m_shopId}, [&](const RowView& row) {
        out.append({row.text(QStringLiteral("id")), row.text(QStringLiteral("full_name"))});
    });
    return out;
}

QFuture<std::optional<Customer>> LedgerDao::findCustomer(const QString& id) const {
    return read([id](const LedgerDao& dao, Connection& c) { return dao.findCustomer(c, id); });
}
QFuture<std::optional<Debt>> LedgerDao::findDebt(const QString& id) const {
    return read([id](const LedgerDao& dao, Connection& c) { return dao.findDebt(c, id); });
}
QFuture<QList<Installment>> LedgerDao::installmentsForDebt(const QString& debtId) const {
    return read([debtId](const LedgerDao& dao, Connection& c) { return dao.installmentsForDebt(c, debtId); });
}
QFuture<std::optional<Payment>> LedgerDao::findPayment(const QString& id) const {
    return read([id](const LedgerDao& dao, Connection& c) { return dao.findPayment(c, id); });
}
QFuture<QList<PaymentAllocation>> LedgerDao::allocationsForPayment(const QString& paymentId) const {
    return read([paymentId](const LedgerDao& dao, Connection& c) { return dao.allocationsForPayment(c, paymentId); });
}
QFuture<QList<PaymentAllocation>> LedgerDao::allocationsForDebt(const QString& debtId) const {
    return read([debtId](const LedgerDao& dao, Connection& c) { return dao.allocationsForDebt(c, debtId); });
}
QFuture<bool> LedgerDao::debtHasPayments(const QString& debtId) const {
    return read([debtId](const LedgerDao& dao, Connection& c) { return dao.debtHasPayments(c, debtId); });
}
QFuture<qint64> LedgerDao::balanceOf(const QString& customerId) const {
    return read([customerId](const LedgerDao& dao, Connection& c) { return dao.balanceOf(c, customerId); });
}
QFuture<bool> LedgerDao::phoneTaken(const QString& phone, const std::optional<QString>& exceptId) const {
    return read([phone, exceptId](const LedgerDao& dao, Connection& c) { return dao.phoneTaken(c, phone, exceptId); });
}
QFuture<QList<QPair<QString, QString>>> LedgerDao::customerNames() const {
    return read([](const LedgerDao& dao, Connection& c) { return dao.customerNames(c); });
}

// ---- watched lists ---------------------------------------------------------------

QList<CustomerListItem> LedgerDao::customerList(Connection& c, CustomerFilter filter, const QString& search,
                                                CustomerSort sort) const {
    SqlParams params{m_shopId};
    QStringList inner{QStringLiteral("c.shop_id = ?1 AND c.deleted_at IS NULL"),
                      filter == CustomerFilter::archived ? QStringLiteral("c.is_archived = 1")
                                                         : QStringLiteral("c.is_archived = 0")};
    const QString needle = search.trimmed();
    if (!needle.isEmpty()) {
        // Typed "%" and "_" act as wildcards, as in every LIKE search here.
        params.emplace_back(QStringLiteral("%") + needle + QStringLiteral("%"));
        inner << QStringLiteral("(c.full_name LIKE ?2 OR c.phone LIKE ?2)");
    }
    params.emplace_back(qint64(500));
    const int limitIndex = int(params.size());

    QString outerWhere;
    if (filter == CustomerFilter::debtors) outerWhere = QStringLiteral(" WHERE balance > 0");
    if (filter == CustomerFilter::advance) outerWhere = QStringLiteral(" WHERE balance < 0");
    QString order;
    switch (sort) {
    case CustomerSort::balance: order = QStringLiteral("balance DESC, full_name ASC"); break;
    case CustomerSort::name: order = QStringLiteral("full_name COLLATE NOCASE ASC"); break;
    case CustomerSort::lastActivity: order = QStringLiteral("last_activity DESC, full_name ASC"); break;
    }

    const QString sql =
        QStringLiteral(
            "SELECT * FROM (SELECT c.*, COALESCE(d.total, 0) - COALESCE(p.total, 0) AS balance, "
            "MAX(c.created_at, COALESCE(d.last_at, c.created_at), COALESCE(p.last_at, c.created_at)) "
            "AS last_activity, d.last_day AS last_debt_day, p.last_day AS last_payment_day "
            "FROM customers c "
            "LEFT JOIN (SELECT customer_id, SUM(CASE WHEN status <> 'cancelled' THEN amount ELSE 0 END) AS total, "
            "MAX(created_at) AS last_at, MAX(debt_date) AS last_day FROM debts WHERE deleted_at IS NULL "
            "GROUP BY customer_id) d ON d.customer_id = c.id "
            "LEFT JOIN (SELECT customer_id, SUM(amount) AS total, MAX(created_at) AS last_at, "
            "MAX(payment_date) AS last_day FROM payments WHERE deleted_at IS NULL GROUP BY customer_id) p "
            "ON p.customer_id = c.id WHERE ") +
        inner.join(QStringLiteral(" AND ")) + QStringLiteral(")") + outerWhere + QStringLiteral(" ORDER BY ") +
        order + QStringLiteral(" LIMIT ?%1").arg(limitIndex);

    QList<CustomerListItem> out;
    c.forEachRow(sql, params, [&](const RowView& row) {
        CustomerListItem item;
        item.customer = customerFrom(row);
        item.balance = row.integer(QStringLiteral("balance"));
        item.lastActivity = instant(row, "last_activity");
        item.lastDebtDay = dayOrNull(optText(row, "last_debt_day"));
        item.lastPaymentDay = dayOrNull(optText(row, "last_payment_day"));
        out.append(std::move(item));
    });
    return out;
}

QList<Debt> LedgerDao::debtList(Connection& c, const std::optional<QString>& customerId, DebtFilter filter,
                                const QDate& today) const {
    // One customer's debts go through the customer index ("+shop_id" keeps
    // the planner from walking the whole shop by date instead).
    QString sql = customerId ? QStringLiteral("SELECT * FROM debts WHERE +shop_id = ?1 AND deleted_at IS NULL")
                             : QStringLiteral("SELECT * FROM debts WHERE shop_id = ?1 AND deleted_at IS NULL");
    SqlParams params{m_shopId};
    if (customerId) {
        params.emplace_back(*customerId);
        sql += QStringLiteral(" AND customer_id = ?%1").arg(params.size());
    }
    switch (filter) {
    case DebtFilter::all: break;
    case DebtFilter::open:
    case DebtFilter::partial:
    case DebtFilter::closed:
    case DebtFilter::cancelled: {
        const DebtStatus status = filter == DebtFilter::open      ? DebtStatus::open
                                  : filter == DebtFilter::partial ? DebtStatus::partial
                                  : filter == DebtFilter::closed  ? DebtStatus::closed
                                                                  : DebtStatus::cancelled;
        params.emplace_back(toName(status));
        sql += QStringLiteral(" AND status = ?%1").arg(params.size());
        break;
    }
    case DebtFilter::overdue:
        params.emplace_back(dayKey(today));
        sql += QStringLiteral(" AND due_date IS NOT NULL AND due_date < ?%1 AND status IN ('open', 'partial')")
                   .arg(params.size());
        break;
    }
    sql += QStringLiteral(" ORDER BY debt_date DESC, created_at DESC");
    QList<Debt> out;
    c.forEachRow(sql, params, [&](const RowView& row) { out.append(debtFrom(row)); });
    return out;
}

WatchPtr<QList<CustomerListItem>> LedgerDao::watchCustomers(CustomerFilter filter, const QString& search,
                                                            CustomerSort sort) const {
    return m_db->watch({QStringLiteral("customers"), QStringLiteral("debts"), QStringLiteral("payments")},
                       [dao = *this, filter, search, sort](Connection& c) {
                           return dao.customerList(c, filter, search, sort);
                       });
}

WatchPtr<QList<Debt>> LedgerDao::watchDebts(const std::optional<QString>& customerId, DebtFilter filter) const {
    // Today is taken once: a watch kept open past midnight keeps its day
    // until it is made again.
    const QDate today = Clock::today();
    return m_db->watch({QStringLiteral("debts")}, [dao = *this, customerId, filter, today](Connection& c) {
        return dao.debtList(c, customerId, filter, today);
    });
}

WatchPtr<QList<Installment>> LedgerDao::watchInstallments() const {
    return m_db->watch({QStringLiteral("debt_installments")}, [shopId = m_shopId](Connection& c) {
        QList<Installment> out;
        c.forEachRow(kInstallmentsOfShop, {shopId}, [&](const RowView& row) { out.append(installmentFrom(row)); });
        return out;
    });
}

// ---- writes ------------------------------------------------------------------------

void LedgerDao::writeAudit(Connection& c, const QString& entityType, const QString& entityId, const QString& action,
                           const std::optional<Map>& before, const std::optional<Map>& after) const {
    const QDateTime now = Clock::nowUtc();
    c.execute(kInsertAudit, {newId(), m_shopId, now, m_userId, entityType, entityId, action,
                             before ? SqlValue(compactJson(*before)) : SqlValue(),
                             after ? SqlValue(compactJson(*after)) : SqlValue()});
}

LedgerDao::Map LedgerDao::diffMaps(const Map& before, const Map& after) {
    Map out = Map::object();
    for (auto it = after.begin(); it != after.end(); ++it) {
        const auto old = before.find(it.key());
        if (old == before.end() || *old != it.value()) {
            out[it.key()] = it.value();
        }
    }
    return out;
}

void LedgerDao::enqueueSync(Connection& c, const QString& rowId, const QString& op, const QString& table) const {
    SyncQueueDao(*m_db).enqueueRow(c, rowId, op, table);
}

qint64 LedgerDao::nextVersion(Connection& c, const QString& table, const QString& id) {
    // The table name comes from this code, never from outside input.
    const std::optional<SqlValue> stored =
        c.scalar(QStringLiteral("SELECT version FROM \"%1\" WHERE id = ?1").arg(table), {id});
    return stored && !stored->isNull() ? stored->toInteger() + 1 : 2;
}

void LedgerDao::recomputeAllocations(Connection& c, const QString& customerId) const {
    struct StoredDebt {
        qint64 remaining;
        QString status;
    };
    QList<StoredDebt> stored;
    QList<AllocatableDebt> debts;
    {
        Statement statement = c.prepare(kAllocatableDebts);
        statement.bindAll({customerId, m_shopId});
        int id = -1, amount = -1, remaining = -1, status = -1, day = -1, created = -1;
        while (statement.step()) {
            const RowView& row = statement.row();
            if (id < 0) {
                id = row.requireIndex(QStringLiteral("id"));
                amount = row.requireIndex(QStringLiteral("amount"));
                remaining = row.requireIndex(QStringLiteral("remaining"));
                status = row.requireIndex(QStringLiteral("status"));
                day = row.requireIndex(QStringLiteral("debt_date"));
                created = row.requireIndex(QStringLiteral("created_at"));
            }
            stored.append({row.integer(remaining), row.text(status)});
            debts.append({row.text(id), row.integer(amount), parseDay(row.text(day)),
                          instantFromSeconds(row.integer(created))});
        }
    }
    QList<AllocatablePayment> payments;
    c.forEachRow(kAllocatablePayments, {customerId, m_shopId}, [&](const RowView& row) {
        payments.append({row.text(QStringLiteral("id")), row.integer(QStringLiteral("amount")),
                         parseDay(row.text(QStringLiteral("payment_date"))), instant(row, "created_at")});
    });
    const AllocationResult result = allocateFifo(debts, payments);

    QList<ExistingAllocation> existing;
    c.forEachRow(kExistingAllocations, {customerId}, [&](const RowView& row) {
        existing.append({row.text(1), row.text(2), row.text(0), row.integer(3)});
    });
    const AllocationDiff diff = diffAllocations(existing, result.lines);

    const QDateTime now = Clock::nowUtc();
    for (const AllocationLine& line : diff.inserts) {
        c.execute(kInsertAllocation, {newId(), m_shopId, now, line.paymentId, line.debtId, line.amount});
    }
    for (const auto& [rowId, amount] : diff.updates) {
        c.execute(kUpdateAllocation, {rowId, amount, now});
    }
    for (const QString& rowId : diff.deletes) {
        c.execute(kDeleteAllocation, {rowId, now});
    }
    for (qsizetype i = 0; i < debts.size(); ++i) {
        const AllocatableDebt& debt = debts[i];
        const qint64 remaining = result.remaining.value(debt.id, debt.amount);
        const DebtStatus status = statusFor(remaining, debt.amount);
        if (remaining == stored[i].remaining && stored[i].status == toName(status)) continue;
        c.execute(kUpdateDerivedDebt, {debt.id, remaining, toName(status), now});
    }
}

QFuture<void> LedgerDao::writeAudit(const QString& entityType, const QString& entityId, const QString& action,
                                    const std::optional<Map>& before, const std::optional<Map>& after) const {
    return m_db->transaction([dao = *this, entityType, entityId, action, before, after](Connection& c) {
        dao.writeAudit(c, entityType, entityId, action, before, after);
    });
}

QFuture<void> LedgerDao::recomputeAllocations(const QString& customerId) const {
    return m_db->transaction([dao = *this, customerId](Connection& c) { dao.recomputeAllocations(c, customerId); });
}

}  // namespace borvik
