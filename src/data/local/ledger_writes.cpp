#include "data/local/ledger_dao.h"

#include "core/utils/allocation.h"
#include "core/utils/app_date.h"
#include "core/utils/clock.h"
#include "core/utils/ids.h"
#include "data/local/tables.h"
#include "data/sync/sync_queue_dao.h"

// LedgerDao's writes: the audit entry, the outbox hook, the version read and
// the allocation recompute. They run inside the caller's transaction.

namespace borvik {

namespace {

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

}  // namespace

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
