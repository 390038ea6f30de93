/*
 * Checks which debts and instalment lines a shop is reminded of, and the small stores around that:
 * the message template, a yes/no flag and the log of sent messages. The day is fixed at 15 March
 * 2024, so overdue means before it, today is that day and soon runs through the 18th. A debt
 * without live instalment lines is placed by its own due day; one that has them appears only
 * through the lines its payments have not covered. Tests go through the repository's watches and
 * futures, and a few look at the stored rows directly.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "core/utils/clock.h"
#include "data/repositories/local_reminder_repository.h"
#include "sql_ledger.h"

using namespace borvik;
using namespace borvik::testing;

namespace {

class ReminderTest : public ::testing::Test {
protected:
    // First among the members, so the day is already fixed when the repository is built and read.
    FixedClock clock{localNoon(QDate(2024, 3, 15))};
    SqlLedger f;
    LocalReminderRepository repo{std::make_shared<const LedgerDao>(*f.db, QStringLiteral("shop-1"), QStringLiteral("user-1"))};

    // Returns the first result of a new watch; a load error is thrown again so the test shows the
    // original exception.
    QList<ReminderSection> read() {
        auto w = repo.watchReminders();
        EXPECT_TRUE(waitUntil([&] { return w->hasValue() || w->error(); }));
        if (w->error()) {
            std::rethrow_exception(w->error());
        }
        return w->value();
    }
    // Cuts each id at its first dot, so tests can compare the short names they wrote. There is one
    // name per item, so a debt listed through two of its lines would appear twice.
    static QStringList ids(const ReminderSection& s) {
        QStringList out;
        for (const DueDebt& d : s.items) {
            out << d.debt.id.section(QLatin1Char('.'), 0, 0);
        }
        return out;
    }
};

TEST_F(ReminderTest, emptyLedgerGivesThreeEmptySectionsInOrder) {
    const auto s = read();
    // The three sections exist even with nothing in them, which is what lets the tests index s[0]
    // to s[2] without looking for a group.
    ASSERT_EQ(s.size(), 3);
    EXPECT_EQ(s[0].group, ReminderGroup::overdue);
    EXPECT_EQ(s[1].group, ReminderGroup::today);
    EXPECT_EQ(s[2].group, ReminderGroup::soon);
    for (const auto& section : s) {
        EXPECT_TRUE(section.items.isEmpty());
        EXPECT_EQ(section.total(), 0);
    }
}

TEST_F(ReminderTest, debtsWithoutScheduleFallIntoSectionsByTheirDueDay) {
    f.customer({"A", "Aziz"});
    f.debt({.id = "yday", .customerId = "A", .amount = 80000, .remaining = 50000, .debtDate = "2024-01-01",
            .dueDate = "2024-03-14", .status = "partial"});
    f.debt({.id = "today", .customerId = "A", .amount = 10, .debtDate = "2024-01-01", .dueDate = "2024-03-15"});
    // The last day of the soon section; in4, a day later, is in none of the three. in1 is inserted
    // after this one yet listed before it, since the order goes by due day.
    f.debt({.id = "in3", .customerId = "A", .amount = 20, .debtDate = "2024-01-01", .dueDate = "2024-03-18"});
    f.debt({.id = "in1", .customerId = "A", .amount = 20, .debtDate = "2024-01-01", .dueDate = "2024-03-16"});
    f.debt({.id = "in4", .customerId = "A", .amount = 30, .debtDate = "2024-01-01", .dueDate = "2024-03-19"});
    f.debt({.id = "nodue", .customerId = "A", .amount = 30, .debtDate = "2024-01-01"});
    f.debt({.id = "closed", .customerId = "A", .amount = 30, .remaining = 0, .debtDate = "2024-01-01",
            .dueDate = "2024-03-01", .status = "closed"});
    f.debt({.id = "cancel", .customerId = "A", .amount = 30, .debtDate = "2024-01-01", .dueDate = "2024-03-01",
            .status = "cancelled"});
    f.debt({.id = "gone", .customerId = "A", .amount = 30, .debtDate = "2024-01-01", .dueDate = "2024-03-01",
            .deleted = true});
    f.debt({.id = "other", .customerId = "A", .amount = 30, .debtDate = "2024-01-01", .dueDate = "2024-03-01",
            .shopId = "shop-2"});
    // There is no customer row M. The debt is still listed, with a dash for the name.
    f.debt({.id = "orphan", .customerId = "M", .amount = 7, .debtDate = "2024-01-01", .dueDate = "2024-03-10"});

    const auto s = read();
    EXPECT_EQ(ids(s[0]), (QStringList{"orphan", "yday"}));
    EXPECT_EQ(s[0].items[0].customerName, QStringLiteral("—"));
    // What is left to pay, 50000, and not the debt's full 80000. The section total adds the
    // orphan's 7.
    EXPECT_EQ(s[0].items[1].amount(), 50000);
    EXPECT_EQ(s[0].total(), 50007);
    EXPECT_EQ(ids(s[1]), QStringList{"today"});
    EXPECT_EQ(ids(s[2]), (QStringList{"in1", "in3"}));
    EXPECT_EQ(s[2].items[1].customerName, QStringLiteral("Aziz"));
}

TEST_F(ReminderTest, scheduledDebtIsListedThroughItsUnpaidLinesOnly) {
    f.customer({"A", "Aziz"});
    // Its own due day (yesterday) is ignored once it has a schedule.
    f.debt({.id = "s", .customerId = "A", .amount = 300000, .remaining = 150000, .debtDate = "2024-01-01",
            .dueDate = "2024-03-14", .status = "partial"});
    // The 150000 paid so far covers lines from the earliest due day on: l1 takes 100000 and is
    // done, l2 takes the other 50000 and still owes 50000, l3 owes all of its 100000.
    f.line({"l1", "s", "2024-03-08", 100000});
    f.line({"l2", "s", "2024-03-15", 100000});
    f.line({"l3", "s", "2024-03-17", 100000});
    // Due before the others, so if deleted lines took a share of the payments, this one would take
    // 999 first and shift the amounts below.
    f.line({.id = "lx", .debtId = "s", .dueDate = "2024-03-01", .amount = 999, .deleted = true});
    // Every line soft-deleted: the debt counts as one without a schedule.
    f.debt({.id = "u", .customerId = "A", .amount = 40, .debtDate = "2024-01-01", .dueDate = "2024-03-16"});
    f.line({.id = "ux", .debtId = "u", .dueDate = "2024-03-10", .amount = 40, .deleted = true});
    // Lines all after the horizon: nothing.
    f.debt({.id = "far", .customerId = "A", .amount = 40, .debtDate = "2024-01-01", .dueDate = "2024-03-10"});
    f.line({"f1", "far", "2024-04-10", 40});

    const auto s = read();
    EXPECT_TRUE(s[0].items.isEmpty());
    ASSERT_EQ(s[1].items.size(), 1);
    EXPECT_EQ(s[1].items[0].amount(), 50000);
    ASSERT_TRUE(s[1].items[0].progress.has_value());
    EXPECT_EQ(s[1].items[0].progress->paid, 50000);
    ASSERT_EQ(s[2].items.size(), 2);
    // u is placed by its own due day, the 16th, and has no progress because no live line stands
    // behind it; s follows with its line of the 17th.
    EXPECT_EQ(ids(s[2]), (QStringList{"u", "s"}));
    EXPECT_EQ(s[2].items[1].amount(), 100000);
    EXPECT_FALSE(s[2].items[0].progress.has_value());
}

// A shop with more overdue debts than a section shows still sees what is
// due today and soon: each group takes its own earliest items.
TEST_F(ReminderTest, manyOverdueDebtsLeaveTodayAndSoonInPlace) {
    f.customer({"A", "Aziz"});
    for (int i = 0; i < 400; ++i) {
        // i % 200 puts two debts on each of 200 days, so the n earliest end on day (n - 1) / 2,
        // counted from zero: 300 of them would end on day 149. The bound of 150 days below fails
        // if the section is filled without regard to the due day.
        f.debt({.id = QStringLiteral("old%1").arg(i, 3, 10, QLatin1Char('0')), .customerId = "A", .amount = 5,
                .debtDate = "2023-01-01", .dueDate = SqlLedger::key(QDate(2023, 6, 1).addDays(i % 200))});
    }
    f.debt({.id = "today", .customerId = "A", .amount = 10, .debtDate = "2024-01-01", .dueDate = "2024-03-15"});
    f.debt({.id = "in2", .customerId = "A", .amount = 20, .debtDate = "2024-01-01", .dueDate = "2024-03-17"});

    const auto s = read();
    ASSERT_EQ(s[0].items.size(), LocalReminderRepository::sectionLimit);
    EXPECT_EQ(s[0].items.first().dueDate(), QDate(2023, 6, 1));
    EXPECT_LE(*s[0].items.last().dueDate(), QDate(2023, 6, 1).addDays(150));
    EXPECT_EQ(ids(s[1]), QStringList{"today"});
    EXPECT_EQ(ids(s[2]), QStringList{"in2"});
}

// A section lists its earliest items but counts and sums its whole group:
// both halves past the cut, each line at what the payments leave of it, and
// fully paid lines nowhere.
TEST_F(ReminderTest, eachGroupIsTalliedPastTheListedItems) {
    f.customer({"A", "Aziz"});
    for (const auto& [id, remaining, due] : {std::tuple{"o1", 1000, "2024-03-01"}, std::tuple{"o2", 2000, "2024-03-02"},
                                             std::tuple{"o3", 3000, "2024-03-14"}, std::tuple{"t1", 500, "2024-03-15"},
                                             std::tuple{"t2", 700, "2024-03-15"}, std::tuple{"n1", 2000, "2024-03-18"}}) {
        // The full amount is 5000 for all six, so a tally that added amounts instead of remaining
        // parts would stand out.
        f.debt({.id = id, .customerId = "A", .amount = 5000, .remaining = remaining, .debtDate = "2024-01-01",
                .dueDate = due, .status = remaining == 5000 ? "open" : "partial"});
    }
    f.debt({.id = "closed", .customerId = "A", .amount = 900, .remaining = 0, .debtDate = "2024-01-01",
            .dueDate = "2024-03-01", .status = "closed"});
    // Paid 15 000 of 30 000: the first line is covered, the second half.
    f.debt({.id = "s", .customerId = "A", .amount = 30000, .remaining = 15000, .debtDate = "2024-01-01",
            .status = "partial"});
    f.line({"s1", "s", "2024-03-01", 10000});
    f.line({"s2", "s", "2024-03-05", 10000});
    f.line({"s3", "s", "2024-03-15", 10000});
    // Nothing is paid on this one, so its three overdue lines count separately at 3000 each.
    f.debt({.id = "u", .customerId = "A", .amount = 9000, .debtDate = "2024-01-01"});
    for (const auto& [id, due] : {std::pair{"u1", "2024-03-02"}, std::pair{"u2", "2024-03-03"},
                                  std::pair{"u3", "2024-03-04"}}) {
        f.line({id, "u", due, 3000});
    }

    // Calls the query itself with a limit of 2, so a handful of rows is enough to run past the
    // cut. The day is passed in and not taken from the clock.
    const QList<ReminderSection> s = await(f.db->read([](Connection& c) {
        return LocalReminderRepository::reminders(c, QStringLiteral("shop-1"), QDate(2024, 3, 15), 2);
    }));
    ASSERT_EQ(s.size(), 3);
    EXPECT_EQ(s[0].items.size(), 2);
    // Seven items: o1, o2 and o3, the half-paid s2 at 5000, and the three lines of u. s1 is fully
    // covered and adds nothing.
    EXPECT_EQ(s[0].tally, (ReminderTally{.count = 7, .owed = 1000 + 2000 + 3000 + 5000 + 9000}));
    EXPECT_EQ(s[0].count(), 7);
    // 20000 is the sum of the whole group, though only two items are listed.
    EXPECT_EQ(s[0].total(), 20000);
    EXPECT_EQ(s[1].items.size(), 2);
    // t1, t2 and the untouched line s3 at its full 10000.
    EXPECT_EQ(s[1].tally, (ReminderTally{.count = 3, .owed = 500 + 700 + 10000}));
    EXPECT_EQ(s[2].tally, (ReminderTally{.count = 1, .owed = 2000}));
}

// Paid lines are dropped before any cut: old covered lines never push an
// unpaid line out.
TEST_F(ReminderTest, paidLinesNeverCrowdOutUnpaidOnes) {
    f.customer({"A", "Aziz"});
    // 4000 is paid, exactly the 400 old lines of 10, which leaves the 10 of the last line.
    f.debt({.id = "s", .customerId = "A", .amount = 4010, .remaining = 10, .debtDate = "2023-01-01",
            .status = "partial"});
    for (int i = 0; i < 400; ++i) {
        // These days run from 1 January 2023 to 4 February 2024, so all of them would show as
        // overdue if they were unpaid.
        f.line({QStringLiteral("p%1").arg(i, 3, 10, QLatin1Char('0')), "s",
                SqlLedger::key(QDate(2023, 1, 1).addDays(i)), 10});
    }
    f.line({"due", "s", "2024-03-15", 10});

    const auto s = read();
    EXPECT_TRUE(s[0].items.isEmpty());
    ASSERT_EQ(s[1].items.size(), 1);
    EXPECT_EQ(s[1].items[0].progress->installment.id.section(QLatin1Char('.'), 0, 0), QStringLiteral("due"));
    EXPECT_EQ(s[1].items[0].amount(), 10);
}

// The plan reads every owed debt due by its last day, past any list's page,
// and a scheduled debt only through its lines.
TEST_F(ReminderTest, planInputsHoldEveryOwedDebtDueByTheDay) {
    f.customer({"A", "Aziz"});
    for (int i = 0; i < 250; ++i) {
        f.debt({.id = QStringLiteral("d%1").arg(i, 3, 10, QLatin1Char('0')), .customerId = "A", .amount = 5,
                .debtDate = "2023-01-01", .dueDate = "2024-03-01"});
    }
    f.debt({.id = "later", .customerId = "A", .amount = 5, .debtDate = "2024-01-01", .dueDate = "2024-03-30"});
    f.debt({.id = "closed", .customerId = "A", .amount = 5, .remaining = 0, .debtDate = "2024-01-01",
            .dueDate = "2024-03-01", .status = "closed"});
    // Scheduled: its own due day is not read, its lines are.
    f.debt({.id = "s", .customerId = "A", .amount = 30, .debtDate = "2024-01-01", .dueDate = "2024-03-01"});
    f.line({"s1", "s", "2024-03-10", 10});
    f.line({"s2", "s", "2024-03-20", 10});
    f.line({"s3", "s", "2024-04-20", 10});
    f.debt({.id = "farSchedule", .customerId = "A", .amount = 30, .debtDate = "2024-01-01", .dueDate = "2024-03-01"});
    f.line({"f1", "farSchedule", "2024-05-01", 30});

    auto future = repo.planInputs(QDate(2024, 3, 22));
    ASSERT_TRUE(waitUntil([&] { return future.isFinished(); }));
    const ReminderPlanInputs inputs = future.result();
    QStringList debtIds, lineIds;
    for (const Debt& d : inputs.debts) debtIds << d.id.section(QLatin1Char('.'), 0, 0);
    for (const Installment& i : inputs.installments) lineIds << i.id.section(QLatin1Char('.'), 0, 0);
    // The 250 plain debts plus s.
    EXPECT_EQ(debtIds.size(), 251);
    EXPECT_TRUE(debtIds.contains(QStringLiteral("s")));
    EXPECT_FALSE(debtIds.contains(QStringLiteral("later")));
    EXPECT_FALSE(debtIds.contains(QStringLiteral("closed")));
    EXPECT_FALSE(debtIds.contains(QStringLiteral("farSchedule")));
    // s3 is due after the 22nd, so it is left out although its debt is included.
    EXPECT_EQ(lineIds, (QStringList{"s1", "s2"}));
}

TEST_F(ReminderTest, watchKeepsItsDayAndRerunsAfterWrites) {
    f.customer({"A", "Aziz"});
    auto w = repo.watchReminders();
    ASSERT_TRUE(waitUntil([&] { return w->hasValue(); }));
    // Set before the write, so the rerun happens on the later date. Had it taken the new day, the
    // debt due on the 15th would be overdue and not in today's section.
    clock.set(localNoon(QDate(2024, 3, 20)));  // the watch keeps 15 March
    f.debt({.id = "d", .customerId = "A", .amount = 10, .debtDate = "2024-01-01", .dueDate = "2024-03-15"});
    ASSERT_TRUE(waitUntil([&] { return w->value()[1].items.size() == 1; }));
    EXPECT_TRUE(w->value()[0].items.isEmpty());
}

TEST_F(ReminderTest, templateFallsBackOnlyForMissingOrBlankText) {
    EXPECT_EQ(await(repo.loadTemplate()), MessageTemplate::builtIn());
    // Spaces alone count as no template, so the built-in text comes back although something was
    // saved.
    await(repo.saveTemplate({QStringLiteral("   ")}));
    EXPECT_EQ(await(repo.loadTemplate()), MessageTemplate::builtIn());
    await(repo.saveTemplate({QStringLiteral("  Salom {name}  ")}));
    // Text that is not blank is returned as it was saved, with its outer spaces.
    EXPECT_EQ(await(repo.loadTemplate()).text, QStringLiteral("  Salom {name}  "));
    // Two saves leave a single row, so the second replaced the first.
    EXPECT_EQ(await(f.db->read([](Connection& c) {
                  return c.scalar(QStringLiteral("SELECT COUNT(*) FROM sync_meta WHERE key LIKE 'template@%'"))
                      ->toInteger();
              })),
              1);
}

TEST_F(ReminderTest, flagIsNullTrueOrFalse) {
    // No row has been written yet, and a missing flag differs from one that is off.
    EXPECT_EQ(await(repo.flag(QStringLiteral("reminder_notifications"))), std::nullopt);
    const struct {
        SqlValue stored;
        std::optional<bool> expected;
    } cases[] = {{QStringLiteral("1"), true}, {QStringLiteral("0"), false}, {QStringLiteral("yes"), false},
                 {SqlValue(), std::nullopt}};
    for (const auto& c : cases) {
        // Replaces the row of the previous case, so each one is read by itself.
        f.exec(QStringLiteral("INSERT OR REPLACE INTO sync_meta (key, value, updated_at) "
                              "VALUES ('reminder_notifications', ?1, 0)"),
               {c.stored});
        EXPECT_EQ(await(repo.flag(QStringLiteral("reminder_notifications"))), c.expected) << c.stored.debugText().toStdString();
    }
}

TEST_F(ReminderTest, loggedMessagesListNewestFirstAndUnknownChannelsAsSms) {
    auto w = repo.watchMessages(SqlLedger::pad("A"));
    ASSERT_TRUE(waitUntil([&] { return w->hasValue(); }));
    await(repo.logMessage(QStringLiteral("first"), MessageChannel::telegram, SqlLedger::pad("A"), std::nullopt));
    // A day later, so the two logged messages have different times to be ordered by.
    clock.set(localNoon(QDate(2024, 3, 16)));
    await(repo.logMessage(QStringLiteral("second"), MessageChannel::copy, SqlLedger::pad("A"),
                          SqlLedger::pad("d")));
    // Written with sent_at 1, far before the others: it is inserted last but must be listed last
    // too. Its channel is none the app writes, and it reads as sms.
    f.exec(QStringLiteral("INSERT INTO message_logs (id, shop_id, customer_id, channel, body, sent_at) "
                          "VALUES (?1, 'shop-1', ?2, '', 'odd', 1)"),
           {SqlLedger::pad("m"), SqlLedger::pad("A")});
    ASSERT_TRUE(waitUntil([&] { return w->value().size() == 3; }));
    const auto& list = w->value();
    EXPECT_EQ(list[0].body, QStringLiteral("second"));
    EXPECT_EQ(list[0].channel, MessageChannel::copy);
    EXPECT_EQ(list[1].channel, MessageChannel::telegram);
    EXPECT_EQ(list[2].channel, MessageChannel::sms);
    const auto stored = await(f.db->read([](Connection& c) {
        return c.select(QStringLiteral("SELECT created_by, debt_id, shop_id FROM message_logs WHERE body = 'first'"));
    }));
    // The author comes from the user id given to the LedgerDao in the fixture, as logMessage takes
    // none. The debt id passed as nullopt is stored as NULL.
    EXPECT_EQ(stored.row(0).text(QStringLiteral("created_by")), QStringLiteral("user-1"));
    EXPECT_TRUE(stored.row(0).isNull(QStringLiteral("debt_id")));
    // Logging a message adds nothing to sync_queue.
    EXPECT_EQ(await(f.db->read([](Connection& c) {
                  return c.scalar(QStringLiteral("SELECT COUNT(*) FROM sync_queue"))->toInteger();
              })),
              0);
}

}  // namespace
