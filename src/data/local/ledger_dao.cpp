#include "data/local/ledger_dao.h"

#include "core/utils/app_date.h"
#include "core/utils/clock.h"
#include "core/utils/ids.h"
#include "data/local/allocation.h"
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

Customer LedgerDao::customerFrom(const RowView& row) {
    Customer c;
    c.id = row.text(QStringLiteral("id"));
    c.shopId = row.text(QStringLiteral("shop_id"));
    c.fullName = row.text(QStringLiteral("full_name"));
    c.phone = optText(row, "phone");
    c.address = optText(row, "address");
    c.note = optText(row, "note");
    c.tags = decodeTags(optText(row, "tags"));
    c.isArchived = row.integer(QStringLiteral("is_archived")) != 0;
    c.creditLimit = row.optInteger(QStringLiteral("credit_limit"));
    c.createdAt = instant(row, "created_at");
    c.updatedAt = instant(row, "updated_at");
    return c;
}

Debt LedgerDao::debtFrom(const RowView& row) {
    Debt d;
    d.id = row.text(QStringLiteral("id"));
    d.customerId = row.text(QStringLiteral("customer_id"));
    d.number = row.optInteger(QStringLiteral("number"));
    d.amount = row.integer(QStringLiteral("amount"));
    d.remaining = row.integer(QStringLiteral("remaining"));
    d.description = optText(row, "description");
    d.debtDate = parseDay(row.text(QStringLiteral("debt_date")));
    d.dueDate = dayOrNull(optText(row, "due_date"));
    d.status = parseDebtStatus(row.text(QStringLiteral("status")));
    d.createdAt = instant(row, "created_at");
    d.updatedAt = instant(row, "updated_at");
    d.kind = parseDebtKind(optText(row, "kind"));
    return d;
}

DebtItem LedgerDao::debtItemFrom(const RowView& row) {
    DebtItem item;
    item.name = row.text(QStringLiteral("name"));
    item.qtyMilli = row.integer(QStringLiteral("qty_milli"));
    item.unit = optText(row, "unit");
    item.price = row.integer(QStringLiteral("price"));
    item.total = row.integer(QStringLiteral("total"));
    return item;
}

Installment LedgerDao::installmentFrom(const RowView& row) {
    return Installment{row.text(QStringLiteral("id")), row.text(QStringLiteral("debt_id")),
                       parseDay(row.text(QStringLiteral("due_date"))), row.integer(QStringLiteral("amount"))};
}

Payment LedgerDao::paymentFrom(const RowView& row) {
    Payment p;
    p.id = row.text(QStringLiteral("id"));
    p.customerId = row.text(QStringLiteral("customer_id"));
    p.amount = row.integer(QStringLiteral("amount"));
    p.paymentDate = parseDay(row.text(QStringLiteral("payment_date")));
    p.method = parsePaymentMethod(row.text(QStringLiteral("method")));
    p.note = optText(row, "note");
    p.createdAt = instant(row, "created_at");
    p.updatedAt = instant(row, "updated_at");
    return p;
}

PaymentAllocation LedgerDao::allocationFrom(const RowView& row) {
    return PaymentAllocation{row.text(QStringLiteral("id")), row.text(QStringLiteral("debt_id")),
                             row.integer(QStringLiteral("amount")), instant(row, "created_at")};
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
    QString sql = QStringLiteral("SELECT * FROM debts WHERE shop_id = ?1 AND deleted_at IS NULL");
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
        QString id;
        qint64 amount;
        qint64 remaining;
        QString status;
    };
    QList<StoredDebt> stored;
    QList<AllocatableDebt> debts;
    c.forEachRow(kAllocatableDebts, {customerId, m_shopId}, [&](const RowView& row) {
        const QString id = row.text(QStringLiteral("id"));
        const qint64 amount = row.integer(QStringLiteral("amount"));
        stored.append({id, amount, row.integer(QStringLiteral("remaining")), row.text(QStringLiteral("status"))});
        debts.append({id, amount, parseDay(row.text(QStringLiteral("debt_date"))), instant(row, "created_at")});
    });
    QList<AllocatablePayment> payments;
    c.forEachRow(kAllocatablePayments, {customerId, m_shopId}, [&](const RowView& row) {
        payments.append({row.text(QStringLiteral("id")), row.integer(QStringLiteral("amount")),
                         parseDay(row.text(QStringLiteral("payment_date"))), instant(row, "created_at")});
    });
    const AllocationResult result = allocateFifo(debts, payments);

    QList<ExistingAllocation> existing;
    c.forEachRow(kExistingAllocations, {customerId}, [&](const RowView& row) {
        existing.append({row.text(QStringLiteral("payment_id")), row.text(QStringLiteral("debt_id")),
                         row.text(QStringLiteral("id")), row.integer(QStringLiteral("amount"))});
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
    for (const StoredDebt& debt : stored) {
        const qint64 remaining = result.remaining.value(debt.id, debt.amount);
        const QString status = toName(statusFor(remaining, debt.amount));
        if (remaining == debt.remaining && status == debt.status) continue;
        c.execute(kUpdateDerivedDebt, {debt.id, remaining, status, now});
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
