/*
 * Reads and writes one shop's personal items, borrowings and repayments, and records each change
 * to those rows in the sync queue. A write runs in a database transaction: it checks its input
 * against the stored rows, changes them and adds the queue entry on the same connection, so row
 * and entry belong to one unit. Deleting only marks a row with a time, and the reads skip marked
 * rows. What has been repaid is not kept on a borrowing but summed from its live repayments at
 * each read. Watches run the same queries as the plain reads and name the tables those queries
 * use.
 */
#include "data/local/personal_dao.h"

#include "core/errors/app_exception.h"
#include "core/utils/app_date.h"
#include "core/utils/clock.h"
#include "core/utils/ids.h"
#include "data/local/ledger_dao.h"
#include "data/sync/sync_queue_dao.h"
#include "l10n/texts/personal_texts.h"

namespace borvik {

namespace {

const QString kItemsTable = QStringLiteral("personal_items");
const QString kBorrowingsTable = QStringLiteral("borrowings");
const QString kRepaymentsTable = QStringLiteral("borrowing_repayments");
// This device's notes of borrowings brought back by a repayment made elsewhere.
const QString kRevivedTable = QStringLiteral("sync_revived_borrowings");

// The WHERE clause is left open, with a trailing space, so the queries below can append their own
// AND. Each of them must therefore bind the shop as ?1. Constants in one source file are
// initialised from top to bottom, so this one has to stay above those built from it.
const QString kItemColumns = QStringLiteral("SELECT * FROM personal_items WHERE shop_id = ?1 AND deleted_at IS NULL ");
const QString kItemById = kItemColumns + QStringLiteral("AND id = ?2");
const QString kItemsOfKind = kItemColumns + QStringLiteral("AND kind = ?2 ORDER BY created_at DESC, id");
const QString kDatedItems = kItemColumns + QStringLiteral("AND item_date IS NOT NULL ORDER BY item_date, id");

// SUM over no rows is NULL in SQL, so COALESCE turns a borrowing without repayments into 0 repaid.
// With live repayments of 200 and 300, repaid reads 500; deleted ones do not count. came_back_for
// takes the amount of the newest note and stays NULL when there is none.
const QString kBorrowingSelect = QStringLiteral(
    "SELECT b.*, COALESCE((SELECT SUM(r.amount) FROM borrowing_repayments r "
    "WHERE r.borrowing_id = b.id AND r.deleted_at IS NULL), 0) AS repaid, "
    "(SELECT n.amount FROM sync_revived_borrowings n WHERE n.borrowing_id = b.id "
    "ORDER BY n.noted_at DESC, n.id LIMIT 1) AS came_back_for FROM borrowings b "
    "WHERE b.shop_id = ?1 AND b.deleted_at IS NULL ");
// The first sort key is 0 while something is still owed and 1 once repaid reaches the amount, so
// settled borrowings go last: 500 with 300 repaid comes before 500 with 500 repaid. Within each
// group, those with a due date come before those without, earliest first. The id settles ties,
// which keeps the order steady between reads.
const QString kBorrowingList = kBorrowingSelect + QStringLiteral(
    "ORDER BY (b.amount <= repaid), b.due_date IS NULL, b.due_date, b.borrowed_date DESC, b.id");
const QString kBorrowingById = kBorrowingSelect + QStringLiteral("AND b.id = ?2");
const QString kRepaymentsOf = QStringLiteral(
    "SELECT r.id, r.amount, r.paid_date FROM borrowing_repayments r JOIN borrowings b ON b.id = r.borrowing_id "
    "WHERE r.borrowing_id = ?2 AND b.shop_id = ?1 AND r.deleted_at IS NULL "
    "ORDER BY r.paid_date DESC, r.created_at DESC, r.id DESC");
// Here ?1 is the borrowing and ?2 the shop, the reverse of the queries above, so the arguments
// must be bound in that order.
const QString kLiveRepaymentIds = QStringLiteral(
    "SELECT id FROM borrowing_repayments WHERE borrowing_id = ?1 AND shop_id = ?2 AND deleted_at IS NULL "
    "ORDER BY created_at, id");

// Text that is missing, empty or only spaces all becomes null, so there is one stored form for
// "nothing entered". Other text is trimmed: " 12 " is kept as "12".
std::optional<QString> blankToNull(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

std::optional<QDate> maybeDay(const std::optional<QString>& key) {
    if (!key) return std::nullopt;
    return parseDay(*key);
}

std::optional<QString> optionalDayKey(const std::optional<QDate>& day) {
    if (!day) return std::nullopt;
    return dayKey(*day);
}

template <class Row>
PersonalItem itemFrom(const Row& row) {
    PersonalItem item;
    item.id = row.text("id");
    // The stored text goes through the enum and back, so the item carries a name that toName gives
    // rather than the raw column value.
    item.kind = toName(parsePersonalKind(row.text("kind")));
    item.title = row.text("title");
    item.subtitle = row.optText("subtitle");
    item.status = row.text("status");
    item.date = maybeDay(row.optText("item_date"));
    item.repeatYearly = row.integer("repeat_yearly") != 0;
    item.amount = row.optInteger("amount");
    item.note = row.optText("note");
    return item;
}

template <class Row>
Borrowing borrowingFrom(const Row& row) {
    Borrowing b;
    b.id = row.text("id");
    b.lenderName = row.text("lender_name");
    b.lenderPhone = row.optText("lender_phone");
    b.amount = row.integer("amount");
    // repaid and came_back_for are computed columns of the borrowing query, not of the table, so a
    // row passed in here must come from a select that provides both.
    b.repaid = row.integer("repaid");
    b.currency = row.text("currency");
    b.borrowedDate = parseDay(row.text("borrowed_date"));
    b.dueDate = maybeDay(row.optText("due_date"));
    b.note = row.optText("note");
    b.cameBackFor = row.optInteger("came_back_for");
    return b;
}

// The repayment dialog's own words, for the rare write that finds less left
// than the dialog showed.
[[noreturn]] void refuseAboveLeft() {
    throw ValidationException(QStringLiteral("repayment_above_left"), nullptr,
                              {{QStringLiteral("amount"), texts::personal::notAboveLeft()}});
}

// A borrowing repaid by a day before it was borrowed would read as overdue
// from its first day.
void refuseDueBeforeBorrowed(const QDate& borrowed, const std::optional<QDate>& due) {
    // A missing due date passes, and so does one on the borrowing day itself. For money borrowed
    // on the 10th, due on the 10th is accepted and due on the 9th is refused.
    if (!due || *due >= borrowed) return;
    throw ValidationException(QStringLiteral("due_before_borrowed"), nullptr,
                              {{QStringLiteral("due_date"), texts::personal::dueBeforeBorrowed()}});
}

// Sets the companion's field only where the user changed the value.
template <class Field, class T>
void setChanged(Field& field, const T& edited, const T& before) {
    // Both sides must be normalised in the same way before they get here, or a stray space would
    // count as an edit. Clearing a note does count: null differs from the old text.
    if (edited != before) field = edited;
}

}  // namespace

// The DAO keeps a pointer and does not own the database. The copies captured by the transactions
// and watches below share that pointer, so the database must outlive them all.
PersonalDao::PersonalDao(AppDatabase& db, QString shopId) : m_db(&db), m_shopId(std::move(shopId)) {}

// Takes the caller's connection so that the queue entry falls under the same transaction as the
// row change it reports. Call it after the row has been written.
void PersonalDao::enqueue(Connection& c, const QString& table, const QString& op, const QString& id) const {
    SyncQueueDao(*m_db).enqueueRow(c, id, op, table);
}

bool PersonalDao::softDelete(Connection& c, const QString& table, const QString& id) const {
    const QDateTime now = Clock::nowUtc();
    // The table name comes from this code, never from outside input. A row
    // of another shop, or one already deleted, is left as it is: deleting
    // it again would raise its version and push a second delete.
    const int changed = c.execute(
        QStringLiteral("UPDATE \"%1\" SET deleted_at = ?3, updated_at = ?3, version = version + 1, is_synced = 0 "
                       "WHERE id = ?1 AND shop_id = ?2 AND deleted_at IS NULL")
            .arg(table),
        {id, m_shopId, now});
    // No row changed means nothing to tell other devices, so no queue entry is made. Callers may
    // pass an unknown id without harm.
    if (changed == 0) return false;
    enqueue(c, table, QStringLiteral("delete"), id);
    return true;
}

// ---- items ---------------------------------------------------------------------

std::optional<PersonalItem> PersonalDao::findItem(Connection& c, const QString& id) const {
    std::optional<PersonalItem> found;
    // The query filters by shop and deletion mark, so a row of another shop or a deleted one comes
    // back as empty, just like an id that does not exist.
    c.forEachRow(kItemById, {m_shopId, id}, [&](const RowView& row) { found = itemFrom(row); });
    return found;
}

QFuture<PersonalItem> PersonalDao::createItem(const NewPersonalItem& item) const {
    const QString id = newId();
    const QDateTime now = Clock::nowUtc();
    // The lambda holds a copy of the DAO and of its arguments, because the work is handed over as
    // a future and must not depend on this object still being there.
    return m_db->transaction([dao = *this, item, id, now](Connection& c) {
        PersonalItemsCompanion row =
            PersonalItemsCompanion::insert(id, dao.m_shopId, now, now, toName(item.kind), item.title.trimmed());
        row.subtitle = blankToNull(item.subtitle);
        row.status = item.status;
        row.itemDate = optionalDayKey(item.date);
        row.repeatYearly = item.repeatYearly;
        row.amount = item.amount;
        row.note = blankToNull(item.note);
        dao.m_db->personalItems().insert(c, row);
        dao.enqueue(c, kItemsTable, QStringLiteral("insert"), id);
        // The row is read back within the transaction, so the caller gets the item as the database
        // holds it, with text trimmed and blanks turned to null, not an echo of the input.
        const std::optional<PersonalItem> stored = dao.findItem(c, id);
        if (!stored) throw UnknownException();
        return *stored;
    });
}

// `before` is the item as the form first showed it, `edited` as the user left it. Only fields that
// differ between the two are set: if the user changed just the title, an amount that arrived
// meanwhile from another device is not put back to the form's older value. The kind is not
// compared, so a change to it is not written.
void PersonalDao::updateItem(Connection& c, const PersonalItem& edited, const PersonalItem& before) const {
    // An item deleted since the form opened is reported to the caller instead of being quietly
    // skipped.
    if (!findItem(c, edited.id)) throw RecordNotFoundException();
    PersonalItemsCompanion row;
    setChanged(row.title, edited.title.trimmed(), before.title.trimmed());
    setChanged(row.subtitle, blankToNull(edited.subtitle), blankToNull(before.subtitle));
    setChanged(row.status, edited.status, before.status);
    setChanged(row.itemDate, optionalDayKey(edited.date), optionalDayKey(before.date));
    setChanged(row.repeatYearly, edited.repeatYearly, before.repeatYearly);
    setChanged(row.amount, edited.amount, before.amount);
    setChanged(row.note, blankToNull(edited.note), blankToNull(before.note));
    LedgerDao::writeChange(c, m_db->personalItems(), edited.id, row, Clock::nowUtc());
    enqueue(c, kItemsTable, QStringLiteral("update"), edited.id);
}

QFuture<void> PersonalDao::updateItem(const PersonalItem& edited, const PersonalItem& before) const {
    return m_db->transaction([dao = *this, edited, before](Connection& c) { dao.updateItem(c, edited, before); });
}

PersonalItem PersonalDao::itemOf(const RowView& row) {
    return itemFrom(row);
}

Borrowing PersonalDao::borrowingOf(const RowView& row) {
    return borrowingFrom(row);
}

// Runs on a given connection so that the watch can use it too. Newest items come first, with the
// id deciding between equal creation times.
QList<PersonalItem> PersonalDao::items(Connection& c, PersonalKind kind) const {
    QList<PersonalItem> out;
    c.forEachRow(kItemsOfKind, {m_shopId, toName(kind)}, [&](const RowView& row) { out.append(itemFrom(row)); });
    return out;
}

// Covers all kinds at once and leaves out items without a date.
QList<PersonalItem> PersonalDao::datedItems(Connection& c) const {
    QList<PersonalItem> out;
    c.forEachRow(kDatedItems, {m_shopId}, [&](const RowView& row) { out.append(itemFrom(row)); });
    return out;
}

WatchPtr<QList<PersonalItem>> PersonalDao::watchItems(PersonalKind kind) const {
    return m_db->watch({kItemsTable}, [dao = *this, kind](Connection& c) { return dao.items(c, kind); });
}

WatchPtr<QList<PersonalItem>> PersonalDao::watchDatedItems() const {
    return m_db->watch({kItemsTable}, [dao = *this](Connection& c) { return dao.datedItems(c); });
}

// The result of softDelete is dropped on purpose of the call's contract: an item already gone ends
// in the same state, so it raises no error.
void PersonalDao::deleteItem(Connection& c, const QString& id) const {
    softDelete(c, kItemsTable, id);
}

QFuture<void> PersonalDao::deleteItem(const QString& id) const {
    return m_db->transaction([dao = *this, id](Connection& c) { dao.deleteItem(c, id); });
}

// ---- borrowings ----------------------------------------------------------------

std::optional<Borrowing> PersonalDao::findBorrowing(Connection& c, const QString& id) const {
    std::optional<Borrowing> found;
    c.forEachRow(kBorrowingById, {m_shopId, id}, [&](const RowView& row) { found = borrowingFrom(row); });
    return found;
}

QFuture<std::optional<Borrowing>> PersonalDao::findBorrowing(const QString& id) const {
    return m_db->read([dao = *this, id](Connection& c) { return dao.findBorrowing(c, id); });
}

QFuture<Borrowing> PersonalDao::createBorrowing(const NewBorrowing& borrowing) const {
    const QString id = newId();
    const QDateTime now = Clock::nowUtc();
    return m_db->transaction([dao = *this, borrowing, id, now](Connection& c) {
        // Throwing before the insert leaves neither a row nor a queue entry behind.
        refuseDueBeforeBorrowed(borrowing.borrowedDate, borrowing.dueDate);
        BorrowingsCompanion row = BorrowingsCompanion::insert(id, dao.m_shopId, now, now,
                                                              borrowing.lenderName.trimmed(), borrowing.amount,
                                                              dayKey(borrowing.borrowedDate));
        row.lenderPhone = blankToNull(borrowing.lenderPhone);
        row.dueDate = optionalDayKey(borrowing.dueDate);
        row.note = blankToNull(borrowing.note);
        dao.m_db->borrowings().insert(c, row);
        dao.enqueue(c, kBorrowingsTable, QStringLiteral("insert"), id);
        // Reading it back also fills what the input does not carry, such as the currency and the
        // repaid sum, which is 0 for a new borrowing.
        const std::optional<Borrowing> stored = dao.findBorrowing(c, id);
        if (!stored) throw UnknownException();
        return *stored;
    });
}

// Works like updateItem, setting only the fields that differ between `before` and `edited`, but
// first checks the amount and the dates. Both checks come before the write, so a refused edit
// changes nothing. The currency is not among the fields written.
void PersonalDao::updateBorrowing(Connection& c, const Borrowing& edited, const Borrowing& before) const {
    const std::optional<Borrowing> stored = findBorrowing(c, edited.id);
    if (!stored) throw RecordNotFoundException();
    // What was repaid is read inside the write: a repayment from another
    // device may have come in since the form opened. Only what the user
    // changed is judged, so a note can still be added to a row another
    // device left this way.
    if (edited.amount != before.amount && edited.amount < stored->repaid) {
        throw ValidationException(QStringLiteral("borrowing_below_repaid"), nullptr,
                                  {{QStringLiteral("amount"), texts::personal::notBelowRepaid()}});
    }
    // Changing either date has the pair judged together, since moving the borrowing day later can
    // break the rule as well as moving the due day earlier.
    if (edited.borrowedDate != before.borrowedDate || edited.dueDate != before.dueDate) {
        refuseDueBeforeBorrowed(edited.borrowedDate, edited.dueDate);
    }
    BorrowingsCompanion row;
    setChanged(row.lenderName, edited.lenderName.trimmed(), before.lenderName.trimmed());
    setChanged(row.lenderPhone, blankToNull(edited.lenderPhone), blankToNull(before.lenderPhone));
    setChanged(row.amount, edited.amount, before.amount);
    setChanged(row.borrowedDate, dayKey(edited.borrowedDate), dayKey(before.borrowedDate));
    setChanged(row.dueDate, optionalDayKey(edited.dueDate), optionalDayKey(before.dueDate));
    setChanged(row.note, blankToNull(edited.note), blankToNull(before.note));
    LedgerDao::writeChange(c, m_db->borrowings(), edited.id, row, Clock::nowUtc());
    enqueue(c, kBorrowingsTable, QStringLiteral("update"), edited.id);
}

QFuture<void> PersonalDao::updateBorrowing(const Borrowing& edited, const Borrowing& before) const {
    return m_db->transaction([dao = *this, edited, before](Connection& c) { dao.updateBorrowing(c, edited, before); });
}

QList<Borrowing> PersonalDao::borrowings(Connection& c) const {
    QList<Borrowing> out;
    c.forEachRow(kBorrowingList, {m_shopId}, [&](const RowView& row) { out.append(borrowingFrom(row)); });
    return out;
}

QList<BorrowingRepayment> PersonalDao::repayments(Connection& c, const QString& borrowingId) const {
    QList<BorrowingRepayment> out;
    c.forEachRow(kRepaymentsOf, {m_shopId, borrowingId}, [&](const RowView& row) {
        out.append(BorrowingRepayment{row.text("id"), row.integer("amount"), parseDay(row.text("paid_date"))});
    });
    return out;
}

WatchPtr<QList<Borrowing>> PersonalDao::watchBorrowings() const {
    // The list query also reads repayments and revival notes, so all three tables are named. With
    // borrowings alone, a new repayment would not refresh the repaid sum, as adding one leaves the
    // borrowing's row untouched.
    return m_db->watch({kBorrowingsTable, kRepaymentsTable, kRevivedTable},
                       [dao = *this](Connection& c) { return dao.borrowings(c); });
}

WatchPtr<std::optional<Borrowing>> PersonalDao::watchBorrowing(const QString& id) const {
    return m_db->watch({kBorrowingsTable, kRepaymentsTable, kRevivedTable},
                       [dao = *this, id](Connection& c) { return dao.findBorrowing(c, id); });
}

WatchPtr<QList<BorrowingRepayment>> PersonalDao::watchRepayments(const QString& borrowingId) const {
    // Revival notes play no part in this query, but borrowings do: the shop is checked through the
    // join.
    return m_db->watch({kBorrowingsTable, kRepaymentsTable},
                       [dao = *this, borrowingId](Connection& c) { return dao.repayments(c, borrowingId); });
}

QFuture<void> PersonalDao::addRepayment(qint64 amount, const QString& borrowingId, const QDate& paidDate) const {
    const QString id = newId();
    const QDateTime now = Clock::nowUtc();
    return m_db->transaction([dao = *this, amount, borrowingId, paidDate, id, now](Connection& c) {
        // Zero and negative amounts are refused here, since a negative one would lower the repaid
        // sum and raise what is owed.
        if (amount < 1) throw ValidationException();
        // What is left is read inside the write: a dialog opened before a
        // repayment arrived from another device shows an older rest.
        const std::optional<Borrowing> borrowing = dao.findBorrowing(c, borrowingId);
        if (!borrowing) throw RecordNotFoundException();
        // Paying exactly what is left is allowed: with a rest of 200, a repayment of 200 is
        // accepted and 201 is refused.
        if (amount > borrowing->rest()) refuseAboveLeft();
        BorrowingRepaymentsCompanion row = BorrowingRepaymentsCompanion::insert(
            id, dao.m_shopId, now, now, borrowingId, amount, dayKey(paidDate));
        dao.m_db->borrowingRepayments().insert(c, row);
        dao.enqueue(c, kRepaymentsTable, QStringLiteral("insert"), id);
    });
}

// Marks the live repayments and then the borrowing, each with its own version step and queue
// entry, all on one connection. A borrowing with two live repayments thus queues three deletes,
// the borrowing's last.
void PersonalDao::deleteBorrowing(Connection& c, const QString& id) const {
    // Leaving early also keeps an unknown, foreign or already deleted id from being noted in
    // deleted_here below.
    if (!findBorrowing(c, id)) return;
    // The ids are collected before anything is deleted, so the table is not changed while the
    // query over it is still being stepped through.
    QStringList repaymentIds;
    c.forEachRow(kLiveRepaymentIds, {id, m_shopId},
                 [&](const RowView& row) { repaymentIds.append(row.text("id")); });
    for (const QString& repaymentId : repaymentIds) softDelete(c, kRepaymentsTable, repaymentId);
    softDelete(c, kBorrowingsTable, id);
    // Should a repayment made elsewhere bring it back, this device is told.
    c.execute(QStringLiteral("INSERT OR REPLACE INTO deleted_here (table_name, entity_id, shop_id) "
                             "VALUES (?1, ?2, ?3)"),
              {kBorrowingsTable, id, m_shopId});
}

QFuture<void> PersonalDao::deleteBorrowing(const QString& id) const {
    return m_db->transaction([dao = *this, id](Connection& c) { dao.deleteBorrowing(c, id); });
}

// Removes every revival note this shop has for the borrowing, not just the newest one shown, or an
// older note would take its place. The notes belong to this device, so nothing is queued for sync.
QFuture<void> PersonalDao::dismissCameBack(const QString& borrowingId) const {
    return m_db->transaction([dao = *this, borrowingId](Connection& c) {
        c.execute(QStringLiteral("DELETE FROM sync_revived_borrowings WHERE borrowing_id = ?1 AND shop_id = ?2"),
                  {borrowingId, dao.m_shopId});
    });
}

// The borrowing needs no update, because its repaid sum counts live repayments only. With 200 and
// 300 paid on 500, deleting the 300 brings repaid back to 200 and the borrowing counts as open
// again.
void PersonalDao::deleteRepayment(Connection& c, const QString& id) const {
    softDelete(c, kRepaymentsTable, id);
}

QFuture<void> PersonalDao::deleteRepayment(const QString& id) const {
    return m_db->transaction([dao = *this, id](Connection& c) { dao.deleteRepayment(c, id); });
}

}  // namespace borvik
