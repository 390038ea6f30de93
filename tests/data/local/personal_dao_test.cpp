/*
 * Checks personal items, borrowings and their repayments against a real SQL schema in memory. Each
 * test writes through the DAO, or through raw SQL standing in for sync, then reads back by DAO
 * query, by single-value SQL or by counting rows in sync_queue, so both the stored row and the
 * change queued for other devices are checked. The fixture's helpers block on each future with
 * await, so steps run strictly in the order written. Time moves only when a test or helper ticks
 * the clock, and tests that depend on creation order need that tick between two rows.
 */
#include "core/errors/app_exception.h"
#include "core/utils/clock.h"
#include "data/local/personal_dao.h"
#include "db_test_support.h"
#include "l10n/texts/personal_texts.h"

#include <gtest/gtest.h>

namespace borvik::testing {
namespace {

// One shop's personal records on a private in-memory database, the clock at
// local noon on 15 March 2024. Another shop's DAO shares the database.
class PersonalDaoTest : public ::testing::Test {
protected:
    // Members are built in the order declared and destroyed in reverse, so the clock is in place
    // before the database and both DAOs exist and outlasts them. The DAOs must stay below m_db,
    // which their initialisers use.
    FixedClock m_clock{QDateTime(QDate(2024, 3, 15), QTime(12, 0))};
    AppDatabase m_db{openDatabaseAt(QStringLiteral(":memory:"))};
    PersonalDao m_dao{m_db, QStringLiteral("shop-1")};
    PersonalDao m_otherShop{m_db, QStringLiteral("shop-2")};

    // Gives the next write a later timestamp than the one before. Without it, rows made in the
    // same test share one time and newest-first lists cannot tell them apart.
    void tick() { m_clock.advanceSecs(1); }

    // Reads one integer. A missing row and a NULL column both come back as -1, which no count,
    // version or amount in these tests uses, so an expected -1 means "no value here".
    qint64 scalar(const QString& sql, SqlParams params = {}) {
        return await(m_db.read([sql, params](Connection& c) {
            const std::optional<SqlValue> v = c.scalar(sql, params);
            return v && !v->isNull() ? v->toInteger() : qint64(-1);
        }));
    }
    // Same as scalar for text: a missing row and NULL both read as "<null>", so an empty string
    // that was stored stays distinguishable from NULL.
    QString text(const QString& sql, SqlParams params = {}) {
        return await(m_db.read([sql, params](Connection& c) {
            const std::optional<SqlValue> v = c.scalar(sql, params);
            return v && !v->isNull() ? v->toText() : QStringLiteral("<null>");
        }));
    }
    // A change that arrives from another device through sync.
    void syncWrite(const QString& sql, SqlParams params) {
        // Runs the SQL as it stands, past the DAO: the version changes only if the statement sets
        // it, and no DAO code runs to queue the change.
        await(m_db.transaction([sql, params](Connection& c) { c.execute(sql, params); }));
    }
    // Counts queue entries for one row and one operation. Tests compare it with 1 rather than just
    // above 0, so a change queued twice fails too.
    qint64 queued(const QString& id, const QString& op) {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM sync_queue WHERE entity_id = ?1 AND op = ?2"), {id, op});
    }

    PersonalItem item(PersonalKind kind, const QString& title, std::optional<QDate> date = std::nullopt,
                      std::optional<qint64> amount = std::nullopt) {
        // The tick comes before the insert, so items made by successive calls have rising creation
        // times.
        tick();
        return await(m_dao.createItem({.amount = amount, .date = date, .kind = kind,
                                       .status = PersonalStatus::initial(kind), .title = title}));
    }
    Borrowing borrow(qint64 amount, std::optional<QDate> due = std::nullopt, QDate borrowed = QDate(2024, 3, 1),
                     const QString& lender = QStringLiteral("Ali")) {
        tick();
        return await(m_dao.createBorrowing({.amount = amount, .borrowedDate = borrowed, .dueDate = due,
                                            .lenderName = lender}));
    }
    // When nothing is found the failure is recorded and a default Borrowing returned, so the test
    // carries on to its other checks instead of throwing on an empty optional.
    Borrowing found(const QString& id) {
        const std::optional<Borrowing> b = await(m_dao.findBorrowing(id));
        EXPECT_TRUE(b.has_value());
        return b.value_or(Borrowing{});
    }
    template <class F>
    auto run(F fn) {
        // Runs the DAO's connection-taking queries inside one database read. The closure owns
        // copies of the DAO and of fn; mutable lets fn be called even when its call operator is
        // not const.
        return await(m_db.read([dao = m_dao, fn = std::move(fn)](Connection& c) mutable { return fn(dao, c); }));
    }
};

TEST_F(PersonalDaoTest, createTrimsBlanksToNullAndQueuesOneInsert) {
    tick();
    const PersonalItem book = await(m_dao.createItem({.amount = 4500000, .kind = PersonalKind::book,
                                                      .note = QStringLiteral("   "), .status = QStringLiteral("want"),
                                                      .subtitle = QStringLiteral("  "),
                                                      .title = QStringLiteral(" Kitob ")}));
    EXPECT_EQ(book.title, "Kitob");
    EXPECT_EQ(book.kind, "book");
    EXPECT_FALSE(book.subtitle.has_value());
    EXPECT_FALSE(book.note.has_value());
    EXPECT_FALSE(book.date.has_value());
    EXPECT_EQ(book.amount, 4500000);
    // The absent date must be NULL in the column itself, not an empty string that merely reads
    // back as no date.
    EXPECT_EQ(text("SELECT item_date FROM personal_items WHERE id = ?1", {book.id}), "<null>");
    EXPECT_EQ(queued(book.id, QStringLiteral("insert")), 1);

    const Borrowing b = borrow(100000, QDate(2024, 4, 30));
    EXPECT_EQ(b.repaid, 0);
    EXPECT_EQ(b.dueDate, QDate(2024, 4, 30));
    EXPECT_EQ(text("SELECT due_date FROM borrowings WHERE id = ?1", {b.id}), "2024-04-30");
    EXPECT_EQ(queued(b.id, QStringLiteral("insert")), 1);
}

// A kind this program does not know can arrive by sync. The row must still be readable by id,
// falling back to plan, while the list query compares the stored text 'recipe' and so leaves it
// out.
TEST_F(PersonalDaoTest, anUnknownStoredKindReadsAsAPlan) {
    const PersonalItem i = item(PersonalKind::book, QStringLiteral("X"));
    syncWrite(QStringLiteral("UPDATE personal_items SET kind = 'recipe' WHERE id = ?1"), {i.id});
    const QList<PersonalItem> plans = run([](const PersonalDao& d, Connection& c) { return d.items(c, PersonalKind::plan); });
    EXPECT_TRUE(plans.isEmpty());  // listed by the stored name
    const std::optional<PersonalItem> read = run([id = i.id](const PersonalDao& d, Connection& c) { return d.findItem(c, id); });
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->kind, "plan");
}

// A form opened before a sync wrote the title: saving the status it changed
// keeps the synced title, and each edit raises the version once.
TEST_F(PersonalDaoTest, anItemEditWritesOnlyTheFieldsTheUserChanged) {
    // This is the state the form opened with. updateItem compares the edited copy with it, so
    // title and amount, equal in both, are not written even though the row has changed since.
    const PersonalItem before = item(PersonalKind::plan, QStringLiteral("Reja"), QDate(2024, 3, 20), 100);
    syncWrite(QStringLiteral("UPDATE personal_items SET title = 'Reja (telefondan)', version = 5, amount = 900 "
                             "WHERE id = ?1"),
              {before.id});
    PersonalItem edited = before.copyWith(QStringLiteral("done"));
    edited.note = QStringLiteral(" yangi ");
    tick();
    await(m_dao.updateItem(edited, before));
    EXPECT_EQ(text("SELECT title FROM personal_items WHERE id = ?1", {before.id}), "Reja (telefondan)");
    EXPECT_EQ(scalar("SELECT amount FROM personal_items WHERE id = ?1", {before.id}), 900);
    EXPECT_EQ(text("SELECT status FROM personal_items WHERE id = ?1", {before.id}), "done");
    EXPECT_EQ(text("SELECT note FROM personal_items WHERE id = ?1", {before.id}), "yangi");
    // Sync left version 5, and the edit adds one to the stored value, not to the version in the
    // form's older copy. Two changed fields, status and note, still make one step.
    EXPECT_EQ(scalar("SELECT version FROM personal_items WHERE id = ?1", {before.id}), 6);
    EXPECT_EQ(scalar("SELECT is_synced FROM personal_items WHERE id = ?1", {before.id}), 0);
    EXPECT_EQ(queued(before.id, QStringLiteral("update")), 1);

    // Clearing the price the user sees removes it.
    PersonalItem cleared = edited;
    // The form still holds 100 while the row holds 900. Going from 100 to none counts as a change,
    // so the column becomes NULL, which scalar reports as -1.
    cleared.amount = std::nullopt;
    await(m_dao.updateItem(cleared, edited));
    EXPECT_EQ(scalar("SELECT amount FROM personal_items WHERE id = ?1", {before.id}), -1);
}

// The edited copy was taken before the repayment and still says repaid 0. Saving it must leave the
// 30000 alone, and must not blank the phone, which is absent from both copies and so counts as
// unchanged.
TEST_F(PersonalDaoTest, aBorrowingEditKeepsSyncedFieldsAndRepayments) {
    const Borrowing before = borrow(100000, QDate(2024, 4, 1));
    await(m_dao.addRepayment(30000, before.id, QDate(2024, 3, 15)));
    syncWrite(QStringLiteral("UPDATE borrowings SET lender_phone = '+998901234567' WHERE id = ?1"), {before.id});
    Borrowing edited = before;
    edited.amount = 120000;
    edited.dueDate = std::nullopt;
    tick();
    await(m_dao.updateBorrowing(edited, before));
    const Borrowing now = found(before.id);
    EXPECT_EQ(now.amount, 120000);
    EXPECT_EQ(now.repaid, 30000);
    EXPECT_FALSE(now.dueDate.has_value());
    EXPECT_EQ(now.lenderPhone, "+998901234567");
}

// An update that matches no live row of this shop throws instead of passing silently, and leaves
// no update in the queue that would be sent to other devices.
TEST_F(PersonalDaoTest, editingARowDeletedMeanwhileFailsAndWritesNothing) {
    const PersonalItem i = item(PersonalKind::plan, QStringLiteral("Reja"));
    const Borrowing b = borrow(100000);
    await(m_dao.deleteItem(i.id));
    await(m_dao.deleteBorrowing(b.id));
    EXPECT_THROW(await(m_dao.updateItem(i.copyWith(QStringLiteral("done")), i)), UnknownException);
    Borrowing edited = b;
    edited.amount = 5;
    EXPECT_THROW(await(m_dao.updateBorrowing(edited, b)), UnknownException);
    EXPECT_EQ(queued(i.id, QStringLiteral("update")) + queued(b.id, QStringLiteral("update")), 0);
    // Another shop's rows are not this DAO's to edit either.
    const PersonalItem theirs = await(m_otherShop.createItem({.kind = PersonalKind::plan, .status = "todo", .title = "T"}));
    EXPECT_THROW(await(m_dao.updateItem(theirs.copyWith(QStringLiteral("done")), theirs)), UnknownException);
}

TEST_F(PersonalDaoTest, findBorrowingSumsLiveRepaymentsOnly) {
    const Borrowing b = borrow(100000);
    EXPECT_EQ(found(b.id).repaid, 0);
    await(m_dao.addRepayment(3000, b.id, QDate(2024, 3, 15)));
    // Both repayments carry the same payment date, so only this second between their creation
    // times decides that the 2000 one is listed first.
    tick();
    await(m_dao.addRepayment(2000, b.id, QDate(2024, 3, 15)));
    const QList<BorrowingRepayment> both =
        run([id = b.id](const PersonalDao& d, Connection& c) { return d.repayments(c, id); });
    ASSERT_EQ(both.size(), 2);
    await(m_dao.deleteRepayment(both[0].id));
    EXPECT_EQ(found(b.id).repaid, 3000);  // the latest created went first and is gone
    await(m_dao.deleteBorrowing(b.id));
    EXPECT_FALSE(await(m_dao.findBorrowing(b.id)).has_value());
}

// The limit is checked against what is left in the database at the time of the write, not against
// what a dialog shows. Of 35000, 35001 is refused, 20000 leaves 15000, a stale 35000 is refused,
// and 15000 closes the debt.
TEST_F(PersonalDaoTest, aRepaymentAboveWhatIsLeftIsRefused) {
    const Borrowing b = borrow(35000);
    // A plain EXPECT_THROW would not show the message, and the user must be told why: exactly one
    // field error, with the "not above left" text.
    try {
        await(m_dao.addRepayment(35001, b.id, QDate(2024, 3, 15)));
        ADD_FAILURE() << "a repayment above what is left was taken";
    } catch (const ValidationException& refused) {
        ASSERT_EQ(refused.fieldErrors().size(), 1);
        EXPECT_EQ(refused.fieldErrors().first().second, texts::personal::notAboveLeft());
    }
    EXPECT_THROW(await(m_dao.addRepayment(0, b.id, QDate(2024, 3, 15))), ValidationException);
    await(m_dao.addRepayment(20000, b.id, QDate(2024, 3, 15)));
    // A second dialog still showing 35 000 left, after the first repayment
    // (here or synced from another device) landed.
    EXPECT_THROW(await(m_dao.addRepayment(35000, b.id, QDate(2024, 3, 15))), ValidationException);
    await(m_dao.addRepayment(15000, b.id, QDate(2024, 3, 15)));
    EXPECT_TRUE(found(b.id).isClosed());
    EXPECT_EQ(found(b.id).left(), 0);
    EXPECT_THROW(await(m_dao.addRepayment(1, b.id, QDate(2024, 3, 15))), ValidationException);
    EXPECT_THROW(await(m_dao.addRepayment(1, QStringLiteral("missing"), QDate(2024, 3, 15))), UnknownException);
    // Only the 20000 and 15000 rows exist, so no refused call left a row behind.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM borrowing_repayments"), 2);
}

TEST_F(PersonalDaoTest, softDeletesKeepToTheShopAndSkipDeletedRows) {
    const Borrowing b = borrow(100000);
    await(m_dao.addRepayment(10000, b.id, QDate(2024, 3, 10)));
    await(m_dao.addRepayment(20000, b.id, QDate(2024, 3, 11)));
    await(m_dao.addRepayment(30000, b.id, QDate(2024, 3, 12)));
    // Any one of the three would do here: the checks below only need one repayment that is deleted
    // before its borrowing.
    const QString early = run([id = b.id](const PersonalDao& d, Connection& c) { return d.repayments(c, id); }).last().id;
    tick();
    await(m_dao.deleteRepayment(early));
    // Taken after the row's own delete, so any later write to it would show as a higher version.
    const qint64 earlyVersion = scalar("SELECT version FROM borrowing_repayments WHERE id = ?1", {early});

    // Another shop's DAO cannot delete this shop's rows.
    await(m_otherShop.deleteBorrowing(b.id));
    await(m_otherShop.deleteRepayment(early));
    EXPECT_TRUE(await(m_dao.findBorrowing(b.id)).has_value());

    tick();
    await(m_dao.deleteBorrowing(b.id));
    // One delete came from deleteRepayment and two from deleting the borrowing, which takes its
    // remaining live repayments along, each with its own queue entry.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sync_queue WHERE op = 'delete' AND table_name = 'borrowing_repayments'"), 3);
    EXPECT_EQ(queued(b.id, QStringLiteral("delete")), 1);
    // The repayment deleted before is not touched again.
    EXPECT_EQ(scalar("SELECT version FROM borrowing_repayments WHERE id = ?1", {early}), earlyVersion);

    // A second delete changes nothing and queues nothing.
    await(m_dao.deleteBorrowing(b.id));
    await(m_dao.deleteRepayment(early));
    // Three repayments and one borrowing make 4. The count spans the whole queue, so it also shows
    // that the other shop's attempts queued nothing.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sync_queue WHERE op = 'delete'"), 4);

    const PersonalItem i = item(PersonalKind::book, QStringLiteral("Kitob"));
    await(m_otherShop.deleteItem(i.id));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM personal_items WHERE deleted_at IS NULL"), 1);
    await(m_dao.deleteItem(i.id));
    await(m_dao.deleteItem(i.id));
    // One delete takes the new row to version 2; the repeated delete would have made it 3 had it
    // written anything.
    EXPECT_EQ(scalar("SELECT version FROM personal_items WHERE id = ?1", {i.id}), 2);
    EXPECT_EQ(queued(i.id, QStringLiteral("delete")), 1);
}

// Open borrowings come first by due date, those without one after them, and closed ones last:
// "Closed" was due on 20 March, before all the others, yet ends the list. The other shop's row
// does not appear.
TEST_F(PersonalDaoTest, listsOrderAndScope) {
    const Borrowing undated = borrow(100, std::nullopt, QDate(2024, 3, 10), QStringLiteral("Undated"));
    const Borrowing late = borrow(100, QDate(2024, 6, 5), QDate(2024, 3, 1), QStringLiteral("Late"));
    const Borrowing soon = borrow(100, QDate(2024, 4, 1), QDate(2024, 3, 1), QStringLiteral("Soon"));
    const Borrowing closed = borrow(100, QDate(2024, 3, 20), QDate(2024, 3, 1), QStringLiteral("Closed"));
    await(m_dao.addRepayment(100, closed.id, QDate(2024, 3, 15)));
    await(m_otherShop.createBorrowing({.amount = 5, .borrowedDate = QDate(2024, 1, 1), .lenderName = "Other"}));
    QStringList order;
    for (const Borrowing& b : run([](const PersonalDao& d, Connection& c) { return d.borrowings(c); })) {
        order.append(b.lenderName);
    }
    EXPECT_EQ(order, (QStringList{"Soon", "Late", "Undated", "Closed"}));

    const PersonalItem first = item(PersonalKind::book, QStringLiteral("Birinchi"), QDate(2024, 1, 1));
    const PersonalItem second = item(PersonalKind::book, QStringLiteral("Ikkinchi"));
    item(PersonalKind::event, QStringLiteral("Onam"), QDate(1960, 5, 10));
    const QList<PersonalItem> books = run([](const PersonalDao& d, Connection& c) { return d.items(c, PersonalKind::book); });
    ASSERT_EQ(books.size(), 2);
    EXPECT_EQ(books[0].id, second.id);  // newest first
    // The book dated 2024 and the event of 1960 count, whatever their kind or age; the second book
    // has no date.
    EXPECT_EQ(run([](const PersonalDao& d, Connection& c) { return d.datedItems(c); }).size(), 2);
    EXPECT_EQ(first.date, QDate(2024, 1, 1));
}

// Adding a repayment writes to borrowing_repayments, yet the borrowing's repaid sum changes, so
// the watch must react to that table too. The first wait makes sure the starting value has arrived
// before the repayment is added.
TEST_F(PersonalDaoTest, theBorrowingsWatchFollowsRepayments) {
    const Borrowing b = borrow(100000);
    auto watch = m_dao.watchBorrowings();
    QList<Borrowing> latest;
    QObject::connect(watch.get(), &WatchBase::updated, [&] { latest = watch->value(); });
    ASSERT_TRUE(waitUntil([&] { return latest.size() == 1; }));
    await(m_dao.addRepayment(40000, b.id, QDate(2024, 3, 15)));
    // Waits for the expected value rather than for a number of signals, so an extra update in
    // between does no harm.
    EXPECT_TRUE(waitUntil([&] { return !latest.isEmpty() && latest[0].repaid == 40000; }));
}

}  // namespace
}  // namespace borvik::testing
