/*
 * Reads one shop's ledger rows from SQLite, once or as watched lists, leaving out rows marked
 * deleted. The methods that take a Connection hold the queries and run on the caller's connection;
 * those returning a QFuture pass the same call to a job with its own copy of the dao. The watches
 * also capture copies, and name the tables whose writes make them run again. Balances and the
 * overflow check before a write share one totals query, so both judge a customer by the same
 * figures.
 */
#include "data/local/ledger_dao.h"

#include "core/errors/app_exception.h"
#include "core/utils/app_date.h"
#include "core/utils/checked_math.h"
#include "core/utils/clock.h"
#include "data/local/customer_list_query.h"
#include "data/local/ledger_rows.h"
#include "data/local/ledger_sql.h"
#include "data/local/ledger_totals.h"

namespace borvik {

namespace {

// The shop is part of the match, so an id that belongs to another shop finds nothing, just like an
// unknown id.
const QString kSelectCustomer = QStringLiteral(
    "SELECT * FROM customers WHERE id = ?1 AND shop_id = ?2 AND deleted_at IS NULL");
const QString kCustomerExists = QStringLiteral(
    "SELECT 1 FROM customers WHERE id = ?1 AND shop_id = ?2 AND deleted_at IS NULL");
const QString kSelectDebt = QStringLiteral(
    "SELECT * FROM debts WHERE id = ?1 AND shop_id = ?2 AND deleted_at IS NULL");
// Matched by debt id alone, with no shop test: findDebt runs this after its own query has tied the
// debt to the shop.
const QString kSelectItems = QStringLiteral(
    "SELECT * FROM debt_items WHERE debt_id = ?1 AND deleted_at IS NULL");
const QString kSelectInstallments = QStringLiteral(
    "SELECT * FROM debt_installments WHERE debt_id = ?1 AND deleted_at IS NULL ORDER BY due_date ASC");
const QString kSelectPayment = QStringLiteral(
    "SELECT * FROM payments WHERE id = ?1 AND shop_id = ?2 AND deleted_at IS NULL");
// Shares made in one write share their instant: the order they were made
// in (rowid) breaks the tie, whichever index the planner reads.
const QString kAllocationsOfPayment = QStringLiteral(
    "SELECT * FROM payment_allocations WHERE payment_id = ?1 AND deleted_at IS NULL ORDER BY created_at ASC, "
    "rowid ASC");
const QString kAllocationsOfDebt = QStringLiteral(
    "SELECT * FROM payment_allocations WHERE debt_id = ?1 AND deleted_at IS NULL ORDER BY created_at ASC");
const QString kDebtHasPayments = QStringLiteral(
    "SELECT 1 FROM payment_allocations WHERE debt_id = ?1 AND deleted_at IS NULL LIMIT 1");
// Filled in while the program's statics are initialised, so totalsOfCustomerSql must not depend on
// a static of another source file being ready.
const QString kBalance = ledgerTotals::totalsOfCustomerSql();
// The IS NULL test is needed for a call without an excepted customer: id <> NULL is neither true
// nor false in SQL, so without it no row would match and every phone would seem free.
const QString kPhoneTaken = QStringLiteral(
    "SELECT 1 FROM customers WHERE shop_id = ?1 AND deleted_at IS NULL AND phone = ?2 "
    "AND (?3 IS NULL OR id <> ?3) LIMIT 1");
const QString kCustomerNames = QStringLiteral(
    "SELECT id, full_name FROM customers WHERE shop_id = ?1 AND deleted_at IS NULL");
const QString kUnarchivedCustomerNames = QStringLiteral(
    "SELECT id, full_name FROM customers WHERE shop_id = ?1 AND deleted_at IS NULL AND is_archived = 0");
const QString kInstallmentsOfShop = QStringLiteral(
    "SELECT * FROM debt_installments WHERE shop_id = ?1 AND deleted_at IS NULL ORDER BY due_date ASC");

}  // namespace

// Keeps the address of the database and not a reference, so that the dao stays assignable as well
// as copyable. The database must outlive the dao and each copy held by a job or a watch.
LedgerDao::LedgerDao(AppDatabase& db, QString shopId, QString userId)
    : m_db(&db), m_shopId(std::move(shopId)), m_userId(std::move(userId)) {}

// ---- single reads ----------------------------------------------------------------

std::optional<Customer> LedgerDao::findCustomer(Connection& c, const QString& id) const {
    std::optional<Customer> out;
    c.forEachRow(kSelectCustomer, {id, m_shopId}, [&](const RowView& row) { out = LedgerRows::customerFrom(row); });
    return out;
}

bool LedgerDao::customerExists(Connection& c, const QString& id) const {
    // The query selects a constant, so a value comes back exactly when a row matched; the value
    // itself carries no meaning.
    return c.scalar(kCustomerExists, {id, m_shopId}).has_value();
}

std::optional<Debt> LedgerDao::findDebt(Connection& c, const QString& id) const {
    std::optional<Debt> out;
    c.forEachRow(kSelectDebt, {id, m_shopId}, [&](const RowView& row) { out = LedgerRows::debtFrom(row); });
    // Stops before the child queries, which would not notice by themselves that the debt is
    // deleted or belongs to another shop.
    if (!out) return out;
    c.forEachRow(kSelectItems, {id}, [&](const RowView& row) { out->items.append(LedgerRows::debtItemFrom(row)); });
    out->installments = installmentsForDebt(c, id);
    return out;
}

// Earliest due date first. The shop is not checked here, so a caller with an id from elsewhere has
// to check the debt first.
QList<Installment> LedgerDao::installmentsForDebt(Connection& c, const QString& debtId) const {
    QList<Installment> out;
    c.forEachRow(kSelectInstallments, {debtId}, [&](const RowView& row) { out.append(LedgerRows::installmentFrom(row)); });
    return out;
}

std::optional<Payment> LedgerDao::findPayment(Connection& c, const QString& id) const {
    std::optional<Payment> out;
    c.forEachRow(kSelectPayment, {id, m_shopId}, [&](const RowView& row) { out = LedgerRows::paymentFrom(row); });
    return out;
}

QList<PaymentAllocation> LedgerDao::allocationsForPayment(Connection& c, const QString& paymentId) const {
    QList<PaymentAllocation> out;
    c.forEachRow(kAllocationsOfPayment, {paymentId}, [&](const RowView& row) { out.append(LedgerRows::allocationFrom(row)); });
    return out;
}

QList<PaymentAllocation> LedgerDao::allocationsForDebt(Connection& c, const QString& debtId) const {
    QList<PaymentAllocation> out;
    c.forEachRow(kAllocationsOfDebt, {debtId}, [&](const RowView& row) { out.append(LedgerRows::allocationFrom(row)); });
    return out;
}

bool LedgerDao::debtHasPayments(Connection& c, const QString& debtId) const {
    return c.scalar(kDebtHasPayments, {debtId}).has_value();
}

qint64 LedgerDao::balanceOf(Connection& c, const QString& customerId) const {
    // Stays 0 when the totals query gives no row, which is how an unknown customer gets a zero
    // balance.
    qint64 balance = 0;
    c.forEachRow(kBalance, {customerId, m_shopId}, [&](const RowView& row) {
        // Debts of 500 and payments of 700 give -200, a customer who has paid ahead. A difference
        // beyond 64 bits stops at the end of the range instead of wrapping round to the other
        // sign.
        balance = saturatingSub(row.optInteger("debt_total").value_or(0), row.optInteger("paid_total").value_or(0));
    });
    return balance;
}

// Only reads and compares; nothing is reserved. The check therefore holds for the write that
// follows in the same transaction, and has to run before that write, or the change would be
// counted twice.
void LedgerDao::ensureTotalsFit(Connection& c, const QString& customerId, qint64 debtChange,
                                qint64 paymentChange) const {
    qint64 debts = 0;
    qint64 paid = 0;
    c.forEachRow(kBalance, {customerId, m_shopId}, [&](const RowView& row) {
        debts = row.optInteger("debt_total").value_or(0);
        paid = row.optInteger("paid_total").value_or(0);
    });
    // Stored totals beyond the range read clamped to its end, so anything
    // added to them in the same direction is refused too.
    const auto debtsAfter = checkedAdd(debts, debtChange);
    const auto paidAfter = checkedAdd(paid, paymentChange);
    // The order matters: both sums are tested before they are dereferenced for the subtraction.
    // With debts at 9223372036854775807, a debtChange of 1 has no 64-bit sum and throws, while a
    // change of 0 passes if the balance fits too.
    if (!debtsAfter || !paidAfter || !checkedSub(*debtsAfter, *paidAfter)) throw AmountTooLargeException();
}

bool LedgerDao::phoneTaken(Connection& c, const QString& phone, const std::optional<QString>& exceptId) const {
    return c.scalar(kPhoneTaken, {m_shopId, phone, SqlValue(exceptId)}).has_value();
}

QList<QPair<QString, QString>> LedgerDao::customerNames(Connection& c, bool withArchived) const {
    QList<QPair<QString, QString>> out;
    c.forEachRow(withArchived ? kCustomerNames : kUnarchivedCustomerNames, {m_shopId}, [&](const RowView& row) {
        out.append({row.text(QStringLiteral("id")), row.text(QStringLiteral("full_name"))});
    });
    return out;
}

QFuture<std::optional<Customer>> LedgerDao::findCustomer(const QString& id) const {
    // The id is captured by value because the job can run after the caller's string is gone.
    return read([id](const LedgerDao& dao, Connection& c) { return dao.findCustomer(c, id); });
}
QFuture<std::optional<Debt>> LedgerDao::findDebt(const QString& id) const {
    return read([id](const LedgerDao& dao, Connection& c) { return dao.findDebt(c, id); });
}
QFuture<qint64> LedgerDao::balanceOf(const QString& customerId) const {
    return read([customerId](const LedgerDao& dao, Connection& c) { return dao.balanceOf(c, customerId); });
}
QFuture<bool> LedgerDao::phoneTaken(const QString& phone, const std::optional<QString>& exceptId) const {
    return read([phone, exceptId](const LedgerDao& dao, Connection& c) { return dao.phoneTaken(c, phone, exceptId); });
}
QFuture<QList<QPair<QString, QString>>> LedgerDao::customerNames() const {
    // Leaves withArchived at its default, so archived customers are among the names.
    return read([](const LedgerDao& dao, Connection& c) { return dao.customerNames(c); });
}

// ---- watched lists ---------------------------------------------------------------

QList<CustomerListItem> LedgerDao::customerList(Connection& c, CustomerFilter filter, const QString& search,
                                                CustomerSort sort) const {
    return readCustomerList(c, m_shopId, filter, search, sort);
}

QList<Debt> LedgerDao::debtList(Connection& c, const std::optional<QString>& customerId, DebtFilter filter,
                                const QDate& today) const {
    // One customer's debts go through the customer index ("+shop_id" keeps
    // the planner from walking the whole shop by date instead).
    QString sql = customerId ? QStringLiteral("SELECT * FROM debts WHERE +shop_id = ?1 AND deleted_at IS NULL")
                             : QStringLiteral("SELECT * FROM debts WHERE shop_id = ?1 AND deleted_at IS NULL");
    // The order of this list is the numbering of the placeholders: the shop must stay first, as
    // ?1.
    SqlParams params{m_shopId};
    if (customerId) {
        params.emplace_back(*customerId);
        // Numbered after the append, so the count already includes the customer: two parameters
        // give ?2. Swapping the two steps would bind the customer condition to the shop id.
        sql += QStringLiteral(" AND customer_id = ?%1").arg(params.size());
    }
    // The filter's text has to land between the WHERE conditions and the ORDER BY, and it receives
    // params after the shop and customer have taken their numbers.
    sql += ledgerSql::debtFilter(filter, today, params);
    // Newest day first; debts of the same day are ordered by when they were made, latest first.
    sql += QStringLiteral(" ORDER BY debt_date DESC, created_at DESC");
    QList<Debt> out;
    c.forEachRow(sql, params, [&](const RowView& row) { out.append(LedgerRows::debtFrom(row)); });
    return out;
}

WatchPtr<QList<CustomerListItem>> LedgerDao::watchCustomers(CustomerFilter filter, const QString& search,
                                                            CustomerSort sort) const {
    // All three tables must be named, or a write to the one left out would not refresh the list.
    // The dao is captured by value, since the watch can outlive the object it was asked from.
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
    // Needs just the shop id, so that is copied instead of the whole dao. The query tests each
    // instalment's own deleted_at and does not look at the state of its debt.
    return m_db->watch({QStringLiteral("debt_installments")}, [shopId = m_shopId](Connection& c) {
        QList<Installment> out;
        c.forEachRow(kInstallmentsOfShop, {shopId}, [&](const RowView& row) { out.append(LedgerRows::installmentFrom(row)); });
        return out;
    });
}

}  // namespace borvik
