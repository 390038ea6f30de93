/*
 * Checks how stored reminder days are parsed and how the reminder controllers restore and write
 * them. The parser is called directly, while the controllers run in a provider container over a
 * fake preference storage. A test fills the fake's values before it reads a controller, since the
 * stored value is restored through the event loop after that read.
 */
#include "features/reminders/reminder_providers.h"
#include "features/root/fake_preference_storage.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace borvik;

TEST(ReminderDaysBefore, readsEveryIntegerPieceOrKeepsTheDefault) {
    // Pieces that are not integers are skipped. With none left the answer is nullopt, which
    // differs from an empty set and lets the default stand.
    EXPECT_EQ(daysBeforeFromStored(QStringLiteral("x,,")), std::nullopt);
    EXPECT_EQ(daysBeforeFromStored(QStringLiteral("")), std::nullopt);
    EXPECT_EQ(daysBeforeFromStored(QStringLiteral("3,x")), (QSet<int>{3}));
    EXPECT_EQ(daysBeforeFromStored(QStringLiteral("0,1,7")), (QSet<int>{0, 1, 7}));
    // A negative offset is dropped just like an unreadable piece, so "-2,1" leaves only 1.
    EXPECT_EQ(daysBeforeFromStored(QStringLiteral("-2,1")), (QSet<int>{1}));
}

namespace {

using borvik::testing::FakePreferenceStorage;

class ReminderSettingsTest : public ::testing::Test {
protected:
    std::shared_ptr<FakePreferenceStorage> storage = std::make_shared<FakePreferenceStorage>();
    std::unique_ptr<ProviderContainer> container;

    void start() {
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            overrideWithValue<PreferenceStorage>(preferenceStorageProvider, storage)});
    }
    std::shared_ptr<ReminderDaysBeforeController> daysBefore() {
        auto controller = container->read(reminderDaysBeforeProvider);
        QCoreApplication::processEvents();  // the restore's continuation
        return controller;
    }
};

TEST_F(ReminderSettingsTest, togglingNeverEmptiesTheSetAndStoresItSorted) {
    storage->values[QStringLiteral("pref_remind_days_before")] = QStringLiteral("1");
    start();
    auto days = daysBefore();
    ASSERT_EQ(days->state(), QSet<int>{1});
    days->toggle(1);  // the last offset stays on, and nothing is written
    EXPECT_EQ(days->state(), QSet<int>{1});
    EXPECT_TRUE(storage->writes.empty());
    // Starting from {1}, adding 7 and then 0 must be stored as 0,1,7, in order of value and not of
    // toggling.
    days->toggle(7);
    days->toggle(0);
    EXPECT_EQ(days->state(), (QSet<int>{0, 1, 7}));
    ASSERT_FALSE(storage->writes.empty());
    EXPECT_EQ(storage->writes.back(), QStringLiteral("pref_remind_days_before=0,1,7"));
}

TEST_F(ReminderSettingsTest, unreadableStoredDaysKeepTheDefault) {
    storage->values[QStringLiteral("pref_remind_days_before")] = QStringLiteral("x,,");
    storage->values[QStringLiteral("pref_remind_repeat_overdue")] = QStringLiteral("0");
    start();
    // Nothing in "x,," can be read, so the state is the default pair.
    EXPECT_EQ(daysBefore()->state(), (QSet<int>{0, 1}));
    auto repeat = container->read(reminderRepeatOverdueProvider);
    QCoreApplication::processEvents();
    EXPECT_FALSE(repeat->state());
}

}  // namespace
