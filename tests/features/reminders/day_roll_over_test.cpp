/*
 * Checks that a change of the local date is noticed and reaches what depends on it. The first
 * tests drive the shared day clock with a fixed time and count its signals; the later ones run the
 * app's providers and watch reminders, upcoming bills and the bell move to other groups. The day
 * clock is a single object that keeps its day from test to test, so each test calls check() under
 * its own time before it starts counting or reading.
 */
#include "core/state/today_provider.h"
#include "core/utils/day_clock.h"
#include "features/cash/cash_ui_support.h"
#include "features/reminders/notifications_items.h"
#include "features/reminders/reminder_providers.h"
#include "features/reminders/reminder_sources.h"
#include "support/scoped_zone.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace borvik;
using namespace borvik::testing;

namespace {

// Takes local wall time, because midnight is a local matter, and gives the same instant in UTC.
QDateTime dayRollAt(const QDate& day, const QTime& time) { return QDateTime(day, time).toUTC(); }

TEST(DayClock, announcesANewDayOnceWhicheverWayTheClockMoves) {
    FixedClock clock(dayRollAt(QDate(2024, 3, 15), QTime(23, 59, 50)));
    DayClock& days = DayClock::instance();
    // Brings the shared clock to the 15th before the spy listens; otherwise the step from an
    // earlier test's day would be counted too.
    days.check();
    QSignalSpy changes(&days, &DayClock::dayChanged);

    clock.set(dayRollAt(QDate(2024, 3, 15), QTime(23, 59, 59)));
    days.check();
    EXPECT_EQ(changes.count(), 0) << "the same day";

    clock.set(dayRollAt(QDate(2024, 3, 16), QTime(0, 0, 1)));  // midnight
    days.check();
    // The second check on the same day must stay silent.
    days.check();
    ASSERT_EQ(changes.count(), 1);
    // Taking the signal out empties the spy, so the count of 2 further down covers only the two
    // later moves.
    EXPECT_EQ(changes.takeFirst().at(0).toDate(), QDate(2024, 3, 16));

    // Four days pass between two checks, yet one signal is expected, carrying the day reached and
    // not each day skipped.
    clock.set(dayRollAt(QDate(2024, 3, 20), QTime(7, 0)));  // woken after days asleep
    days.check();
    clock.set(dayRollAt(QDate(2024, 3, 19), QTime(23, 0)));  // the clock set back
    days.check();
    ASSERT_EQ(changes.count(), 2);
    EXPECT_EQ(changes[0].at(0).toDate(), QDate(2024, 3, 20));
    EXPECT_EQ(changes[1].at(0).toDate(), QDate(2024, 3, 19));
    EXPECT_EQ(days.today(), QDate(2024, 3, 19));
}

// 20:00 UTC is still the 15th in New York and already the 16th in Tashkent.
TEST(DayClock, aChangeOfTimeZoneThatCrossesMidnightIsANewDay) {
    FixedClock clock(QDateTime(QDate(2024, 3, 15), QTime(20, 0), Qt::UTC));
    ScopedZone zone("America/New_York");
    DayClock& days = DayClock::instance();
    days.check();
    ASSERT_EQ(days.today(), QDate(2024, 3, 15));
    QSignalSpy changes(&days, &DayClock::dayChanged);
    {
        // The instant stays the same: 16:00 in New York is 01:00 of the next day in Tashkent. At
        // the end of this block New York is the zone again, and the check after it announces the
        // 15th as the second change.
        ScopedZone east("Asia/Tashkent");
        days.check();
        EXPECT_EQ(days.today(), QDate(2024, 3, 16));
    }
    days.check();
    EXPECT_EQ(changes.count(), 2);
}

// Nobody calls check(): the clock looks again by itself just after midnight.
TEST(DayClock, looksAgainByItselfJustAfterMidnight) {
    FixedClock clock(dayRollAt(QDate(2024, 3, 15), QTime(23, 59, 59)));
    DayClock& days = DayClock::instance();
    days.check();  // arms the next look for a second past midnight
    QSignalSpy changes(&days, &DayClock::dayChanged);
    // The fixed time jumps at once, but the timer armed above runs in real time: one second to
    // midnight and one past it, about two in all, well inside the five allowed.
    clock.set(dayRollAt(QDate(2024, 3, 16), QTime(0, 0, 2)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return changes.count() == 1; }, 5000));
}

// The app as composed, left running across midnight with a debt due the next
// day and a bill due 31 days later.
class DayRollOverTest : public CashUiFixture {
protected:
    void SetUp() override {
        CashUiFixture::SetUp();
        // The base class goes first because it prepares the fixture. The check then settles the
        // day on the 15th before a test adds its data.
        m_clock.set(dayRollAt(QDate(2024, 3, 15), QTime(23, 59, 30)));
        DayClock::instance().check();
    }
    void moveClockTo(const QDateTime& instant) {
        m_clock.set(instant);
        // Announces the new day right away, so tests do not depend on the clock's own timer.
        DayClock::instance().check();
    }
    // The customers' names in the reminder group, once the holder has a value.
    QStringList group(ReminderGroup which) {
        // The list is also empty while the holder is still loading, so an empty answer proves
        // something only after a value has been seen.
        QStringList names;
        const auto state = container().read(remindersProvider)->state();
        for (const ReminderSection& s : state.value().value_or(QList<ReminderSection>())) {
            if (s.group != which) continue;
            for (const DueDebt& item : s.items) names << item.customerName;
        }
        return names;
    }
    QStringList upcoming() {
        QStringList titles;
        const auto state = container().read(upcomingPaymentsProvider)->state();
        for (const ScheduledPaymentView& v : state.value().value_or(QList<ScheduledPaymentView>())) {
            titles << v.payment.title;
        }
        return titles;
    }
};

TEST_F(DayRollOverTest, midnightMovesTheRemindersTheBellAndTheUpcomingBills) {
    const Customer aziz = addCustomer(QStringLiteral("Aziz"));
    addDebt(aziz.id, 100'00, QDate(2024, 3, 1), DebtKind::qarz, QDate(2024, 3, 16));
    bill(QStringLiteral("Rent"), QDate(2024, 4, 15));  // 31 days after the 15th, 30 after the 16th
    ASSERT_TRUE(spinUntil([&] { return group(ReminderGroup::soon) == QStringList{"Aziz"}; }));
    // Waits for a real value first; without it the check for no upcoming bills would pass during
    // loading.
    ASSERT_TRUE(spinUntil([&] { return container().read(upcomingPaymentsProvider)->state().hasValue(); }));
    EXPECT_TRUE(upcoming().isEmpty());
    EXPECT_EQ(container().read(todayProvider)->state(), QDate(2024, 3, 15));

    moveClockTo(dayRollAt(QDate(2024, 3, 16), QTime(0, 0, 5)));
    // The date itself has changed by the time check() returns, while the lists built on it need
    // the event loop and are waited for.
    EXPECT_EQ(container().read(todayProvider)->state(), QDate(2024, 3, 16));
    EXPECT_TRUE(spinUntil([&] { return group(ReminderGroup::today) == QStringList{"Aziz"}; }));
    EXPECT_TRUE(group(ReminderGroup::soon).isEmpty());
    // Nothing about the bill was edited. The distance to 15 April fell from 31 days to 30, and
    // that alone brings it into the list.
    EXPECT_TRUE(spinUntil([&] { return upcoming() == QStringList{"Rent"}; }));
    // The bell lists the debt under today; the bill is not within its three days.
    EXPECT_TRUE(spinUntil([&] {
        const auto items = container().read(notificationItemsProvider);
        return items->count() == 1 && items->dueSections.size() == 1 &&
               items->dueSections[0].group == ReminderGroup::today;
    }));
}

TEST_F(DayRollOverTest, aClockSetForwardMakesTheDebtOverdue) {
    const Customer aziz = addCustomer(QStringLiteral("Aziz"));
    addDebt(aziz.id, 100'00, QDate(2024, 3, 1), DebtKind::qarz, QDate(2024, 3, 16));
    ASSERT_TRUE(spinUntil([&] { return group(ReminderGroup::soon) == QStringList{"Aziz"}; }));

    // Jumps from the 15th to the 18th without a check on the 16th, the due day. The debt has to go
    // straight from soon to overdue, with no stop in the group for today.
    moveClockTo(dayRollAt(QDate(2024, 3, 18), QTime(10, 0)));
    EXPECT_TRUE(spinUntil([&] { return group(ReminderGroup::overdue) == QStringList{"Aziz"}; }));
    EXPECT_TRUE(group(ReminderGroup::soon).isEmpty());
}

}  // namespace
