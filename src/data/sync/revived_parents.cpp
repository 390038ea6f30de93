/*
 * Brings a deleted borrowing back to life when a live repayment of it turns up. While a page is
 * applied, seen gathers borrowing ids into two sets by comparing each pulled row with what is
 * still stored, so it has to run before that row is written. Afterwards finish walks the touched
 * ids: those pulled back alive get a notice at most, while those still deleted are restored,
 * queued in the outbox and then noted. The notices stay in their own table until dismiss removes
 * them.
 */
#include "data/sync/revived_parents.h"

#include "core/utils/clock.h"
#include "core/utils/ids.h"
#include "data/local/ledger_dao.h"
#include "data/sync/sync_queue_dao.h"

namespace borvik {

namespace borrowingRevival {

const QString kBorrowingsTable = QStringLiteral("borrowings");
const QString kRepaymentsTable = QStringLiteral("borrowing_repayments");

// A column the row lacks gives nullopt, while one that is present but NULL gives a null SqlValue,
// which is why callers test for both.
std::optional<SqlValue> valueOf(const PulledRow& row, const char* column) {
    const qsizetype at = row.columns.indexOf(QLatin1String(column));
    if (at < 0 || at >= qsizetype(row.values.size())) return std::nullopt;
    return row.values.at(at);
}

bool isDeletedRow(Connection& c, const QString& borrowingId) {
    return c.scalar(QStringLiteral("SELECT 1 FROM borrowings WHERE id = ?1 AND deleted_at IS NOT NULL"), {borrowingId})
        .has_value();
}

// The newest live repayment of a borrowing: what the owner is told of.
std::optional<qint64> newestRepayment(Connection& c, const QString& borrowingId) {
    // Equal creation times are settled by the id, so the same rows give the same answer on every
    // run.
    const std::optional<SqlValue> amount =
        c.scalar(QStringLiteral("SELECT amount FROM borrowing_repayments WHERE borrowing_id = ?1 AND deleted_at IS NULL "
                                "ORDER BY created_at DESC, id DESC LIMIT 1"),
                 {borrowingId});
    if (!amount || amount->isNull()) return std::nullopt;
    return amount->toInteger();
}

void undelete(Connection& c, const SyncQueueDao& outbox, const QString& table, const QString& id,
              const QDateTime& now) {
    // The table name comes from this code, never from outside input.
    c.execute(QStringLiteral("UPDATE \"%1\" SET deleted_at = NULL, updated_at = ?2, version = ?3, is_synced = 0 "
                             "WHERE id = ?1")
                  .arg(table),
              {id, now, LedgerDao::nextVersion(c, table, id)});
    outbox.enqueueRow(c, id, QStringLiteral("update"), table);
}

// The user is told once, on the device where the borrowing was deleted.
void note(Connection& c, const QString& shopId, const QString& borrowingId, qint64 amount) {
    // Removing the mark is also the test for it: with no row deleted, this device did not delete
    // the borrowing and no notice is written. A second call for the same borrowing therefore adds
    // nothing.
    const int mine = c.execute(
        QStringLiteral("DELETE FROM deleted_here WHERE table_name = 'borrowings' AND entity_id = ?1"), {borrowingId});
    if (mine == 0) return;
    const std::optional<SqlValue> currency =
        c.scalar(QStringLiteral("SELECT currency FROM borrowings WHERE id = ?1"), {borrowingId});
    c.execute(QStringLiteral("INSERT INTO sync_revived_borrowings (id, shop_id, borrowing_id, amount, currency, "
                             "noted_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6)"),
              {newId(), shopId, borrowingId, amount,
               currency && !currency->isNull() ? currency->toText() : QStringLiteral("UZS"), Clock::nowUtc()});
}

}  // namespace borrowingRevival


void BorrowingRevival::seen(Connection& c, const PulledRow& row) {
    if (row.table == borrowingRevival::kBorrowingsTable) {
        const std::optional<SqlValue> id = borrowingRevival::valueOf(row, "id");
        if (!id || id->isNull()) return;
        const QString borrowing = id->toText();
        // Noted even when the row was pulled as deleted, because a live repayment of it may
        // already be stored here.
        m_touched.insert(borrowing);
        const std::optional<SqlValue> deletedAt = borrowingRevival::valueOf(row, "deleted_at");
        const bool pulledDeleted = deletedAt && !deletedAt->isNull();
        // This compares the pulled row with the stored one. Once the page's row had been written,
        // the old deletion would no longer show.
        if (!pulledDeleted && borrowingRevival::isDeletedRow(c, borrowing)) m_cameBack.insert(borrowing);
    } else if (row.table == borrowingRevival::kRepaymentsTable) {
        const std::optional<SqlValue> parent = borrowingRevival::valueOf(row, "borrowing_id");
        if (parent && !parent->isNull()) m_touched.insert(parent->toText());
    }
}

void BorrowingRevival::finish(Connection& c, const SyncQueueDao& outbox, const QString& shopId) {
    const QDateTime now = Clock::nowUtc();
    for (const QString& borrowing : std::as_const(m_touched)) {
        // The borrowing is alive again through the pulled row itself, so nothing is restored or
        // queued here. Without a live repayment there is no notice either.
        if (m_cameBack.contains(borrowing)) {
            // Another device brought it back first.
            if (const std::optional<qint64> amount = borrowingRevival::newestRepayment(c, borrowing)) borrowingRevival::note(c, shopId, borrowing, *amount);
            continue;
        }
        std::optional<SqlValue> deletedAt = c.scalar(
            QStringLiteral("SELECT deleted_at FROM borrowings WHERE id = ?1 AND shop_id = ?2 AND deleted_at IS NOT NULL"),
            {borrowing, shopId});
        if (!deletedAt || deletedAt->isNull()) continue;
        // Picked before anything is restored: afterwards the repayments taken along would be live
        // too, and a newer one among them could be named instead. With no live repayment the
        // deletion stands.
        const std::optional<qint64> amount = borrowingRevival::newestRepayment(c, borrowing);
        if (!amount) continue;
        // The repayments deleted with it carry its moment of deletion (each row
        // took the clock of its own, so a second may lie between them).
        QStringList takenAlong;
        // With the borrowing deleted at second 1000, repayments deleted from 998 to 1000 come
        // back, and one deleted at 990 stays deleted.
        c.forEachRow(QStringLiteral("SELECT id FROM borrowing_repayments WHERE borrowing_id = ?1 AND deleted_at BETWEEN ?2 - 2 AND ?2"),
                     {borrowing, *deletedAt}, [&](const RowView& row) { takenAlong << row.text(0); });
        borrowingRevival::undelete(c, outbox, borrowingRevival::kBorrowingsTable, borrowing, now);
        for (const QString& repayment : takenAlong) borrowingRevival::undelete(c, outbox, borrowingRevival::kRepaymentsTable, repayment, now);
        borrowingRevival::note(c, shopId, borrowing, *amount);
    }
}

QList<RevivedBorrowing> BorrowingRevival::notices(Connection& c, const QString& shopId, const QString& borrowingId) {
    QList<RevivedBorrowing> out;
    // An empty borrowingId is bound as NULL, which makes the second condition true for every row
    // and lists all the shop's notices.
    c.forEachRow(QStringLiteral("SELECT id, borrowing_id, amount, currency, noted_at FROM sync_revived_borrowings "
                                "WHERE shop_id = ?1 AND (?2 IS NULL OR borrowing_id = ?2) ORDER BY noted_at DESC, id"),
                 {shopId, borrowingId.isEmpty() ? SqlValue() : SqlValue(borrowingId)}, [&](const RowView& row) {
                     out.append(RevivedBorrowing{row.text(0), row.text(1), row.integer(2), row.text(3),
                                                 instantFromSeconds(row.integer(4))});
                 });
    return out;
}

void BorrowingRevival::dismiss(Connection& c, const QString& shopId, const QString& id) {
    c.execute(QStringLiteral("DELETE FROM sync_revived_borrowings WHERE id = ?1 AND shop_id = ?2"), {id, shopId});
}

}  // namespace borvik
