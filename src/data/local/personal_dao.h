#pragma once

#include "data/local/app_database.h"
#include "domain/entities/personal.h"
#include "domain/repositories/watch_fwd.h"

#include <QDate>
#include <QFuture>
#include <QList>
#include <QString>

#include <optional>

namespace borvik {

struct NewPersonalItem {
    std::optional<qint64> amount;
    std::optional<QDate> date;
    PersonalKind kind = PersonalKind::plan;
    std::optional<QString> note;
    bool repeatYearly = false;
    QString status;
    std::optional<QString> subtitle;
    QString title;
};

struct NewBorrowing {
    qint64 amount = 0;
    QDate borrowedDate;
    std::optional<QDate> dueDate;
    QString lenderName;
    std::optional<QString> lenderPhone;
    std::optional<QString> note;
};

// The owner's personal items, borrowings and repayments, for one shop.
//
// Every read is limited to the shop and to live rows. Every write is one
// transaction: the row, then its outbox entry (no audit, no recompute).
// Texts are trimmed and a blank one is stored as NULL; the title and the
// lender's name are trimmed only.
//
// An edit writes only the fields the user changed: it takes the copy the
// form was filled from (`before`) beside the edited one, so a field that a
// sync changed while the form was open keeps the synced value unless the
// user changed that field too.
//
// @code
//   PersonalDao dao(db, session.shop.id);
//   dao.createBorrowing({.amount = 100'000'00, .borrowedDate = today, .lenderName = "Ali"});
//   dao.addRepayment(40'000'00, borrowing.id, today);  // refused above what is left
// @endcode
class PersonalDao {
public:
    PersonalDao(AppDatabase& db, QString shopId);

    AppDatabase& db() const { return *m_db; }
    const QString& shopId() const { return m_shopId; }

    // ---- items
    QFuture<PersonalItem> createItem(const NewPersonalItem& item) const;
    // RecordNotFoundException when the item is gone (deleted, or of another shop).
    QFuture<void> updateItem(const PersonalItem& edited, const PersonalItem& before) const;
    // The shop's live items of the kind, newest first.
    WatchPtr<QList<PersonalItem>> watchItems(PersonalKind kind) const;
    // The shop's live items that carry a date, by date.
    WatchPtr<QList<PersonalItem>> watchDatedItems() const;
    QFuture<void> deleteItem(const QString& id) const;

    // ---- borrowings
    // A due date before the borrowed date is a ValidationException.
    QFuture<Borrowing> createBorrowing(const NewBorrowing& borrowing) const;
    // RecordNotFoundException when the borrowing is gone. The repayments stay.
    // A ValidationException for a changed amount below what was repaid, or
    // changed dates that put the due date before the borrowed date.
    QFuture<void> updateBorrowing(const Borrowing& edited, const Borrowing& before) const;
    // The shop's live borrowing with its repaid sum.
    QFuture<std::optional<Borrowing>> findBorrowing(const QString& id) const;
    // Open ones first; then those with a due day, earliest first; then the
    // latest borrowed first.
    WatchPtr<QList<Borrowing>> watchBorrowings() const;
    WatchPtr<std::optional<Borrowing>> watchBorrowing(const QString& id) const;
    // The live repayments, latest paid first, then latest recorded first.
    WatchPtr<QList<BorrowingRepayment>> watchRepayments(const QString& borrowingId) const;
    // ValidationException above what is left as stored when the transaction
    // runs (a repayment synced in meanwhile counts), with the dialog's
    // "Can't be more than what's left" as its field error; also below
    // 1 tiyin. RecordNotFoundException when the borrowing is gone.
    QFuture<void> addRepayment(qint64 amount, const QString& borrowingId, const QDate& paidDate) const;
    // The borrowing and its live repayments.
    QFuture<void> deleteBorrowing(const QString& id) const;
    QFuture<void> deleteRepayment(const QString& id) const;
    // Forgets that the borrowing came back for a repayment made on another
    // device, once its user has seen it.
    QFuture<void> dismissCameBack(const QString& borrowingId) const;

    // ---- the same inside the caller's job
    std::optional<PersonalItem> findItem(Connection& c, const QString& id) const;
    std::optional<Borrowing> findBorrowing(Connection& c, const QString& id) const;
    QList<PersonalItem> items(Connection& c, PersonalKind kind) const;
    QList<PersonalItem> datedItems(Connection& c) const;
    QList<Borrowing> borrowings(Connection& c) const;
    QList<BorrowingRepayment> repayments(Connection& c, const QString& borrowingId) const;
    // The forms' saves and deletes.
    void updateItem(Connection& c, const PersonalItem& edited, const PersonalItem& before) const;
    void deleteItem(Connection& c, const QString& id) const;
    void updateBorrowing(Connection& c, const Borrowing& edited, const Borrowing& before) const;
    void deleteBorrowing(Connection& c, const QString& id) const;
    void deleteRepayment(Connection& c, const QString& id) const;

    // A row of the table (a borrowing's with its repaid sum as "repaid" and
    // "came_back_for") as the screens read it.
    static PersonalItem itemOf(const RowView& row);
    static Borrowing borrowingOf(const RowView& row);

private:
    // Marks the shop's live row deleted and queues it; false, with nothing
    // written or queued, when there is no such row.
    bool softDelete(Connection& c, const QString& table, const QString& id) const;
    void enqueue(Connection& c, const QString& table, const QString& op, const QString& id) const;

    AppDatabase* m_db;
    QString m_shopId;
};

}  // namespace borvik
