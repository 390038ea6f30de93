#include "data/local/cash_dao.h"

#include "core/errors/app_exception.h"
#include "core/utils/app_date.h"
#include "core/utils/checked_math.h"
#include "core/utils/clock.h"
#include "core/utils/ids.h"
#include "core/utils/money.h"
#include "data/local/cash_rows.h"
#include "data/local/ledger_dao.h"
#include "data/sync/sync_queue_dao.h"
#include "l10n/texts/cash_texts.h"

#include <QCryptographicHash>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <limits>

// CashDao's wallets, categories and entries, the hints of the entry form and
// the head figures. Orders, bills and statistics have files of their own.

namespace borvik {

namespace {

// By id, but only in the session's shop: an id that came from elsewhere
// (another shop's row on this database) never reaches that shop's rows.
const QString kEntryById = QStringLiteral("SELECT * FROM cash_entries WHERE id = ?1 AND shop_id = ?2");
// A count's so'm figure with what it was made from; no row for an entry
// that is not a count.
const QString kCountOfEntry = QStringLiteral(
    "SELECT counted_uzs, amount, rate_to_uzs, direction, account_id FROM cash_entries "
    "WHERE id = ?1 AND shop_id = ?2 AND counted IS NOT NULL AND counted_uzs IS NOT NULL");

// Archived wallets are found: an entry in one keeps it when edited.
const QString kAccountById =
    QStringLiteral("SELECT * FROM cash_accounts WHERE id = ?1 AND shop_id = ?2 AND deleted_at IS NULL");
const QString kCategoryById = QStringLiteral("SELECT * FROM cash_categories WHERE id = ?1 AND shop_id = ?2");
const QString kLiveAccounts = QStringLiteral(
    "SELECT * FROM cash_accounts WHERE shop_id = ?1 AND deleted_at IS NULL AND is_archived = 0 "
    "ORDER BY sort_order ASC, name ASC");
const QString kLiveCategories = QStringLiteral(
    "SELECT * FROM cash_categories WHERE shop_id = ?1 AND direction = ?2 AND deleted_at IS NULL "
    "AND is_archived = 0 AND (icon IS NULL OR icon <> 'adjust') ORDER BY sort_order ASC, name ASC");
// When two devices each made one before they synced, the older one serves.
const QString kAdjustmentCategory = QStringLiteral(
    "SELECT id FROM cash_categories WHERE shop_id = ?1 AND direction = ?2 AND icon = 'adjust' "
    "AND deleted_at IS NULL ORDER BY created_at ASC, id ASC LIMIT 1");
const QString kLastAccount = QStringLiteral(
    "SELECT account_id FROM cash_entries WHERE shop_id = ?1 AND direction = ?2 AND deleted_at IS NULL "
    "ORDER BY created_at DESC, rowid DESC LIMIT 1");
const QString kRecentNotes = QStringLiteral(
    "SELECT e.note, e.category_id FROM cash_entries e WHERE e.shop_id = ?1 AND e.direction = ?2 "
    "AND e.deleted_at IS NULL AND e.note IS NOT NULL AND TRIM(e.note) <> '' AND %1 "
    "ORDER BY e.occurred_at DESC, e.created_at DESC LIMIT 200")
                                  .arg(QLatin1String(kNotAdjustmentSql));
// Two entries of one second (a quick second entry, a clock held still) are
// told apart by the order they were written in.
const QString kLastRate = QStringLiteral(
    "SELECT e.rate_to_uzs FROM cash_entries e JOIN cash_accounts a ON a.id = e.account_id "
    "WHERE e.shop_id = ?1 AND e.deleted_at IS NULL AND e.rate_to_uzs IS NOT NULL AND UPPER(a.currency) = ?2 "
    "ORDER BY e.occurred_at DESC, e.created_at DESC, e.rowid DESC LIMIT 1");
// What a wallet's balance adds to its latest count, in its own currency and
// in so'm, as the write transaction sees it.
const QString kWalletSinceCount = QStringLiteral(
    "SELECT COALESCE(SUM(CASE WHEN e.direction = 'in' THEN e.amount ELSE -e.amount END), 0), "
    "COALESCE(SUM(CASE WHEN e.direction = 'in' THEN %3 ELSE -%3 END), 0) "
    "FROM cash_entries e JOIN cash_accounts a ON a.id = e.account_id "
    "WHERE e.account_id = ?1 AND e.shop_id = ?2 AND e.deleted_at IS NULL AND %1 AND %2")
                                        .arg(QLatin1String(kCountedOnceSql), QLatin1String(kAfterLastCountSql),
                                             QLatin1String(kSomValueSql));
// The id of the latest fixing count "k" for which `where` holds. Its second
// is found first, from the end of the wallet's counts index, and only the
// counts of that second are put in order.
QString latestCountWhere(const QString& where) {
    const QString counts = QStringLiteral("FROM cash_entries k WHERE %1 AND (%2)").arg(QLatin1String(kFixingCountSql), where);
    return QStringLiteral("(SELECT k.id %1 AND k.occurred_at = (SELECT MAX(k.occurred_at) %1) ORDER BY %2 LIMIT 1)")
        .arg(counts, QLatin1String(kLatestCountFirstSql));
}

// The latest count of each of the shop's wallets (or of one wallet, ?2):
// what its balance starts from.
const QString kLatestCounts = QStringLiteral(
    "SELECT a.id, c.counted, c.counted_uzs, c.rate_to_uzs, a.currency, c.occurred_at, c.counted_ids "
    "FROM cash_accounts a "
    "JOIN cash_entries c ON c.id = %1 "
    "WHERE a.shop_id = ?1 AND (?2 IS NULL OR a.id = ?2)")
                                    .arg(latestCountWhere(QStringLiteral("k.account_id = a.id")));
// The entries dated after a count that it saw all the same (dated later the
// same day, or ahead from an older version): they were in the balance it
// counted, so its count holds them already.
const QString kSeenAfterCount = QStringLiteral(
    "SELECT COALESCE(SUM(CASE WHEN e.direction = 'in' THEN e.amount ELSE -e.amount END), 0), "
    "COALESCE(SUM(CASE WHEN e.direction = 'in' THEN %1 ELSE -%1 END), 0) "
    "FROM cash_entries e JOIN cash_accounts a ON a.id = e.account_id WHERE e.account_id = ?1 "
    "AND e.deleted_at IS NULL AND e.occurred_at > ?2 AND instr(' ' || ?3 || ' ', ' ' || e.id || ' ') > 0")
                                      .arg(QLatin1String(kSomValueSql));
// What a count of the wallet was made from: its live entries as they stand.
const QString kCountedBasis = QStringLiteral(
    "SELECT id, direction, amount FROM cash_entries WHERE account_id = ?1 AND shop_id = ?2 AND deleted_at IS NULL "
    "ORDER BY id");
// The live counts of the shop's wallets, newest first in each wallet.
const QString kCounts = QStringLiteral(
    "SELECT account_id, counted_basis, counted FROM cash_entries WHERE shop_id = ?1 AND deleted_at IS NULL "
    "AND counted_basis IS NOT NULL AND counted IS NOT NULL ORDER BY account_id, created_at DESC, id DESC");
const QString kBillsPaidBy = QStringLiteral(
    "SELECT id FROM cash_scheduled WHERE shop_id = ?1 AND paid_entry_id = ?2 AND deleted_at IS NULL");
// Deleted and archived wallets count: the shop had them.
const QString kAccountIds = QStringLiteral("SELECT id FROM cash_accounts WHERE shop_id = ?1");

// What each wallet adds to its latest count (kLatestCounts). Every column of
// "e" it reads is in ix_cash_entries_account, so the sums
// never visit an entry's row. The so'm wallets and the dollar wallets are
// summed apart, so the currency is read once per wallet and not once per
// entry, and a so'm wallet's rates are never multiplied: each wallet is still
// one pass over its entries. A wallet without entries joins one row of NULLs,
// which SUM skips.
const QString kWalletBalances = QStringLiteral(
    "SELECT a.id, a.name, a.kind, a.currency, a.updated_at, a.sort_order, "
    "COALESCE(SUM(CASE WHEN e.direction = 'in' THEN e.amount ELSE -e.amount END), 0) AS balance, "
    "COALESCE(SUM(CASE WHEN e.direction = 'in' THEN e.amount ELSE -e.amount END), 0) AS balance_uzs "
    "FROM cash_accounts a LEFT JOIN cash_entries e ON e.account_id = a.id AND e.deleted_at IS NULL AND %2 AND %3 "
    "WHERE a.shop_id = ?1 AND a.deleted_at IS NULL AND a.is_archived = 0 AND NOT %1 GROUP BY a.id "
    "UNION ALL "
    "SELECT a.id, a.name, a.kind, a.currency, a.updated_at, a.sort_order, "
    "COALESCE(SUM(CASE WHEN e.direction = 'in' THEN e.amount ELSE -e.amount END), 0), "
    "COALESCE(SUM(CASE WHEN e.uzs_value IS NOT NULL THEN (CASE WHEN e.direction = 'in' THEN e.uzs_value "
    "ELSE -e.uzs_value END) WHEN e.rate_to_uzs >= 100000 THEN (CASE WHEN e.direction = 'in' "
    "THEN e.amount * e.rate_to_uzs / 100 ELSE -(e.amount * e.rate_to_uzs / 100) END) ELSE 0 END), 0) "
    "FROM cash_accounts a LEFT JOIN cash_entries e ON e.account_id = a.id AND e.deleted_at IS NULL AND %2 AND %3 "
    "WHERE a.shop_id = ?1 AND a.deleted_at IS NULL AND a.is_archived = 0 AND %1 GROUP BY a.id "
    "ORDER BY sort_order ASC, name ASC")
                                      .arg(QLatin1String(kDollarWalletSql), QLatin1String(kCountedOnceSql),
                                           QLatin1String(kAfterLastCountSql));
// No upper bound: an entry dated later this month, or later still, counts now.
const QString kMonthFigures = QStringLiteral(
    "SELECT COALESCE(SUM(CASE WHEN e.direction = 'in' THEN %1 ELSE 0 END), 0) AS month_in, "
    "COALESCE(SUM(CASE WHEN e.direction = 'out' THEN %1 ELSE 0 END), 0) AS month_out "
    "FROM cash_entries e JOIN cash_accounts a ON a.id = e.account_id "
    "WHERE e.shop_id = ?1 AND e.deleted_at IS NULL AND e.occurred_at >= ?2 AND %2")
                                    .arg(QLatin1String(kSomValueSql), QLatin1String(kNotAdjustmentSql));
// Count "k" stands after entry "e" of its wallet: dated later, or in the
// same second after a plain entry, or after a count of that second that it
// names (it saw it), or, when neither saw the other, written later.
const QString kCountAfterEntry = QStringLiteral(
    "k.occurred_at >= e.occurred_at AND (k.occurred_at > e.occurred_at OR e.counted_ids IS NULL "
    "OR e.counted IS NULL OR %1 OR (instr(' ' || e.counted_ids || ' ', ' ' || k.id || ' ') "
    "+ instr(' ' || e.counted_ids || ' ', ' !' || k.id || ' ') = 0 AND (k.created_at > e.created_at "
    "OR (k.created_at = e.created_at AND k.id > e.id))))")
                                     .arg(QLatin1String(kCountNamesSql));
// The count an entry "e" is judged by: the latest count of its wallet made
// after it, however long after. Read from the end of the wallet's counts
// index, so it is one step per entry.
const QString kCoveringCount =
    QStringLiteral("LEFT JOIN cash_entries kc ON kc.id = ") +
    latestCountWhere(QStringLiteral("k.account_id = e.account_id AND k.id <> e.id AND ") + kCountAfterEntry);
// The entry "e" is inside the count "kc", not in the balance it counted:
// named by it as left out ("!" and the id: inside an earlier count, or a
// count made again), or not named at all though dated or written within the
// week the count names (kWhatACountSaw): it never saw it. One both dated and
// written earlier than that, and not named, was on every device long before
// and in the balance the count replaced.
const QString kInsideCountAt = QStringLiteral(
    "CASE WHEN kc.id IS NOT NULL AND (instr(' ' || kc.counted_ids || ' ', ' !' || e.id || ' ') > 0 "
    "OR (instr(' ' || kc.counted_ids || ' ', ' ' || e.id || ' ') = 0 "
    "AND (e.occurred_at >= kc.occurred_at - %1 OR e.created_at >= kc.created_at - %1))) THEN kc.occurred_at END")
                                     .arg(kCountSeesBackSeconds);
// What a new count of wallet ?1 at ?3 sees: each live entry, whether it is
// left out of the balance the count replaces (as the list shows it), and
// whether it is dated or written within the week before the count (?4).
const QString kWhatACountSaw =
    QStringLiteral("SELECT e.id, e.occurred_at <= ?3 AND (NOT %1 OR (%2) IS NOT NULL) AS left_out, "
                   "e.occurred_at >= ?4 OR e.created_at >= ?4 AS recent FROM cash_entries e ")
        .arg(QLatin1String(kCountedOnceSql), kInsideCountAt) +
    kCoveringCount + QStringLiteral(" WHERE e.account_id = ?1 AND e.shop_id = ?2 AND e.deleted_at IS NULL ORDER BY e.id");
// The counts "k" that hold entry ?1 of shop ?2 in the balance they counted,
// with what it adds there in the wallet's currency and in so'm: made after
// it, and it is neither left out of their balance nor inside them
// (kInsideCountAt said of "k"), nor an adjustment another count stands for.
const QString kCountsHolding =
    QStringLiteral("SELECT k.id, CASE WHEN e.direction = 'in' THEN e.amount ELSE -e.amount END, "
                   "CASE WHEN e.direction = 'in' THEN %1 ELSE -%1 END FROM cash_entries e "
                   "JOIN cash_accounts a ON a.id = e.account_id JOIN cash_entries k ON k.account_id = e.account_id "
                   "AND %2 AND k.id <> e.id AND ")
        .arg(QLatin1String(kSomValueSql), QLatin1String(kFixingCountSql)) +
    kCountAfterEntry +
    QStringLiteral(" AND instr(' ' || k.counted_ids || ' ', ' !' || e.id || ' ') = 0 "
                   "AND (instr(' ' || k.counted_ids || ' ', ' ' || e.id || ' ') > 0 "
                   "OR (e.occurred_at < k.occurred_at - %1 AND e.created_at < k.created_at - %1)) "
                   "WHERE e.id = ?1 AND e.shop_id = ?2 AND e.deleted_at IS NULL AND %2")
        .arg(kCountSeesBackSeconds)
        .arg(QLatin1String(kCountedOnceSql));
const QString kRatelessCount = QStringLiteral(
    "SELECT COUNT(*) FROM cash_entries e JOIN cash_accounts a ON a.id = e.account_id "
    "WHERE e.shop_id = ?1 AND e.deleted_at IS NULL AND UPPER(a.currency) = 'USD' "
    "AND (e.rate_to_uzs IS NULL OR e.rate_to_uzs < 100000)");


// A rate that would make a so'm figure overflow is refused at the door:
// every total of the cash book multiplies by it.
void requireConvertible(qint64 amount, const std::optional<qint64>& rate) {
    if (rate && !convertedAmount(amount, *rate)) throw AmountTooLargeException();
}

// Money is booked on the day it moved. An entry dated ahead would lower
// today's balance at once while this month's figures count it on its own
// day: refused, so that every figure of the cash book agrees.
void requireNotAhead(const QDateTime& occurredAt) {
    if (occurredAt.toLocalTime().date() > Clock::today()) {
        throw ValidationException(std::nullopt, nullptr, {{QStringLiteral("occurredAt"), texts::cash::futureDay()}});
    }
}

struct SeedCategory {
    const char* name;
    const char* icon;
};

// A new shop's categories; the names are stored in Uzbek whatever the
// language of the screens.
constexpr SeedCategory kIncomeSeeds[] = {
    {"Ish haqi", "work"}, {"Zakaz", "handyman"}, {"Qarz qaytdi", "undo"}, {"Boshqa", "more_horiz"}};
constexpr SeedCategory kExpenseSeeds[] = {{"Uy xarajati", "home"},          {"Yo'l kira", "directions_bus"},
                                          {"Ovqat", "restaurant"},          {"Ish uchun", "construction"},
                                          {"To'lovlar", "receipt_long"},    {"Boshqa", "more_horiz"}};

}  // namespace

CashDao::CashDao(AppDatabase& db, QString shopId, QString userId)
    : m_db(&db), m_shopId(std::move(shopId)), m_userId(std::move(userId)) {}

void CashDao::enqueue(Connection& c, const QString& table, const QString& op, const QString& id) const {
    SyncQueueDao(*m_db).enqueueRow(c, id, op, table);
}

void CashDao::softDelete(Connection& c, const QString& table, const QString& id) const {
    const QDateTime now = Clock::nowUtc();
    // The table name comes from this code, never from outside input.
    const int changed = c.execute(QStringLiteral("UPDATE \"%1\" SET deleted_at = ?2, updated_at = ?2, version = ?3, "
                                                 "is_synced = 0 WHERE id = ?1 AND shop_id = ?4 AND deleted_at IS NULL")
                                      .arg(table),
                                  {id, now, LedgerDao::nextVersion(c, table, id), m_shopId});
    if (changed == 0) throw RecordNotFoundException();
    enqueue(c, table, QStringLiteral("delete"), id);
}

// ---- entries -------------------------------------------------------------------

std::optional<CashEntry> CashDao::findEntry(Connection& c, const QString& id) const {
    std::optional<CashEntry> found;
    c.forEachRow(kEntryById, {id, m_shopId}, [&](const RowView& row) { found = CashRows::entryFrom(row); });
    return found;
}

CashEntry CashDao::insertEntry(Connection& c, const NewCashEntry& entry, const QString& givenId) const {
    requireConvertible(entry.amount, entry.rateToUzs);
    requireNotAhead(entry.occurredAt);
    const QString id = givenId.isEmpty() ? newId() : givenId;
    const QDateTime now = Clock::nowUtc();
    CashEntriesCompanion row = CashEntriesCompanion::insert(id, m_shopId, now, now, entry.accountId,
                                                            toName(entry.direction), entry.amount,
                                                            entry.occurredAt.toUTC());
    row.categoryId = entry.categoryId;
    row.rateToUzs = entry.rateToUzs;
    row.counterparty = entry.counterparty;
    row.orderId = entry.orderId;
    row.note = entry.note;
    row.createdBy = m_userId;
    row.counted = entry.counted;
    row.countedFrom = entry.countedFrom;
    row.countedBasis = entry.countedBasis;
    row.countedIds = entry.countedIds;
    row.countedUzs = entry.countedUzs;
    row.billId = entry.billId;
    row.uzsValue = entry.uzsValue;
    m_db->cashEntries().insert(c, row);
    enqueue(c, kCashEntriesTable, QStringLiteral("insert"), id);
    const std::optional<CashEntry> stored = findEntry(c, id);
    if (!stored) throw UnknownException();
    return *stored;
}

QFuture<CashEntry> CashDao::createEntry(const NewCashEntry& entry) const {
    return writeJob([entry](const CashDao& dao, Connection& c) { return dao.insertEntry(c, entry); });
}

CashEntry CashDao::updateEntry(Connection& c, const CashEntry& entry) const {
    requireConvertible(entry.amount, entry.rateToUzs);
    requireNotAhead(entry.occurredAt);
    // A count's adjustment is the difference between the drawer and the
    // balance of its moment: a new figure typed over it would be a count
    // nobody made. The drawer is counted again instead.
    // Its rate and its words may be corrected: the figure counted stays,
    // and its so'm value follows the rate (recountedUzs).
    const std::optional<CashEntry> current = findEntry(c, entry.id);
    if (current && current->isCount() &&
        (entry.amount != current->amount || entry.accountId != current->accountId ||
         entry.categoryId != current->categoryId || entry.occurredAt != current->occurredAt)) {
        throw ValidationException(std::nullopt, nullptr, {{QStringLiteral("amount"), texts::cash::countAgainToChange()}});
    }
    const QHash<QString, WalletFigure> heldBefore = countsHolding(c, entry.id);
    // The entry form's columns alone: a direction or customer link that
    // a pull changed since the form opened stays as pulled.
    CashEntriesCompanion row;
    row.accountId = entry.accountId;
    row.categoryId = entry.categoryId;
    row.amount = entry.amount;
    row.rateToUzs = entry.rateToUzs;
    row.occurredAt = entry.occurredAt.toUTC();
    row.counterparty = entry.counterparty;
    row.orderId = entry.orderId;
    row.note = entry.note;
    if (const std::optional<qint64> countedUzs = recountedUzs(c, entry)) row.countedUzs = *countedUzs;
    if (!writeLiveChange(c, m_db->cashEntries(), entry.id, row)) throw RecordNotFoundException();
    enqueue(c, kCashEntriesTable, QStringLiteral("update"), entry.id);
    moveCounts(c, heldBefore, countsHolding(c, entry.id));
    const std::optional<CashEntry> stored = findEntry(c, entry.id);
    if (!stored) throw UnknownException();
    return *stored;
}

QFuture<CashEntry> CashDao::updateEntry(const CashEntry& entry) const {
    return writeJob([entry](const CashDao& dao, Connection& c) { return dao.updateEntry(c, entry); });
}

std::optional<qint64> CashDao::recountedUzs(Connection& c, const CashEntry& edited) const {
    // A count keeps the so'm figure of the balance it counted: the so'm
    // balance it was made from moved by its adjustment's so'm value. A
    // corrected rate changes that value, so the figure is made again from
    // the same starting point; left as it was, the wallet would go on
    // showing the mistyped rate's figure.
    std::optional<qint64> countedUzs;
    qint64 amount = 0;
    std::optional<qint64> rate;
    CashDirection direction = CashDirection::expense;
    QString accountId;
    c.forEachRow(kCountOfEntry, {edited.id, m_shopId}, [&](const RowView& row) {
        countedUzs = row.integer(0);
        amount = row.integer(1);
        rate = row.isNull(2) ? std::nullopt : std::optional<qint64>(row.integer(2));
        direction = parseCashDirection(row.text(3));
        accountId = row.text(4);
    });
    if (!countedUzs || (amount == edited.amount && rate == edited.rateToUzs)) return std::nullopt;
    const std::optional<CashAccount> account = findAccount(c, accountId);
    if (!account) return std::nullopt;
    const auto signedUzs = [&](qint64 a, const std::optional<qint64>& r) {
        const qint64 uzs = somValue(account->currency, a, r);
        return direction == CashDirection::income ? uzs : -uzs;
    };
    const qint64 before = saturatingSub(*countedUzs, signedUzs(amount, rate));
    return saturatingAdd(before, signedUzs(edited.amount, edited.rateToUzs));
}

QFuture<std::optional<CashEntry>> CashDao::findEntry(const QString& id) const {
    return readJob([id](const CashDao& dao, Connection& c) { return dao.findEntry(c, id); });
}

bool CashDao::unmarkBillsPaidBy(Connection& c, const QString& entryId) const {
    // A bill whose payment is gone is unpaid: left pointing at a deleted
    // entry it would show paid and never offer to be paid again.
    QStringList bills;
    c.forEachRow(kBillsPaidBy, {m_shopId, entryId}, [&](const RowView& row) { bills << row.text(0); });
    for (const QString& bill : bills) {
        CashScheduledCompanion unpaid;
        unpaid.paidEntryId = std::optional<QString>();
        if (!writeLiveChange(c, m_db->cashScheduled(), bill, unpaid)) continue;
        enqueue(c, kCashScheduledTable, QStringLiteral("update"), bill);
    }
    return !bills.isEmpty();
}

bool CashDao::deleteEntry(Connection& c, const QString& id) const {
    const QHash<QString, WalletFigure> held = countsHolding(c, id);
    softDelete(c, kCashEntriesTable, id);
    moveCounts(c, held, {});
    return unmarkBillsPaidBy(c, id);
}

QFuture<bool> CashDao::deleteEntry(const QString& id) const {
    return writeJob([id](const CashDao& dao, Connection& c) { return dao.deleteEntry(c, id); });
}

// An entry a count saw, changed or deleted after it, moves the balance by
// its change: the count stands for the drawer with the entry as it is now,
// as if it had been counted so. So the wallet's balance stays the sum of the
// day figures, which show the entry as it is now. Every writer of an entry
// passes here; a device that receives the edit receives the moved count
// with it. An edit made offline without knowing of the count (the two
// crossed) cannot move it: the count made elsewhere holds.
QHash<QString, CashDao::WalletFigure> CashDao::countsHolding(Connection& c, const QString& entryId) const {
    QHash<QString, WalletFigure> out;
    c.forEachRow(kCountsHolding, {entryId, m_shopId}, [&](const RowView& row) {
        out.insert(row.text(0), WalletFigure{row.integer(1), row.integer(2)});
    });
    return out;
}

void CashDao::moveCounts(Connection& c, const QHash<QString, WalletFigure>& before,
                         const QHash<QString, WalletFigure>& after) const {
    QSet<QString> counts;
    for (auto it = before.cbegin(); it != before.cend(); ++it) counts.insert(it.key());
    for (auto it = after.cbegin(); it != after.cend(); ++it) counts.insert(it.key());
    for (const QString& count : std::as_const(counts)) {
        const WalletFigure was = before.value(count);
        const WalletFigure now = after.value(count);
        const qint64 by = saturatingSub(now.balance, was.balance);
        const qint64 byUzs = saturatingSub(now.balanceUzs, was.balanceUzs);
        if (by == 0 && byUzs == 0) continue;
        std::optional<qint64> counted;
        std::optional<qint64> countedFrom;
        std::optional<qint64> countedUzs;
        c.forEachRow(QStringLiteral("SELECT counted, counted_from, counted_uzs FROM cash_entries WHERE id = ?1"),
                     {count}, [&](const RowView& row) {
                         if (!row.isNull(0)) counted = row.integer(0);
                         if (!row.isNull(1)) countedFrom = row.integer(1);
                         if (!row.isNull(2)) countedUzs = row.integer(2);
                     });
        if (!counted) continue;
        CashEntriesCompanion moved;
        moved.counted = std::optional<qint64>(saturatingAdd(*counted, by));
        // The balance it was made from moves alike: the adjustment stays the
        // difference the owner saw booked.
        if (countedFrom) moved.countedFrom = std::optional<qint64>(saturatingAdd(*countedFrom, by));
        if (countedUzs) moved.countedUzs = std::optional<qint64>(saturatingAdd(*countedUzs, byUzs));
        if (!writeLiveChange(c, m_db->cashEntries(), count, moved)) continue;
        enqueue(c, kCashEntriesTable, QStringLiteral("update"), count);
    }
}

QHash<QString, CashDao::WalletFigure> CashDao::latestCounts(Connection& c, const std::optional<QString>& accountId) const {
    QHash<QString, WalletFigure> out;
    struct Seen {
        QString wallet;
        SqlValue at;
        QString ids;
    };
    QList<Seen> seenAfter;
    c.forEachRow(kLatestCounts, {m_shopId, accountId ? SqlValue(*accountId) : SqlValue()}, [&](const RowView& row) {
        const QString wallet = row.text(0);
        if (out.contains(wallet)) return;
        const qint64 counted = row.integer(1);
        // A count always keeps its so'm figure; one without it is valued as
        // an entry of its amount would be.
        const qint64 countedUzs =
            row.isNull(2) ? somValue(parseCurrency(row.text(4)), counted,
                                     row.isNull(3) ? std::nullopt : std::optional<qint64>(row.integer(3)))
                          : row.integer(2);
        out.insert(wallet, WalletFigure{counted, countedUzs});
        seenAfter.append({wallet, row.value(5), row.text(6)});
    });
    for (const auto& [wallet, at, ids] : seenAfter) {
        if (ids.isEmpty()) continue;
        c.forEachRow(kSeenAfterCount, {wallet, at, ids}, [&](const RowView& row) {
            WalletFigure& figure = out[wallet];
            figure.balance = saturatingSub(figure.balance, row.integer(0));
            figure.balanceUzs = saturatingSub(figure.balanceUzs, row.integer(1));
        });
    }
    return out;
}

CashDao::WalletFigure CashDao::walletFigure(Connection& c, const QString& accountId) const {
    WalletFigure figure = latestCounts(c, accountId).value(accountId);
    c.forEachRow(kWalletSinceCount, {accountId, m_shopId}, [&](const RowView& row) {
        figure.balance = saturatingAdd(figure.balance, row.integer(0));
        figure.balanceUzs = saturatingAdd(figure.balanceUzs, row.integer(1));
    });
    return figure;
}

qint64 CashDao::walletBalance(Connection& c, const QString& accountId) const {
    return walletFigure(c, accountId).balance;
}

QString CashDao::seenByCount(Connection& c, const QString& accountId, const QDateTime& at) const {
    // The entries in the balance this count replaces, of its last week and
    // those written in it whatever their date (an expense typed in today for
    // last month), by id; older ones in it are taken as seen, so the list
    // stays a week long. Those left out of that balance, of any age, by "!"
    // and the id: they stay out after this count too, though it saw them.
    // A count is written at its own moment: one bound serves both dates.
    QStringList ids;
    c.forEachRow(kWhatACountSaw, {accountId, m_shopId, at, at.addSecs(-kCountSeesBackSeconds)},
                 [&](const RowView& row) {
                     if (row.integer(1) != 0) ids << QLatin1Char('!') + row.text(0);
                     else if (row.integer(2) != 0) ids << row.text(0);
                 });
    return ids.join(QLatin1Char(' '));
}

QString CashDao::countedBasis(Connection& c, const QString& accountId) const {
    QCryptographicHash digest(QCryptographicHash::Sha1);
    c.forEachRow(kCountedBasis, {accountId, m_shopId}, [&](const RowView& row) {
        digest.addData(QStringLiteral("%1 %2 %3;").arg(row.text(0), row.text(1)).arg(row.integer(2)).toUtf8());
    });
    return QString::fromLatin1(digest.result().toHex());
}

QFuture<std::optional<CashEntry>> CashDao::adjustBalance(const CashAccount& account, qint64 actual,
                                                         const std::optional<qint64>& rate,
                                                         const std::optional<qint64>& shown) const {
    return writeJob([account, actual, rate, shown](const CashDao& dao, Connection& c) -> std::optional<CashEntry> {
        if (!dao.findAccount(c, account.id)) throw RecordNotFoundException();
        // The balance of this moment. When it is not the one the owner saw, the
        // difference booked would not be the one the sheet showed: the owner
        // is asked again with the new one.
        const WalletFigure figure = dao.walletFigure(c, account.id);
        const qint64 current = figure.balance;
        const std::optional<qint64> difference = checkedSub(actual, current);
        if (shown && *shown != current) {
            const QString now = difference ? Money::format(*difference) : QString();
            throw ValidationException(std::nullopt, nlohmann::json{{"current", current}},
                                      {{QStringLiteral("balance"), texts::cash::balanceChangedMeanwhile().arg(now)}});
        }
        if (actual == current) return std::nullopt;
        // A difference beyond 64 bits, or one whose size has no positive
        // counterpart, cannot be one entry.
        if (!difference || *difference == std::numeric_limits<qint64>::min()) throw AmountTooLargeException();
        const CashDirection direction = *difference > 0 ? CashDirection::income : CashDirection::expense;
        NewCashEntry entry;
        entry.accountId = account.id;
        entry.amount = *difference > 0 ? *difference : -*difference;
        entry.categoryId = dao.adjustmentCategory(c, direction);
        entry.direction = direction;
        entry.note = QString::fromLatin1(kAdjustmentName);
        entry.occurredAt = Clock::nowUtc();
        if (account.currency != Currency::uzs) entry.rateToUzs = rate;
        // The count itself, not only the difference: two devices that count
        // the drawer from the same entries book the same count twice, and
        // the balance takes it once (kCountedOnceSql).
        entry.counted = actual;
        entry.countedFrom = current;
        entry.countedBasis = dao.countedBasis(c, account.id);
        // The count fixes the balance from now on: what it saw, and its so'm
        // figure (the so'm balance moved by the adjustment's so'm value).
        entry.countedIds = dao.seenByCount(c, account.id, entry.occurredAt);
        const qint64 adjustmentUzs = somValue(account.currency, entry.amount, entry.rateToUzs);
        entry.countedUzs = direction == CashDirection::income ? saturatingAdd(figure.balanceUzs, adjustmentUzs)
                                                              : saturatingSub(figure.balanceUzs, adjustmentUzs);
        return dao.insertEntry(c, entry);
    });
}

// ---- wallets and categories --------------------------------------------------------

CashCategory CashDao::insertCategory(Connection& c, CashDirection direction, const std::optional<QString>& icon,
                                     const QString& name, qint64 sortOrder, const QString& givenId) const {
    const QString id = givenId.isEmpty() ? newId() : givenId;
    const QDateTime now = Clock::nowUtc();
    CashCategoriesCompanion row =
        CashCategoriesCompanion::insert(id, m_shopId, now, now, name.trimmed(), toName(direction));
    row.icon = icon;
    row.sortOrder = sortOrder;
    m_db->cashCategories().insert(c, row);
    enqueue(c, kCashCategoriesTable, QStringLiteral("insert"), id);
    std::optional<CashCategory> stored;
    c.forEachRow(kCategoryById, {id, m_shopId}, [&](const RowView& r) { stored = CashRows::categoryFrom(r); });
    if (!stored) throw UnknownException();
    return *stored;
}

QFuture<CashCategory> CashDao::createCategory(CashDirection direction, const std::optional<QString>& icon,
                                              const QString& name, qint64 sortOrder) const {
    return writeJob([=](const CashDao& dao, Connection& c) {
        return dao.insertCategory(c, direction, icon, name, sortOrder);
    });
}

QString CashDao::adjustmentCategory(Connection& c, CashDirection direction) const {
    const std::optional<SqlValue> found = c.scalar(kAdjustmentCategory, {m_shopId, toName(direction)});
    if (found && !found->isNull()) return found->toText();
    return insertCategory(c, direction, QString::fromLatin1(kAdjustmentIcon), QString::fromLatin1(kAdjustmentName),
                          999)
        .id;
}

CashAccount CashDao::insertAccount(Connection& c, const QString& name, qint64 sortOrder, Currency currency,
                                   AccountKind kind, const QString& givenId) const {
    const QString id = givenId.isEmpty() ? newId() : givenId;
    const QDateTime now = Clock::nowUtc();
    CashAccountsCompanion row = CashAccountsCompanion::insert(id, m_shopId, now, now, name.trimmed());
    row.kind = toName(kind);
    row.currency = currencyCode(currency);
    row.sortOrder = sortOrder;
    m_db->cashAccounts().insert(c, row);
    enqueue(c, kCashAccountsTable, QStringLiteral("insert"), id);
    const std::optional<CashAccount> stored = findAccount(c, id);
    if (!stored) throw UnknownException();
    return *stored;
}

QFuture<CashAccount> CashDao::createAccount(const QString& name, qint64 sortOrder, Currency currency,
                                            AccountKind kind) const {
    return writeJob([=](const CashDao& dao, Connection& c) {
        return dao.insertAccount(c, name, sortOrder, currency, kind);
    });
}

std::optional<CashAccount> CashDao::findAccount(Connection& c, const QString& id) const {
    std::optional<CashAccount> found;
    c.forEachRow(kAccountById, {id, m_shopId}, [&](const RowView& row) { found = CashRows::accountFrom(row); });
    return found;
}

QFuture<std::optional<CashAccount>> CashDao::findAccount(const QString& id) const {
    return readJob([id](const CashDao& dao, Connection& c) { return dao.findAccount(c, id); });
}

QList<CashAccount> CashDao::accounts(Connection& c) const {
    QList<CashAccount> out;
    c.forEachRow(kLiveAccounts, {m_shopId}, [&](const RowView& row) { out.append(CashRows::accountFrom(row)); });
    return out;
}

QList<CashCategory> CashDao::categories(Connection& c, CashDirection direction) const {
    QList<CashCategory> out;
    c.forEachRow(kLiveCategories, {m_shopId, toName(direction)},
                 [&](const RowView& row) { out.append(CashRows::categoryFrom(row)); });
    return out;
}

WatchPtr<QList<CashAccount>> CashDao::watchAccounts() const {
    return m_db->watch({kCashAccountsTable}, [dao = *this](Connection& c) { return dao.accounts(c); });
}

WatchPtr<QList<CashCategory>> CashDao::watchCategories(CashDirection direction) const {
    return m_db->watch({kCashCategoriesTable},
                       [dao = *this, direction](Connection& c) { return dao.categories(c, direction); });
}

QString CashDao::defaultId(const QString& key) const {
    return derivedId(m_shopId, key);
}

void CashDao::seedDefaults(Connection& c) const {
    struct SeedWallet {
        const char* key;
        const char* name;
        Currency currency;
        AccountKind kind;
    };
    static constexpr SeedWallet kWallets[] = {
        {"wallet/cash-uzs", "Naqd so'm", Currency::uzs, AccountKind::cash},
        {"wallet/card-uzs", "Karta", Currency::uzs, AccountKind::card},
        {"wallet/cash-usd", "Naqd dollar", Currency::usd, AccountKind::cash},
    };
    QStringList defaultWallets;
    for (const SeedWallet& w : kWallets) defaultWallets << defaultId(QString::fromLatin1(w.key));
    // A wallet that is none of these (the set an older version seeded under
    // random ids, or one the owner made) means the shop has its wallets: a
    // second set beside them would split its balances.
    bool foreignWallet = false;
    c.forEachRow(kAccountIds, {m_shopId}, [&](const RowView& row) {
        if (!defaultWallets.contains(row.text(0))) foreignWallet = true;
    });
    if (foreignWallet) return;
    // Insert or keep: a default this device or another made already stays as
    // it is, deleted or renamed too.
    const auto missing = [&c](const char* table, const QString& id) {
        return !c.scalar(QStringLiteral("SELECT 1 FROM \"%1\" WHERE id = ?1").arg(QLatin1String(table)), {id});
    };
    qint64 order = 0;
    for (const SeedWallet& w : kWallets) {
        const QString id = defaultId(QString::fromLatin1(w.key));
        if (missing("cash_accounts", id)) insertAccount(c, QString::fromUtf8(w.name), order, w.currency, w.kind, id);
        ++order;
    }
    const auto seedCategories = [&](CashDirection direction, const auto& seeds) {
        qint64 sortOrder = 0;
        for (const SeedCategory& seed : seeds) {
            const QString id = defaultId(QStringLiteral("category/%1/%2")
                                             .arg(toName(direction), QString::fromLatin1(seed.icon)));
            if (missing("cash_categories", id)) {
                insertCategory(c, direction, QString::fromLatin1(seed.icon), QString::fromUtf8(seed.name), sortOrder,
                               id);
            }
            ++sortOrder;
        }
    };
    seedCategories(CashDirection::income, kIncomeSeeds);
    seedCategories(CashDirection::expense, kExpenseSeeds);
}

QFuture<void> CashDao::seedDefaults() const {
    // One transaction: a shop gets all of its defaults or none.
    return writeJob([](const CashDao& dao, Connection& c) { dao.seedDefaults(c); });
}

// ---- hints of the entry form -------------------------------------------------------

QFuture<std::optional<QString>> CashDao::lastAccountId(CashDirection direction) const {
    return readJob([direction](const CashDao& dao, Connection& c) -> std::optional<QString> {
        const std::optional<SqlValue> found = c.scalar(kLastAccount, {dao.shopId(), toName(direction)});
        if (!found || found->isNull()) return std::nullopt;
        return found->toText();
    });
}

QList<RecentNote> CashDao::recentNotes(Connection& c, CashDirection direction) const {
    constexpr int kMostHints = 8;
    QList<RecentNote> hints;
    QSet<QString> seen;
    Statement statement = c.prepare(kRecentNotes);
    statement.bindAll({m_shopId, toName(direction)});
    while (hints.size() < kMostHints && statement.step()) {
        const RowView& row = statement.row();
        const QString note = row.text(0).trimmed();
        // SQL trims spaces alone; a note of other blanks is blank too.
        if (note.isEmpty()) continue;
        const QString key = note.toLower();
        if (seen.contains(key)) continue;
        seen.insert(key);
        hints.append(RecentNote{row.isNull(1) ? std::nullopt : std::optional<QString>(row.text(1)), note});
    }
    return hints;
}

QFuture<QList<RecentNote>> CashDao::recentNotes(CashDirection direction) const {
    return readJob([direction](const CashDao& dao, Connection& c) { return dao.recentNotes(c, direction); });
}

std::optional<qint64> CashDao::lastRateFor(Connection& c, Currency currency) const {
    if (currency == Currency::uzs) return std::nullopt;
    const std::optional<SqlValue> found = c.scalar(kLastRate, {m_shopId, currencyCode(currency)});
    if (!found || found->isNull()) return std::nullopt;
    return found->toInteger();
}

QFuture<std::optional<qint64>> CashDao::lastRateFor(Currency currency) const {
    return readJob([currency](const CashDao& dao, Connection& c) { return dao.lastRateFor(c, currency); });
}

WatchPtr<std::optional<qint64>> CashDao::watchLastRate(Currency currency) const {
    return m_db->watch({kCashEntriesTable, kCashAccountsTable},
                       [dao = *this, currency](Connection& c) { return dao.lastRateFor(c, currency); });
}

// ---- figures and lists -----------------------------------------------------------

CashSummary CashDao::summary(Connection& c, const QDateTime& now) const {
    CashSummary out;
    const QHash<QString, WalletFigure> counts = latestCounts(c, std::nullopt);
    c.forEachRow(kWalletBalances, {m_shopId}, [&](const RowView& row) {
        const WalletFigure count = counts.value(row.text("id"));
        out.accounts.append(AccountBalance{CashRows::accountFrom(row),
                                           saturatingAdd(count.balance, row.integer("balance")),
                                           saturatingAdd(count.balanceUzs, row.integer("balance_uzs")),
                                           {}});
    });
    // A wallet's newest counts made from one balance: when they disagree, the
    // owner is told both rather than the two differences added.
    QHash<QString, QList<qint64>> disagreeing;
    QString wallet;
    QString basis;
    c.forEachRow(kCounts, {m_shopId}, [&](const RowView& row) {
        if (row.text(0) != wallet) {
            wallet = row.text(0);
            basis = row.text(1);
        }
        if (row.text(1) != basis) return;
        QList<qint64>& counts = disagreeing[wallet];
        if (!counts.contains(row.integer(2))) counts.append(row.integer(2));
    });
    for (AccountBalance& balance : out.accounts) {
        QList<qint64> counts = disagreeing.value(balance.account.id);
        if (counts.size() < 2) continue;
        std::sort(counts.begin(), counts.end());
        balance.disagreeingCounts = counts;
    }
    const QDate today = now.toLocalTime().date();
    const QDateTime monthStart = QDate(today.year(), today.month(), 1).startOfDay().toUTC();
    c.forEachRow(kMonthFigures, {m_shopId, monthStart}, [&](const RowView& row) {
        out.monthIn = row.integer("month_in");
        out.monthOut = row.integer("month_out");
    });
    return out;
}

WatchPtr<CashSummary> CashDao::watchSummary() const {
    return m_db->watch({kCashEntriesTable, kCashAccountsTable},
                       [dao = *this](Connection& c) { return dao.summary(c, Clock::nowUtc()); });
}

namespace {

// The entries a query lists: "FROM ... WHERE ..." over the entry "e" and its
// wallet "a", with its parameters.
struct ListedEntries {
    QString sql;
    SqlParams params;

    ListedEntries(const QString& shopId, const CashQuery& query)
        : sql(QStringLiteral("FROM cash_entries e JOIN cash_accounts a ON a.id = e.account_id "
                             "WHERE e.shop_id = ?1 AND e.deleted_at IS NULL")),
          params{shopId} {
        if (query.accountId) where("e.account_id = ?%1", *query.accountId);
        if (query.direction) where("e.direction = ?%1", toName(*query.direction));
        if (query.orderId) where("e.order_id = ?%1", *query.orderId);
    }
    void where(const char* condition, const SqlValue& value) {
        params.push_back(value);
        sql += QStringLiteral(" AND ") + QString::fromLatin1(condition).arg(params.size());
    }
};

}  // namespace

QList<CashDayGroup> CashDao::entries(Connection& c, const CashQuery& query) const {
    return entryPage(c, query, CashWindow{.through = std::nullopt, .pageSize = 0}).groups;
}

CashDayPage CashDao::entryPage(Connection& c, const CashQuery& query, const CashWindow& window) const {
    ListedEntries listed(m_shopId, query);
    CashDayPage page;
    // A page size of 0 lists every entry (an order's few).
    if (window.pageSize > 0) {
        ListedEntries below = listed;
        if (window.through) below.where("e.occurred_at < ?%1", window.through->startOfDay());
        // The page's last entry; its whole local day joins the window.
        const std::optional<SqlValue> last =
            c.scalar(QStringLiteral("SELECT e.occurred_at ") + below.sql +
                         QStringLiteral(" ORDER BY e.occurred_at DESC LIMIT 1 OFFSET %1").arg(window.pageSize - 1),
                     below.params);
        if (last && !last->isNull()) {
            const QDateTime from = instantFromSeconds(last->toInteger()).toLocalTime().date().startOfDay();
            listed.where("e.occurred_at >= ?%1", from);
            ListedEntries older(m_shopId, query);
            older.where("e.occurred_at < ?%1", from);
            page.more = c.scalar(QStringLiteral("SELECT 1 ") + older.sql + QStringLiteral(" LIMIT 1"), older.params)
                            .has_value();
        }
    }
    const QString sql = QStringLiteral(
                            "SELECT e.*, a.name AS account_name, a.currency AS account_currency, "
                            "cat.name AS category_name, o.title AS order_title, b.due_date AS bill_due, "
                            "NOT %1 AS counted_again, %2 AS inside_count_at ")
                            .arg(QLatin1String(kCountedOnceSql), kInsideCountAt) +
                        listed.sql.replace(QStringLiteral("WHERE "),
                                           QStringLiteral("LEFT JOIN cash_categories cat ON cat.id = e.category_id "
                                                          "LEFT JOIN cash_orders o ON o.id = e.order_id "
                                                          "LEFT JOIN cash_scheduled b ON b.id = e.bill_id ") +
                                               kCoveringCount + QStringLiteral(" WHERE ")) +
                        QStringLiteral(" ORDER BY e.occurred_at DESC, e.created_at DESC");
    const SqlParams& params = listed.params;

    QList<CashEntryView> views;
    c.forEachRow(sql, params, [&](const RowView& row) {
        CashEntryView view;
        view.entry = CashRows::entryFrom(row);
        view.accountName = row.text("account_name");
        view.accountCurrency = parseCurrency(row.text("account_currency"));
        view.categoryName = row.optText("category_name");
        view.orderTitle = row.optText("order_title");
        if (const std::optional<QString> due = row.optText("bill_due")) view.billDue = parseDay(*due);
        view.countedAgain = row.integer("counted_again") != 0;
        if (!row.isNull("inside_count_at")) {
            view.insideCountAt = instantFromSeconds(row.integer("inside_count_at")).toLocalTime();
        }
        views.append(std::move(view));
    });
    page.groups = groupByDay(views);
    return page;
}

WatchPtr<QList<CashDayGroup>> CashDao::watchEntries(const CashQuery& query) const {
    return m_db->watch({kCashEntriesTable, kCashAccountsTable, kCashCategoriesTable, kCashOrdersTable},
                       [dao = *this, query](Connection& c) { return dao.entries(c, query); });
}

qint64 CashDao::ratelessCount(Connection& c) const {
    const std::optional<SqlValue> count = c.scalar(kRatelessCount, {m_shopId});
    return count ? count->toInteger() : 0;
}

WatchPtr<CashDayPage> CashDao::watchEntryPage(const CashQuery& query, const CashWindow& window) const {
    return m_db->watch({kCashEntriesTable, kCashAccountsTable, kCashCategoriesTable, kCashOrdersTable, kCashScheduledTable},
                       [dao = *this, query, window](Connection& c) { return dao.entryPage(c, query, window); });
}

WatchPtr<qint64> CashDao::watchRatelessCount() const {
    return m_db->watch({kCashEntriesTable, kCashAccountsTable}, [dao = *this](Connection& c) { return dao.ratelessCount(c); });
}

}  // namespace borvik
