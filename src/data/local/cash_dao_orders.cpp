/*
 * Keeps the cash book's orders and works out what each one brought in and cost from the entries
 * that point at it. A write changes the row, queues an outbox entry and reads the row back through
 * findOrder, all on one connection. Summaries start from kOrderFigures, to which the caller adds
 * its own WHERE and GROUP BY, and pass through orderSummariesFrom, which adds the agreed amount in
 * so'm. Methods taking a Connection do the work within the caller's job; their namesakes without
 * one wrap them in a read or write job, and the watches rerun them when a listed table changes.
 */
#include "core/errors/app_exception.h"
#include "core/utils/app_date.h"
#include "core/utils/clock.h"
#include "core/utils/ids.h"
#include "data/local/cash_dao.h"
#include "data/local/cash_rows.h"
#include "data/local/ledger_dao.h"

// CashDao's orders: their rows, and their figures from the linked entries.

namespace borvik {

namespace {

const QString kOrderById =
    QStringLiteral("SELECT * FROM cash_orders WHERE id = ?1 AND shop_id = ?2 AND deleted_at IS NULL");
// The start is kept as a day, so orders begun on the same day tie, and the creation time puts the
// newer one first.
const QString kOpenOrdersOfShop = QStringLiteral(
    "SELECT * FROM cash_orders WHERE shop_id = ?1 AND deleted_at IS NULL AND status = 'open' "
    "ORDER BY started_at DESC, created_at DESC");

// What an order's live entries brought in and cost, in so'm; 0 and 0 for
// an order without entries.
const QString kOrderFigures =
    QStringLiteral("SELECT o.*, COALESCE(SUM(CASE WHEN e.direction = 'in' THEN %1 ELSE 0 END), 0) AS received_uzs, "
                   "COALESCE(SUM(CASE WHEN e.direction = 'out' THEN %1 ELSE 0 END), 0) AS spent_uzs "
                   "FROM cash_orders o LEFT JOIN cash_entries e ON e.order_id = o.id AND e.deleted_at IS NULL "
                   "LEFT JOIN cash_accounts a ON a.id = e.account_id ")
        .arg(QLatin1String(kSomValueSql));

// One pass over the rows of the figures query; the latest dollar rate is
// read once, and only when a dollar order is among them.
QList<OrderSummary> orderSummariesFrom(const CashDao& dao, Connection& c, const QString& sql, const SqlParams& params) {
    QList<OrderSummary> out;
    bool anyForeign = false;
    c.forEachRow(sql, params, [&](const RowView& row) {
        OrderSummary summary;
        summary.order = CashRows::orderFrom(row);
        summary.receivedUzs = row.integer("received_uzs");
        summary.spentUzs = row.integer("spent_uzs");
        summary.isForeign = summary.order.currency != Currency::uzs;
        anyForeign = anyForeign || summary.isForeign;
        out.append(summary);
    });
    // Read after the pass, since only then is it known whether an order in another currency is
    // among the rows.
    const std::optional<qint64> rate = anyForeign ? dao.lastRateFor(c, Currency::usd) : std::nullopt;
    // A so'm order's agreed amount is taken as it stands. An order in another currency shows 0
    // while no rate is known, though its received and spent sums are still filled from its
    // entries.
    for (OrderSummary& summary : out) {
        if (!summary.isForeign) summary.agreedUzs = summary.order.agreedAmount;
        else summary.agreedUzs = rate ? atRate(summary.order.agreedAmount, *rate) : 0;
    }
    return out;
}

}  // namespace

// Empty for an unknown id, a deleted order and an order of another shop alike; the caller can't
// tell these apart.
std::optional<CashOrder> CashDao::findOrder(Connection& c, const QString& id) const {
    std::optional<CashOrder> found;
    c.forEachRow(kOrderById, {id, m_shopId}, [&](const RowView& row) { found = CashRows::orderFrom(row); });
    return found;
}

QFuture<std::optional<CashOrder>> CashDao::findOrder(const QString& id) const {
    return readJob([id](const CashDao& dao, Connection& c) { return dao.findOrder(c, id); });
}

namespace {

// A foreign order's so'm figure is its agreed amount at the latest rate: one
// that does not fit in 64 bits is refused here, as an entry's is, and never
// shown clamped at the end of the range.
void requireOrderConvertible(const CashDao& dao, Connection& c, qint64 agreedAmount, Currency currency) {
    if (currency == Currency::uzs) return;
    const std::optional<qint64> rate = dao.lastRateFor(c, currency);
    // With no rate yet, or one under kMinimumRate, nothing is refused and the order is stored.
    if (rate && *rate >= kMinimumRate && !convertedAmount(agreedAmount, *rate)) throw AmountTooLargeException();
}

}  // namespace

QFuture<CashOrder> CashDao::createOrder(const NewCashOrder& order) const {
    return writeJob([order](const CashDao& dao, Connection& c) {
        // Checked before anything is written, so a refused amount leaves neither a row nor an
        // outbox entry.
        requireOrderConvertible(dao, c, order.agreedAmount, order.currency);
        const QString id = newId();
        const QDateTime now = Clock::nowUtc();
        CashOrdersCompanion row =
            CashOrdersCompanion::insert(id, dao.shopId(), now, now, order.title.trimmed(), dayKey(order.startedAt));
        row.counterparty = order.counterparty;
        row.agreedAmount = order.agreedAmount;
        row.currency = currencyCode(order.currency);
        row.dueDate = order.dueDate ? std::optional<QString>(dayKey(*order.dueDate)) : std::nullopt;
        row.note = order.note;
        dao.db().cashOrders().insert(c, row);
        dao.enqueue(c, kCashOrdersTable, QStringLiteral("insert"), id);
        // The caller gets the row as stored, with the title trimmed and the dates cut to days, not
        // an echo of its input. If it can't be read back, the throw takes the insert and its
        // outbox entry down with it, as the job is one transaction.
        const std::optional<CashOrder> stored = dao.findOrder(c, id);
        if (!stored) throw UnknownException();
        return *stored;
    });
}

namespace {

// One change of an order's row, its outbox entry and the row read back.
CashOrder writeOrderChange(const CashDao& dao, Connection& c, const QString& id, const CashOrdersCompanion& row) {
    // Must come before the outbox entry: when no live row took the change, the throw leaves
    // nothing queued for sync.
    if (!dao.writeLiveChange(c, dao.db().cashOrders(), id, row)) throw RecordNotFoundException();
    dao.enqueue(c, kCashOrdersTable, QStringLiteral("update"), id);
    const std::optional<CashOrder> stored = dao.findOrder(c, id);
    if (!stored) throw UnknownException();
    return *stored;
}

}  // namespace

CashOrder CashDao::updateOrder(Connection& c, const CashOrder& order) const {
    requireOrderConvertible(*this, c, order.agreedAmount, order.currency);
    // The form's columns alone: a status set on another device since the
    // form opened, and the customer link, stay as stored.
    CashOrdersCompanion row;
    row.title = order.title.trimmed();
    row.counterparty = order.counterparty;
    row.agreedAmount = order.agreedAmount;
    row.currency = currencyCode(order.currency);
    row.startedAt = dayKey(order.startedAt);
    // An empty due date is assigned as a value too, so it clears the stored one. A column never
    // assigned keeps what it holds.
    row.dueDate = order.dueDate ? std::optional<QString>(dayKey(*order.dueDate)) : std::nullopt;
    row.note = order.note;
    return writeOrderChange(*this, c, order.id, row);
}

QFuture<CashOrder> CashDao::updateOrder(const CashOrder& order) const {
    return writeJob([order](const CashDao& dao, Connection& c) { return dao.updateOrder(c, order); });
}

// Sets the status column alone, so the amount and currency stay as stored and need no conversion
// check.
CashOrder CashDao::setOrderStatus(Connection& c, const QString& id, OrderStatus status) const {
    CashOrdersCompanion row;
    row.status = toName(status);
    return writeOrderChange(*this, c, id, row);
}

QFuture<CashOrder> CashDao::setOrderStatus(const QString& id, OrderStatus status) const {
    return writeJob([id, status](const CashDao& dao, Connection& c) { return dao.setOrderStatus(c, id, status); });
}

QList<OrderSummary> CashDao::orders(Connection& c, const std::optional<OrderStatus>& status) const {
    QString sql = kOrderFigures + QStringLiteral("WHERE o.shop_id = ?1 AND o.deleted_at IS NULL");
    SqlParams params{m_shopId};
    // The second parameter is bound only when the text names ?2, so the two always match; without
    // a status, orders of every status are listed.
    if (status) {
        sql += QStringLiteral(" AND o.status = ?2");
        params.push_back(toName(*status));
    }
    // The join gives one row per entry, and the grouping folds them into one per order: entries of
    // 300 in, 200 in and 100 out become received 500 and spent 100. The comparison with 'open'
    // yields 1 or 0, so descending order puts open orders first.
    sql += QStringLiteral(" GROUP BY o.id ORDER BY o.status = 'open' DESC, o.started_at DESC, o.created_at DESC");
    return orderSummariesFrom(*this, c, sql, params);
}

std::optional<OrderSummary> CashDao::findOrderSummary(Connection& c, const QString& id) const {
    // The GROUP BY matters even for a single id: sums without it return one row when nothing
    // matches, and a missing order would come back as a summary of nulls instead of an empty
    // result.
    const QList<OrderSummary> found = orderSummariesFrom(
        *this, c,
        kOrderFigures + QStringLiteral("WHERE o.id = ?1 AND o.shop_id = ?2 AND o.deleted_at IS NULL GROUP BY o.id"),
        {id, m_shopId});
    if (found.isEmpty()) return std::nullopt;
    return found.first();
}

QFuture<std::optional<OrderSummary>> CashDao::findOrderSummary(const QString& id) const {
    return readJob([id](const CashDao& dao, Connection& c) { return dao.findOrderSummary(c, id); });
}

WatchPtr<QList<OrderSummary>> CashDao::watchOrders(const std::optional<OrderStatus>& status) const {
    // Entries are watched as well, because a new or deleted entry changes the sums without
    // touching the order's row. The lambda holds its own copy of the DAO, so the watch can outlive
    // this object.
    return m_db->watch({kCashOrdersTable, kCashEntriesTable},
                       [dao = *this, status](Connection& c) { return dao.orders(c, status); });
}

WatchPtr<std::optional<OrderSummary>> CashDao::watchOrder(const QString& id) const {
    return m_db->watch({kCashOrdersTable, kCashEntriesTable},
                       [dao = *this, id](Connection& c) { return dao.findOrderSummary(c, id); });
}

QList<CashOrder> CashDao::openOrders(Connection& c) const {
    QList<CashOrder> out;
    c.forEachRow(kOpenOrdersOfShop, {m_shopId}, [&](const RowView& row) { out.append(CashRows::orderFrom(row)); });
    return out;
}

WatchPtr<QList<CashOrder>> CashDao::watchOpenOrders() const {
    // Orders alone are watched: this list carries no sums, so a change to an entry can't alter it.
    return m_db->watch({kCashOrdersTable}, [dao = *this](Connection& c) { return dao.openOrders(c); });
}

}  // namespace borvik
