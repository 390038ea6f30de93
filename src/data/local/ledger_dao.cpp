#include "data/local/ledger_dao.h"

#include "core/utils/app_date.h"
#include "core/utils/clock.h"
#include "core/utils/ids.h"
#include "core/utils/allocation.h"
#include "data/local/tables.h"
#include "data/sync/sync_queue_dao.h"

#include <QHash>

#include <algorithm>
#include <cstring>
#include <vector>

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

// ---- the customers list
// One customer's row of the list while it is built: what the order needs.
struct ListCandidate {
    QByteArray id;
    QByteArray name;  // as stored (UTF-8), compared the way SQLite compares text
    qint64 balance = 0;
    qint64 lastAt = 0;  // the latest creation instant of the customer and its live rows
    CustomerListItem item;  // filled by readListItem
};

constexpr qsizetype kCustomerListLimit = 500;

// The sort keys of every customer, each from one grouped pass over a
// customer index that covers it; only the keys the order and filter need
// are read. Cancelled debts count for the activity, not for the balance.
const QString kListDebtSums = QStringLiteral(
    "SELECT customer_id, SUM(amount) FROM debts WHERE deleted_at IS NULL AND status <> 'cancelled' "
    "GROUP BY customer_id");
const QString kListPaymentSums = QStringLiteral(
    "SELECT customer_id, SUM(amount) FROM payments WHERE deleted_at IS NULL GROUP BY customer_id");
const QString kListDebtLastAt = QStringLiteral(
    "SELECT customer_id, MAX(created_at) FROM debts WHERE deleted_at IS NULL GROUP BY customer_id");
const QString kListPaymentLastAt = QStringLiteral(
    "SELECT customer_id, MAX(created_at) FROM payments WHERE deleted_at IS NULL GROUP BY customer_id");
// One listed customer in full (?1): its row with the sum, latest creation
// and latest day of its live debts and payments.
const QString kListRowOfOne = QStringLiteral(
    "SELECT c.*, d.total AS debt_total, d.last_at AS debt_last_at, d.last_day AS last_debt_day, "
    "p.total AS paid_total, p.last_at AS paid_last_at, p.last_day AS last_payment_day FROM customers c, "
    "(SELECT SUM(CASE WHEN status <> 'cancelled' THEN amount ELSE 0 END) AS total, MAX(created_at) AS last_at, "
    "MAX(debt_date) AS last_day FROM debts WHERE customer_id = ?1 AND deleted_at IS NULL) d, "
    "(SELECT SUM(amount) AS total, MAX(created_at) AS last_at, MAX(payment_date) AS last_day FROM payments "
    "WHERE customer_id = ?1 AND deleted_at IS NULL) p WHERE c.id = ?1");
// Up to this many candidates (as while a search is typed) each is read in
// full at once instead of the grouped passes.
constexpr size_t kListLookupLimit = 200;

// Reads the candidate's row and figures in full; its sort keys follow.
void readListItem(Connection& c, ListCandidate& candidate) {
    c.forEachRow(kListRowOfOne, {QString::fromUtf8(candidate.id)}, [&](const RowView& row) {
        CustomerListItem& item = candidate.item;
        item.customer = LedgerDao::customerFrom(row);
        const auto nullableInteger = [&](const char* name) { return row.optInteger(QString::fromLatin1(name)); };
        item.balance = nullableInteger("debt_total").value_or(0) - nullableInteger("paid_total").value_or(0);
        const qint64 created = row.integer("created_at");
        candidate.lastAt = std::max({created, nullableInteger("debt_last_at").value_or(created),
                                     nullableInteger("paid_last_at").value_or(created)});
        item.lastActivity = instantFromSeconds(candidate.lastAt);
        item.lastDebtDay = LedgerDao::dayOrNull(row.optText(QStringLiteral("last_debt_day")));
        item.lastPaymentDay = LedgerDao::dayOrNull(row.optText(QStringLiteral("last_payment_day")));
        candidate.balance = item.balance;
    });
}

// SQLite's BINARY order of text: the UTF-8 bytes, unsigned.
int compareBinary(const QByteArray& a, const QByteArray& b) {
    const int n = int(std::min(a.size(), b.size()));
    const int r = n ? std::memcmp(a.constData(), b.constData(), size_t(n)) : 0;
    if (r != 0) return r;
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// SQLite's NOCASE order: the same with ASCII letters folded, nothing else.
int compareNoCase(const QByteArray& a, const QByteArray& b) {
    const auto fold = [](char ch) {
        const auto u = static_cast<unsigned char>(ch);
        return u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : unsigned(u);
    };
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned x = fold(a[i]);
        const unsigned y = fold(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// By balance (largest first) or last activity (latest first), each then by
// name in code order; or by name ignoring ASCII case. Rows equal in all of
// that come by id, so that they keep their places from one run to the next.
bool listsBefore(const ListCandidate& a, const ListCandidate& b, CustomerSort sort) {
    int r = 0;
    switch (sort) {
    case CustomerSort::balance:
        r = a.balance != b.balance ? (a.balance > b.balance ? -1 : 1) : compareBinary(a.name, b.name);
        break;
    case CustomerSort::name: r = compareNoCase(a.name, b.name); break;
    case CustomerSort::lastActivity:
        r = a.lastAt != b.lastAt ? (a.lastAt > b.lastAt ? -1 : 1) : compareBinary(a.name, b.name);
        break;
    }
    return r != 0 ? r < 0 : compareBinary(a.id, b.id) < 0;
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
    // The customers that the filter and search let through, light columns only.
    SqlParams params{m_shopId};
    QStringList where{QStringLiteral("shop_id = ?1 AND deleted_at IS NULL"),
                      filter == CustomerFilter::archived ? QStringLiteral("is_archived = 1")
                                                         : QStringLiteral("is_archived = 0")};
    const QString needle = search.trimmed();
    if (!needle.isEmpty()) {
        // Typed "%" and "_" act as wildcards, as in every LIKE search here.
        params.emplace_back(QStringLiteral("%") + needle + QStringLiteral("%"));
        where << QStringLiteral("(full_name LIKE ?2 OR phone LIKE ?2)");
    }
    std::vector<ListCandidate> candidates;
    QHash<QByteArray, qsizetype> byId;
    c.forEachRow(QStringLiteral("SELECT id, full_name, created_at FROM customers WHERE ") +
                     where.join(QStringLiteral(" AND ")),
                 params, [&](const RowView& row) {
                     ListCandidate candidate;
                     candidate.id = QByteArray(row.utf8(0).data(), row.utf8(0).size());
                     candidate.name = QByteArray(row.utf8(1).data(), row.utf8(1).size());
                     candidate.lastAt = row.integer(2);
                     byId.insert(candidate.id, qsizetype(candidates.size()));
                     candidates.push_back(std::move(candidate));
                 });
    if (candidates.empty()) return {};

    // A few candidates are read in full at once; many get only the keys
    // that order and filter them, and the 500 listed are read in full after.
    const bool readEach = candidates.size() <= kListLookupLimit;
    if (readEach) {
        for (ListCandidate& candidate : candidates) readListItem(c, candidate);
    } else {
        const auto pass = [&](const QString& sql, auto&& apply) {
            c.forEachRow(sql, {}, [&](const RowView& row) {
                const QUtf8StringView id = row.utf8(0);
                const auto it = byId.constFind(QByteArray::fromRawData(id.data(), id.size()));
                if (it != byId.cend() && !row.isNull(1)) apply(candidates[size_t(*it)], row.integer(1));
            });
        };
        if (sort == CustomerSort::balance || filter == CustomerFilter::debtors || filter == CustomerFilter::advance) {
            pass(kListDebtSums, [](ListCandidate& candidate, qint64 sum) { candidate.balance += sum; });
            pass(kListPaymentSums, [](ListCandidate& candidate, qint64 sum) { candidate.balance -= sum; });
        }
        if (sort == CustomerSort::lastActivity) {
            const auto latest = [](ListCandidate& candidate, qint64 at) {
                candidate.lastAt = std::max(candidate.lastAt, at);
            };
            pass(kListDebtLastAt, latest);
            pass(kListPaymentLastAt, latest);
        }
    }

    std::vector<ListCandidate*> rows;
    rows.reserve(candidates.size());
    for (ListCandidate& candidate : candidates) {
        if (filter == CustomerFilter::debtors && candidate.balance <= 0) continue;
        if (filter == CustomerFilter::advance && candidate.balance >= 0) continue;
        rows.push_back(&candidate);
    }
    const auto top = rows.begin() + std::min<qsizetype>(kCustomerListLimit, qsizetype(rows.size()));
    std::partial_sort(rows.begin(), top, rows.end(), [sort](const ListCandidate* a, const ListCandidate* b) {
        return listsBefore(*a, *b, sort);
    });

    QList<CustomerListItem> out;
    out.reserve(top - rows.begin());
    for (auto it = rows.begin(); it != top; ++it) {
        if (!readEach) readListItem(c, **it);
        out.append(std::move((*it)->item));
    }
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
