#pragma once

#include "core/utils/clock.h"
#include "data/local/app_database.h"
#include "data/local/ledger_dao.h"
#include "domain/entities/cash_entities.h"
#include "domain/entities/cash_order.h"
#include "domain/entities/cash_statistics.h"
#include "domain/entities/scheduled_payment.h"
#include "domain/repositories/watch_fwd.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QFuture>
#include <QList>
#include <QString>

#include <optional>

namespace borvik {

// The cash book's data access for one shop and one user: wallets,
// categories, entries, orders and scheduled bills.
//
// Every read is limited to the shop, the look-ups by id too. Every write is
// one transaction: the row written (a new row with version 1 and unsynced; a
// changed one with the next version, unsynced; a deleted one only marked),
// then its outbox entry. No audit entry, no recompute. A create or update
// reads the row back in its own transaction, so a write that committed has
// its row to give. An update or delete touches only a live row of the shop:
// one deleted meanwhile (by a pull, say) fails with RecordNotFoundException.
//
// Every so'm figure counts an entry at its amount in a "UZS" wallet,
// otherwise at amount x rate / 100 when the rate is at least 1 000 so'm per
// unit, otherwise at 0 (the "rateless" entries the screens warn about).
// Balance adjustments (entries in a category with the icon "adjust") move
// wallet balances but no income or expense figure.
//
// @code
//   CashDao dao(db, session.shop.id, session.user.id);
//   dao.createEntry({.accountId = wallet, .amount = 5'000'000, .direction = CashDirection::expense,
//                    .occurredAt = Clock::nowUtc()});
//   auto summary = dao.watchSummary();  // wallets and this month's figures
// @endcode
class CashDao {
public:
    CashDao(AppDatabase& db, QString shopId, QString userId);

    AppDatabase& db() const { return *m_db; }
    const QString& shopId() const { return m_shopId; }
    const QString& userId() const { return m_userId; }

    // ---- entries
    // AmountTooLargeException when amount x rate does not fit in 64 bits.
    QFuture<CashEntry> createEntry(const NewCashEntry& entry) const;
    // Rewrites the columns the entry form edits (wallet, category, amount,
    // rate, moment, counterparty, order, note) of the entry with that id.
    QFuture<CashEntry> updateEntry(const CashEntry& entry) const;
    // A deleted entry is found too.
    QFuture<std::optional<CashEntry>> findEntry(const QString& id) const;
    // Marks the entry deleted; it stays in the table. A bill it paid is
    // unpaid again, in the same transaction: true when there was one.
    QFuture<bool> deleteEntry(const QString& id) const;
    // One entry of actual − the wallet's balance as the transaction finds it,
    // in the wallet's adjustment category of that direction (made on first
    // use), noted "Qoldiq tuzatish", now; a so'm wallet's entry carries no
    // rate. Nothing when the two are equal. The entry keeps the count, the
    // balance it was made from and the entries seen then: counts made from
    // the same entries (on two devices offline) are one count in the balance,
    // the latest made; when they disagree the summary lists them.
    // With `shown`, the balance the owner saw: when the wallet's balance
    // differs from it at the write (an entry written or pulled meanwhile),
    // nothing is written and a ValidationException of the field "balance"
    // tells the new difference, its details {"current": the balance now}.
    QFuture<std::optional<CashEntry>> adjustBalance(const CashAccount& account, qint64 actual,
                                                    const std::optional<qint64>& rate,
                                                    const std::optional<qint64>& shown = std::nullopt) const;

    // ---- wallets and categories
    QFuture<CashCategory> createCategory(CashDirection direction, const std::optional<QString>& icon,
                                         const QString& name, qint64 sortOrder) const;
    QFuture<CashAccount> createAccount(const QString& name, qint64 sortOrder, Currency currency = Currency::uzs,
                                       AccountKind kind = AccountKind::cash) const;
    // A live wallet of the shop, archived or not.
    QFuture<std::optional<CashAccount>> findAccount(const QString& id) const;
    // Live, not archived wallets by sort order, then name.
    WatchPtr<QList<CashAccount>> watchAccounts() const;
    // Live, not archived categories of the direction by sort order, then
    // name; the adjustment categories never show.
    WatchPtr<QList<CashCategory>> watchCategories(CashDirection direction) const;
    // Gives the shop its three wallets and its income and expense categories,
    // all at once, under ids derived from the shop's id and each default's
    // key: seeded offline on two devices they are the same rows, which merge
    // when they sync. Insert or keep: a default that exists (deleted too)
    // stays. A shop with a wallet that is not a default (an older version's
    // set, under random ids) gets nothing.
    QFuture<void> seedDefaults() const;
    void seedDefaults(Connection& c) const;
    // The id of the default of that key in this shop.
    QString defaultId(const QString& key) const;

    // ---- what prefills a new entry
    // The wallet of the newest entry of the direction.
    QFuture<std::optional<QString>> lastAccountId(CashDirection direction) const;
    // At most 8 distinct notes (case and surrounding blanks ignored), newest
    // first, each with the category of its newest entry.
    QFuture<QList<RecentNote>> recentNotes(CashDirection direction) const;
    // The rate of the newest entry with a rate in a wallet of the currency;
    // nothing for so'm.
    QFuture<std::optional<qint64>> lastRateFor(Currency currency) const;
    // The same, again after every write to entries or wallets.
    WatchPtr<std::optional<qint64>> watchLastRate(Currency currency) const;

    // ---- figures and lists
    // The wallets with their balances and this month's income and expense;
    // re-runs after writes to entries or wallets, each time with a new now.
    WatchPtr<CashSummary> watchSummary() const;
    // The entries of the query by local day, newest first.
    WatchPtr<QList<CashDayGroup>> watchEntries(const CashQuery& query) const;
    // The same, the days of the window only.
    WatchPtr<CashDayPage> watchEntryPage(const CashQuery& query, const CashWindow& window) const;
    // Live entries of foreign wallets that count 0 in every so'm figure.
    WatchPtr<qint64> watchRatelessCount() const;

    // ---- statistics
    // The entries that occurred in [from, to).
    QFuture<CashReport> report(const QDateTime& from, const QDateTime& to) const;
    // The report of the month that holds `day`, re-run after writes to
    // entries, categories or wallets.
    WatchPtr<CashReport> watchReport(const QDate& day) const;
    QFuture<SpendingComparison> compareSpending(SpendingPeriod period) const;
    // Re-runs after writes to entries or categories, each time with a new now.
    WatchPtr<SpendingComparison> watchSpending(SpendingPeriod period) const;

    // ---- orders
    QFuture<CashOrder> createOrder(const NewCashOrder& order) const;
    // Rewrites the columns the order form edits: title, counterparty,
    // agreed amount, currency, start and due days, note.
    QFuture<CashOrder> updateOrder(const CashOrder& order) const;
    // Rewrites the status alone, also when it is the one stored.
    QFuture<CashOrder> setOrderStatus(const QString& id, OrderStatus status) const;
    // A live order of the shop.
    QFuture<std::optional<CashOrder>> findOrder(const QString& id) const;
    QFuture<std::optional<OrderSummary>> findOrderSummary(const QString& id) const;
    // Open orders first, then by start day, newest first.
    WatchPtr<QList<OrderSummary>> watchOrders(const std::optional<OrderStatus>& status) const;
    WatchPtr<std::optional<OrderSummary>> watchOrder(const QString& id) const;
    // The open orders, newest start first.
    WatchPtr<QList<CashOrder>> watchOpenOrders() const;

    // ---- scheduled bills
    QFuture<ScheduledPayment> createScheduled(const NewScheduledPayment& payment) const;
    // Writes the columns the bill form edits (title, amount, category, due
    // day and time, repeat rule, both reminder lists) and nothing else; a new
    // due day is also the bill's new day of the month. A bill deleted
    // meanwhile is RecordNotFoundException; one paid meanwhile is refused (a
    // ValidationException of the field "bill") and keeps its payment.
    QFuture<ScheduledPayment> updateScheduled(const ScheduledPayment& payment) const;
    // A live bill of the session's shop.
    QFuture<std::optional<ScheduledPayment>> findScheduled(const QString& id) const;
    // Unpaid first, then by due day.
    WatchPtr<QList<ScheduledPaymentView>> watchScheduled() const;
    // Unpaid bills due at most 30 days from when the watch starts (overdue
    // ones too), earliest first.
    WatchPtr<QList<ScheduledPaymentView>> watchUpcoming() const;
    // In one transaction, from the bill as stored: an expense entry in the
    // wallet, the bill marked paid by it, and for a monthly bill the next
    // month's unpaid copy on the bill's own day of the month. Gives the entry;
    // a bill paid already gives the entry that paid it and writes nothing.
    //
    // A wallet of the bill's currency pays its amount, a foreign one with
    // `rate` or else the latest rate of its currency. A wallet of the other
    // currency pays the amount converted at `rate`, which the user confirmed;
    // without a usable one the payment is refused (a ValidationException
    // that asks for the rate).
    QFuture<CashEntry> markScheduledPaid(const ScheduledPayment& payment, const QString& accountId,
                                         const std::optional<qint64>& rate) const;
    QFuture<void> deleteScheduled(const QString& id) const;
    // A bill deleted on one device and paid on another, which the owner
    // settles by keeping the payment: the bill stays deleted, the expense
    // stays, and the bill no longer asks to be checked, on every device.
    QFuture<void> keepBillPayment(const QString& billId, const QString& entryId) const;
    // Undoes a paid bill's payment: its expense entry deleted and the bill
    // unpaid, in one transaction. The next month's copy stays (paying again
    // finds it). A bill unpaid already, or gone, is refused as changed
    // meanwhile.
    QFuture<void> undoScheduledPayment(const QString& id) const;

    // ---- the same inside the caller's job
    // Under `id` when one is given, else under a new one.
    CashEntry insertEntry(Connection& c, const NewCashEntry& entry, const QString& id = {}) const;
    std::optional<CashEntry> findEntry(Connection& c, const QString& id) const;
    // The entry form's save and delete. A count's own adjustment is refused
    // (the drawer is counted again); the counts that held the entry in the
    // balance they counted move by its change, and a deleted entry's bills
    // are unpaid (true when there were any).
    CashEntry updateEntry(Connection& c, const CashEntry& entry) const;
    bool deleteEntry(Connection& c, const QString& id) const;
    // Under `id` when one is given, else under a new one.
    CashCategory insertCategory(Connection& c, CashDirection direction, const std::optional<QString>& icon,
                                const QString& name, qint64 sortOrder, const QString& id = {}) const;
    CashAccount insertAccount(Connection& c, const QString& name, qint64 sortOrder, Currency currency,
                              AccountKind kind, const QString& id = {}) const;
    std::optional<CashAccount> findAccount(Connection& c, const QString& id) const;
    // A count's so'm figure made again for its edited amount or rate; nothing
    // when the entry is no count or neither changed.
    std::optional<qint64> recountedUzs(Connection& c, const CashEntry& edited) const;
    // A wallet's balance in its own currency and in so'm: its latest count
    // plus the entries dated after it.
    struct WalletFigure {
        qint64 balance = 0;
        qint64 balanceUzs = 0;
    };
    WalletFigure walletFigure(Connection& c, const QString& accountId) const;
    qint64 walletBalance(Connection& c, const QString& accountId) const;
    // The latest count of every wallet of the shop, or of one.
    QHash<QString, WalletFigure> latestCounts(Connection& c, const std::optional<QString>& accountId) const;
    // The ids a count made at `at` names as seen: the wallet's live entries
    // of the week before it and any dated later.
    QString seenByCount(Connection& c, const QString& accountId, const QDateTime& at) const;
    // What the entry adds to each count that holds it in the balance it
    // counted (a count made after it that saw it, or took it as seen), by
    // the count's id.
    QHash<QString, WalletFigure> countsHolding(Connection& c, const QString& entryId) const;
    // Moves each count by what an entry adds to it now (`after`) less what
    // it added (`before`), and queues the counts it moved.
    void moveCounts(Connection& c, const QHash<QString, WalletFigure>& before,
                    const QHash<QString, WalletFigure>& after) const;
    // The live expenses that paid the bill, each with the due day of the
    // bill it paid, oldest first.
    QList<CashEntryView> billPayments(Connection& c, const ScheduledPayment& bill) const;
    // A digest of the wallet's live entries: what a count was made from.
    QString countedBasis(Connection& c, const QString& accountId) const;
    QList<CashAccount> accounts(Connection& c) const;
    QList<CashCategory> categories(Connection& c, CashDirection direction) const;
    // The shop's live adjustment category of the direction, made when missing.
    QString adjustmentCategory(Connection& c, CashDirection direction) const;
    std::optional<qint64> lastRateFor(Connection& c, Currency currency) const;
    QList<RecentNote> recentNotes(Connection& c, CashDirection direction) const;
    CashSummary summary(Connection& c, const QDateTime& now) const;
    QList<CashDayGroup> entries(Connection& c, const CashQuery& query) const;
    CashDayPage entryPage(Connection& c, const CashQuery& query, const CashWindow& window) const;
    qint64 ratelessCount(Connection& c) const;
    CashReport report(Connection& c, const QDateTime& from, const QDateTime& to) const;
    SpendingComparison compareSpending(Connection& c, SpendingPeriod period, const QDateTime& now) const;
    std::optional<CashOrder> findOrder(Connection& c, const QString& id) const;
    // The order form's save and its status buttons.
    CashOrder updateOrder(Connection& c, const CashOrder& order) const;
    CashOrder setOrderStatus(Connection& c, const QString& id, OrderStatus status) const;
    QList<OrderSummary> orders(Connection& c, const std::optional<OrderStatus>& status) const;
    std::optional<OrderSummary> findOrderSummary(Connection& c, const QString& id) const;
    QList<CashOrder> openOrders(Connection& c) const;
    // Under `id` when one is given, else under a new one.
    ScheduledPayment insertScheduled(Connection& c, const NewScheduledPayment& payment,
                                     const QString& id = {}) const;
    qint64 scheduledVersion(Connection& c, const QString& id) const;
    void writeScheduled(Connection& c, const ScheduledPayment& payment) const;
    std::optional<ScheduledPayment> findScheduled(Connection& c, const QString& id) const;
    // The due day of the paid copy before a monthly bill (same title, the
    // month before), or none.
    std::optional<QDate> previousCopyDue(Connection& c, const ScheduledPayment& bill) const;
    CashEntry markScheduledPaid(Connection& c, const ScheduledPayment& payment, const QString& accountId,
                                const std::optional<qint64>& rate) const;
    // The paid mark of the bill as stored (unpaid) by the expense `entryId`,
    // with its next month's copy when it repeats: what paying it writes
    // beside the expense.
    void markScheduledPaidBy(Connection& c, const ScheduledPayment& stored, const QString& entryId) const;
    // A bill deleted as its tile deletes it, remembered as deleted here. Its
    // unpaid copies for the months after it go with it (the reads leave
    // them out), whichever device paid it and in whichever order the payment
    // and the deletion met.
    void deleteScheduled(Connection& c, const QString& id) const;
    void undoScheduledPayment(Connection& c, const QString& id) const;
    QList<ScheduledPaymentView> scheduled(Connection& c) const;
    QList<ScheduledPaymentView> upcoming(Connection& c, const QDate& cutOff) const;
    // Sets `paidMoreThanOnce` of the paid bills among `views`, whose
    // versions are `versions`, in the same order.
    void markPaidMoreThanOnce(Connection& c, QList<ScheduledPaymentView>& views, const QList<qint64>& versions) const;

    // Clears the paid mark of the live bills the entry paid; true when there were any.
    bool unmarkBillsPaidBy(Connection& c, const QString& entryId) const;
    // Marks a row deleted with the next version and queues it.
    void softDelete(Connection& c, const QString& table, const QString& id) const;
    // Writes the columns set in `row` of the shop's live row with that id,
    // with now, the next version and unsynced. False when there is none.
    template <class Table>
    bool writeLiveChange(Connection& c, const Table& table, const QString& id,
                         typename Table::CompanionType row) const {
        row.updatedAt = Clock::nowUtc();
        row.version = LedgerDao::nextVersion(c, table.actualTableName(), id);
        row.isSynced = false;
        return table.update(c, row, table.id.equals(id) && table.shopId.equals(m_shopId) && table.deletedAt.isNull()) >
               0;
    }
    // Hands the row, as stored now, to the sync outbox.
    void enqueue(Connection& c, const QString& table, const QString& op, const QString& id) const;

private:
    template <class F>
    auto readJob(F fn) const {
        return m_db->read([dao = *this, fn = std::move(fn)](Connection& c) mutable { return fn(dao, c); });
    }
    template <class F>
    auto writeJob(F fn) const {
        return m_db->transaction([dao = *this, fn = std::move(fn)](Connection& c) mutable { return fn(dao, c); });
    }

    AppDatabase* m_db;
    QString m_shopId;
    QString m_userId;
};

}  // namespace borvik
