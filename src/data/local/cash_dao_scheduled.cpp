#include "core/errors/app_exception.h"
#include "core/utils/app_date.h"
#include "core/utils/clock.h"
#include "core/utils/ids.h"
#include "data/local/cash_dao.h"
#include "data/local/cash_rows.h"
#include "data/local/ledger_dao.h"
#include "l10n/texts/cash_texts.h"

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

// The copy of a monthly bill before this one: the shop's paid monthly bill
// of the same title due in the month before. It tells the day a bill moved
// to the end of a short month was kept on.
const QString kPreviousCopyDue = QStringLiteral(
    "SELECT due_date FROM cash_scheduled WHERE shop_id = ?1 AND deleted_at IS NULL AND repeat_rule = 'monthly' "
    "AND paid_entry_id IS NOT NULL AND title = ?2 AND id <> ?3 AND due_date >= ?4 AND due_date < ?5 "
    "ORDER BY due_date DESC LIMIT 1");

QList<ScheduledPaymentView> scheduledViewsFrom(Connection& c, const QString& sql, const SqlParams& params) {
    QList<ScheduledPaymentView> out;
    c.forEachRow(sql, params, [&](const RowView& row) {
        out.append(ScheduledPaymentView{CashRows::scheduledFrom(row), row.optText("category_name")});
    });
    return out;
}

}  // namespace

std::optional<QDate> CashDao::previousCopyDue(Connection& c, const ScheduledPayment& bill) const {
    const QDate monthStart(bill.dueDate.year(), bill.dueDate.month(), 1);
    std::optional<QDate> found;
    c.forEachRow(kPreviousCopyDue,
                 {m_shopId, bill.title, bill.id, dayKey(monthStart.addMonths(-1)), dayKey(monthStart)},
                 [&](const RowView& row) { found = parseDay(row.text("due_date")); });
    return found;
}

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
    // The form's columns alone. The paid mark, the wallet, the currency and
    // the note are not the form's: written from its copy they would undo a
    // payment that arrived while it was open, and the bill would be paid twice.
    CashScheduledCompanion row;
    row.title = payment.title.trimmed();
    row.amount = payment.amount;
    row.categoryId = payment.categoryId;
    row.dueDate = dayKey(payment.dueDate);
    row.repeatRule = toName(payment.repeatRule);
    row.remindDaysBefore = joinDayList(payment.remindDaysBefore);
    row.dueTime = payment.dueTime;
    row.remindHoursBefore = joinDayList(payment.remindHoursBefore);
    LedgerDao::writeChange(c, m_db->cashScheduled(), payment.id, row, Clock::nowUtc());
    enqueue(c, kCashScheduledTable, QStringLiteral("update"), payment.id);
}

QFuture<ScheduledPayment> CashDao::updateScheduled(const ScheduledPayment& payment) const {
    return writeJob([payment](const CashDao& dao, Connection& c) {
        // A bill deleted meanwhile (by a sync) is not there to change.
        if (!dao.findScheduled(c, payment.id)) throw UnknownException();
        dao.writeScheduled(c, payment);
        return *dao.findScheduled(c, payment.id);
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
    // Everything below comes from the row as stored, not from the caller's
    // copy, which may be older than an edit or a payment made meanwhile.
    const std::optional<ScheduledPayment> stored = findScheduled(c, payment.id);
    if (!stored) throw UnknownException();
    // A second tap, or a retry, after the first one went through: it is paid.
    if (stored->paidEntryId) {
        const std::optional<CashEntry> paidBy = findEntry(c, *stored->paidEntryId);
        if (!paidBy) throw UnknownException();
        return *paidBy;
    }
    const std::optional<CashAccount> wallet = findAccount(c, accountId);
    if (!wallet) throw UnknownException();

    NewCashEntry expense;
    expense.accountId = accountId;
    expense.categoryId = stored->categoryId;
    expense.direction = CashDirection::expense;
    expense.note = stored->title;
    expense.occurredAt = Clock::nowUtc();
    if (wallet->currency == stored->currency) {
        expense.amount = stored->amount;
        if (wallet->currency != Currency::uzs) expense.rateToUzs = rate ? rate : lastRateFor(c, wallet->currency);
    } else {
        // Another currency's wallet pays the bill's worth, never its figure:
        // a 5 000 so'm bill is not 5 000 dollars.
        if (!rate || *rate < kMinimumRate) {
            throw ValidationException(std::nullopt, nullptr, {{QStringLiteral("rate"), texts::cash::enterRate()}});
        }
        expense.amount = convertBillAmount(stored->amount, stored->currency, *rate);
        if (wallet->currency != Currency::uzs) expense.rateToUzs = rate;
    }
    const CashEntry entry = insertEntry(c, expense);

    CashScheduledCompanion paidMark;
    paidMark.paidEntryId = entry.id;
    LedgerDao::writeChange(c, m_db->cashScheduled(), stored->id, paidMark, Clock::nowUtc());
    enqueue(c, kCashScheduledTable, QStringLiteral("update"), stored->id);

    if (stored->repeatRule == RepeatRule::monthly) {
        NewScheduledPayment next;
        next.amount = stored->amount;
        next.categoryId = stored->categoryId;
        next.dueDate = nextMonthlyDue(stored->dueDate, monthlyAnchorDay(stored->dueDate, previousCopyDue(c, *stored)));
        next.dueTime = stored->dueTime;
        next.remindDays = stored->remindDaysBefore;
        next.remindHours = stored->remindHoursBefore;
        next.repeatRule = stored->repeatRule;
        next.title = stored->title;
        next.accountId = stored->accountId;
        next.currency = stored->currency;
        next.note = stored->note;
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

QFuture<void> CashDao::deleteScheduled(const QString& id) const {
    return writeJob([id](const CashDao& dao, Connection& c) { dao.softDelete(c, kCashScheduledTable, id); });
}

}  // namespace borvik
