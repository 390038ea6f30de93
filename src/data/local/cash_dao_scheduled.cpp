#include "core/errors/app_exception.h"
#include "core/utils/app_date.h"
#include "core/utils/clock.h"
#include "core/utils/ids.h"
#include "data/local/cash_dao.h"
#include "data/local/cash_rows.h"
#include "data/local/ledger_dao.h"
#include "l10n/texts/cash_texts.h"

#include <QHash>
#include <QSet>
#include <QJsonArray>
#include <QJsonDocument>

// CashDao's scheduled bills: their rows, their lists and paying them.

namespace borvik {

namespace {

// A monthly copy never edited on its own follows the bill it was made from,
// as that bill stands now: an edit of the amount, day or wallet that reached
// it by sync after the copy was made (an edit and a payment that crossed on
// two devices) reaches the copy too. An unpaid copy of a deleted bill goes
// with it, whether that bill was paid or not: the owner stopped the bill
// and its next months, whether the deletion met its payment here or
// elsewhere, before or after it, and whether the payment was then kept
// ("Keep the payment") or not. A copy paid itself is history and stays.
const QString kScheduledColumns = QStringLiteral(
    "SELECT s.*, src.amount AS source_amount, src.account_id AS source_account, src.due_date AS source_due, "
    "src.anchor_day AS source_anchor ");
const QString kScheduledFrom = QStringLiteral(
    "FROM cash_scheduled s LEFT JOIN cash_scheduled src ON src.id = s.source_id AND s.paid_entry_id IS NULL "
    "AND s.version <= 1 ");
const QString kNotStopped = QStringLiteral(
    "AND (s.paid_entry_id IS NOT NULL OR NOT EXISTS (SELECT 1 FROM cash_scheduled gone WHERE gone.id = s.source_id "
    "AND gone.deleted_at IS NOT NULL)) ");
// In the session's shop only, as every by-id read of the cash book: an edit
// or a payment never reaches another shop's bill on this database.
const QString kScheduledById = kScheduledColumns + kScheduledFrom +
                               QStringLiteral("WHERE s.id = ?1 AND s.shop_id = ?2 AND s.deleted_at IS NULL ") +
                               kNotStopped;
const QString kScheduledViews = kScheduledColumns + QStringLiteral(", cat.name AS category_name ") + kScheduledFrom +
                                QStringLiteral("LEFT JOIN cash_categories cat ON cat.id = s.category_id "
                                               "WHERE s.shop_id = ?1 AND s.deleted_at IS NULL ") +
                                kNotStopped;
const QString kAllScheduled =
    kScheduledViews + QStringLiteral("ORDER BY s.paid_entry_id IS NOT NULL ASC, s.due_date ASC, s.created_at ASC");
// The day text sorts as the day, so "at most the cut-off" is a text comparison.
const QString kUpcomingScheduled = kScheduledViews + QStringLiteral(
    "AND s.paid_entry_id IS NULL AND s.due_date <= ?2 ORDER BY s.due_date ASC, s.created_at ASC");
// Bills deleted on a device that did not know of their payment, with the
// live expense that paid them elsewhere.
const QString kPaidAfterDeleted = QStringLiteral(
    "SELECT s.*, cat.name AS category_name, e.id AS paying_id, EXISTS (SELECT 1 FROM deleted_here h "
    "WHERE h.table_name = 'cash_scheduled' AND h.entity_id = s.id) AS deleted_here FROM cash_scheduled s "
    "JOIN cash_entries e ON e.bill_id = s.id AND e.shop_id = s.shop_id AND e.deleted_at IS NULL "
    "LEFT JOIN cash_categories cat ON cat.id = s.category_id "
    "WHERE s.shop_id = ?1 AND s.deleted_at IS NOT NULL AND (s.paid_entry_id IS NULL OR s.paid_entry_id <> e.id) "
    "ORDER BY s.due_date ASC, s.created_at ASC, e.id ASC");

// The copy of a monthly bill before this one: the shop's paid monthly bill
// of the same title due in the month before. It tells the day a bill moved
// to the end of a short month was kept on.
const QString kPreviousCopyDue = QStringLiteral(
    "SELECT due_date FROM cash_scheduled WHERE shop_id = ?1 AND deleted_at IS NULL AND repeat_rule = 'monthly' "
    "AND paid_entry_id IS NOT NULL AND title = ?2 AND id <> ?3 AND due_date >= ?4 AND due_date < ?5 "
    "ORDER BY due_date DESC LIMIT 1");

// Of the given entry ids, those of the shop's live expenses.
const QString kLiveEntriesAmong = QStringLiteral(
    "SELECT id FROM cash_entries WHERE id IN (SELECT value FROM json_each(?2)) AND shop_id = ?1 "
    "AND deleted_at IS NULL AND direction <> 'in'");

// The copy as its bill stands (kScheduledFrom), when the row carries one.
void followSource(const RowView& row, ScheduledPayment& copy) {
    const int amount = row.indexOf("source_amount");
    if (amount < 0 || row.isNull(amount)) return;
    copy.amount = row.integer(amount);
    const int account = row.indexOf("source_account");
    copy.accountId = row.isNull(account) ? std::nullopt : std::optional<QString>(row.text(account));
    const QDate sourceDue = parseDay(row.text("source_due"));
    const int anchorAt = row.indexOf("source_anchor");
    const int anchor = row.isNull(anchorAt) ? sourceDue.day() : int(row.integer(anchorAt));
    if (anchor >= 1 && anchor <= 31) {
        copy.dueDate = nextMonthlyDue(sourceDue, anchor);
        copy.anchorDay = anchor;
    }
}

ScheduledPayment scheduledOf(const RowView& row, const CashRows::ScheduledColumns& at) {
    ScheduledPayment payment = CashRows::scheduledFrom(row, at);
    followSource(row, payment);
    return payment;
}

const QString kBillPayments = QStringLiteral(
    "SELECT e.*, a.name AS account_name, a.currency AS account_currency, cat.name AS category_name, "
    "b.due_date AS bill_due FROM cash_entries e JOIN cash_accounts a ON a.id = e.account_id "
    "LEFT JOIN cash_categories cat ON cat.id = e.category_id "
    "LEFT JOIN cash_scheduled b ON b.id = COALESCE(e.bill_id, ?3) "
    "WHERE e.shop_id = ?1 AND e.deleted_at IS NULL AND e.direction <> 'in' "
    "AND (e.bill_id = ?3 OR e.id IN (SELECT value FROM json_each(?2))) ORDER BY e.occurred_at ASC, e.created_at ASC");

// With each bill's version in `versions`, when given.
QList<ScheduledPaymentView> scheduledViewsFrom(Connection& c, const QString& sql, const SqlParams& params,
                                               QList<qint64>* versions = nullptr) {
    QList<ScheduledPaymentView> out;
    std::optional<CashRows::ScheduledColumns> at;
    int categoryName = -1;
    int version = -1;
    c.forEachRow(sql, params, [&](const RowView& row) {
        if (!at) {
            at.emplace(row);
            categoryName = row.indexOf("category_name");
            version = row.indexOf("version");
        }
        std::optional<QString> category;
        if (!row.isNull(categoryName)) category = row.text(categoryName);
        out.append(ScheduledPaymentView{scheduledOf(row, *at), std::move(category)});
        if (versions) versions->append(row.isNull(version) ? 0 : row.integer(version));
    });
    return out;
}

}  // namespace

qint64 CashDao::scheduledVersion(Connection& c, const QString& id) const {
    const std::optional<SqlValue> version =
        c.scalar(QStringLiteral("SELECT version FROM cash_scheduled WHERE id = ?1"), {id});
    return version && !version->isNull() ? version->toInteger() : 0;
}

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
    c.forEachRow(kScheduledById, {id, m_shopId}, [&](const RowView& row) {
        found = CashRows::scheduledFrom(row);
        followSource(row, *found);
    });
    return found;
}

QFuture<std::optional<ScheduledPayment>> CashDao::findScheduled(const QString& id) const {
    return readJob([id](const CashDao& dao, Connection& c) { return dao.findScheduled(c, id); });
}

ScheduledPayment CashDao::insertScheduled(Connection& c, const NewScheduledPayment& payment,
                                          const QString& givenId) const {
    const QString id = givenId.isEmpty() ? newId() : givenId;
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
    row.anchorDay = qint64(payment.anchorDay.value_or(payment.dueDate.day()));
    row.sourceId = payment.sourceId;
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
    // A bill deleted meanwhile (by a sync) is not there to change. One paid
    // meanwhile (a sync brought the payment and the next month's copy) is
    // history: an edit written on it would report success while the copy
    // kept the old values.
    const std::optional<ScheduledPayment> stored = findScheduled(c, payment.id);
    if (!stored) throw RecordNotFoundException();
    if (stored->isPaid()) {
        throw ValidationException(std::nullopt, nullptr,
                                  {{QStringLiteral("bill"), texts::cash::billChangedMeanwhile()}});
    }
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
    // A new due day is the bill's new day of the month; any other edit keeps it.
    if (payment.dueDate != stored->dueDate) row.anchorDay = qint64(payment.dueDate.day());
    LedgerDao::writeChange(c, m_db->cashScheduled(), payment.id, row, Clock::nowUtc());
    enqueue(c, kCashScheduledTable, QStringLiteral("update"), payment.id);
}

QFuture<ScheduledPayment> CashDao::updateScheduled(const ScheduledPayment& payment) const {
    return writeJob([payment](const CashDao& dao, Connection& c) {
        dao.writeScheduled(c, payment);
        return *dao.findScheduled(c, payment.id);
    });
}

QList<ScheduledPaymentView> CashDao::scheduled(Connection& c) const {
    QList<qint64> versions;
    QList<ScheduledPaymentView> views = scheduledViewsFrom(c, kAllScheduled, {m_shopId}, &versions);
    markPaidMoreThanOnce(c, views, versions);
    // A bill one device deleted while another paid it keeps its payment:
    // listed with the paid ones, marked, until its expense is deleted.
    std::optional<CashRows::ScheduledColumns> at;
    qsizetype firstPaid = 0;
    while (firstPaid < views.size() && !views[firstPaid].payment.isPaid()) ++firstPaid;
    QList<ScheduledPaymentView> kept;
    QSet<QString> keptBills;
    c.forEachRow(kPaidAfterDeleted, {m_shopId}, [&](const RowView& row) {
        if (!at) at.emplace(row);
        ScheduledPaymentView view{CashRows::scheduledFrom(row, *at), std::nullopt};
        if (keptBills.contains(view.payment.id)) {
            // Paid on more than one device after the delete.
            for (ScheduledPaymentView& shown : kept) {
                if (shown.payment.id == view.payment.id) shown.paidMoreThanOnce = true;
            }
            return;
        }
        keptBills.insert(view.payment.id);
        const int category = row.indexOf("category_name");
        if (!row.isNull(category)) view.categoryName = row.text(category);
        view.payment.paidEntryId = row.text("paying_id");
        view.paidAfterDeleted = true;
        view.deletedHere = row.integer("deleted_here") != 0;
        kept.append(view);
    });
    for (qsizetype i = 0; i < kept.size(); ++i) views.insert(firstPaid + i, kept[i]);
    return views;
}

void CashDao::markPaidMoreThanOnce(Connection& c, QList<ScheduledPaymentView>& views,
                                   const QList<qint64>& versions) const {
    // A payment's expense has the id derived from the bill and the version it
    // was paid at (markScheduledPaid), so the ids of every payment a bill can
    // have had are known: one for each version up to its version now. The
    // service never takes a version back, and the paid mark pushed with a
    // payment raises it past the version paid, so once both devices' rows
    // have met, the bill's version here covers both payments.
    QJsonArray candidates;
    QHash<QString, qsizetype> billOf;
    for (qsizetype i = 0; i < views.size(); ++i) {
        const ScheduledPayment& bill = views[i].payment;
        if (!bill.isPaid()) continue;
        billOf.insert(*bill.paidEntryId, i);
        candidates.append(*bill.paidEntryId);
        for (qint64 paidAt = 1; paidAt <= versions.value(i); ++paidAt) {
            const QString id = derivedId(bill.id, QStringLiteral("payment/%1").arg(paidAt));
            if (billOf.contains(id)) continue;
            billOf.insert(id, i);
            candidates.append(id);
        }
    }
    if (candidates.isEmpty()) return;
    QHash<qsizetype, int> live;
    c.forEachRow(kLiveEntriesAmong, {m_shopId, QString::fromUtf8(QJsonDocument(candidates).toJson(QJsonDocument::Compact))},
                 [&](const RowView& row) {
                     const auto bill = billOf.constFind(row.text("id"));
                     if (bill != billOf.cend()) ++live[*bill];
                 });
    for (auto it = live.cbegin(); it != live.cend(); ++it) views[it.key()].paidMoreThanOnce = it.value() > 1;
}

QList<CashEntryView> CashDao::billPayments(Connection& c, const ScheduledPayment& bill) const {
    // Expenses from before bills were named in them are known by their ids.
    QJsonArray candidates;
    if (bill.paidEntryId) candidates.append(*bill.paidEntryId);
    const qint64 version = scheduledVersion(c, bill.id);
    for (qint64 paidAt = 1; paidAt <= version; ++paidAt) {
        candidates.append(derivedId(bill.id, QStringLiteral("payment/%1").arg(paidAt)));
    }
    QList<CashEntryView> out;
    c.forEachRow(kBillPayments,
                 {m_shopId, QString::fromUtf8(QJsonDocument(candidates).toJson(QJsonDocument::Compact)), bill.id},
                 [&](const RowView& row) {
                     CashEntryView view;
                     view.entry = CashRows::entryFrom(row);
                     view.accountName = row.text("account_name");
                     view.accountCurrency = parseCurrency(row.text("account_currency"));
                     view.categoryName = row.optText("category_name");
                     if (const std::optional<QString> due = row.optText("bill_due")) view.billDue = parseDay(*due);
                     out.append(std::move(view));
                 });
    return out;
}

QList<ScheduledPaymentView> CashDao::upcoming(Connection& c, const QDate& cutOff) const {
    return scheduledViewsFrom(c, kUpcomingScheduled, {m_shopId, dayKey(cutOff)});
}

WatchPtr<QList<ScheduledPaymentView>> CashDao::watchScheduled() const {
    // The entries too: a second payment's expense arriving by sync, or
    // deleted, changes what a paid bill shows.
    return m_db->watch({kCashScheduledTable, kCashCategoriesTable, kCashAccountsTable, kCashEntriesTable},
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
    if (!stored) throw RecordNotFoundException();
    // A second tap, or a retry, after the first one went through: it is paid.
    if (stored->paidEntryId) {
        const std::optional<CashEntry> paidBy = findEntry(c, *stored->paidEntryId);
        if (!paidBy) throw UnknownException();
        return *paidBy;
    }
    const std::optional<CashAccount> wallet = findAccount(c, accountId);
    if (!wallet) throw RecordNotFoundException();

    NewCashEntry expense;
    expense.billId = stored->id;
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
        // The dollars are rounded to the cent; the so'm figures of the
        // payment stay the bill's own.
        if (stored->currency == Currency::uzs) expense.uzsValue = stored->amount;
    }
    // The payment of the bill as it stands (its id and version) has one id on
    // every device: two devices paying it offline record one expense, which
    // their syncs merge, not two.
    const QString entryId = derivedId(stored->id, QStringLiteral("payment/%1").arg(scheduledVersion(c, stored->id)));
    const CashEntry entry = insertEntry(c, expense, entryId);
    markScheduledPaidBy(c, *stored, entry.id);
    return entry;
}

void CashDao::markScheduledPaidBy(Connection& c, const ScheduledPayment& stored, const QString& entryId) const {
    CashScheduledCompanion paidMark;
    paidMark.paidEntryId = entryId;
    // What it was paid as: a copy that followed its bill keeps those values,
    // and its own copy follows them.
    paidMark.amount = stored.amount;
    paidMark.accountId = stored.accountId;
    paidMark.dueDate = dayKey(stored.dueDate);
    if (stored.anchorDay) paidMark.anchorDay = qint64(*stored.anchorDay);
    LedgerDao::writeChange(c, m_db->cashScheduled(), stored.id, paidMark, Clock::nowUtc());
    enqueue(c, kCashScheduledTable, QStringLiteral("update"), stored.id);

    if (stored.repeatRule == RepeatRule::monthly) {
        NewScheduledPayment next;
        next.amount = stored.amount;
        next.categoryId = stored.categoryId;
        // The bill's own day; a row from before it was kept guesses it from
        // the copy before.
        const int anchor = stored.anchorDay.value_or(monthlyAnchorDay(stored.dueDate, previousCopyDue(c, stored)));
        next.dueDate = nextMonthlyDue(stored.dueDate, anchor);
        next.anchorDay = anchor;
        next.dueTime = stored.dueTime;
        next.remindDays = stored.remindDaysBefore;
        next.remindHours = stored.remindHoursBefore;
        next.repeatRule = stored.repeatRule;
        next.title = stored.title;
        next.accountId = stored.accountId;
        next.currency = stored.currency;
        next.note = stored.note;
        next.sourceId = stored.id;
        // Derived from the paid bill: a second payment of it on another device
        // makes this same copy, not a second one.
        const QString nextId = derivedId(stored.id, QStringLiteral("next"));
        if (!c.scalar(QStringLiteral("SELECT 1 FROM cash_scheduled WHERE id = ?1"), {nextId})) {
            insertScheduled(c, next, nextId);
        }
    }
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

void CashDao::undoScheduledPayment(Connection& c, const QString& id) const {
    const std::optional<ScheduledPayment> stored = findScheduled(c, id);
    if (!stored || !stored->isPaid()) {
        throw ValidationException(std::nullopt, nullptr,
                                  {{QStringLiteral("bill"), texts::cash::billChangedMeanwhile()}});
    }
    const std::optional<CashEntry> paidBy = findEntry(c, *stored->paidEntryId);
    const bool entryLive = c.scalar(
        QStringLiteral("SELECT 1 FROM cash_entries WHERE id = ?1 AND shop_id = ?2 AND deleted_at IS NULL"),
        {*stored->paidEntryId, m_shopId}).has_value();
    if (paidBy && entryLive) {
        deleteEntry(c, paidBy->id);
    } else {
        // Its entry was deleted (or never reached this device): only the mark goes.
        CashScheduledCompanion unpaid;
        unpaid.paidEntryId = std::optional<QString>();
        writeLiveChange(c, m_db->cashScheduled(), id, unpaid);
        enqueue(c, kCashScheduledTable, QStringLiteral("update"), id);
    }
}

QFuture<void> CashDao::undoScheduledPayment(const QString& id) const {
    return writeJob([id](const CashDao& dao, Connection& c) { dao.undoScheduledPayment(c, id); });
}

void CashDao::deleteScheduled(Connection& c, const QString& id) const {
    softDelete(c, kCashScheduledTable, id);
    c.execute(QStringLiteral("INSERT OR REPLACE INTO deleted_here (table_name, entity_id, shop_id) "
                             "VALUES (?1, ?2, ?3)"),
              {kCashScheduledTable, id, m_shopId});
}

QFuture<void> CashDao::deleteScheduled(const QString& id) const {
    return writeJob([id](const CashDao& dao, Connection& c) { dao.deleteScheduled(c, id); });
}

QFuture<void> CashDao::keepBillPayment(const QString& billId, const QString& entryId) const {
    return writeJob([billId, entryId](const CashDao& dao, Connection& c) {
        // Only a deleted bill that a live expense of this shop paid: the mark
        // is settled by naming that expense its payment, and the bill stays
        // deleted on every device.
        const bool paidAfterDeleted =
            c.scalar(QStringLiteral("SELECT 1 FROM cash_scheduled s JOIN cash_entries e ON e.bill_id = s.id "
                                    "WHERE s.id = ?1 AND s.shop_id = ?3 AND s.deleted_at IS NOT NULL AND e.id = ?2 "
                                    "AND e.shop_id = ?3 AND e.deleted_at IS NULL"),
                     {billId, entryId, dao.shopId()})
                .has_value();
        if (!paidAfterDeleted) throw RecordNotFoundException();
        CashScheduledCompanion row;
        row.paidEntryId = entryId;
        LedgerDao::writeChange(c, dao.db().cashScheduled(), billId, row, Clock::nowUtc());
        // Sent as a deletion: the service keeps a row it is sent as updated
        // live, and this one stays deleted.
        dao.enqueue(c, kCashScheduledTable, QStringLiteral("delete"), billId);
    });
}

}  // namespace borvik
