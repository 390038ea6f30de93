#include "core/errors/app_exception.h"
#include "core/utils/app_date.h"
#include "core/utils/clock.h"
#include "core/utils/ids.h"
#include "data/local/cash_dao.h"
#include "data/local/cash_rows.h"
#include "data/local/ledger_dao.h"

// CashDao's scheduled bills: their rows, their lists and paying them.

namespace borvik {

namespace {

const QString kScheduledById = QStringLiteral("SELECT * FROM cash_scheduled WHERE id = ?1 AND deleted_at IS NULL");
const QString kScheduledViews = QStringLiteral(
    "SELECT s.*, cat.name AS category_name FROM cash_scheduled s "
    "LEFT JOIN cash_categories cat ON cat.id = s.category_id WHERE s.shop_id = ?1 AND s.deleted_at IS NULL ");
const QString kAllScheduled =
    kScheduledViews + QStringLiteral("ORDER BY s.paid_entry_id IS NOT NULL ASC, s.due_date ASC, s.created_at ASC");
// The day text sorts as the day, so "at most the cut-off" is a text comparison.
const QString kUpcomingScheduled = kScheduledViews + QStringLiteral(
    "AND s.paid_entry_id IS NULL AND s.due_date <= ?2 ORDER BY s.due_date ASC, s.created_at ASC");

QList<ScheduledPaymentView> scheduledViewsFrom(Connection& c, const QString& sql, const SqlParams& params) {
    QList<ScheduledPaymentView> out;
    c.forEachRow(sql, params, [&](const RowView& row) {
        out.append(ScheduledPaymentView{CashRows::scheduledFrom(row), row.optText("category_name")});
    });
    return out;
}

}  // namespace

std::optional<ScheduledPayment> CashDao::findScheduled(Connection& c, const QString& id) const {
    std::optional<ScheduledPayment> found;
    c.forEachRow(kScheduledById, {id}, [&](const RowView& row) { found = CashRows::scheduledFrom(row); });
    return found;
}

QFuture<std::optional<ScheduledPayment>> CashDao::findScheduled(const QString& id) const {
    return readJob([id](const CashDao& dao, Connection& c) { return dao.findScheduled(c, id); });
}

ScheduledPayment CashDao::insertScheduled(Connection& c, const NewScheduledPayment& payment) const {
    const QString id = newId();
    const QDateTime now = Clock::nowUtc();
    CashScheduledCompanion row = CashScheduledCompanion::insert(id, m_shopId, now, now, payment.title.trimmed(),
                                                                payment.amount, dayKey(payment.dueDate));
    row.currency = currencyCode(payment.currency);
    row.categoryId = payment.categoryId;
    row.accountId = payment.accountId;
    row.repeatRule = toName(payment.repeatRule);
    row.remindDaysBefore = joinDayList(payment.remindDays);
    row.dueTime = payment.dueTime;
    row.remindHoursBefore = joinDayList(payment.remindHours);
    row.note = payment.note;
    m_db->cashScheduled().insert(c, row);
    enqueue(c, kCashScheduledTable, QStringLiteral("insert"), id);
    const std::optional<ScheduledPayment> stored = findScheduled(c, id);
    if (!stored) throw UnknownException();
    return *stored;
}

QFuture<ScheduledPayment> CashDao::createScheduled(const NewScheduledPayment& payment) const {
    return writeJob([payment](const CashDao& dao, Connection& c) { return dao.insertScheduled(c, payment); });
}

void CashDao::writeScheduled(Connection& c, const ScheduledPayment& payment) const {
    CashScheduledCompanion row;
    row.title = payment.title.trimmed();
    row.amount = payment.amount;
    row.currency = currencyCode(payment.currency);
    row.categoryId = payment.categoryId;
    row.accountId = payment.accountId;
    row.dueDate = dayKey(payment.dueDate);
    row.repeatRule = toName(payment.repeatRule);
    row.remindDaysBefore = joinDayList(payment.remindDaysBefore);
    row.dueTime = payment.dueTime;
    row.remindHoursBefore = joinDayList(payment.remindHoursBefore);
    row.paidEntryId = payment.paidEntryId;
    row.note = payment.note;
    LedgerDao::writeChange(c, m_db->cashScheduled(), payment.id, row, Clock::nowUtc());
    enqueue(c, kCashScheduledTable, QStringLiteral("update"), payment.id);
}

QFuture<ScheduledPayment> CashDao::updateScheduled(const ScheduledPayment& payment) const {
    return writeJob([payment](const CashDao& dao, Connection& c) {
        dao.writeScheduled(c, payment);
        // A bill deleted meanwhile (by a sync) is not there to return.
        const std::optional<ScheduledPayment> stored = dao.findScheduled(c, payment.id);
        if (!stored) throw UnknownException();
        return *stored;
    });
}

QList<ScheduledPaymentView> CashDao::scheduled(Connection& c) const {
    return scheduledViewsFrom(c, kAllScheduled, {m_shopId});
}

QList<ScheduledPaymentView> CashDao::upcoming(Connection& c, const QDate& cutOff) const {
    return scheduledViewsFrom(c, kUpcomingScheduled, {m_shopId, dayKey(cutOff)});
}

WatchPtr<QList<ScheduledPaymentView>> CashDao::watchScheduled() const {
    return m_db->watch({kCashScheduledTable, kCashCategoriesTable, kCashAccountsTable},
                       [dao = *this](Connection& c) { return dao.scheduled(c); });
}

WatchPtr<QList<ScheduledPaymentView>> CashDao::watchUpcoming() const {
    // The cut-off is fixed when the watch starts and stays while it lives.
    const QDate cutOff = Clock::nowUtc().toLocalTime().date().addDays(30);
    return m_db->watch({kCashScheduledTable, kCashCategoriesTable, kCashAccountsTable},
                       [dao = *this, cutOff](Connection& c) { return dao.upcoming(c, cutOff); });
}

CashEntry CashDao::markScheduledPaid(Connection& c, const ScheduledPayment& payment, const QString& accountId,
                                     const std::optional<qint64>& rate) const {
    const std::optional<ScheduledPayment> stored = findScheduled(c, payment.id);
    if (!stored) throw UnknownException();
    // A second tap before the list showed the first one: it is paid already.
    if (stored->paidEntryId) {
        const std::optional<CashEntry> paidBy = findEntry(c, *stored->paidEntryId);
        if (!paidBy) throw UnknownException();
        return *paidBy;
    }
    NewCashEntry expense;
    expense.accountId = accountId;
    expense.amount = payment.amount;
    expense.categoryId = payment.categoryId;
    expense.direction = CashDirection::expense;
    expense.note = payment.title;
    expense.occurredAt = Clock::nowUtc();
    expense.rateToUzs = rate;
    const CashEntry entry = insertEntry(c, expense);
    writeScheduled(c, payment.copyWith({.paidEntryId = std::optional<QString>(entry.id)}));
    if (payment.repeatRule == RepeatRule::monthly) {
        NewScheduledPayment next;
        next.amount = payment.amount;
        next.categoryId = payment.categoryId;
        next.dueDate = nextMonthOf(payment.dueDate);
        next.dueTime = payment.dueTime;
        next.remindDays = payment.remindDaysBefore;
        next.remindHours = payment.remindHoursBefore;
        next.repeatRule = payment.repeatRule;
        next.title = payment.title;
        next.accountId = payment.accountId;
        next.currency = payment.currency;
        next.note = payment.note;
        insertScheduled(c, next);
    }
    return entry;
}

QFuture<CashEntry> CashDao::markScheduledPaid(const ScheduledPayment& payment, const QString& accountId,
                                              const std::optional<qint64>& rate) const {
    // One transaction: the expense, the paid mark and the next month's copy
    // stand or fall together, so a failure never leaves money spent on a
    // bill that still shows unpaid (and would be paid twice).
    return writeJob([payment, accountId, rate](const CashDao& dao, Connection& c) {
        return dao.markScheduledPaid(c, payment, accountId, rate);
    });
}

QFuture<CashEntry> CashDao::markScheduledPaidFrom(const ScheduledPayment& payment, const CashAccount& wallet) const {
    return writeJob([payment, wallet](const CashDao& dao, Connection& c) {
        const std::optional<qint64> rate = dao.lastRateFor(c, wallet.currency);
        return dao.markScheduledPaid(c, payment, wallet.id, rate);
    });
}

QFuture<void> CashDao::deleteScheduled(const QString& id) const {
    return writeJob([id](const CashDao& dao, Connection& c) { dao.softDelete(c, kCashScheduledTable, id); });
}

}  // namespace borvik
