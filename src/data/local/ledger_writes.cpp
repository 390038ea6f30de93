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
// "plain": the row's day and creation instant are stored as text and
// integer, the forms whose SQL order is the spread's order (see orderPlain).
const QString kAllocatableDebts = QStringLiteral(
    "SELECT id, amount, remaining, status, debt_date, created_at, "
    "typeof(debt_date) = 'text' AND typeof(created_at) = 'integer' AS plain FROM debts "
    "WHERE customer_id = ?1 AND +shop_id = ?2 AND deleted_at IS NULL AND NOT status = 'cancelled'");
const QString kAllocatablePayments = QStringLiteral(
    "SELECT id, amount, payment_date, created_at, "
    "typeof(payment_date) = 'text' AND typeof(created_at) = 'integer' AS plain FROM payments "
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

// The customer's allocations as the full spread makes them (see
// allocation_marks.h). Setting it again writes nothing.
const QString kIsMarked =
    QStringLiteral("SELECT 1 FROM allocation_marks WHERE customer_id = ?1 AND shop_id = ?2");
const QString kMark = QStringLiteral(
    "INSERT INTO allocation_marks (customer_id, shop_id) VALUES (?1, ?2) "
    "ON CONFLICT (customer_id) DO UPDATE SET shop_id = excluded.shop_id WHERE shop_id IS NOT excluded.shop_id");
const QString kUnmark = QStringLiteral("DELETE FROM allocation_marks WHERE customer_id = ?1");

// The new payment's own row; the customer's live payments after it in the
// spread's order (day, creation second, id), at most one more than are ever
// spread again; a payment's live allocation rows; one debt.
const QString kNewPayment = QStringLiteral(
    "SELECT customer_id, shop_id, amount, payment_date, created_at, deleted_at IS NULL AS live, "
    "typeof(payment_date) = 'text' AND typeof(created_at) = 'integer' AS plain FROM payments WHERE id = ?1");
// The later payments with their live allocation rows (none: NULLs).
constexpr int kMostLaterPayments = 512;
const QString kLaterPaymentsAndShares = QStringLiteral(
    "SELECT p.id, p.amount, a.id, a.debt_id, a.amount FROM payments p INDEXED BY ix_payments_live_by_day "
    "LEFT JOIN payment_allocations a INDEXED BY ix_allocations_live_by_payment "
    "ON a.payment_id = p.id AND a.deleted_at IS NULL "
    "WHERE p.customer_id = ?1 AND p.deleted_at IS NULL AND (p.payment_date, p.created_at, p.id) > (?3, ?4, ?5) "
    "AND +p.shop_id = ?2 ORDER BY p.payment_date, p.created_at, p.id");
// What the later payments placed, at most: each amount counted from 0 up
// to ?6 (one more than the first owed debt has been paid, so that the
// total tells whether they all fit on it). An amount stored as text counts
// as ?6, one stored as a real number as itself: never less than the spread
// reads it as.
const QString kLaterPaymentsTotal = QStringLiteral(
    "SELECT TOTAL(MIN(MAX(amount, 0), ?6)) FROM payments INDEXED BY ix_payments_live_by_day "
    "WHERE customer_id = ?1 AND deleted_at IS NULL AND (payment_date, created_at, id) > (?3, ?4, ?5) "
    "AND +shop_id = ?2");
const QString kSharesOfPayment =
    QStringLiteral("SELECT id, debt_id, amount FROM payment_allocations WHERE payment_id = ?1 AND deleted_at IS NULL");
const QString kDebtById = QStringLiteral(
    "SELECT id, amount, remaining, status, debt_date, created_at, "
    "customer_id = ?2 AND shop_id = ?3 AND deleted_at IS NULL AND status IN ('open', 'partial', 'closed') AS counted "
    "FROM debts WHERE id = ?1");
// The debts still owed on, oldest first, through the index of open debts.
const QString kOpenDebtsInOrder = QStringLiteral(
    "SELECT id, amount, remaining, status, debt_date, created_at FROM debts INDEXED BY ix_debts_open_by_day "
    "WHERE customer_id = ?1 AND deleted_at IS NULL AND status IN ('open', 'partial') AND +shop_id = ?2 "
    "ORDER BY debt_date, created_at, id");

const QString kInsertAudit = QStringLiteral(
    "INSERT INTO audit_logs (id, shop_id, created_at, updated_at, user_id, entity_type, entity_id, action, "
    "old_data, new_data) VALUES (?1, ?2, ?3, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");

QString compactJson(const nlohmann::ordered_json& map) {
    return QString::fromStdString(map.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict));
}

DebtStatus statusFor(qint64 remaining, qint64 amount) {
    if (remaining <= 0) return DebtStatus::closed;
    return remaining < amount ? DebtStatus::partial : DebtStatus::open;
}

// Whether SQL orders this row's day and id as the spread does: a day key
// written "YYYY-MM-DD" for a real date sorts as text like its date (other
// keys that parse, such as "2024-3-1" or "2024-02-30", do not), and an id
// without characters beyond the Basic Multilingual Plane sorts alike as
// SQLite's UTF-8 bytes and as UTF-16 code units.
bool orderPlain(const QString& day, const QString& id) {
    if (day.size() != 10 || day.at(4) != QLatin1Char('-') || day.at(7) != QLatin1Char('-')) return false;
    int digits[10] = {};
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        const char16_t ch = day.at(i).unicode();
        if (ch < u'0' || ch > u'9') return false;
        digits[i] = ch - u'0';
    }
    const int year = digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3];
    if (!QDate::isValid(year, digits[5] * 10 + digits[6], digits[8] * 10 + digits[9])) return false;
    for (const QChar ch : id) {
        if (ch.isSurrogate()) return false;
    }
    return true;
}

// The allocation rows a spread adds, changes and removes.
void writeAllocationDiff(Connection& c, const QString& shopId, const AllocationDiff& diff, const QDateTime& now) {
    for (const AllocationLine& line : diff.inserts) {
        c.execute(kInsertAllocation, {newId(), shopId, now, line.paymentId, line.debtId, line.amount});
    }
    for (const auto& [rowId, amount] : diff.updates) {
        c.execute(kUpdateAllocation, {rowId, amount, now});
    }
    for (const QString& rowId : diff.deletes) {
        c.execute(kDeleteAllocation, {rowId, now});
    }
}

}  // namespace

void LedgerDao::writeAudit(Connection& c, const QString& entityType, const QString& entityId, const QString& action,
                           const std::optional<Map>& before, const std::optional<Map>& after) const {
    c.execute(kInsertAudit, {newTimeOrderedId(), m_shopId, Clock::nowUtc(), m_userId, entityType, entityId, action,
                             before ? SqlValue(compactJson(*before)) : SqlValue(),
                             after ? SqlValue(compactJson(*after)) : SqlValue()});
}

void LedgerDao::writeAuditText(Connection& c, const QString& entityType, const QString& entityId,
                               const QString& action, std::string_view beforeJson, std::string_view afterJson) const {
    Statement statement = c.prepare(kInsertAudit);
    statement.bindAll({newTimeOrderedId(), m_shopId, Clock::nowUtc(), m_userId, entityType, entityId, action});
    // Bound as they are: a record's data runs to a kilobyte or more, and went
    // to UTF-16 and back on its way.
    statement.bindUtf8(8, QByteArrayView(beforeJson.data(), qsizetype(beforeJson.size())));
    statement.bindUtf8(9, QByteArrayView(afterJson.data(), qsizetype(afterJson.size())));
    statement.run();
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
    // Whether every row's order can be followed in SQL, which a later
    // placement of a new payment on its own relies on.
    bool plain = true;
    {
        Statement statement = c.prepare(kAllocatableDebts);
        statement.bindAll({customerId, m_shopId});
        int id = -1, amount = -1, remaining = -1, status = -1, day = -1, created = -1, plainRow = -1;
        while (statement.step()) {
            const RowView& row = statement.row();
            if (id < 0) {
                id = row.requireIndex(QStringLiteral("id"));
                amount = row.requireIndex(QStringLiteral("amount"));
                remaining = row.requireIndex(QStringLiteral("remaining"));
                status = row.requireIndex(QStringLiteral("status"));
                day = row.requireIndex(QStringLiteral("debt_date"));
                created = row.requireIndex(QStringLiteral("created_at"));
                plainRow = row.requireIndex(QStringLiteral("plain"));
            }
            const QString dayKey = row.text(day);
            QString debtId = row.text(id);
            plain = plain && row.integer(plainRow) == 1 && orderPlain(dayKey, debtId);
            stored.append({row.integer(remaining), row.text(status)});
            debts.append({std::move(debtId), row.integer(amount), parseDay(dayKey),
                          instantFromSeconds(row.integer(created))});
        }
    }
    QList<AllocatablePayment> payments;
    // By position (the statement's own columns): a customer's history can
    // be thousands of payments.
    c.forEachRow(kAllocatablePayments, {customerId, m_shopId}, [&](const RowView& row) {
        const QString dayKey = row.text(2);
        QString paymentId = row.text(0);
        plain = plain && row.integer(4) == 1 && orderPlain(dayKey, paymentId);
        payments.append({std::move(paymentId), row.integer(1), parseDay(dayKey), instantFromSeconds(row.integer(3))});
    });
    const AllocationResult result = allocateFifo(debts, payments);

    QList<ExistingAllocation> existing;
    c.forEachRow(kExistingAllocations, {customerId}, [&](const RowView& row) {
        existing.append({row.text(1), row.text(2), row.text(0), row.integer(3)});
    });
    const AllocationDiff diff = diffAllocations(existing, result.lines);

    const QDateTime now = Clock::nowUtc();
    writeAllocationDiff(c, m_shopId, diff, now);
    for (qsizetype i = 0; i < debts.size(); ++i) {
        const AllocatableDebt& debt = debts[i];
        const qint64 remaining = result.remaining.value(debt.id, debt.amount);
        const DebtStatus status = statusFor(remaining, debt.amount);
        if (remaining == stored[i].remaining && stored[i].status == toName(status)) continue;
        c.execute(kUpdateDerivedDebt, {debt.id, remaining, toName(status), now});
    }
    c.execute(plain ? kMark : kUnmark, plain ? SqlParams{customerId, m_shopId} : SqlParams{customerId});
}

void LedgerDao::prepareAllocationStatements(Connection& c) {
    for (const QString* sql : {&kAllocatableDebts, &kAllocatablePayments, &kExistingAllocations, &kInsertAllocation,
                               &kUpdateAllocation, &kDeleteAllocation, &kUpdateDerivedDebt, &kIsMarked, &kMark,
                               &kUnmark, &kNewPayment, &kLaterPaymentsAndShares, &kLaterPaymentsTotal,
                               &kSharesOfPayment, &kDebtById, &kOpenDebtsInOrder, &kInsertAudit}) {
        c.prepare(*sql);  // kept in the connection's cache when the handle goes
    }
}

bool LedgerDao::allocationsCurrent(Connection& c, const QString& customerId) const {
    return c.scalar(kIsMarked, {customerId, m_shopId}).has_value();
}

void LedgerDao::allocateNewPayment(Connection& c, const QString& customerId, const QString& paymentId,
                                   bool currentBefore) const {
    if (!currentBefore || !respreadFrom(c, customerId, paymentId)) recomputeAllocations(c, customerId);
}

namespace {

// A debt the re-spread may pay: its place in the spread's order (compared
// as SQL compares it, which is the spread's order for rows the mark covers),
// what is stored, and what it owes as the spread goes.
struct SpreadDebt {
    QString day;
    qint64 created = 0;
    QString id;
    qint64 amount = 0;
    qint64 storedRemaining = 0;
    QString storedStatus;
    qint64 owed = 0;

    static SpreadDebt from(const RowView& row) {
        SpreadDebt d{row.text(4), row.integer(5), row.text(0), row.integer(1), row.integer(2), row.text(3), 0};
        d.owed = d.storedRemaining;
        return d;
    }
    bool before(const SpreadDebt& other) const {
        if (day != other.day) return day < other.day;
        if (created != other.created) return created < other.created;
        return id < other.id;
    }
};

// diffAllocations for rows and lines that both come payment by payment in
// the given order: a payment has a few of each, so its rows are matched by
// debt in place of hashing every pair. Like diffAllocations, the first
// row of a pair keeps it and any other row of it is deleted.
AllocationDiff diffByPayment(const QList<AllocatablePayment>& order, const QList<ExistingAllocation>& existing,
                             const QList<AllocationLine>& lines) {
    AllocationDiff diff;
    qsizetype e = 0, l = 0;
    std::vector<bool> matched;
    for (const AllocatablePayment& payment : order) {
        const qsizetype firstLine = l;
        while (l < lines.size() && lines[l].paymentId == payment.id) ++l;
        matched.assign(size_t(l - firstLine), false);
        for (; e < existing.size() && existing[e].paymentId == payment.id; ++e) {
            const ExistingAllocation& row = existing[e];
            qsizetype found = firstLine;
            while (found < l && lines[found].debtId != row.debtId) ++found;
            if (found == l || matched[size_t(found - firstLine)]) {
                diff.deletes.append(row.rowId);
                continue;
            }
            matched[size_t(found - firstLine)] = true;
            if (row.amount != lines[found].amount) diff.updates.append({row.rowId, lines[found].amount});
        }
        for (qsizetype i = firstLine; i < l; ++i) {
            if (!matched[size_t(i - firstLine)]) diff.inserts.append(lines[i]);
        }
    }
    return diff;
}

}  // namespace

bool LedgerDao::placeOnFirstOwedDebt(Connection& c, const QString& customerId, const QString& paymentId,
                                     qint64 amount, const QString& day, qint64 created) const {
    // The stored rows are the full spread's: every debt before the first
    // one still owed on is paid off, and the payments after the new one
    // took the last of what was paid, in their order. When all of that lies
    // on the first owed debt and the new payment fits in what it still
    // owes, spreading the new payment before them only moves their shares
    // along that one debt: each keeps its amount there, and the new payment
    // takes its whole amount from it. However many payments follow, one
    // share is added and one debt changes.
    // 14 Dec 2026, payment_bench (most of its payments share a second, so a
    // new one sorts before about half of them): process CPU per write over
    // the raw baseline's, fastest repetition, 1.28-1.59 before this and two
    // smaller cuts, 1.06-1.36 after.
    if (amount <= 0) return false;
    SpreadDebt first;
    {
        Statement open = c.prepare(kOpenDebtsInOrder);
        open.bindAll({customerId, m_shopId});
        if (!open.step()) return false;
        first = SpreadDebt::from(open.row());
    }
    const qint64 paid = first.amount - first.storedRemaining;
    // The total below is a sum of floating numbers: exact while it stays
    // under 2^53, and past that it can only grow, so it stays above paid.
    if (first.owed < amount || paid < 0 || paid >= (qint64(1) << 52)) return false;
    const std::optional<SqlValue> later =
        c.scalar(kLaterPaymentsTotal, {customerId, m_shopId, day, created, paymentId, paid + 1});
    if (!later || later->toReal() > double(paid)) return false;

    AllocationDiff diff;
    diff.inserts.append({paymentId, first.id, amount});
    const QDateTime now = Clock::nowUtc();
    writeAllocationDiff(c, m_shopId, diff, now);
    const qint64 owed = first.owed - amount;
    c.execute(kUpdateDerivedDebt, {first.id, owed, toName(statusFor(owed, first.amount)), now});
    c.execute(kMark, {customerId, m_shopId});
    return true;
}

bool LedgerDao::respreadFrom(Connection& c, const QString& customerId, const QString& paymentId) const {
    // Everything is read and checked before the first write: on any doubt
    // nothing is written and the caller recomputes in full.
    QList<AllocatablePayment> order;  // the new payment, then the later ones
    QString day;
    qint64 created = 0;
    bool usable = false;
    c.forEachRow(kNewPayment, {paymentId}, [&](const RowView& row) {
        day = row.text(QStringLiteral("payment_date"));
        created = row.integer(QStringLiteral("created_at"));
        order.append({paymentId, row.integer(QStringLiteral("amount")), {}, {}});
        usable = row.text(QStringLiteral("customer_id")) == customerId &&
                 row.text(QStringLiteral("shop_id")) == m_shopId && row.integer(QStringLiteral("live")) == 1 &&
                 row.integer(QStringLiteral("plain")) == 1 && orderPlain(day, paymentId);
    });
    if (!usable) return false;
    // Shares already naming the new payment were never part of a spread.
    if (c.scalar(kSharesOfPayment, {paymentId})) return false;
    if (placeOnFirstOwedDebt(c, customerId, paymentId, order.first().amount, day, created)) return true;

    // The payments after the new one give back what they took: the spread
    // as it stood before them is the stored one plus their shares.
    QList<ExistingAllocation> existing;
    QHash<QString, qint64> givenBack;  // by debt
    {
        Statement later = c.prepare(kLaterPaymentsAndShares);
        later.bindAll({customerId, m_shopId, day, created, paymentId});
        // Rows come payment by payment, and runs of them share a debt: the
        // last payment's and debt's ids are compared as SQLite's bytes and
        // their strings shared instead of made again for each row.
        QByteArray lastPayment = paymentId.toUtf8();
        QByteArray lastDebt;
        QString debtId;
        qint64* lastGiven = nullptr;
        while (later.step()) {
            const RowView& row = later.row();
            if (row.utf8(0) != QUtf8StringView(lastPayment)) {
                // Beyond this many, the full recompute costs less.
                if (order.size() > kMostLaterPayments) return false;
                lastPayment = QByteArray(row.utf8(0).data(), row.utf8(0).size());
                order.append({row.text(0), row.integer(1), {}, {}});
            }
            if (row.isNull(2)) continue;
            if (!lastGiven || row.utf8(3) != QUtf8StringView(lastDebt)) {
                lastDebt = QByteArray(row.utf8(3).data(), row.utf8(3).size());
                debtId = row.text(3);
                lastGiven = &givenBack[debtId];
            }
            existing.append({order.last().id, debtId, row.text(2), row.integer(4)});
            *lastGiven += row.integer(4);
        }
    }
    std::vector<SpreadDebt> reopened;
    for (auto it = givenBack.cbegin(); it != givenBack.cend(); ++it) {
        bool counted = false;
        c.forEachRow(kDebtById, {it.key(), customerId, m_shopId}, [&](const RowView& row) {
            counted = row.integer(6) == 1;
            reopened.push_back(SpreadDebt::from(row));
            reopened.back().owed += it.value();
        });
        if (!counted || reopened.back().owed <= 0) return false;
    }
    std::sort(reopened.begin(), reopened.end(), [](const SpreadDebt& a, const SpreadDebt& b) { return a.before(b); });

    // Debts in the spread's order: the open ones read through their index
    // as far as the money goes, merged with the reopened ones.
    std::vector<SpreadDebt> debts;
    size_t nextReopened = 0;
    bool consistent = true;
    QList<AllocationLine> lines;
    {
        std::optional<SpreadDebt> openHead;
        bool openDone = false;
        Statement open = c.prepare(kOpenDebtsInOrder);
        open.bindAll({customerId, m_shopId});
        const auto readOpen = [&] {
            while (!openHead && !openDone && consistent) {
                if (!open.step()) {
                    openDone = true;
                    break;
                }
                SpreadDebt d = SpreadDebt::from(open.row());
                if (givenBack.contains(d.id)) continue;  // already among the reopened
                // An open or partial debt owes something after a full spread;
                // anything else means the rows are not what the mark says.
                if (d.owed <= 0)
                    consistent = false;
                else
                    openHead = std::move(d);
            }
        };
        const auto nextDebt = [&]() -> bool {
            readOpen();
            const bool haveReopened = nextReopened < reopened.size();
            if (!openHead && !haveReopened) return false;
            if (openHead && (!haveReopened || openHead->before(reopened[nextReopened]))) {
                debts.push_back(std::move(*openHead));
                openHead.reset();
            } else {
                debts.push_back(reopened[nextReopened++]);
            }
            return true;
        };

        size_t first = 0;  // debts before it owe nothing any more
        for (const AllocatablePayment& payment : order) {
            qint64 left = payment.amount;
            while (left > 0 && consistent) {
                if (first == debts.size() && !nextDebt()) break;
                SpreadDebt& d = debts[first];
                const qint64 take = std::min(left, d.owed);
                d.owed -= take;
                left -= take;
                lines.append({payment.id, d.id, take});
                if (d.owed == 0) ++first;
            }
        }
    }  // the open debts' read ends before the writes
    if (!consistent) return false;
    // Reopened debts the money no longer reaches keep what they owe again.
    while (nextReopened < reopened.size()) debts.push_back(reopened[nextReopened++]);

    const AllocationDiff diff = diffByPayment(order, existing, lines);
    const QDateTime now = Clock::nowUtc();
    writeAllocationDiff(c, m_shopId, diff, now);
    for (const SpreadDebt& d : debts) {
        const QString status = toName(statusFor(d.owed, d.amount));
        if (d.owed == d.storedRemaining && status == d.storedStatus) continue;
        c.execute(kUpdateDerivedDebt, {d.id, d.owed, status, now});
    }
    c.execute(kMark, {customerId, m_shopId});
    return true;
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
