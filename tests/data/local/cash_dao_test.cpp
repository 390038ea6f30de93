/*
 * Runs CashDao against an in-memory database with a fixed clock and checks wallet balances, month
 * figures, orders, reports, balance counts and scheduled bills. The fixture's helpers write
 * through the DAO and wait for the stored row; the tests then compare what the DAO reports with
 * the raw rows, and with sync_queue, where a write leaves the operation still to be sent. States
 * that come from elsewhere, such as a pulled deletion or an odd currency code, are put in with
 * plain SQL. Time drives much of the outcome, so the helpers advance the clock before writing.
 */
#include "core/errors/app_exception.h"
#include "core/utils/clock.h"
#include "core/utils/money.h"
#include "core/utils/ids.h"
#include "data/local/cash_dao.h"
#include "l10n/texts/cash_texts.h"
#include "db_test_support.h"

#include <QHash>

#include <gtest/gtest.h>

#include <limits>

namespace borvik::testing {
namespace {

// One shop's cash book on a private in-memory database, the clock at local
// noon on Friday 15 March 2024.
class CashDaoTest : public ::testing::Test {
protected:
    // Sets the time that the static Clock::nowUtc gives, which now() below reads. Declared first,
    // so it is in force before the database and the DAO are built and until both are destroyed.
    FixedClock m_clock{QDateTime(QDate(2024, 3, 15), QTime(12, 0))};
    AppDatabase m_db{openDatabaseAt(QStringLiteral(":memory:"))};
    // Bound to one shop and one user. Tests that need a second shop or a second device build
    // another CashDao, on this database or on one of their own.
    CashDao m_dao{m_db, QStringLiteral("shop-1"), QStringLiteral("user-1")};

    // Moves time by a whole second because stored moments carry no fraction of one. Rows written
    // after separate ticks therefore get different times, which the rules that pick an older
    // category or a newest entry depend on. Two writes without a tick between them share their
    // second.
    void tick() { m_clock.advanceSecs(1); }
    QDateTime now() const { return Clock::nowUtc(); }

    // The defaults give a so'm wallet named Naqd at sort order 0. Tests that check the order of
    // wallets pass their own sort orders, since wallets made with the defaults all tie.
    CashAccount wallet(const QString& name = QStringLiteral("Naqd"), Currency currency = Currency::uzs,
                       qint64 sortOrder = 0) {
        tick();
        return await(m_dao.createAccount(name, sortOrder, currency));
    }
    // Takes the icon because the DAO's own adjustment categories carry the icon "adjust"; a test
    // can pass the same one to imitate a category that came from another device.
    CashCategory category(CashDirection direction, const QString& name,
                          std::optional<QString> icon = std::nullopt) {
        tick();
        return await(m_dao.createCategory(direction, icon, name, 0));
    }
    // The clock advances before the default moment is read, so an entry without a date falls on
    // the new second. A caller that passes now() itself has it evaluated before the call, and its
    // entry is dated one second before the clock.
    CashEntry add(const CashAccount& account, CashDirection direction, qint64 amount,
                  std::optional<qint64> rate = std::nullopt, std::optional<QDateTime> when = std::nullopt,
                  std::optional<QString> categoryId = std::nullopt, std::optional<QString> note = std::nullopt,
                  std::optional<QString> orderId = std::nullopt) {
        tick();
        NewCashEntry entry;
        entry.accountId = account.id;
        entry.amount = amount;
        entry.direction = direction;
        entry.rateToUzs = rate;
        entry.occurredAt = when.value_or(now());
        entry.categoryId = categoryId;
        entry.note = note;
        entry.orderId = orderId;
        return await(m_dao.createEntry(entry));
    }

    // An entry dated after today, as only a pull can bring one (another
    // device's clock ahead of this one's): written with the clock moved to
    // its day and back.
    CashEntry addAhead(const CashAccount& account, CashDirection direction, qint64 amount, const QDateTime& when,
                       std::optional<QString> categoryId = std::nullopt) {
        const QDateTime today = now();
        // The DAO refuses an entry dated after the clock's day, hence the detour. Inside add the
        // clock ticks to one second past the given moment, and setting it back drops that tick, so
        // this helper leaves the clock where it found it.
        m_clock.set(when);
        const CashEntry written = add(account, direction, amount, std::nullopt, when, categoryId);
        m_clock.set(today);
        return written;
    }

    // Opens a read for those DAO methods that take a Connection. The DAO and the callback are
    // captured by value, so the closure does not refer to this frame, and whatever the callback
    // returns becomes the result of run.
    template <class F>
    auto run(F fn) {
        return await(m_db.read([dao = m_dao, fn = std::move(fn)](Connection& c) mutable { return fn(dao, c); }));
    }
    // Gives -1 both when there is no row and when the value is NULL, so a test cannot tell a
    // stored -1 from a missing one and should not expect that figure.
    qint64 scalar(const QString& sql, SqlParams params = {}) {
        return await(m_db.read([sql, params](Connection& c) {
            const std::optional<SqlValue> v = c.scalar(sql, params);
            return v && !v->isNull() ? v->toInteger() : qint64(-1);
        }));
    }
    // NULL and no row both read as "<null>", which keeps them apart from an empty text in a
    // column.
    QString text(const QString& sql, SqlParams params = {}) {
        return await(m_db.read([sql, params](Connection& c) {
            const std::optional<SqlValue> v = c.scalar(sql, params);
            return v && !v->isNull() ? v->toText() : QStringLiteral("<null>");
        }));
    }
    // Expects one queue row for an entity: a later write replaces the operation that was waiting,
    // so a row created, edited and deleted reads first "insert", then "update", then "delete".
    QString queuedOp(const QString& id) {
        return text(QStringLiteral("SELECT op FROM sync_queue WHERE entity_id = ?1"), {id});
    }
    CashSummary summary() {
        return run([now = now()](const CashDao& dao, Connection& c) { return dao.summary(c, now); });
    }
    // The pointer leads into the given summary and is null for a wallet it does not list. Using it
    // at once on a temporary summary works because the temporary lives to the end of the full
    // expression; to keep the pointer longer, hold the summary in a variable first, as the test of
    // corrected rates does.
    const AccountBalance* balanceOf(const CashSummary& s, const QString& id) {
        for (const AccountBalance& b : s.accounts) {
            if (b.account.id == id) return &b;
        }
        return nullptr;
    }
};

TEST_F(CashDaoTest, writesRaiseTheVersionLeaveTheRowUnsyncedAndQueueIt) {
    const CashAccount naqd = wallet();
    const CashEntry created = add(naqd, CashDirection::expense, 500000);
    EXPECT_EQ(created.shopId, "shop-1");
    EXPECT_EQ(text("SELECT created_by FROM cash_entries WHERE id = ?1", {created.id}), "user-1");
    EXPECT_EQ(scalar("SELECT version FROM cash_entries WHERE id = ?1", {created.id}), 1);
    EXPECT_EQ(queuedOp(created.id), "insert");

    CashEntry edited = created;
    edited.amount = 700000;
    edited.note = QStringLiteral("non");
    tick();
    edited = await(m_dao.updateEntry(edited));
    tick();
    // Saves the same content again: an edit that changes nothing is still a write and takes the
    // version from 2 to 3. The deletion below is the fourth write and makes it 4.
    edited = await(m_dao.updateEntry(edited));
    EXPECT_EQ(edited.amount, 700000);
    EXPECT_EQ(edited.note, "non");
    EXPECT_EQ(scalar("SELECT version FROM cash_entries WHERE id = ?1", {created.id}), 3);
    EXPECT_EQ(scalar("SELECT is_synced FROM cash_entries WHERE id = ?1", {created.id}), 0);
    EXPECT_EQ(queuedOp(created.id), "update");

    tick();
    await(m_dao.deleteEntry(created.id));
    // Deleting marks the row and leaves it in the table, so that the deletion can be sent like any
    // other change.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM cash_entries WHERE id = ?1 AND deleted_at IS NOT NULL", {created.id}), 1);
    EXPECT_EQ(scalar("SELECT version FROM cash_entries WHERE id = ?1", {created.id}), 4);
    EXPECT_EQ(queuedOp(created.id), "delete");
    // Found by id alone, deleted or not; gone from the lists and figures.
    EXPECT_TRUE(await(m_dao.findEntry(created.id)).has_value());
    EXPECT_TRUE(run([](const CashDao& dao, Connection& c) { return dao.entries(c, {}); }).isEmpty());
    // The wallet is still listed at 0 once its one expense is deleted, so the pointer here is not
    // null.
    EXPECT_EQ(balanceOf(summary(), naqd.id)->balance, 0);
}

TEST_F(CashDaoTest, anAmountWhoseSomValueOverflowsIsRefusedAndNothingIsWritten) {
    const CashAccount dollar = wallet(QStringLiteral("Dollar"), Currency::usd);
    // A dollar entry is worth amount × rate / 100 in so'm. With 92 233 720 368 547 758 and 1 265
    // 000 that is about 1.17e21, far past the 64-bit limit of about 9.22e18. The exception must
    // come before anything is stored, so neither the entry nor a queue row may exist afterwards.
    EXPECT_THROW(add(dollar, CashDirection::income, std::numeric_limits<qint64>::max() / 100, 1265000),
                 AmountTooLargeException);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM cash_entries"), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sync_queue WHERE table_name = 'cash_entries'"), 0);

    // A dollar order whose so'm figure at the latest rate does not fit is
    // refused too, on create and on edit, never shown clamped.
    add(dollar, CashDirection::income, 100, 1280000);
    const NewCashOrder huge{.title = QStringLiteral("Uy"), .agreedAmount = 9'000'000'000'000,
                            .currency = Currency::usd, .startedAt = QDate(2024, 3, 1)};
    EXPECT_THROW(await(m_dao.createOrder(huge)), AmountTooLargeException);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM cash_orders"), 0);
    const CashOrder order = await(m_dao.createOrder({.title = QStringLiteral("Uy"), .agreedAmount = 100000,
                                                     .currency = Currency::usd, .startedAt = QDate(2024, 3, 1)}));
    // The edit starts from an order that was accepted at 100000, so this shows that an update
    // passes the same check as a new order. The stored amount must be untouched after the refusal.
    EXPECT_THROW(await(m_dao.updateOrder(order.copyWith({.agreedAmount = huge.agreedAmount}))),
                 AmountTooLargeException);
    EXPECT_EQ(scalar("SELECT agreed_amount FROM cash_orders"), 100000);
}

TEST_F(CashDaoTest, anEntryDatedAfterTodayIsRefusedSoEveryFigureCountsTheSameEntries) {
    const CashAccount naqd = wallet();
    // Later today is today; tomorrow's first minute is not.
    const CashEntry tonight = add(naqd, CashDirection::expense, 1000, std::nullopt, QDateTime(QDate(2024, 3, 15), QTime(23, 59)));
    EXPECT_THROW(add(naqd, CashDirection::expense, 255010, std::nullopt, QDateTime(QDate(2024, 3, 16), QTime(0, 0))),
                 ValidationException);
    EXPECT_THROW(add(naqd, CashDirection::expense, 255010, std::nullopt, QDateTime(QDate(2024, 3, 29), QTime(9, 0))),
                 ValidationException);
    // Moving an accepted entry past today must fail like creating one there. Otherwise an edit
    // would bring in a date that some figures count and others do not.
    CashEntry moved = tonight;
    moved.occurredAt = QDateTime(QDate(2024, 3, 29), QTime(9, 0));
    EXPECT_THROW(await(m_dao.updateEntry(moved)), ValidationException);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM cash_entries"), 1);
    const CashSummary head = summary();
    // The entry dated 23:59 already counts at noon, in the balance and in the month alike: both go
    // by the day, not by the clock's hour.
    EXPECT_EQ(head.accounts[0].balance, -1000);
    EXPECT_EQ(head.monthOut, 1000);
}

TEST_F(CashDaoTest, balancesCountEveryEntryWhileMonthFiguresFollowTheRateRuleWithoutAdjustments) {
    const CashAccount som = wallet(QStringLiteral("Naqd so'm"));
    const CashAccount dollar = wallet(QStringLiteral("Dollar"), Currency::usd, 1);
    const CashAccount empty = wallet(QStringLiteral("Bo'sh"), Currency::uzs, 2);
    add(som, CashDirection::income, 1000000, 1265000);  // a so'm entry: its rate is ignored
    // Together with the entry two lines down this marks the boundary: 99 999 converts to nothing,
    // while 100 000 is the lowest rate that is applied.
    add(dollar, CashDirection::income, 100, 99999);     // too small a rate: 0 in so'm
    add(dollar, CashDirection::income, 100);            // no rate: 0 in so'm
    add(dollar, CashDirection::income, 1000, 100000);   // 10.00 at 1 000 so'm
    addAhead(som, CashDirection::expense, 300000, QDateTime(QDate(2024, 4, 2), QTime(9, 0)));  // next month
    add(som, CashDirection::expense, 50000, std::nullopt, QDateTime(QDate(2024, 2, 29), QTime(9, 0)));  // last month
    // The wallet stands at 1 000 000 − 300 000 − 50 000 = 650 000, with the April entry included,
    // so the count books an income of 1 350 000.
    await(m_dao.adjustBalance(som, 2000000, std::nullopt));  // from 650 000

    const CashSummary s = summary();
    ASSERT_EQ(s.accounts.size(), 3);
    EXPECT_EQ(s.accounts[0].account.id, som.id);
    EXPECT_EQ(balanceOf(s, som.id)->balance, 2000000);
    EXPECT_EQ(balanceOf(s, dollar.id)->balance, 1200);
    EXPECT_EQ(balanceOf(s, dollar.id)->balanceUzs, 1000000);
    EXPECT_EQ(balanceOf(s, empty.id)->balance, 0);
    EXPECT_EQ(balanceOf(s, empty.id)->balanceUzs, 0);
    // This month from its first day, with no upper bound; the adjustment is left out.
    EXPECT_EQ(s.monthIn, 2000000);
    EXPECT_EQ(s.monthOut, 300000);
    // Two dollar entries count as lacking a usable rate: the one without any and the one at 99
    // 999. So'm entries are not counted, though the two expenses have no rate either.
    EXPECT_EQ(run([](const CashDao& dao, Connection& c) { return dao.ratelessCount(c); }), 2);
}

// So'm and dollar wallets are summed apart yet listed in one order, and a
// dollar entry's so'm value is rounded entry by entry, as everywhere else:
// rounding the wallet's sum once would give 333 993 here.
TEST_F(CashDaoTest, theHeadListsEveryWalletInOneOrderAndConvertsEachDollarEntryOnItsOwn) {
    // Shares sort order 2 with the wallet "A so'm" and is created before it, yet is expected after
    // it: on a tie the name decides, not the time of creation.
    const CashAccount laterSom = wallet(QStringLiteral("B so'm"), Currency::uzs, 2);
    const CashAccount dollar = wallet(QStringLiteral("Dollar"), Currency::usd, 1);
    const CashAccount som = wallet(QStringLiteral("A so'm"), Currency::uzs, 2);
    const CashAccount firstDollar = wallet(QStringLiteral("Sent"), Currency::usd, 0);
    add(dollar, CashDirection::income, 1000, 100000);  // 1 000 000 so'm
    add(dollar, CashDirection::expense, 333, 100001);  // 333 003.33 so'm
    add(dollar, CashDirection::expense, 333, 100001);
    add(som, CashDirection::income, 5000, 100001);  // a so'm entry's rate is never applied
    // Deletes the only entry of this wallet at once, so that it has to be listed at 0 like a
    // wallet that never had one.
    await(m_dao.deleteEntry(add(laterSom, CashDirection::income, 7000).id));

    const CashSummary s = summary();
    const struct {
        const CashAccount& wallet;
        qint64 balance, balanceUzs;
    } expected[] = {{firstDollar, 0, 0}, {dollar, 334, 333994}, {som, 5000, 5000}, {laterSom, 0, 0}};
    ASSERT_EQ(s.accounts.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(s.accounts[i].account.name.toStdString(), expected[i].wallet.name.toStdString()) << i;
        EXPECT_EQ(s.accounts[i].balance, expected[i].balance) << i;
        EXPECT_EQ(s.accounts[i].balanceUzs, expected[i].balanceUzs) << i;
    }
}

TEST_F(CashDaoTest, archivedAndDeletedWalletsLeaveTheSummaryButTheirEntriesStillCountInTheMonth) {
    const CashAccount kept = wallet(QStringLiteral("Naqd"));
    const CashAccount archived = wallet(QStringLiteral("Eski"));
    add(archived, CashDirection::income, 70000);
    await(m_db.customStatement(QStringLiteral("UPDATE cash_accounts SET is_archived = 1 WHERE id = ?1"), {archived.id}));
    // The wallets listed need not account for the month: here the one that is left shows 0 while
    // 70 000 came in through the archived one.
    const CashSummary s = summary();
    ASSERT_EQ(s.accounts.size(), 1);
    EXPECT_EQ(s.accounts[0].account.id, kept.id);
    EXPECT_EQ(s.monthIn, 70000);
    EXPECT_FALSE(await(m_dao.findAccount(QStringLiteral("missing"))));
}

// A dollar count saved with a slip in its rate (12,85 for 12 850) and then
// corrected: the count's so'm figure, which the wallet's so'm balance stands
// on from then on, is made again at the corrected rate from the so'm balance
// the count started from. Editing anything else leaves it as it was.
TEST_F(CashDaoTest, aCountsSomFigureFollowsItsCorrectedRate) {
    const CashAccount dollar = wallet(QStringLiteral("Dollar"), Currency::usd);
    add(dollar, CashDirection::income, 5000, 1285000);  // 50 USD = 642 500 so'm
    tick();
    // Adds 5000 at a rate of 1285, which is below the lowest rate that converts. The count
    // therefore stands on the 64 250 000 that the wallet was worth before it, and keeps that as
    // its own so'm figure.
    const std::optional<CashEntry> count = await(m_dao.adjustBalance(dollar, 10000, 1285));
    ASSERT_TRUE(count);
    // A rate below any real one values the 50 USD added at nothing.
    EXPECT_EQ(balanceOf(summary(), dollar.id)->balanceUzs, 64250000);

    struct Step {
        const char* name;
        std::optional<qint64> rate;
        std::optional<QString> counterparty;
        // Expected twice: in the count's counted_uzs column and as the wallet's so'm balance,
        // since the second is read from the first.
        qint64 balanceUzs;
    };
    const Step steps[] = {
        {"rate corrected", 1285000, std::nullopt, 128500000},
        {"counterparty only", 1285000, QStringLiteral("Kassa"), 128500000},
        {"rate raised", 1300000, QStringLiteral("Kassa"), 64250000 + 65000000},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        tick();
        // Each step starts from the count as first returned, not from the last edit, so the
        // figures show whether the base is kept. With 64 250 000 as the base, 5000 at 1 285 000
        // adds 64 250 000 and makes 128 500 000; at 1 300 000 it adds 65 000 000 and makes 129 250
        // 000. Adding to the previous result instead would let the figure grow with each
        // correction.
        CashEntry edited = *count;
        edited.rateToUzs = step.rate;
        edited.counterparty = step.counterparty;
        await(m_dao.updateEntry(edited));
        EXPECT_EQ(scalar("SELECT counted_uzs FROM cash_entries WHERE id = ?1", {count->id}), step.balanceUzs);
        const CashSummary now = summary();
        const AccountBalance* balance = balanceOf(now, dollar.id);
        ASSERT_NE(balance, nullptr);
        EXPECT_EQ(balance->balance, 10000);
        EXPECT_EQ(balance->balanceUzs, step.balanceUzs);
    }
}

TEST_F(CashDaoTest, adjustingWritesOneEntryOfTheDifferenceInAnAdjustmentCategoryMadeOnce) {
    const CashAccount dollar = wallet(QStringLiteral("Dollar"), Currency::usd);
    const CashAccount som = wallet(QStringLiteral("Naqd"));
    add(dollar, CashDirection::income, 15000, 1265000);
    add(som, CashDirection::expense, 2000000);
    tick();
    // 15000 counted as 10000: the entry holds the difference of 5000, and the direction tells that
    // money was missing. The amount itself stays positive.
    const std::optional<CashEntry> down = await(m_dao.adjustBalance(dollar, 10000, 1265000));
    ASSERT_TRUE(down);
    EXPECT_EQ(down->direction, CashDirection::expense);
    EXPECT_EQ(down->amount, 5000);
    EXPECT_EQ(down->rateToUzs, 1265000);
    EXPECT_EQ(down->note, "Qoldiq tuzatish");

    tick();
    // The wallet went below zero to −2 000 000, so counting 0 in it books an income of 2 000 000.
    const std::optional<CashEntry> up = await(m_dao.adjustBalance(som, 0, 1265000));
    ASSERT_TRUE(up);
    EXPECT_EQ(up->direction, CashDirection::income);
    EXPECT_EQ(up->amount, 2000000);
    EXPECT_FALSE(up->rateToUzs);  // a so'm wallet never keeps a rate
    tick();
    const std::optional<CashEntry> again = await(m_dao.adjustBalance(som, 3000000, std::nullopt));
    EXPECT_EQ(again->categoryId, up->categoryId);
    // The balance already is 3 000 000. With no difference there is no entry, and the result is an
    // empty optional.
    EXPECT_FALSE(await(m_dao.adjustBalance(som, 3000000, std::nullopt)));

    // One category for each direction: the dollar count made the one for expenses and the first
    // so'm count the one for income, which the next count then used again.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM cash_categories WHERE icon = 'adjust'"), 2);
    EXPECT_EQ(text("SELECT name FROM cash_categories WHERE id = ?1", {*down->categoryId}), "Qoldiq tuzatish");
    EXPECT_EQ(scalar("SELECT sort_order FROM cash_categories WHERE id = ?1", {*down->categoryId}), 999);
    EXPECT_EQ(queuedOp(*down->categoryId), "insert");
    // No other categories exist in this test, so an empty list for both directions shows that the
    // adjustment categories are kept out of what the DAO lists.
    for (CashDirection direction : {CashDirection::income, CashDirection::expense}) {
        EXPECT_TRUE(run([direction](const CashDao& dao, Connection& c) { return dao.categories(c, direction); })
                        .isEmpty());
    }
    // A difference that has no 64-bit size is refused, not wrapped.
    add(som, CashDirection::expense, 3000010);
    EXPECT_THROW(await(m_dao.adjustBalance(som, std::numeric_limits<qint64>::max(), std::nullopt)),
                 AmountTooLargeException);
}

TEST_F(CashDaoTest, twoAdjustmentCategoriesFromTwoDevicesDoNotStopAnAdjustment) {
    const CashAccount som = wallet();
    // Made by hand, since the DAO makes no second one when it finds one. The helper ticks before
    // each insert, so this category is older than the next by a second and is the one expected to
    // be chosen.
    category(CashDirection::income, QStringLiteral("Qoldiq tuzatish"), QStringLiteral("adjust"));
    const CashCategory second = category(CashDirection::income, QStringLiteral("Qoldiq tuzatish"), QStringLiteral("adjust"));
    const std::optional<CashEntry> entry = await(m_dao.adjustBalance(som, 10, std::nullopt));
    ASSERT_TRUE(entry);
    EXPECT_NE(entry->categoryId, second.id);  // the older one serves
}

TEST_F(CashDaoTest, recentNotesAreDistinctNewestFirstAndNeverFromAdjustments) {
    const CashAccount som = wallet();
    const CashCategory food = category(CashDirection::expense, QStringLiteral("Ovqat"));
    const CashCategory taxi = category(CashDirection::expense, QStringLiteral("Yo'l"));
    // Gives every note its own minute, so that which is newest is settled by the entry's moment.
    auto at = [](int minute) { return QDateTime(QDate(2024, 3, 1), QTime(8, minute)); };
    add(som, CashDirection::expense, 1, std::nullopt, at(1), food.id, QStringLiteral("non"));
    add(som, CashDirection::expense, 1, std::nullopt, at(2), std::nullopt, QStringLiteral("  NON "));
    add(som, CashDirection::expense, 1, std::nullopt, at(3), taxi.id, QStringLiteral("Non"));
    add(som, CashDirection::expense, 1, std::nullopt, at(4), std::nullopt, QStringLiteral("   "));
    add(som, CashDirection::income, 1, std::nullopt, at(5), std::nullopt, QStringLiteral("oylik"));
    // Four expenses and one income of 1 leave −3, so counting −10 books an expense that carries
    // the adjustment's own note. As the newest expense it would head the hints if it were not left
    // out.
    await(m_dao.adjustBalance(som, -10, std::nullopt));  // an expense of 7

    QList<RecentNote> hints = await(m_dao.recentNotes(CashDirection::expense));
    ASSERT_EQ(hints.size(), 1);
    // Three spellings are one note once case and outer spaces are ignored, and the newest gives
    // both the text and the category. The blank note and the income's note do not appear.
    EXPECT_EQ(hints[0], (RecentNote{taxi.id, QStringLiteral("Non")}));

    for (int i = 0; i < 20; ++i) {
        add(som, CashDirection::expense, 1, std::nullopt, at(10 + i), std::nullopt, QStringLiteral("note %1").arg(i));
    }
    hints = await(m_dao.recentNotes(CashDirection::expense));
    // The list stops at eight. The twenty notes lie at minutes 10 to 29, so 19 down to 12 remain
    // and the earlier "Non" has dropped out.
    ASSERT_EQ(hints.size(), 8);
    EXPECT_EQ(hints.first().note, "note 19");
    EXPECT_EQ(hints.last().note, "note 12");
}

TEST_F(CashDaoTest, lastWalletAndLastRateComeFromTheNewestEntries) {
    const CashAccount som = wallet(QStringLiteral("Naqd"));
    const CashAccount card = wallet(QStringLiteral("Karta"));
    const CashAccount dollar = wallet(QStringLiteral("Dollar"), Currency::usd);
    EXPECT_FALSE(await(m_dao.lastAccountId(CashDirection::expense)));
    EXPECT_FALSE(await(m_dao.lastRateFor(Currency::usd)));
    add(card, CashDirection::expense, 1);
    // A newer entry in another wallet, but an income: asked for expenses, the DAO must still
    // answer with the card.
    add(som, CashDirection::income, 1);
    EXPECT_EQ(await(m_dao.lastAccountId(CashDirection::expense)), card.id);
    // The newest by moment, not by when it was typed; a small rate counts here.
    add(dollar, CashDirection::income, 100, 1280000, QDateTime(QDate(2024, 3, 10), QTime(9, 0)));
    add(dollar, CashDirection::income, 100, 5000, QDateTime(QDate(2024, 3, 12), QTime(9, 0)));
    add(dollar, CashDirection::income, 100, 1300000, QDateTime(QDate(2024, 3, 11), QTime(9, 0)));
    // The newest of all has no rate and must be passed over instead of ending the search. The
    // answer then comes from 12 March, the latest entry that has one.
    add(dollar, CashDirection::income, 100, std::nullopt, QDateTime(QDate(2024, 3, 14), QTime(9, 0)));
    EXPECT_EQ(await(m_dao.lastRateFor(Currency::usd)), 5000);
    EXPECT_FALSE(await(m_dao.lastRateFor(Currency::uzs)));
}

TEST_F(CashDaoTest, seedingGivesANewShopItsDefaultsAllAtOnce) {
    await(m_dao.seedDefaults());
    // The second call must change nothing. The queue shows it below: 3 wallets and 4 + 6
    // categories make 13 rows, and seeding twice would have left more.
    await(m_dao.seedDefaults());
    const QList<CashAccount> wallets = run([](const CashDao& dao, Connection& c) { return dao.accounts(c); });
    ASSERT_EQ(wallets.size(), 3);
    EXPECT_EQ(wallets[0].name, "Naqd so'm");
    EXPECT_EQ(wallets[1].kind, AccountKind::card);
    EXPECT_EQ(wallets[2].currency, Currency::usd);
    const auto income = run([](const CashDao& dao, Connection& c) { return dao.categories(c, CashDirection::income); });
    const auto expense = run([](const CashDao& dao, Connection& c) { return dao.categories(c, CashDirection::expense); });
    ASSERT_EQ(income.size(), 4);
    ASSERT_EQ(expense.size(), 6);
    EXPECT_EQ(income[0].name, "Ish haqi");
    EXPECT_TRUE(income[3].isOther());
    EXPECT_EQ(expense[1].name, "Yo'l kira");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sync_queue WHERE table_name IN ('cash_accounts', 'cash_categories')"), 13);

    // Another shop whose only wallet row is deleted gets nothing.
    CashDao other(m_db, QStringLiteral("shop-2"), QStringLiteral("user-2"));
    const CashAccount gone = await(other.createAccount(QStringLiteral("Eski"), 0));
    await(m_db.customStatement(QStringLiteral("UPDATE cash_accounts SET deleted_at = 1 WHERE id = ?1"), {gone.id}));
    // A deleted wallet row still tells that the shop has been set up. Were only live rows looked
    // at, a shop whose owner had removed the wallets would get them back.
    await(other.seedDefaults());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM cash_categories WHERE shop_id = 'shop-2'"), 0);
}

TEST_F(CashDaoTest, defaultsHaveTheSameIdsOnEveryDeviceAndASeedKeepsWhatExists) {
    await(m_dao.seedDefaults());
    // Another device of the same shop, offline: the same rows.
    AppDatabase otherDevice{openDatabaseAt(QStringLiteral(":memory:"))};
    CashDao there(otherDevice, QStringLiteral("shop-1"), QStringLiteral("user-2"));
    await(there.seedDefaults());
    // Folds the ids and names of all the defaults into one text. Sorting by id takes the order of
    // insertion out of it, so two databases give the same text exactly when their rows agree.
    const QString ids = QStringLiteral(
        "SELECT group_concat(id || name, ',') FROM (SELECT id, name FROM cash_accounts UNION ALL "
        "SELECT id, name FROM cash_categories ORDER BY 1)");
    const QString here = text(ids);
    EXPECT_EQ(await(otherDevice.read([ids](Connection& c) { return c.scalar(ids)->toText(); })), here);
    // Derived from the shop: another shop's defaults are other rows.
    const QString cash = text(QStringLiteral("SELECT id FROM cash_accounts WHERE sort_order = 0"));
    // The id comes from the shop and a fixed key, which is what lets two devices seed offline and
    // still write the same rows. The user plays no part: the other device above seeded as user-2.
    EXPECT_EQ(cash, m_dao.defaultId(QStringLiteral("wallet/cash-uzs")));
    EXPECT_EQ(cash.size(), 36);
    EXPECT_NE(cash, CashDao(m_db, QStringLiteral("shop-2"), QStringLiteral("u")).defaultId(QStringLiteral("wallet/cash-uzs")));

    // A default the owner deleted or renamed stays so: the next seed makes no new one.
    const QString card = text(QStringLiteral("SELECT id FROM cash_accounts WHERE kind = 'card'"));
    await(m_db.customStatement(QStringLiteral("UPDATE cash_accounts SET deleted_at = 1 WHERE id = ?1"), {card}));
    // Changes the name by plain SQL and keeps the id, as an edit by the owner would. A seed that
    // wrote its rows over the existing ones would put the default name back.
    await(m_db.customStatement(QStringLiteral("UPDATE cash_categories SET name = 'Oylik' WHERE icon = 'work'")));
    await(m_dao.seedDefaults());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM cash_accounts"), 3);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM cash_accounts WHERE deleted_at IS NULL"), 2);
    EXPECT_EQ(text(QStringLiteral("SELECT name FROM cash_categories WHERE icon = 'work'")), QStringLiteral("Oylik"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM cash_categories"), 10);

    // A file that an older version seeded under random ids gets no second set.
    CashDao older(m_db, QStringLiteral("shop-3"), QStringLiteral("user-3"));
    // createAccount does not use the key-based ids, so a seed that looked for its own ids alone
    // would not recognise this wallet and would add a full set beside it. That the shop has a
    // wallet at all must stop it.
    await(older.createAccount(QStringLiteral("Naqd so'm"), 0));
    await(older.seedDefaults());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM cash_accounts WHERE shop_id = 'shop-3'"), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM cash_categories WHERE shop_id = 'shop-3'"), 0);
}

TEST_F(CashDaoTest, aSeedThatFailsHalfWayLeavesNothingAndTheNextOneSeedsFully) {
    // The categories' inserts fail after the wallets were written.
    await(m_db.customStatement(QStringLiteral(
        "CREATE TRIGGER refuse BEFORE INSERT ON cash_categories BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    // ABORT undoes just the failing statement, so the wallets go only if the whole seed is one
    // transaction. If they stayed, the next seed would take the shop as set up and its categories
    // would be missing from then on.
    EXPECT_ANY_THROW(await(m_dao.seedDefaults()));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM cash_accounts"), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sync_queue"), 0);
    await(m_db.customStatement(QStringLiteral("DROP TRIGGER refuse")));
    await(m_dao.seedDefaults());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM cash_accounts"), 3);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM cash_categories"), 10);
}

TEST_F(CashDaoTest, entriesListFiltersCombineAndCarryTheNamesTheyShow) {
    const CashAccount som = wallet(QStringLiteral("Naqd"));
    const CashAccount card = wallet(QStringLiteral("Karta"));
    const CashCategory food = category(CashDirection::expense, QStringLiteral("Ovqat"));
    const CashOrder order = await(m_dao.createOrder({.title = QStringLiteral("Eshik"), .startedAt = QDate(2024, 3, 1)}));
    // An hour before the next entry but on another local day, so the two must land in different
    // groups.
    add(som, CashDirection::expense, 100, std::nullopt, QDateTime(QDate(2024, 3, 14), QTime(23, 30)), food.id);
    add(card, CashDirection::income, 200, std::nullopt, QDateTime(QDate(2024, 3, 15), QTime(0, 30)), std::nullopt,
        std::nullopt, order.id);
    add(card, CashDirection::expense, 300, std::nullopt, QDateTime(QDate(2024, 3, 15), QTime(9, 0)));

    auto list = [this](const CashQuery& query) {
        return run([query](const CashDao& dao, Connection& c) { return dao.entries(c, query); });
    };
    // Groups come newest day first and entries newest first within a day, so 15 March opens with
    // the 300 of 09:00, followed by the 200 of 00:30.
    const QList<CashDayGroup> all = list({});
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].day, QDate(2024, 3, 15));
    ASSERT_EQ(all[0].entries.size(), 2);
    EXPECT_EQ(all[0].entries[0].entry.amount, 300);
    EXPECT_EQ(all[0].entries[1].orderTitle, "Eshik");
    EXPECT_EQ(all[1].entries[0].categoryName, "Ovqat");
    EXPECT_EQ(all[1].entries[0].accountName, "Naqd");

    // The fields are wallet, direction and order, and an empty one does not filter. Wallet and
    // direction are joined by "and": the card's income of 200 and the other wallet's expense of
    // 100 both drop out.
    const QList<CashDayGroup> cardExpenses = list({card.id, CashDirection::expense, std::nullopt});
    ASSERT_EQ(cardExpenses.size(), 1);
    ASSERT_EQ(cardExpenses[0].entries.size(), 1);
    EXPECT_EQ(cardExpenses[0].entries[0].entry.amount, 300);
    EXPECT_EQ(list({std::nullopt, std::nullopt, order.id})[0].entries.size(), 1);
    EXPECT_TRUE(list({QStringLiteral("no-such-wallet"), std::nullopt, std::nullopt}).isEmpty());
    // Another shop's entries never show.
    CashDao other(m_db, QStringLiteral("shop-2"), QStringLiteral("user-2"));
    // run passes in the fixture's DAO, which the callback leaves unnamed; it asks the second
    // shop's DAO on the same connection instead. Three entries exist in the database, none of them
    // for that shop.
    EXPECT_TRUE(run([other](const CashDao&, Connection& c) { return other.entries(c, {}); }).isEmpty());
}

TEST_F(CashDaoTest, watchedFiguresFollowEveryCommittedWrite) {
    const CashAccount som = wallet();
    auto watch = m_dao.watchSummary();
    auto rateless = m_dao.watchRatelessCount();
    // Both watches deliver later than they are created, so value() may be read only after this
    // wait.
    ASSERT_TRUE(waitUntil([&] { return watch->hasValue() && rateless->hasValue(); }));
    EXPECT_EQ(watch->value().accounts[0].balance, 0);
    const CashAccount dollar = wallet(QStringLiteral("Dollar"), Currency::usd);
    add(som, CashDirection::income, 500);
    add(dollar, CashDirection::income, 500);
    // Waits for the state after all three writes and lets any state between them pass. Both
    // wallets receive 500, so the first one holds 500 whichever order the two are listed in. The
    // dollar entry has no rate and is the one counted as rateless.
    EXPECT_TRUE(waitUntil([&] {
        return watch->value().accounts.size() == 2 && watch->value().accounts[0].balance == 500 &&
               rateless->value() == 1;
    }));
}

TEST_F(CashDaoTest, reportCountsTheHalfOpenPeriodByCategoryAndCurrency) {
    const CashAccount som = wallet(QStringLiteral("Naqd"));
    const CashAccount dollar = wallet(QStringLiteral("Dollar"), Currency::usd);
    const CashCategory food = category(CashDirection::expense, QStringLiteral("Ovqat"));
    const CashCategory salary = category(CashDirection::income, QStringLiteral("Oylik"));
    const QDateTime from(QDate(2024, 3, 1), QTime(0, 0));
    const QDateTime to(QDate(2024, 4, 1), QTime(0, 0));
    add(som, CashDirection::expense, 400000, std::nullopt, from, food.id);  // at the start: counts
    addAhead(som, CashDirection::expense, 100000, QDateTime(QDate(2024, 3, 31), QTime(23, 59)), food.id);
    // Dated at the very end of the period, which belongs to the next one. Two reports for
    // adjoining periods would otherwise both count it.
    addAhead(som, CashDirection::expense, 999, to, food.id);  // at the end: does not
    add(som, CashDirection::expense, 70000, std::nullopt, from.addDays(3)); // no category
    add(som, CashDirection::income, 1000000, std::nullopt, from.addDays(4), salary.id);
    add(dollar, CashDirection::income, 5000, std::nullopt, from.addDays(5), salary.id);  // no rate: 0 so'm
    add(dollar, CashDirection::expense, 1000, 1270000, from.addDays(6));
    await(m_dao.adjustBalance(som, 0, std::nullopt));  // now, inside the period: left out

    const CashReport r = await(m_dao.report(from, to));
    ASSERT_EQ(r.expense.size(), 2);
    // Largest first; entries without a category share one row.
    EXPECT_EQ(r.expense[0], (CategoryTotal{QString(), 70000 + 12700000, 2}));
    EXPECT_EQ(r.expense[1], (CategoryTotal{QStringLiteral("Ovqat"), 500000, 2}));
    ASSERT_EQ(r.income.size(), 1);
    // Two entries although one adds nothing: an entry without a rate is worth 0 in so'm but still
    // counts in the number.
    EXPECT_EQ(r.income[0], (CategoryTotal{QStringLiteral("Oylik"), 1000000, 2}));
    EXPECT_EQ(r.totalIn, 1000000);
    EXPECT_EQ(r.totalOut, 500000 + 70000 + 12700000);
    // Six of the eight entries: the 999 at the end of the period and the adjustment are left out.
    EXPECT_EQ(r.entryCount, 6);
    ASSERT_EQ(r.currencies.size(), 2);
    EXPECT_TRUE(r.isMixedCurrency());
    // The figures are money in and out in the currency itself, then the same two in so'm. For so'm
    // the pairs are equal, with 400 000 + 100 000 + 70 000 = 570 000 going out; for dollars the
    // 5000 received without a rate becomes 0.
    EXPECT_EQ(r.currencies[0], (CurrencyTotal{Currency::uzs, 1000000, 570000, 1000000, 570000}));
    EXPECT_EQ(r.currencies[1], (CurrencyTotal{Currency::usd, 5000, 1000, 0, 12700000}));

    const CashReport empty = await(m_dao.report(to.addMonths(1), to.addMonths(2)));
    EXPECT_EQ(empty.entryCount, 0);
    EXPECT_TRUE(empty.income.isEmpty() && empty.currencies.isEmpty());
}

TEST_F(CashDaoTest, spendingComparesTheSameSpanOfThePreviousMonth) {
    const CashAccount som = wallet();
    const CashCategory rent = category(CashDirection::expense, QStringLiteral("Ijara"));
    const CashCategory food = category(CashDirection::expense, QStringLiteral("Ovqat"));
    add(som, CashDirection::expense, 10000, std::nullopt, QDateTime(QDate(2024, 3, 2), QTime(9, 0)), food.id);
    add(som, CashDirection::expense, 100000, std::nullopt, QDateTime(QDate(2024, 3, 3), QTime(9, 0)), rent.id);
    add(som, CashDirection::expense, 40000, std::nullopt, QDateTime(QDate(2024, 2, 3), QTime(9, 0)), rent.id);
    // After the 15th of February at noon: outside the previous span.
    add(som, CashDirection::expense, 777, std::nullopt, QDateTime(QDate(2024, 2, 15), QTime(12, 30)), rent.id);
    // Later today than now: outside the current span.
    add(som, CashDirection::expense, 888, std::nullopt, QDateTime(QDate(2024, 3, 15), QTime(18, 0)), rent.id);
    // Made this very second: inside it, though the second is stored whole.
    add(som, CashDirection::expense, 5, std::nullopt, now(), food.id);
    m_clock.set(now().addMSecs(900));

    const SpendingComparison c = await(m_dao.compareSpending(SpendingPeriod::month));
    // 10 000 + 100 000 + 5. The 888 dated 18:00 is accepted as an entry of today but lies past the
    // moment of the comparison.
    EXPECT_EQ(c.currentExpense, 110005);
    // The previous span runs from 1 February to the 15th at the same time of day, so that half a
    // month is not set against a whole one. It holds the 40 000 of the 3rd and not the 777 of
    // 12:30.
    EXPECT_EQ(c.previousExpense, 40000);
    ASSERT_EQ(c.expense.size(), 2);
    EXPECT_EQ(c.expense[0], (CategoryComparison{QStringLiteral("Ijara"), 100000, 40000}));
    // Nothing was spent on it in February, and it still gets a row, with 0 as the earlier figure.
    // The 5 made just before the comparison is inside the 10 005.
    EXPECT_EQ(c.expense[1], (CategoryComparison{QStringLiteral("Ovqat"), 10005, 0}));
    EXPECT_TRUE(c.income.isEmpty());
}

TEST_F(CashDaoTest, ordersAddUpTheirLiveEntriesInSom) {
    const CashAccount som = wallet(QStringLiteral("Naqd"));
    const CashAccount dollar = wallet(QStringLiteral("Dollar"), Currency::usd);
    const CashOrder bare = await(m_dao.createOrder({.title = QStringLiteral("  Stol  "), .startedAt = QDate(2024, 3, 1)}));
    EXPECT_EQ(bare.title, "Stol");
    EXPECT_EQ(bare.agreedAmount, 0);
    EXPECT_EQ(bare.currency, Currency::uzs);
    EXPECT_EQ(bare.status, OrderStatus::open);
    EXPECT_FALSE(bare.dueDate);
    tick();
    const CashOrder job = await(m_dao.createOrder({.title = QStringLiteral("Eshik"), .agreedAmount = 100000,
                                                   .startedAt = QDate(2024, 3, 5), .dueDate = QDate(2024, 4, 1)}));
    add(som, CashDirection::income, 40000, std::nullopt, std::nullopt, std::nullopt, std::nullopt, job.id);
    add(som, CashDirection::expense, 15000, std::nullopt, std::nullopt, std::nullopt, std::nullopt, job.id);
    // Below the lowest rate that converts, so it adds nothing to the order. Yet it is a recorded
    // rate, and the dollar order further down is valued at it.
    add(dollar, CashDirection::income, 100, 99999, std::nullopt, std::nullopt, std::nullopt, job.id);  // 0 so'm
    const CashEntry dropped = add(som, CashDirection::income, 5000, std::nullopt, std::nullopt, std::nullopt,
                                  std::nullopt, job.id);
    await(m_dao.deleteEntry(dropped.id));

    std::optional<OrderSummary> s = await(m_dao.findOrderSummary(job.id));
    ASSERT_TRUE(s);
    // Only the 40 000 counts: the dollar income is worth 0 and the 5000 was deleted.
    EXPECT_EQ(s->receivedUzs, 40000);
    EXPECT_EQ(s->spentUzs, 15000);
    EXPECT_EQ(s->agreedUzs, 100000);
    EXPECT_EQ(s->order.dueDate, QDate(2024, 4, 1));
    EXPECT_EQ(await(m_dao.findOrderSummary(bare.id))->receivedUzs, 0);

    // A dollar order at the latest dollar rate, whatever its size.
    tick();
    const CashOrder usd = await(m_dao.createOrder({.title = QStringLiteral("Mebel"), .agreedAmount = 50000,
                                                   .currency = Currency::usd, .startedAt = QDate(2024, 2, 1)}));
    // 50 000 × 99 999 / 100. The lower limit that holds for entries does not hold here: the same
    // rate that made an entry worth 0 values the order in full.
    EXPECT_EQ(await(m_dao.findOrderSummary(usd.id))->agreedUzs, 49999500);
    // One cent spent is enough to bring a newer rate. The order is not stored with a rate of its
    // own, so its so'm figure moves at once to 50 000 × 1 280 000 / 100 = 640 000 000.
    add(dollar, CashDirection::expense, 1, 1280000);
    s = await(m_dao.findOrderSummary(usd.id));
    EXPECT_TRUE(s->isForeign);
    EXPECT_EQ(s->agreedUzs, 640000000);

    // Open first, then by start day newest first; the filter keeps one status.
    tick();
    // Stol started on 1 March, between the other two. By start day alone it would be listed
    // second; being done puts it last.
    await(m_dao.setOrderStatus(bare.id, OrderStatus::done));
    auto listed = [this](std::optional<OrderStatus> status) {
        QStringList titles;
        for (const OrderSummary& o : run([status](const CashDao& dao, Connection& c) { return dao.orders(c, status); }))
            titles << o.order.title;
        return titles;
    };
    EXPECT_EQ(listed(std::nullopt), (QStringList{"Eshik", "Mebel", "Stol"}));
    EXPECT_EQ(listed(OrderStatus::done), QStringList{"Stol"});
    EXPECT_EQ(run([](const CashDao& dao, Connection& c) { return dao.openOrders(c); }).size(), 2);

    tick();
    // A field left out of copyWith keeps its value, so an absent due date cannot mean "clear it"
    // and emptying it takes a flag of its own.
    const CashOrder edited = await(m_dao.updateOrder(job.copyWith({.clearDueDate = true,
                                                                   .counterparty = std::optional<QString>()})));
    EXPECT_FALSE(edited.dueDate);
    EXPECT_EQ(text("SELECT due_date FROM cash_orders WHERE id = ?1", {job.id}), "<null>");
    EXPECT_EQ(queuedOp(job.id), "update");

    // With no dollar rate ever recorded, a dollar order is worth 0 in so'm.
    CashDao other(m_db, QStringLiteral("shop-2"), QStringLiteral("user-2"));
    const CashOrder unrated = await(other.createOrder({.title = QStringLiteral("Mebel"), .agreedAmount = 50000,
                                                       .currency = Currency::usd, .startedAt = QDate(2024, 2, 1)}));
    EXPECT_EQ(await(other.findOrderSummary(unrated.id))->agreedUzs, 0);

    await(m_db.customStatement(QStringLiteral("UPDATE cash_orders SET deleted_at = 1 WHERE id = ?1"), {usd.id}));
    EXPECT_FALSE(await(m_dao.findOrderSummary(usd.id)));
    EXPECT_FALSE(await(m_dao.findOrder(usd.id)));
}

TEST_F(CashDaoTest, theEntryListLoadsWholeLocalDaysAPageAtATime) {
    const CashAccount naqd = wallet();
    const CashAccount karta = wallet(QStringLiteral("Karta"));
    // Three entries on 14 March (one at 23:59), two on 13 March, one on 10 March.
    const QList<QDateTime> moments = {
        QDateTime(QDate(2024, 3, 14), QTime(23, 59)), QDateTime(QDate(2024, 3, 14), QTime(12, 0)),
        QDateTime(QDate(2024, 3, 14), QTime(0, 0)),   QDateTime(QDate(2024, 3, 13), QTime(18, 0)),
        QDateTime(QDate(2024, 3, 13), QTime(8, 0)),   QDateTime(QDate(2024, 3, 10), QTime(9, 0))};
    for (const QDateTime& at : moments) add(naqd, CashDirection::expense, 1000, std::nullopt, at);
    add(karta, CashDirection::income, 5000, std::nullopt, QDateTime(QDate(2024, 3, 13), QTime(9, 0)));
    auto page = [this](const CashQuery& query, std::optional<QDate> through, int size) {
        return run([query, through, size](const CashDao& dao, Connection& c) {
            // The size is the number of entries to reach for, and through is the last day already
            // shown, or empty for the first window.
            return dao.entryPage(c, query, CashWindow{.through = through, .pageSize = size});
        });
    };
    auto days = [](const CashDayPage& p) {
        QStringList out;
        for (const CashDayGroup& g : p.groups) out << g.day.toString(Qt::ISODate) + QLatin1Char(':') + QString::number(g.entries.size());
        return out;
    };
    // Two entries reach into 14 March: the whole day comes.
    CashDayPage first = page({}, std::nullopt, 2);
    EXPECT_EQ(days(first), QStringList{"2024-03-14:3"});
    EXPECT_TRUE(first.more);
    // The next window keeps the shown days and adds whole days again.
    CashDayPage second = page({}, first.lastKey(), 2);
    EXPECT_EQ(days(second), (QStringList{"2024-03-14:3", "2024-03-13:3"}));
    EXPECT_EQ(second.groups[1].totalIn(), 5000);
    EXPECT_EQ(second.groups[1].totalOut(), 2000);
    EXPECT_TRUE(second.more);
    // One entry is left after 13 March, fewer than the two asked for. The list is complete, so
    // more turns false.
    CashDayPage last = page({}, second.lastKey(), 2);
    EXPECT_EQ(days(last).size(), 3);
    EXPECT_FALSE(last.more);
    // The filter holds in every window; a window past the end lists all.
    EXPECT_EQ(days(page({.accountId = karta.id}, std::nullopt, 1)), QStringList{"2024-03-13:1"});
    // The whole book has six further entries, but none of them in this wallet: whether there is
    // more has to be judged after the filter.
    EXPECT_FALSE(page({.accountId = karta.id}, std::nullopt, 1).more);
    EXPECT_EQ(days(page({}, std::nullopt, 50)), days(last));
    EXPECT_EQ(run([](const CashDao& dao, Connection& c) { return dao.entries(c, {}); }).size(), 3);
}

TEST_F(CashDaoTest, lookUpsAndWritesByIdStayInTheSessionsShop) {
    CashDao other(m_db, QStringLiteral("shop-2"), QStringLiteral("user-2"));
    const CashAccount theirs = await(other.createAccount(QStringLiteral("Boshqa"), 0));
    NewCashEntry input;
    input.accountId = theirs.id;
    input.amount = 5000;
    input.occurredAt = now();
    const CashEntry theirEntry = await(other.createEntry(input));
    const CashOrder theirOrder = await(other.createOrder({.title = QStringLiteral("Stol"), .startedAt = QDate(2024, 3, 1)}));
    NewScheduledPayment rent;
    rent.amount = 500000;
    rent.dueDate = QDate(2024, 3, 20);
    rent.title = QStringLiteral("Ijara");
    const ScheduledPayment theirBill = await(other.createScheduled(rent));
    const CashAccount ours = await(m_dao.createAccount(QStringLiteral("Naqd"), 0));

    EXPECT_FALSE(await(m_dao.findEntry(theirEntry.id)));
    EXPECT_FALSE(await(m_dao.findAccount(theirs.id)));
    EXPECT_FALSE(await(m_dao.findOrder(theirOrder.id)));
    EXPECT_FALSE(await(m_dao.findOrderSummary(theirOrder.id)));
    // Edits the row exactly as the other shop stored it, so its id is a real one and the shop is
    // the sole reason for the refusal.
    CashEntry changed = theirEntry;
    changed.amount = 1;
    EXPECT_THROW(await(m_dao.updateEntry(changed)), RecordNotFoundException);
    EXPECT_THROW(await(m_dao.deleteEntry(theirEntry.id)), RecordNotFoundException);
    EXPECT_THROW(await(m_dao.updateOrder(theirOrder.copyWith({.title = QStringLiteral("X")}))), RecordNotFoundException);
    EXPECT_THROW(await(m_dao.setOrderStatus(theirOrder.id, OrderStatus::done)), RecordNotFoundException);
    // Hands over the other shop's wallet as a complete object. The DAO has to look the wallet up
    // in its own shop instead of relying on what the object says.
    EXPECT_THROW(await(m_dao.adjustBalance(theirs, 100, std::nullopt)), RecordNotFoundException);
    EXPECT_FALSE(await(m_dao.findScheduled(theirBill.id)));
    EXPECT_THROW(await(m_dao.updateScheduled(theirBill.copyWith({.amount = 1}))), RecordNotFoundException);
    // The paying wallet is ours and valid here, which leaves the bill as the only thing that can
    // be refused.
    EXPECT_THROW(await(m_dao.markScheduledPaid(theirBill, ours.id, std::nullopt)), RecordNotFoundException);
    EXPECT_THROW(await(m_dao.deleteScheduled(theirBill.id)), RecordNotFoundException);
    // The second half shows whether a payment was linked. Without IFNULL the missing link would
    // turn the whole text into NULL, because joining anything to NULL gives NULL.
    EXPECT_EQ(text("SELECT amount || ':' || IFNULL(paid_entry_id, '-') FROM cash_scheduled WHERE id = ?1 "
                   "AND deleted_at IS NULL", {theirBill.id}),
              "500000:-");
    // Their rows are as they were, and nothing of ours was queued for them.
    EXPECT_EQ(scalar("SELECT amount FROM cash_entries WHERE id = ?1 AND deleted_at IS NULL", {theirEntry.id}), 5000);
    EXPECT_EQ(text("SELECT title || status FROM cash_orders WHERE id = ?1", {theirOrder.id}), "Stolopen");
    // One create leaves a row at version 1, so a higher version anywhere would mean that a refused
    // edit reached a row. The queue tells the same: it holds nothing but the inserts.
    EXPECT_EQ(scalar("SELECT MAX(version) FROM cash_entries"), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sync_queue WHERE op <> 'insert'"), 0);
}

TEST_F(CashDaoTest, anEditOfARowAPullDeletedMeanwhileIsNotFoundAndWritesNothing) {
    const CashAccount naqd = wallet();
    const CashEntry entry = add(naqd, CashDirection::expense, 500000);
    tick();
    const CashOrder order = await(m_dao.createOrder({.title = QStringLiteral("Eshik"), .startedAt = QDate(2024, 3, 1)}));
    // As a pulled deletion leaves them: marked, synced, nothing queued.
    for (const char* table : {"cash_entries", "cash_orders"}) {
        // The table name goes in through arg because SQL cannot take an identifier as a bound
        // parameter. Version 7 is a value that no write in this test would reach, so a row that
        // was touched afterwards stands out.
        await(m_db.customStatement(
            QStringLiteral("UPDATE %1 SET deleted_at = 1, version = 7, is_synced = 1").arg(QLatin1String(table))));
    }
    // Removes what the creates queued. Whatever is found in the queue at the end was put there by
    // one of the refused calls.
    await(m_db.customStatement(QStringLiteral("DELETE FROM sync_queue")));

    CashEntry edited = entry;
    edited.amount = 1;
    EXPECT_THROW(await(m_dao.updateEntry(edited)), RecordNotFoundException);
    EXPECT_THROW(await(m_dao.deleteEntry(entry.id)), RecordNotFoundException);
    EXPECT_THROW(await(m_dao.updateOrder(order.copyWith({.title = QStringLiteral("Deraza")}))), RecordNotFoundException);
    EXPECT_THROW(await(m_dao.setOrderStatus(order.id, OrderStatus::done)), RecordNotFoundException);
    EXPECT_EQ(scalar("SELECT amount FROM cash_entries WHERE id = ?1", {entry.id}), 500000);
    EXPECT_EQ(text("SELECT title || status FROM cash_orders WHERE id = ?1", {order.id}), "Eshikopen");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM cash_entries WHERE version <> 7 OR is_synced = 0"), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sync_queue"), 0);
}

TEST_F(CashDaoTest, editsWriteOnlyTheColumnsTheirFormEdits) {
    const CashAccount naqd = wallet();
    const CashAccount karta = wallet(QStringLiteral("Karta"));
    const CashEntry opened = add(naqd, CashDirection::expense, 500000);
    tick();
    const CashOrder order = await(m_dao.createOrder({.title = QStringLiteral("Eshik"), .agreedAmount = 100000,
                                                     .startedAt = QDate(2024, 3, 1)}));
    // Pulled while the forms were open: another device linked the entry to
    // a customer, marked the order done and then renamed it.
    await(m_db.customStatement(QStringLiteral("UPDATE cash_entries SET customer_id = 'c-1' WHERE id = ?1"), {opened.id}));
    await(m_db.customStatement(QStringLiteral("UPDATE cash_orders SET status = 'done' WHERE id = ?1"), {order.id}));

    CashEntry edited = opened;
    edited.accountId = karta.id;
    edited.amount = 700000;
    edited.note = QStringLiteral("non");
    tick();
    const CashEntry stored = await(m_dao.updateEntry(edited));
    EXPECT_EQ(stored.accountId, karta.id);
    EXPECT_EQ(stored.amount, 700000);
    EXPECT_EQ(stored.customerId, "c-1");

    tick();
    const CashOrder renamed = await(m_dao.updateOrder(order.copyWith({.agreedAmount = 150000, .title = QStringLiteral("Deraza")})));
    EXPECT_EQ(renamed.status, OrderStatus::done);
    EXPECT_EQ(renamed.agreedAmount, 150000);
    await(m_db.customStatement(QStringLiteral("UPDATE cash_orders SET title = 'Darvoza' WHERE id = ?1"), {order.id}));
    tick();
    // The other way round: changing the status must not write back the title or the amount. The
    // title set by the statement above therefore has to survive.
    const CashOrder reopened = await(m_dao.setOrderStatus(order.id, OrderStatus::open));
    EXPECT_EQ(reopened.title, "Darvoza");
    EXPECT_EQ(reopened.agreedAmount, 150000);
    // Version 1 from the create, 2 from the rename and 3 from the reopening. The plain statements
    // in between do not raise it.
    EXPECT_EQ(scalar("SELECT version FROM cash_orders WHERE id = ?1", {order.id}), 3);
    EXPECT_EQ(queuedOp(order.id), "update");

    // An edit whose so'm value would overflow is refused like a new entry.
    const CashAccount dollar = wallet(QStringLiteral("Dollar"), Currency::usd);
    CashEntry huge = add(dollar, CashDirection::income, 100, 1265000);
    huge.amount = std::numeric_limits<qint64>::max() / 100;
    EXPECT_THROW(await(m_dao.updateEntry(huge)), AmountTooLargeException);
    EXPECT_EQ(scalar("SELECT amount FROM cash_entries WHERE id = ?1", {huge.id}), 100);
}

TEST_F(CashDaoTest, anAdjustmentTakesTheBalanceOfTheMomentItIsWritten) {
    const CashAccount naqd = wallet();
    add(naqd, CashDirection::income, 1500000);
    // The sheet showed 1 500 000; an expense of 100 000 came in before the
    // owner saved 1 450 000 counted in the drawer.
    add(naqd, CashDirection::expense, 100000);
    tick();
    // Saved from the sheet, which showed 1 500 000: refused, with the balance
    // of now for the sheet to show and the new difference to ask about.
    try {
        // The last argument is the balance that the owner saw. It no longer matches the stored 1
        // 400 000, so the count is refused: the sheet spoke of 50 000 missing, while 50 000 too
        // much would have been booked.
        await(m_dao.adjustBalance(naqd, 1450000, std::nullopt, 1500000));
        ADD_FAILURE() << "a difference the owner never saw was booked";
    } catch (const ValidationException& refused) {
        ASSERT_EQ(refused.fieldErrors().size(), 1);
        EXPECT_EQ(refused.fieldErrors()[0].first, "balance");
        // The message names the difference of now, 1 450 000 − 1 400 000, and the details carry
        // the balance itself, so the sheet can ask again without another read.
        EXPECT_TRUE(refused.fieldErrors()[0].second.contains(Money::format(50000)));
        EXPECT_EQ(refused.details().value("current", qint64(0)), 1400000);
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM cash_entries"), 2);
    const std::optional<CashEntry> adjusted = await(m_dao.adjustBalance(naqd, 1450000, std::nullopt, 1400000));
    ASSERT_TRUE(adjusted);
    EXPECT_EQ(adjusted->direction, CashDirection::income);
    EXPECT_EQ(adjusted->amount, 50000);
    EXPECT_EQ(balanceOf(summary(), naqd.id)->balance, 1450000);
    // The balance already is what was counted: nothing is written.
    EXPECT_FALSE(await(m_dao.adjustBalance(naqd, 1450000, std::nullopt)));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM cash_entries"), 3);
}

// A count names the entries of its last week, and those written in it
// whatever their date; an older entry written long before was seen by it.
// One typed in after the count for a day long before it is inside the count,
// however far back: it moves neither the balance nor the day figures.
TEST_F(CashDaoTest, anEntryDatedLongBeforeACountThatTheCountNeverSawIsInsideIt) {
    const CashAccount naqd = wallet();
    const QDateTime monthAgo = now().addDays(-30);
    // Moves the clock back so that the entry is written a month ago as well as dated then. The two
    // times are what this test tells apart: a count goes by when an entry was written, not just by
    // its date.
    m_clock.set(monthAgo);
    const CashEntry old = add(naqd, CashDirection::income, 2000000, std::nullopt, monthAgo);
    // Back to the moment the month was measured from. From here on entries are written today,
    // whatever date they are given.
    m_clock.set(monthAgo.addDays(30));
    // Written today for three weeks back, before the count: the count saw it.
    const CashEntry typedBefore = add(naqd, CashDirection::expense, 100000, std::nullopt, now().addDays(-21));
    tick();
    // The wallet holds 2 000 000 − 100 000 = 1 900 000, which is passed as the balance seen, so
    // the count books an expense of 400 000.
    const CashEntry count = *await(m_dao.adjustBalance(naqd, 1500000, std::nullopt, 1900000));
    const QDateTime countedAt = count.occurredAt;
    // The count stores the ids it saw, so an entry that turns up later with an earlier date can be
    // recognised as one it did not see. The month-old income is not among them and yet must not be
    // taken for such an entry.
    const QString named = text(QStringLiteral("SELECT counted_ids FROM cash_entries WHERE id = ?1"), {count.id});
    EXPECT_FALSE(named.contains(old.id)) << "a count names only its week";
    EXPECT_TRUE(named.contains(typedBefore.id));
    struct Late {
        const char* name;
        qint64 daysBefore;
    };
    for (const Late& late : {Late{"the day before", 1}, Late{"ten days before", 10}, Late{"a year before", 365}}) {
        SCOPED_TRACE(late.name);
        const CashEntry typedAfter =
            add(naqd, CashDirection::expense, 70000, std::nullopt, countedAt.addDays(-late.daysBefore));
        // The drawer was counted at 1 500 000 with this expense already spent, so taking 70 000
        // off again would count it twice.
        EXPECT_EQ(balanceOf(summary(), naqd.id)->balance, 1500000);
        const QList<CashDayGroup> days = run([id = naqd.id](const CashDao& dao, Connection& c) {
            return dao.entries(c, CashQuery{id});
        });
        qint64 byDays = 0;
        QHash<QString, std::optional<QDateTime>> inside;
        for (const CashDayGroup& day : days) {
            byDays += day.totalIn() - day.totalOut();
            for (const CashEntryView& view : day.entries) inside.insert(view.entry.id, view.insideCountAt);
        }
        // 2 000 000 − 100 000 − 400 000. The day totals must leave out the late entry as well, or
        // the days would no longer add up to the balance shown above them.
        EXPECT_EQ(byDays, 1500000);
        EXPECT_EQ(inside.value(typedAfter.id), std::optional<QDateTime>(countedAt.toLocalTime()));
        EXPECT_FALSE(inside.value(old.id).has_value());
        EXPECT_FALSE(inside.value(typedBefore.id).has_value());
        EXPECT_FALSE(inside.value(count.id).has_value());
        // Each round starts from the same state, with the count and the two entries it saw.
        await(m_dao.deleteEntry(typedAfter.id));
    }

    // Left inside the count, it stays out of every later one: two weeks on,
    // the drawer counted again from the balance without it.
    const CashEntry outside = add(naqd, CashDirection::expense, 70000, std::nullopt, countedAt.addDays(-10));
    m_clock.set(now().addDays(14));
    // The seen balance is 1 500 000, without the 70 000. A recount that took the entry in would
    // start from 1 430 000, refuse the balance seen, and book the wrong difference.
    const CashEntry recount = *await(m_dao.adjustBalance(naqd, 1400000, std::nullopt, 1500000));
    EXPECT_EQ(balanceOf(summary(), naqd.id)->balance, 1400000);
    const QList<CashDayGroup> days =
        run([id = naqd.id](const CashDao& dao, Connection& c) { return dao.entries(c, CashQuery{id}); });
    qint64 byDays = 0;
    QHash<QString, bool> leftOut;
    for (const CashDayGroup& day : days) {
        byDays += day.totalIn() - day.totalOut();
        for (const CashEntryView& view : day.entries) leftOut.insert(view.entry.id, view.leftOut());
    }
    EXPECT_EQ(byDays, 1400000);
    EXPECT_TRUE(leftOut.value(outside.id));
    EXPECT_FALSE(leftOut.value(count.id));
    EXPECT_FALSE(leftOut.value(recount.id));
    // The old income stays in the day totals after the second count too. They now add up as 2 000
    // 000 − 100 000 − 400 000 − 100 000 = 1 400 000.
    EXPECT_FALSE(leftOut.value(old.id));
}

// The wallet's balance and the sum of its day figures, and which entries
// the list marks inside a count.
struct CountedDays {
    qint64 byDays = 0;
    QHash<QString, std::optional<QDateTime>> inside;
};

// "Naqd" at 1 000 000 with the expense "Taksi" of 20 000, counted at
// 800 000. Taksi is then changed or deleted: the balance moves by its
// change, so the balance and the day figures agree, with the wallet filter
// and without it. One typed in later for before the count is inside it and
// moves nothing, whatever is done to it.
TEST_F(CashDaoTest, anEntryACountSawMovesTheBalanceByItsChangeAndTheDaysAgree) {
    struct Case {
        const char* name;
        std::optional<qint64> newAmount;  // none: deleted
        bool typedAfterTheCount;
        qint64 balance;
    };
    // The first three start at the counted 80 000 000 and move by the change to the entry: 2 000
    // 000 cut to 1 000 000 gives 81 000 000, raised to 5 000 000 gives 77 000 000, and deleted
    // gives 82 000 000. In the last two the count never saw the entry, so the balance stays.
    const Case cases[] = {
        {"edited from 20 000 to 10 000", 1000000, false, 81000000},
        {"edited from 20 000 to 50 000", 5000000, false, 77000000},
        {"deleted", std::nullopt, false, 82000000},
        {"inside the count, edited", 1000000, true, 80000000},
        {"inside the count, deleted", std::nullopt, true, 80000000},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const CashAccount naqd = wallet(QString::fromLatin1(k.name));
        const QDateTime start = now();
        add(naqd, CashDirection::income, 100000000, std::nullopt, start.addSecs(-3600));
        CashEntry taksi = add(naqd, CashDirection::expense, 2000000, std::nullopt, start.addSecs(-1800),
                              std::nullopt, QStringLiteral("Taksi"));
        tick();
        // The balance at the moment of the count: with the expense in it 98 000 000, without it
        // the full 100 000 000.
        const qint64 before = k.typedAfterTheCount ? 100000000 : 98000000;
        if (k.typedAfterTheCount) {
            // The expense is made for every case above. Here it has to be gone before the count,
            // and is typed in again after it with the same earlier date.
            await(m_dao.deleteEntry(taksi.id));
            tick();
        }
        const CashEntry count = *await(m_dao.adjustBalance(naqd, 80000000, std::nullopt, before));
        if (k.typedAfterTheCount) {
            taksi = add(naqd, CashDirection::expense, 2000000, std::nullopt, start.addSecs(-1800), std::nullopt,
                        QStringLiteral("Taksi"));
        }
        ASSERT_EQ(balanceOf(summary(), naqd.id)->balance, 80000000);
        tick();
        if (k.newAmount) {
            CashEntry edited = taksi;
            edited.amount = *k.newAmount;
            await(m_dao.updateEntry(edited));
        } else {
            await(m_dao.deleteEntry(taksi.id));
        }
        EXPECT_EQ(balanceOf(summary(), naqd.id)->balance, k.balance);
        // The same wallet is checked through its own list and through the list of all wallets,
        // which must mark the same entries as inside a count.
        for (const CashQuery& query : {CashQuery{naqd.id}, CashQuery{}}) {
            const QList<CashDayGroup> days =
                run([query](const CashDao& dao, Connection& c) { return dao.entries(c, query); });
            CountedDays seen;
            for (const CashDayGroup& day : days) {
                for (const CashEntryView& view : day.entries) {
                    // The database lives through all the cases, so the unfiltered list also holds
                    // the wallets of the earlier ones. For the same reason the sum is made here
                    // entry by entry: the ready day totals would mix the wallets.
                    if (view.entry.accountId != naqd.id) continue;
                    seen.byDays += view.leftOut() ? 0
                                   : view.entry.direction == CashDirection::income ? view.entry.amount
                                                                                  : -view.entry.amount;
                    seen.inside.insert(view.entry.id, view.insideCountAt);
                }
            }
            EXPECT_EQ(seen.byDays, k.balance) << (query.accountId ? "with the wallet filter" : "without");
            EXPECT_FALSE(seen.inside.value(count.id).has_value());
            if (k.newAmount) EXPECT_EQ(seen.inside.value(taksi.id).has_value(), k.typedAfterTheCount);
        }
        // The count moved is sent with the entry, as one more change of it.
        EXPECT_EQ(scalar("SELECT version FROM cash_entries WHERE id = ?1", {count.id}), k.typedAfterTheCount ? 1 : 2);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM sync_queue WHERE entity_id = ?1", {count.id}), 1);
    }
}

// Two counts of one drawer in one second (the owner corrects a count at
// once): the later one, which saw the earlier, holds, whichever id is
// larger; the day figures take both adjustments and add up to it.
TEST_F(CashDaoTest, twoCountsInOneSecondTheLaterHolds) {
    const CashAccount naqd = wallet();
    add(naqd, CashDirection::income, 100000000);
    qint64 shown = 100000000;
    // Ids are random: enough rounds that the earlier count has the larger id
    // in some of them.
    for (int round = 0; round < 12; ++round) {
        // If either order of two ids is equally likely, twelve rounds leave about one chance in
        // 4096 that the earlier count never has the larger id.
        SCOPED_TRACE(round);
        // One tick for the two counts: adjustBalance does not move the clock, so both fall on the
        // same second, as the ASSERT_EQ on their moments confirms.
        tick();
        // The figures are chosen so that each count differs from the balance before it. A count
        // that finds no difference returns an empty optional, which must not be dereferenced as it
        // is here. In round 0 the balance goes from 100 000 000 to 100 300 000 and on to 90 300
        // 000.
        const qint64 first = 100300000 + round * 1000000;
        const qint64 second = 90300000 + round * 1000000;
        const CashEntry earlier = *await(m_dao.adjustBalance(naqd, first, std::nullopt, shown));
        // Passing the first count as the balance seen proves the order: it is accepted only if the
        // earlier count is already in the balance.
        const CashEntry later = *await(m_dao.adjustBalance(naqd, second, std::nullopt, first));
        ASSERT_EQ(earlier.occurredAt, later.occurredAt);
        EXPECT_EQ(balanceOf(summary(), naqd.id)->balance, second);
        const QList<CashDayGroup> days =
            run([id = naqd.id](const CashDao& dao, Connection& c) { return dao.entries(c, CashQuery{id}); });
        qint64 byDays = 0;
        for (const CashDayGroup& day : days) {
            byDays += day.totalIn() - day.totalOut();
            for (const CashEntryView& view : day.entries) EXPECT_FALSE(view.leftOut()) << view.entry.amount;
        }
        EXPECT_EQ(byDays, second);
        // The next round's first count starts from where this one ended, so the balance seen has
        // to follow.
        shown = second;
    }
}

// A count's adjustment is not an amount to type over: the form's save is
// refused with a word to count again, and nothing moves.
TEST_F(CashDaoTest, aCountsAdjustmentIsChangedOnlyByCountingAgain) {
    const CashAccount naqd = wallet();
    add(naqd, CashDirection::income, 100000000);
    tick();
    CashEntry adjustment = *await(m_dao.adjustBalance(naqd, 99000000, std::nullopt, 100000000));
    EXPECT_TRUE(adjustment.isCount());
    // The stored adjustment is an expense of 1 000 000, the step from 100 000 000 to 99 000 000.
    // Doubling it would leave an entry that no longer fits what was counted.
    adjustment.amount = 2000000;
    try {
        await(m_dao.updateEntry(adjustment));
        ADD_FAILURE() << "a count's adjustment was edited as an entry";
    } catch (const ValidationException& refused) {
        ASSERT_EQ(refused.fieldErrors().size(), 1);
        EXPECT_EQ(refused.fieldErrors()[0].second, texts::cash::countAgainToChange());
    }
    // Both the amount and the balance are checked, since the count keeps its own figure and either
    // could have moved without the other.
    EXPECT_EQ(scalar("SELECT amount FROM cash_entries WHERE id = ?1", {adjustment.id}), 1000000);
    EXPECT_EQ(balanceOf(summary(), naqd.id)->balance, 99000000);
    EXPECT_FALSE(add(naqd, CashDirection::expense, 100).isCount());
}

TEST_F(CashDaoTest, aWalletsCurrencyReadsTheSameWayInEveryFigure) {
    // parseCurrency: "USD" in any case is dollars, any other text so'm.
    const struct {
        const char* stored;
        qint64 balanceUzs;  // of one income of 1 000 without a rate
        bool rateless;
    } cases[] = {{"UZS", 1000, false}, {"uzs", 1000, false}, {"EUR", 1000, false}, {"USD", 0, true}, {"usd", 0, true}};
    QHash<QString, qint64> expected;
    qint64 rateless = 0;
    for (const auto& c : cases) {
        const CashAccount w = wallet(QString::fromLatin1(c.stored));
        // createAccount takes the enum and so cannot store a code such as "EUR" or "usd". The
        // wallet is made as a so'm one and its text replaced before the entry is written.
        await(m_db.customStatement(QStringLiteral("UPDATE cash_accounts SET currency = ?2 WHERE id = ?1"),
                                   {w.id, QString::fromLatin1(c.stored)}));
        add(w, CashDirection::income, 1000);
        expected.insert(w.id, c.balanceUzs);
        rateless += c.rateless ? 1 : 0;
    }
    const CashSummary s = summary();
    for (const AccountBalance& b : s.accounts) {
        EXPECT_EQ(b.balanceUzs, expected.value(b.account.id)) << b.account.name.toStdString();
        // The expected so'm figure doubles as the mark of the currency: 1000 for a wallet read as
        // so'm, and 0 for a dollar wallet, whose income has no rate.
        EXPECT_EQ(b.account.currency == Currency::uzs, expected.value(b.account.id) != 0) << b.account.name.toStdString();
    }
    // Three wallets read as so'm give 1000 each, and the two read as dollars add nothing. The
    // report and the day list below must come to the same 3000 by their own queries.
    EXPECT_EQ(s.monthIn, 3000);
    EXPECT_EQ(run([](const CashDao& dao, Connection& c) { return dao.ratelessCount(c); }), rateless);
    const CashReport r = await(m_dao.report(QDateTime(QDate(2024, 3, 1), QTime(0, 0)), QDateTime(QDate(2024, 4, 1), QTime(0, 0))));
    // Five stored spellings fall into two currencies, so the report must group by the currency as
    // read and not by the text in the column.
    ASSERT_EQ(r.currencies.size(), 2);
    EXPECT_EQ(r.currencies[0], (CurrencyTotal{Currency::uzs, 3000, 0, 3000, 0}));
    EXPECT_EQ(r.currencies[1], (CurrencyTotal{Currency::usd, 2000, 0, 0, 0}));
    // The day list agrees with the summary.
    const QList<CashDayGroup> days = run([](const CashDao& dao, Connection& c) { return dao.entries(c, {}); });
    ASSERT_EQ(days.size(), 1);
    EXPECT_EQ(days[0].totalIn(), 3000);
}

// Adds makers of scheduled bills to the cash fixture, so its tests get the same clock, database
// and DAO.
class CashScheduledTest : public CashDaoTest {
protected:
    // Leaves the currency at its default, so'm, and always sets two reminder days, which the test
    // of a monthly payment expects to find on the next copy.
    ScheduledPayment bill(const QString& title, const QDate& due, RepeatRule repeat = RepeatRule::none,
                          qint64 amount = 500000) {
        tick();
        NewScheduledPayment input;
        input.amount = amount;
        input.dueDate = due;
        input.remindDays = {2, 1};
        input.repeatRule = repeat;
        input.title = title;
        return await(m_dao.createScheduled(input));
    }
    // 25 dollars.
    ScheduledPayment hostingBill() {
        // No repeat rule is set, so paying this bill leaves no copy behind, and no reminders are
        // needed for what it tests.
        tick();
        NewScheduledPayment input;
        input.amount = 2500;
        input.currency = Currency::usd;
        input.dueDate = QDate(2024, 3, 25);
        input.title = QStringLiteral("Hosting");
        return await(m_dao.createScheduled(input));
    }
};

TEST_F(CashScheduledTest, aNewBillStoresItsListsAsText) {
    tick();
    NewScheduledPayment input;
    input.amount = 100;
    input.dueDate = QDate(2024, 3, 20);
    input.remindDays = {2, 1, 0, 3};
    input.title = QStringLiteral(" Svet ");
    const ScheduledPayment stored = await(m_dao.createScheduled(input));
    EXPECT_EQ(stored.title, "Svet");
    // The days keep the order they were given in, joined by commas, and must read back in the same
    // order.
    EXPECT_EQ(text("SELECT remind_days_before FROM cash_scheduled WHERE id = ?1", {stored.id}), "2,1,0,3");
    EXPECT_EQ(text("SELECT remind_hours_before FROM cash_scheduled WHERE id = ?1", {stored.id}), "");
    EXPECT_EQ(text("SELECT due_time FROM cash_scheduled WHERE id = ?1", {stored.id}), "<null>");
    EXPECT_EQ(stored.remindDaysBefore, (QList<int>{2, 1, 0, 3}));
    EXPECT_EQ(queuedOp(stored.id), "insert");
    // An outside row with odd pieces reads back with the integers alone.
    await(m_db.customStatement(
        QStringLiteral("UPDATE cash_scheduled SET remind_days_before = '3,,x,1' WHERE id = ?1"), {stored.id}));
    EXPECT_EQ(await(m_dao.findScheduled(stored.id))->remindDaysBefore, (QList<int>{3, 1}));
}

TEST_F(CashScheduledTest, payingAMonthlyBillRecordsTheExpenseMarksItPaidAndSchedulesNextMonth) {
    const CashAccount som = wallet();
    ScheduledPayment rent = bill(QStringLiteral("Ijara"), QDate(2024, 3, 31), RepeatRule::monthly);
    tick();
    // Sets a time and an hour reminder so that the next month's copy has more to carry over than a
    // new bill would give it.
    rent = await(m_dao.updateScheduled(rent.copyWith({.dueTime = QStringLiteral("18:30"),
                                                      .remindHoursBefore = QList<int>{3}})));
    tick();
    const CashEntry entry = await(m_dao.markScheduledPaid(rent, som.id, std::nullopt));
    EXPECT_EQ(entry.direction, CashDirection::expense);
    EXPECT_EQ(entry.amount, 500000);
    EXPECT_EQ(entry.note, "Ijara");
    EXPECT_EQ(await(m_dao.findScheduled(rent.id))->paidEntryId, entry.id);

    const QList<ScheduledPaymentView> all = run([](const CashDao& dao, Connection& c) { return dao.scheduled(c); });
    ASSERT_EQ(all.size(), 2);
    const ScheduledPayment& next = all[0].payment;  // unpaid first
    EXPECT_FALSE(next.isPaid());
    // April has no 31st, so the copy falls on the last day of the month.
    EXPECT_EQ(next.dueDate, QDate(2024, 4, 30));
    EXPECT_EQ(next.dueTime, "18:30");
    EXPECT_EQ(next.remindDaysBefore, (QList<int>{2, 1}));
    EXPECT_EQ(next.remindHoursBefore, QList<int>{3});
    EXPECT_EQ(next.repeatRule, RepeatRule::monthly);

    // A second tap on the same bill pays nothing more.
    tick();
    // The object in hand still says unpaid. The DAO goes by the stored bill, finds the payment
    // there and returns that entry instead of writing another, so neither an expense nor a further
    // copy appears.
    EXPECT_EQ(await(m_dao.markScheduledPaid(rent, som.id, std::nullopt)).id, entry.id);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM cash_entries"), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM cash_scheduled"), 2);
}

TEST_F(CashScheduledTest, aWalletOfTheOtherCurrencyPaysTheBillsWorthAtAConfirmedRateAndNeverItsFigure) {
    const CashAccount dollar = wallet(QStringLiteral("Dollar"), Currency::usd);
    const ScheduledPayment once = bill(QStringLiteral("Bog'cha"), QDate(2024, 3, 20));  // 5 000 so'm
    // Without a rate it is refused, and nothing is written.
    EXPECT_THROW(await(m_dao.markScheduledPaid(once, dollar.id, std::nullopt)), ValidationException);
    // A rate below 100 000 is treated like none at all: it could not convert the amount.
    EXPECT_THROW(await(m_dao.markScheduledPaid(once, dollar.id, 99999)), ValidationException);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM cash_entries"), 0);
    EXPECT_FALSE(await(m_dao.findScheduled(once.id))->isPaid());

    const CashEntry entry = await(m_dao.markScheduledPaid(once, dollar.id, 1280000));
    // 500 000 × 100 / 1 280 000 is 39.06, stored as 39 cents.
    EXPECT_EQ(entry.amount, 39);  // 0.39 dollars, never 5 000 dollars
    EXPECT_EQ(entry.rateToUzs, 1280000);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM cash_scheduled"), 1);  // a one-off bill has no copy

    // A dollar bill from a so'm wallet: so'm at the rate, and a so'm entry carries none.
    const CashAccount som = wallet();
    tick();
    const ScheduledPayment hosting = hostingBill();
    const CashEntry paid = await(m_dao.markScheduledPaid(hosting, som.id, 1280000));
    // 2500 cents × 1 280 000 / 100, which is 320 000 so'm.
    EXPECT_EQ(paid.amount, 32000000);
    EXPECT_FALSE(paid.rateToUzs);
}

TEST_F(CashScheduledTest, aWalletOfTheBillsCurrencyPaysItsAmountWithTheLatestRateOfAForeignOne) {
    const CashAccount dollar = wallet(QStringLiteral("Dollar"), Currency::usd);
    // Leaves a dollar rate on record. The payment below is given none, and since the wallet holds
    // the bill's own currency the rate is filled in for the so'm figure and is not needed for the
    // amount.
    add(dollar, CashDirection::income, 100, 1265000);
    tick();
    const ScheduledPayment hosting = hostingBill();
    const CashEntry paid = await(m_dao.markScheduledPaid(hosting, dollar.id, std::nullopt));
    EXPECT_EQ(paid.amount, 2500);
    EXPECT_EQ(paid.rateToUzs, 1265000);
}

TEST_F(CashScheduledTest, aMonthlyBillOfThe31stComesBackToThe31stAfterAShortMonth) {
    const CashAccount som = wallet();
    ScheduledPayment rent = bill(QStringLiteral("Ijara"), QDate(2025, 1, 31), RepeatRule::monthly);
    QList<QDate> dues;
    for (int i = 0; i < 3; ++i) {
        tick();
        await(m_dao.markScheduledPaid(rent, som.id, std::nullopt));
        const QList<ScheduledPaymentView> all = run([](const CashDao& dao, Connection& c) { return dao.scheduled(c); });
        rent = all[0].payment;  // the one unpaid copy comes first
        dues << rent.dueDate;
    }
    // The day of the month is kept apart from the due day. Counting on from 28 February alone
    // would give 28 March, and the bill would not return to the 31st.
    EXPECT_EQ(dues, (QList<QDate>{QDate(2025, 2, 28), QDate(2025, 3, 31), QDate(2025, 4, 30)}));
}

TEST_F(CashScheduledTest, anEditFromAFormOpenedBeforeThePaymentOrDeletionIsRefusedAndWritesNothing) {
    const CashAccount som = wallet();
    const ScheduledPayment rent = bill(QStringLiteral("Ijara"), QDate(2024, 3, 31), RepeatRule::monthly);
    const ScheduledPayment gone = bill(QStringLiteral("Gaz"), QDate(2024, 3, 20));
    const ScheduledPayment rentForm = rent;  // the forms opened on the unpaid bills
    const ScheduledPayment goneForm = gone;
    tick();
    const CashEntry entry = await(m_dao.markScheduledPaid(rent, som.id, std::nullopt));  // paid meanwhile (a sync)
    await(m_dao.deleteScheduled(gone.id));
    // Taken after the payment and the deletion. The sum stays the same only if neither refused
    // edit raises a version.
    const qint64 versions = scalar("SELECT SUM(version) FROM cash_scheduled");
    tick();
    try {
        await(m_dao.updateScheduled(rentForm.copyWith({.amount = 900000, .title = QStringLiteral("Yangi")})));
        ADD_FAILURE() << "an edit of a bill paid meanwhile was saved";
    } catch (const ValidationException& refused) {
        ASSERT_EQ(refused.fieldErrors().size(), 1);
        EXPECT_EQ(refused.fieldErrors()[0].first, "bill");
        EXPECT_EQ(refused.fieldErrors()[0].second, texts::cash::billChangedMeanwhile());
    }
    // A deleted bill is reported as not found, while the paid one above gives a message on the
    // form: the owner can still look at a paid bill.
    EXPECT_THROW(await(m_dao.updateScheduled(goneForm.copyWith({.amount = 900000}))), RecordNotFoundException);
    EXPECT_EQ(scalar("SELECT SUM(version) FROM cash_scheduled"), versions);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM cash_scheduled WHERE amount = 900000"), 0);
    // Paying again from the old copy finds it paid: one expense, one next copy.
    EXPECT_EQ(await(m_dao.markScheduledPaid(rentForm, som.id, std::nullopt)).id, entry.id);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM cash_entries"), 1);
    // The paid bill and its next copy. The deleted one is not counted, and a second copy would
    // make it three.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM cash_scheduled WHERE deleted_at IS NULL"), 2);
}

TEST_F(CashScheduledTest, eachMonthlyBillKeepsItsOwnDayWhateverItsTitle) {
    const CashAccount som = wallet();
    struct Case {
        QDate first;
        QList<QDate> next;  // the due days of the copies, one per payment
    };
    // Two "Kredit" bills: the 28th's never moves to the 31st, the 31st's
    // comes back after February, and a rename changes neither.
    const Case cases[] = {
        {QDate(2025, 1, 28), {QDate(2025, 2, 28), QDate(2025, 3, 28), QDate(2025, 4, 28)}},
        {QDate(2025, 1, 31), {QDate(2025, 2, 28), QDate(2025, 3, 31), QDate(2025, 4, 30)}},
    };
    // Collects the due days of the copies for each bill, under the ISO date of the bill's first
    // due day, because both bills have the same title.
    QHash<QString, QList<QDate>> seen;
    // Maps the id of the bill to pay next to the key of its chain. The key is empty in the first
    // round and is then taken from the bill's due day.
    QHash<QString, QString> current;
    for (const Case& c : cases) current.insert(bill(QStringLiteral("Kredit"), c.first, RepeatRule::monthly).id, {});
    for (int round = 0; round < 3; ++round) {
        // Gathered apart and swapped in after the loop, since inserting into the hash while going
        // through it could invalidate the iterators.
        QHash<QString, QString> nextRound;
        for (auto it = current.constBegin(); it != current.constEnd(); ++it) {
            ScheduledPayment due = *await(m_dao.findScheduled(it.key()));
            // The bill renamed here is the February copy, which for the second chain is due on the
            // 28th. Saving it must not make the 28th its day of the month, or March would not
            // return to the 31st.
            if (round == 1) {
                tick();
                due = await(m_dao.updateScheduled(due.copyWith({.title = QStringLiteral("Kredit (bank)")})));
            }
            tick();
            await(m_dao.markScheduledPaid(due, som.id, std::nullopt));
            // The copy's id follows from the bill's id, so it can be looked up without searching
            // by title or date.
            const QString next = derivedId(due.id, QStringLiteral("next"));
            const std::optional<ScheduledPayment> copy = await(m_dao.findScheduled(next));
            ASSERT_TRUE(copy) << "the next copy's id is not derived from the bill's";
            const QString chain = it.value().isEmpty() ? due.dueDate.toString(Qt::ISODate) : it.value();
            seen[chain] << copy->dueDate;
            nextRound.insert(next, chain);
        }
        current = nextRound;
    }
    for (const Case& c : cases) EXPECT_EQ(seen.value(c.first.toString(Qt::ISODate)), c.next) << c.first.day();

    // Moving a bill's due day in the form moves its day of the month.
    ScheduledPayment moved = bill(QStringLiteral("Suv"), QDate(2025, 1, 31), RepeatRule::monthly);
    tick();
    // Here the due day itself is changed, unlike in the rename above, so the kept day becomes 10
    // and the copy falls on 10 February.
    moved = await(m_dao.updateScheduled(moved.copyWith({.dueDate = QDate(2025, 1, 10)})));
    EXPECT_EQ(moved.anchorDay.value_or(0), 10);
    tick();
    await(m_dao.markScheduledPaid(moved, som.id, std::nullopt));
    const std::optional<ScheduledPayment> movedCopy = await(m_dao.findScheduled(derivedId(moved.id, QStringLiteral("next"))));
    ASSERT_TRUE(movedCopy);
    EXPECT_EQ(movedCopy->dueDate, QDate(2025, 2, 10));
}

TEST_F(CashScheduledTest, deletingThePaymentOrUndoingItMakesTheBillPayableAgain) {
    const CashAccount som = wallet();
    const ScheduledPayment rent = bill(QStringLiteral("Ijara"), QDate(2024, 3, 31), RepeatRule::monthly);
    const ScheduledPayment gas = bill(QStringLiteral("Gaz"), QDate(2024, 3, 20));
    tick();
    const CashEntry rentPaid = await(m_dao.markScheduledPaid(rent, som.id, std::nullopt));
    const CashEntry gasPaid = await(m_dao.markScheduledPaid(gas, som.id, std::nullopt));

    // The expense deleted from the cash book: the bill it paid is unpaid, and says so.
    tick();
    // The result tells whether a bill was made payable again: true for a bill's expense, false for
    // the ordinary entry below.
    EXPECT_TRUE(await(m_dao.deleteEntry(rentPaid.id)));
    EXPECT_FALSE(await(m_dao.findScheduled(rent.id))->isPaid());
    EXPECT_EQ(queuedOp(rent.id), "update");
    EXPECT_FALSE(await(m_dao.deleteEntry(add(som, CashDirection::expense, 1).id)));

    // "Undo the payment" on a paid bill: its expense goes, the bill is unpaid.
    tick();
    // Starts from the bill instead of the expense and ends in the same state, with the expense
    // marked as deleted. A second undo finds no payment and is refused.
    await(m_dao.undoScheduledPayment(gas.id));
    EXPECT_FALSE(await(m_dao.findScheduled(gas.id))->isPaid());
    EXPECT_EQ(text("SELECT deleted_at IS NOT NULL FROM cash_entries WHERE id = ?1", {gasPaid.id}), "1");
    EXPECT_THROW(await(m_dao.undoScheduledPayment(gas.id)), ValidationException);

    // Both pay again, each with a new expense; the monthly one keeps its one next copy.
    tick();
    // The bill is read again, as the first copy was taken before it was paid. The deleted expense
    // stays in the table under its id, so the new payment needs another one.
    EXPECT_NE(await(m_dao.markScheduledPaid(*await(m_dao.findScheduled(rent.id)), som.id, std::nullopt)).id,
              rentPaid.id);
    EXPECT_NE(await(m_dao.markScheduledPaid(*await(m_dao.findScheduled(gas.id)), som.id, std::nullopt)).id,
              gasPaid.id);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM cash_entries WHERE deleted_at IS NULL AND note IN ('Ijara', 'Gaz')"), 2);
    // The copy made by the first payment was still there, and paying again must find it instead of
    // adding a third row.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM cash_scheduled WHERE title = 'Ijara'"), 2);
    // Two live payments of 500 000. The two deleted ones and the deleted entry of 1 no longer
    // count.
    EXPECT_EQ(summary().accounts[0].balance, -1000000);
}

// A monthly bill deleted after its payment (a deletion that arrived, or
// "Delete again"): the copy for the next month goes with it, from every
// list and from paying; a copy already paid stays, as history.
TEST_F(CashScheduledTest, aDeletedMonthlyBillTakesItsUnpaidNextCopyWithIt) {
    const CashAccount som = wallet();
    const ScheduledPayment internet = bill(QStringLiteral("Internet"), QDate(2024, 3, 24), RepeatRule::monthly);
    tick();
    await(m_dao.markScheduledPaid(internet, som.id, std::nullopt));
    const QString april = derivedId(internet.id, QStringLiteral("next"));
    ASSERT_TRUE(await(m_dao.findScheduled(april)));
    const ScheduledPayment rent = bill(QStringLiteral("Ijara"), QDate(2024, 3, 10), RepeatRule::monthly);
    tick();
    await(m_dao.markScheduledPaid(rent, som.id, std::nullopt));
    const QString rentApril = derivedId(rent.id, QStringLiteral("next"));
    // Pays the copy as well, which makes one more for May. The chain now has a paid bill, a paid
    // copy and an unpaid copy of that copy.
    await(m_dao.markScheduledPaid(*await(m_dao.findScheduled(rentApril)), som.id, std::nullopt));

    tick();
    await(m_dao.deleteScheduled(internet.id));
    await(m_dao.deleteScheduled(rent.id));
    EXPECT_FALSE(await(m_dao.findScheduled(april)));
    QStringList listed;
    for (const ScheduledPaymentView& view : run([](const CashDao& dao, Connection& c) { return dao.scheduled(c); })) {
        listed << view.payment.title + QLatin1Char(' ') + view.payment.dueDate.toString(Qt::ISODate);
    }
    // Unpaid first, hence May before April. Deleting the March bill stops at April because April
    // is paid, and so May behind it stays too.
    EXPECT_EQ(listed, (QStringList{QStringLiteral("Ijara 2024-05-10"), QStringLiteral("Ijara 2024-04-10")}));
    EXPECT_TRUE(run([](const CashDao& dao, Connection& c) { return dao.upcoming(c, QDate(2024, 12, 31)); }).size() == 1);
    // An id is all that is needed to ask for a payment, because the rest is read from the stored
    // bill. This one was deleted along with the bill before it.
    EXPECT_THROW(await(m_dao.markScheduledPaid(ScheduledPayment{.id = april}, som.id, std::nullopt)),
                 RecordNotFoundException);
}

TEST_F(CashScheduledTest, twoDevicesPayingOneBillOfflineMakeTheSameExpenseAndTheSameNextCopy) {
    const CashAccount som = wallet();
    const ScheduledPayment rent = bill(QStringLiteral("Ijara"), QDate(2024, 3, 31), RepeatRule::monthly);
    // The other device holds the same bill and wallet (as a pull left them).
    AppDatabase otherDevice{openDatabaseAt(QStringLiteral(":memory:"))};
    CashDao there(otherDevice, QStringLiteral("shop-1"), QStringLiteral("user-2"));
    // Inserts the wallet and the bill under the ids of the first device, in one transaction, as
    // rows of the same shop. Without the same ids there would be nothing for the two payments to
    // agree on.
    await(otherDevice.transaction([&](Connection& c) {
        there.insertAccount(c, som.name, 0, Currency::uzs, AccountKind::cash, som.id);
        NewScheduledPayment same;
        same.amount = rent.amount;
        same.dueDate = rent.dueDate;
        same.repeatRule = RepeatRule::monthly;
        same.title = rent.title;
        there.insertScheduled(c, same, rent.id);
    }));
    tick();
    const CashEntry here = await(m_dao.markScheduledPaid(rent, som.id, std::nullopt));
    const CashEntry away = await(there.markScheduledPaid(rent, som.id, std::nullopt));
    // Neither database knows of the other, so equal ids can only come from the bill. After a sync
    // the two payments are then one expense and not two.
    EXPECT_EQ(here.id, away.id);
    const QString copies = QStringLiteral("SELECT group_concat(id || due_date, ',') FROM cash_scheduled");
    // Compares ids and due days of the bill and its copy, so the copies must agree in both.
    EXPECT_EQ(text(copies), await(otherDevice.read([copies](Connection& c) { return c.scalar(copies)->toText(); })));
}

TEST_F(CashScheduledTest, payingFromAnOldCopyPaysTheBillAsStoredAndLeavesItsEditsInPlace) {
    const CashAccount som = wallet();
    const ScheduledPayment tileCopy = bill(QStringLiteral("Svet"), QDate(2024, 3, 20));
    tick();
    await(m_dao.updateScheduled(tileCopy.copyWith({.amount = 750000, .title = QStringLiteral("Svet (mart)")})));
    tick();
    // Pays with the copy taken before the edit, which still says 500 000 and "Svet". The expense
    // must take the stored 750 000 and the new title, and marking the bill as paid must not write
    // the old values back.
    const CashEntry entry = await(m_dao.markScheduledPaid(tileCopy, som.id, std::nullopt));
    EXPECT_EQ(entry.amount, 750000);
    EXPECT_EQ(entry.note, "Svet (mart)");
    const ScheduledPayment stored = *await(m_dao.findScheduled(tileCopy.id));
    EXPECT_EQ(stored.amount, 750000);
    EXPECT_EQ(stored.title, "Svet (mart)");
    EXPECT_TRUE(stored.isPaid());
}

TEST_F(CashScheduledTest, aPaymentThatFailsPartWayWritesNothing) {
    const CashAccount som = wallet();
    const ScheduledPayment rent = bill(QStringLiteral("Ijara"), QDate(2024, 3, 31), RepeatRule::monthly);
    // The next month's copy cannot be written.
    await(m_db.customStatement(QStringLiteral(
        "CREATE TRIGGER refuse BEFORE INSERT ON cash_scheduled BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    // The trigger stops inserts into cash_scheduled and nothing else: the expense and the mark on
    // the bill would go through. They have to share one transaction with the copy, or the bill
    // would be paid with no bill for April.
    EXPECT_ANY_THROW(await(m_dao.markScheduledPaid(rent, som.id, std::nullopt)));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM cash_entries"), 0);
    EXPECT_FALSE(await(m_dao.findScheduled(rent.id))->isPaid());
    // Version 1 is what the create left, so no trace of the payment's update remains on the bill.
    EXPECT_EQ(scalar("SELECT version FROM cash_scheduled WHERE id = ?1", {rent.id}), 1);
}

TEST_F(CashScheduledTest, upcomingHoldsUnpaidBillsUpToThirtyDaysAheadOverdueIncluded) {
    const CashAccount som = wallet();
    bill(QStringLiteral("year late"), QDate(2023, 3, 15));
    // From 15 March the 30th day is 14 April, 16 days to the end of March and 14 more. The next
    // bill lies one day past the limit.
    bill(QStringLiteral("in 30"), QDate(2024, 4, 14));
    bill(QStringLiteral("in 31"), QDate(2024, 4, 15));
    const ScheduledPayment paid = bill(QStringLiteral("paid"), QDate(2024, 3, 16));
    await(m_dao.markScheduledPaid(paid, som.id, std::nullopt));
    const ScheduledPayment gone = bill(QStringLiteral("gone"), QDate(2024, 3, 17));
    await(m_dao.deleteScheduled(gone.id));
    EXPECT_EQ(queuedOp(gone.id), "delete");

    auto upcoming = m_dao.watchUpcoming();
    ASSERT_TRUE(waitUntil([&] { return upcoming->hasValue(); }));
    QStringList titles;
    for (const ScheduledPaymentView& view : upcoming->value()) titles << view.payment.title;
    // Sorted by due day. There is no limit backwards, so a bill a year late stays until it is paid
    // or deleted.
    EXPECT_EQ(titles, (QStringList{"year late", "in 30"}));
    // The full list also holds the bill due in 31 days and the paid one, which leaves out just the
    // deleted bill.
    EXPECT_EQ(run([](const CashDao& dao, Connection& c) { return dao.scheduled(c); }).size(), 4);
}

}  // namespace
}  // namespace borvik::testing
