/*
 * Follows reminders from bills, borrowings and dated items to booked notifications. The plan
 * functions and the texts are tested alone first, then ReminderNotifications against a service
 * double, and last rebookReminders over a container whose providers are overridden. Ids tell the
 * kinds apart: 1000 to 1006 is the morning plan, 2000 to 2059 the bills, 3000 to 3059 the personal
 * dates. One double logs calls and never forgets a booking, the other keeps bookings by id, so
 * that overlapping rebooks are judged by what is left at the end.
 */
#include "data/local/settings_store.h"
#include "features/ledger/ledger_providers.h"
#include "features/reminders/presentation/reminder_tuning.h"
#include "features/reminders/reminder_notifications.h"
#include "features/reminders/reminder_providers.h"
#include "features/reminders/reminder_sources.h"
#include "features/reminders/reminder_test_support.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/reminders_texts.h"
#include "features/ledger/ledger_ui_support.h"
#include "support/scoped_zone.h"

#include <QCheckBox>
#include <QMap>
#include <QPromise>
#include <QTimer>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace borvik;
using namespace borvik::testing;

namespace {

// The day the plan and booking tests count from; the fixture tests further down work with dates in
// March 2024 instead.
const QDate kDay(2024, 5, 10);
// No zone is given, so the result is local time and depends on the zone of the process.
QDateTime local(const QDate& day, int hour, int minute = 0) { return QDateTime(day, QTime(hour, minute)); }

// Amounts are in hundredths, so 100'00 is 100 of the currency. The id also serves as the title in
// the texts: a bill with the id "Rent" is worded "Rent: ...". A null time means the bill names no
// hour of its day.
ScheduledPayment billDue(const QString& id, const QDate& due, std::optional<QString> time, QList<int> hours,
                         qint64 amount = 100'00, const QString& currency = QStringLiteral("UZS")) {
    // Designated initializers must follow the order in which the options are declared; an option
    // left out keeps its default.
    return billOf(id, due, {.amount = amount, .remindHours = std::move(hours), .time = std::move(time), .currency = currency});
}

// A bill with no time, or with one that does not parse, is due at 09:00: three hours before gives
// 06:00 for "noTime", one hour before gives 08:00 for "badTime". "past" is dropped because 09:00
// on the 10th is before noon, and "far" because it is due twenty days ahead.
TEST(BillReminderPlan, remindsHoursBeforeTheDueMomentWithinTwoWeeks) {
    const QDateTime now = local(kDay, 12);
    const QList<ScheduledPayment> bills = {
        billDue("evening", kDay.addDays(2), QStringLiteral("18:30"), {24, 1}),
        billDue("noTime", kDay.addDays(1), std::nullopt, {3}),
        billDue("badTime", kDay.addDays(1), QStringLiteral("xx:yy"), {1}),
        billDue("past", kDay, QStringLiteral("10:00"), {1}),
        billDue("far", kDay.addDays(20), std::nullopt, {1}),
    };
    // Each hour of a bill is an entry of its own, so "evening" with {24, 1} appears twice.
    QList<std::pair<QString, QDateTime>> got;
    for (const BillReminder& r : billReminderPlan(bills, now)) got.append({r.bill.id, r.when});
    // The plan is in order of time, not in order of the bills: "evening" comes first in the input
    // but its earliest reminder, 24 hours before 18:30 on the 12th, is later than both reminders
    // on the morning of the 11th.
    const QList<std::pair<QString, QDateTime>> want = {
        {"noTime", local(kDay.addDays(1), 6)},
        {"badTime", local(kDay.addDays(1), 8)},
        {"evening", local(kDay.addDays(1), 18, 30)},
        {"evening", local(kDay.addDays(2), 17, 30)},
    };
    EXPECT_EQ(got, want);
    // The same bill gave two reminders above, so the paying entry alone is what silences it.
    ScheduledPayment paid = bills[0];
    paid.paidEntryId = QStringLiteral("entry");
    EXPECT_TRUE(billReminderPlan({paid}, now).isEmpty());
}

// New York's clocks skip 02:00 to 03:00 on 10 March 2024: a bill due at 02:30
// is due at 03:30 that day, and its reminder an hour before is still planned.
TEST(BillReminderPlan, aBillDueInTheHourASpringChangeSkipsIsStillReminded) {
    // Set before any date and time is built, because local times are resolved in the zone in
    // force.
    ScopedZone zone("America/New_York");
    const QDate spring(2024, 3, 10);
    const QDateTime now = local(spring.addDays(-1), 12);
    const QList<BillReminder> plan =
        billReminderPlan({billDue("skipped", spring, QStringLiteral("02:30"), {1})}, now);
    ASSERT_EQ(plan.size(), 1);
    // Compared in UTC because the dial misleads here: 03:30 EDT is 07:30 UTC, and one elapsed hour
    // earlier is 06:30 UTC, which the clocks show as 01:30 EST.
    EXPECT_EQ(plan[0].when.toUTC(), QDateTime(spring, QTime(6, 30), Qt::UTC));  // 01:30 EST
}

// Personal reminders go out at 09:00, on the day before and on the day itself. A borrowing repaid
// in full gives none, and neither does an event 22 days ahead.
TEST(PersonalReminderPlan, remindsTheDayBeforeAndTheDayItself) {
    Borrowing borrowing;
    borrowing.lenderName = QStringLiteral("Anvar");
    borrowing.amount = 1000;
    borrowing.dueDate = kDay.addDays(1);
    Borrowing repaid = borrowing;
    repaid.repaid = 1000;
    PersonalItem farBirthday{"b", "event", "Onam", "birthday", QDate(1970, 6, 1), true};  // 22 days ahead
    PersonalItem leapBirthday{"leap", "event", "Aka", "birthday", QDate(2000, 2, 29), true};
    // Keeps the kind and the moment only, so a failure here says nothing about which borrowing or
    // event an entry belongs to.
    const auto kinds = [](const QList<PersonalPlanEntry>& plan) {
        QList<std::pair<PersonalReminderKind, QDateTime>> out;
        for (const PersonalPlanEntry& e : plan) out.append({e.kind, e.when});
        return out;
    };
    using K = PersonalReminderKind;
    // At 08:00 on the 10th the 09:00 of that day is still ahead, so the borrowing due on the 11th
    // gets both of its reminders.
    EXPECT_EQ(kinds(personalReminderPlan({borrowing, repaid}, {farBirthday}, local(kDay, 8))),
              (QList<std::pair<K, QDateTime>>{{K::borrowingTomorrow, local(kDay, 9)},
                                              {K::borrowingToday, local(kDay.addDays(1), 9)}}));
    // Two hours later the "tomorrow" reminder has passed and is left out rather than sent late;
    // the one for the due day stays.
    EXPECT_EQ(kinds(personalReminderPlan({borrowing}, {}, local(kDay, 10))),
              (QList<std::pair<K, QDateTime>>{{K::borrowingToday, local(kDay.addDays(1), 9)}}));
    // 29 February falls on 28 February in a common year.
    EXPECT_EQ(kinds(personalReminderPlan({}, {leapBirthday}, local(QDate(2023, 2, 20), 10))),
              (QList<std::pair<K, QDateTime>>{{K::eventTomorrow, local(QDate(2023, 2, 27), 9)},
                                              {K::eventToday, local(QDate(2023, 2, 28), 9)}}));
}

// The hours are passed in by the caller and the noun follows them, "24 hours" but "1 hour".
// Amounts lose their hundredths when worded: 500'000'00 reads as 500 000.
TEST(ReminderTexts, wordEachCurrencyAsItIs) {
    const ReminderTexts en = reminderTexts(L10nKind::en);
    EXPECT_EQ(en.billText(billDue("Rent", kDay, std::nullopt, {}, 500'000'00), 24),
              QStringLiteral("Rent: 500 000 so'm — due in 24 hours"));
    EXPECT_EQ(en.billText(billDue("Server", kDay, std::nullopt, {}, 20'00, QStringLiteral("USD")), 1),
              QStringLiteral("Server: 20 USD — due in 1 hour"));
    // The text names what is still owed, not what was borrowed: 300'00 less the 100'00 repaid
    // reads as 200.
    Borrowing borrowing;
    borrowing.lenderName = QStringLiteral("Anvar");
    borrowing.amount = 300'00;
    borrowing.repaid = 100'00;
    EXPECT_EQ(reminderTexts(L10nKind::uz).personalText(PersonalReminderKind::borrowingToday, borrowing),
              QStringLiteral("Bugun Anvarga 200 so'm qaytarish kerak"));
    EXPECT_EQ(en.personalText(PersonalReminderKind::eventToday, borrowing), QString());  // the wrong subject
    EXPECT_EQ(reminderTexts(L10nKind::ru).personalText(PersonalReminderKind::eventTomorrow,
                                                        PersonalItem{"i", "event", "Свадьба", "", std::nullopt, false}),
              QString::fromUtf8("Завтра: Свадьба 🎉"));
}

// A caller has one "no photo" answer to handle, for text that is not base64 and for a setting that
// holds nothing. Qt's base64 decoding skips foreign characters unless told to stop at errors, so
// broken text would otherwise come back as some bytes.
TEST(StoredPhoto, thatDoesNotDecodeIsNoPhoto) {
    EXPECT_EQ(decodeStoredPhoto(QStringLiteral("aGk=")), QByteArray("hi"));
    EXPECT_EQ(decodeStoredPhoto(QStringLiteral("%%% not base64")), std::nullopt);
    EXPECT_EQ(decodeStoredPhoto(QString()), std::nullopt);
}

// A notifications service that is ready and records what it is asked.
class RecordingNotifications : public LocalNotifications {
public:
    // Ids in the order of the calls, repeats included, so the count of one id tells how often its
    // range was cleared.
    QList<int> cancelled;
    // A cancel does not take anything out of this list. A test that books in several phases clears
    // it by hand before the next one.
    QList<LocalNotification> booked;
    // The starting -1 matches none of the booked ids, so nothing fails until a test sets it.
    int failAt = -1;  // the id whose booking fails
    bool ready = true;

    // The three answers are finished futures, so no waiting on the service itself is involved in
    // the tests that use this double.
    QFuture<bool> ensureReady() override { return QtFuture::makeReadyFuture(ready); }
    QFuture<void> cancel(int id) override {
        cancelled.append(id);
        return QtFuture::makeReadyFuture();
    }
    QFuture<void> schedule(const LocalNotification& n) override {
        // The failure travels in the future and is not thrown from the call, and a failed booking
        // is not recorded.
        if (n.id == failAt) return QtFuture::makeExceptionalFuture<void>(std::make_exception_ptr(std::runtime_error("busy")));
        booked.append(n);
        return QtFuture::makeReadyFuture();
    }
    // In booking order, which lets a test check that ids are handed out upwards from the start of
    // a range.
    QList<int> bookedIds() const {
        QList<int> ids;
        for (const LocalNotification& n : booked) ids.append(n.id);
        return ids;
    }
};

// Goes through the three kinds on one service: the morning plan, the bills and the personal dates.
// The recorded bookings are cleared between them so that each expectation sees its own kind.
TEST(ReminderNotificationsBooking, clearsEachRangeAndStopsAKindAtAFailure) {
    auto service = std::make_shared<RecordingNotifications>();
    ReminderNotifications notifications(service);
    const QList<PlannedReminder> plan = {{local(kDay, 9), 1, 0, 0, 100}, {local(kDay.addDays(1), 9), 1, 0, 0, 100},
                                         {local(kDay.addDays(2), 9), 1, 0, 0, 100}};
    // All seven ids of the range are cancelled although three are booked; otherwise the later days
    // of an earlier, longer plan would still ring.
    awaitUi(notifications.schedule(plan, reminderTexts(L10nKind::en)));
    EXPECT_EQ(service->cancelled.size(), 7);
    EXPECT_EQ(service->bookedIds(), (QList<int>{1000, 1001, 1002}));
    EXPECT_EQ(service->booked[0].body, QStringLiteral("1 overdue — 1 so'm"));

    // 70 future bill reminders: the first 60 by time.
    QList<ScheduledPayment> bills;
    // Due dates cycle over ten days while the hours grow, so the list is not in order of time:
    // bill 9 is reminded at 00:00 on 20 May, bill 10 already at 23:00 on 10 May. More than 60
    // reminders lie ahead of now, enough to fill the range 2000 to 2059, and the limit has to be
    // applied after sorting.
    for (int i = 0; i < 70; ++i) bills.append(billDue(QString::number(i), kDay.addDays(1 + i % 10), std::nullopt, {i}));
    service->booked.clear();
    awaitUi(notifications.scheduleBills(bills, reminderTexts(L10nKind::en), local(kDay, 0)));
    ASSERT_EQ(service->booked.size(), 60);
    EXPECT_EQ(service->booked.first().id, 2000);
    EXPECT_EQ(service->booked.last().id, 2059);
    EXPECT_TRUE(std::is_sorted(service->booked.cbegin(), service->booked.cend(),
                               [](const LocalNotification& a, const LocalNotification& b) { return a.when < b.when; }));

    service->booked.clear();
    // The second of three bookings fails. The first stays booked and the third is not tried, so
    // 3000 is the only id left, not 3000 and 3002.
    service->failAt = 3001;
    const QList<PersonalReminder> personal = {{local(kDay, 9), "a", std::nullopt},
                                              {local(kDay, 10), "b", std::nullopt},
                                              {local(kDay, 11), "c", std::nullopt}};
    awaitUi(notifications.schedulePersonal(personal, local(kDay, 8)));
    EXPECT_EQ(service->bookedIds(), QList<int>{3000});
}

// Readiness is asked before the range is cleared. Clearing first would take away the reminders
// already booked and leave nothing in their place.
TEST(ReminderNotificationsBooking, serviceNotReadyIsNeitherClearedNorBooked) {
    auto service = std::make_shared<RecordingNotifications>();
    service->ready = false;
    ReminderNotifications notifications(service);
    awaitUi(notifications.schedule({{local(kDay, 9), 1, 0, 0, 100}}, reminderTexts(L10nKind::en)));
    awaitUi(notifications.scheduleBills({billDue("rent", kDay.addDays(1), std::nullopt, {1})},
                                        reminderTexts(L10nKind::en), local(kDay, 8)));
    EXPECT_TRUE(service->cancelled.isEmpty());
    EXPECT_TRUE(service->booked.isEmpty());
}

// The app as composed, with a notifications service that records bookings.
class RebookTest : public LedgerUiFixture {
protected:
    // The same object is handed to the container by the override, so a test reads here what
    // rebookReminders did.
    std::shared_ptr<RecordingNotifications> m_service = std::make_shared<RecordingNotifications>();
    UserRole m_role = UserRole::owner;
    // The birthday is the 17th, two days after the fixture's clock, so both the day before and the
    // day are still ahead. Its id is also the last part of the photo's settings key in switchOn.
    PersonalItem m_event{"ev1", "event", "Onam", "birthday", QDate(1960, 3, 17), true};

    UserRole sessionRole() const override { return m_role; }
    std::vector<ProviderOverride> extraOverrides() override {
        // Due on 16 March at 18:00 with a two hour reminder, so it rings at 16:00. The day set
        // below is for the morning plan and the hours are for the bill's own reminder; the two are
        // booked in different id ranges.
        ScheduledPayment rent = billDue("rent", QDate(2024, 3, 16), QStringLiteral("18:00"), {2});
        rent.remindDaysBefore = {1};
        // A local copy, so that the lambda below captures the item itself and not the fixture.
        const PersonalItem event = m_event;
        return {overrideWithValue<LocalNotifications>(localNotificationsProvider, m_service),
                overrideWith(scheduledPaymentsProvider,
                             [rent](Ref&) {
                                 // The value is set before the controller is returned, so the
                                 // first read of the provider already finds the bills loaded.
                                 auto c = new AsyncController<QList<ScheduledPaymentView>>();
                                 c->setValue({{rent, QStringLiteral("Rent")}});
                                 return c;
                             }),
                overrideWith(datedItemsProvider, [event](Ref&) {
                    auto c = new AsyncController<QList<PersonalItem>>();
                    c->setValue({event});
                    return c;
                })};
    }
    // Writes to the store directly. A provider that has already read the flag keeps its old answer
    // until it is invalidated. The photo text is broken on purpose, to show that it costs the
    // picture and not the reminder.
    void switchOn() {
        awaitUi(container().read(settingsStoreProvider)->write(QStringLiteral("reminder_notifications"), "1"));
        awaitUi(container().read(settingsStoreProvider)->write(QStringLiteral("pref_photo_ev1"), "%% broken"));
    }
    // Both ends are included. Ids booked in two runs appear twice, since the recorder does not
    // drop them on a cancel.
    QList<int> idsBetween(int first, int last) const {
        QList<int> ids;
        for (int id : m_service->bookedIds()) {
            if (id >= first && id <= last) ids.append(id);
        }
        return ids;
    }
    void rebook() { awaitUi(rebookReminders(container(), L10nKind::en)); }
};

// "Daily reminder" off (as it starts): no morning plan and no dates, but the
// bill that asks to be reminded 2 hours before it is due is, as its form
// promises.
TEST_F(RebookTest, aBillsHourRemindersAreBookedWhileTheDailyReminderIsOff) {
    // The debt is five days overdue on 15 March, so there is something for a morning plan to say;
    // the empty range 1000 to 1006 is then due to the switch and not to a lack of debts.
    const Customer c = addCustomer(QStringLiteral("Aziz"));
    addDebt(c.id, 100'00, QDate(2024, 3, 1), DebtKind::qarz, QDate(2024, 3, 10));
    awaitUi(rebookReminders(container(), L10nKind::en));
    ASSERT_EQ(idsBetween(2000, 2059), QList<int>{2000});
    EXPECT_EQ(m_service->booked.size(), 1);
    // Two hours before 18:00 on the 16th.
    EXPECT_EQ(m_service->booked[0].when, QDateTime(QDate(2024, 3, 16), QTime(16, 0)));
    EXPECT_TRUE(idsBetween(1000, 1006).isEmpty());
    EXPECT_TRUE(idsBetween(3000, 3059).isEmpty());
}

TEST_F(RebookTest, ownerGetsThePlanBillsAndPersonalDatesDespiteABrokenPhoto) {
    const Customer c = addCustomer(QStringLiteral("Aziz"));
    addDebt(c.id, 100'00, QDate(2024, 3, 1), DebtKind::qarz, QDate(2024, 3, 10));
    switchOn();
    rebook();
    // Exactly two, for 09:00 on the 16th and on the 17th; a second round of bookings would make
    // four.
    ASSERT_TRUE(spinUntil([&] { return idsBetween(3000, 3059).size() == 2; }));
    EXPECT_FALSE(idsBetween(1000, 1006).isEmpty());
    EXPECT_EQ(idsBetween(2000, 2059), QList<int>{2000});
    EXPECT_EQ(idsBetween(3000, 3059).size(), 2);  // the day before and the day
    for (const LocalNotification& n : m_service->booked) {
        if (n.id >= 3000) {
            EXPECT_TRUE(n.image.isEmpty());
        }
    }
}

// Everything but the role is inherited, so the bill and the birthday are there to be booked and
// their absence is the role's doing.
class SellerRebookTest : public RebookTest {
protected:
    UserRole sessionRole() const override { return UserRole::seller; }
};

TEST_F(SellerRebookTest, sellerGetsTheDebtPlanOnly) {
    const Customer c = addCustomer(QStringLiteral("Aziz"));
    addDebt(c.id, 100'00, QDate(2024, 3, 1), DebtKind::qarz, QDate(2024, 3, 10));
    switchOn();
    rebook();
    ASSERT_TRUE(spinUntil([&] { return !idsBetween(1000, 1006).isEmpty(); }));
    // One range from 2000 to 3059 covers the bills and the personal dates together.
    EXPECT_TRUE(idsBetween(2000, 3059).isEmpty());
    for (const LocalNotification& n : m_service->booked) EXPECT_FALSE(n.body.contains(QStringLiteral("utility")));
}

// The Settings rows of the morning reminder: there only while the reminders
// are booked, and each change books them again with the new rule.
TEST_F(RebookTest, tuningShowsWhileBookingIsOnAndRebooksAfterEachChange) {
    // Due on 19 March, four days after the clock's day. With the starting offsets 0 and 1 it
    // counts as soon on the 18th only, and with 3 added on the 16th as well.
    const Customer c = addCustomer(QStringLiteral("Aziz"));
    addDebt(c.id, 100'00, QDate(2024, 3, 1), DebtKind::qarz, QDate(2024, 3, 19));
    auto* page = new QWidget(m_host.get());
    auto* tuning = new ReminderTuning(container(), page);
    page->show();
    // Waits for the flag to be loaded; without this the rows could be hidden merely because no
    // answer has come yet.
    ASSERT_TRUE(spinUntil([&] { return container().read(reminderNotificationsEnabledProvider)->state().hasValue(); }));
    EXPECT_FALSE(tuning->isVisible()) << "hidden while the flag is off";

    switchOn();
    // The flag was read above as off, and writing to the store does not go through this provider,
    // so it has to be told to read again.
    container().invalidate(reminderNotificationsEnabledProvider);
    ASSERT_TRUE(spinUntil([&] { return tuning->isVisible(); }));
    // The offsets ticked before any choice is made are 0 and 1.
    for (int offset : ReminderTuning::offsets()) EXPECT_EQ(tuning->chip(offset)->isChecked(), offset <= 1) << offset;
    EXPECT_TRUE(tuning->repeatSwitch()->isChecked());

    // Three days before: the part due on the 19th is counted as soon on the 16th.
    const QDateTime sixteenth(QDate(2024, 3, 16), QTime(9, 0));
    // The wording for one part due soon, in the language the app is using, since a rebook caused
    // by the widget may not be in English.
    const QString soon = texts::reminders::planSoon.in(AppL10n::of().kind(), 1);
    // Day, hour and wording must all match. The recorder keeps earlier bookings too, so the
    // negative check has to come before the click that makes it true.
    const auto soonOnSixteenth = [&] {
        return std::any_of(m_service->booked.cbegin(), m_service->booked.cend(), [&](const LocalNotification& n) {
            return n.id >= 1000 && n.id <= 1006 && n.when == sixteenth && n.body.contains(soon);
        });
    };
    // A rebook under the starting rule first. The check that something was booked keeps the "not
    // on the 16th" below from passing on an empty list.
    awaitUi(rebookReminders(container(), AppL10n::of().kind()));
    ASSERT_FALSE(m_service->booked.isEmpty());
    EXPECT_FALSE(soonOnSixteenth());
    // The click alone must lead to a new booking; the test does not call rebookReminders again.
    tuning->chip(3)->click();
    ASSERT_TRUE(spinUntil(soonOnSixteenth));
    EXPECT_TRUE(tuning->chip(3)->isChecked());
    // Stored as one text, the offsets in ascending order with commas between them.
    EXPECT_EQ(awaitUi(container().read(settingsStoreProvider)->read(QStringLiteral("pref_remind_days_before"))),
              QStringLiteral("0,1,3"));

    // Overdue parts once only: the days after the 19th count nothing more.
    const qsizetype before = m_service->cancelled.count(1000);
    tuning->repeatSwitch()->click();
    // Each booking of the morning plan clears its range from 1000 on, so one more cancel of that
    // id shows that a rebook has run.
    ASSERT_TRUE(spinUntil([&] { return m_service->cancelled.count(1000) > before; }));
    EXPECT_FALSE(container().read(reminderRepeatOverdueProvider)->state());
    EXPECT_EQ(awaitUi(container().read(settingsStoreProvider)->read(QStringLiteral("pref_remind_repeat_overdue"))),
              QStringLiteral("0"));
}

}  // namespace

namespace {

// A notifications service that keeps what is booked, as the desktop's does
// (a cancel takes a booking away), and whose first answers of readiness
// come late, as at a start while the kept bookings are still being read.
class KeepingNotifications : public LocalNotifications {
public:
    // Booking an id again replaces the old entry, and iteration runs by ascending id. The last
    // test relies on both: ids are given out in order of time, so the kept bills come out in the
    // plan's order.
    QMap<int, LocalNotification> kept;
    int slowAnswers = 0;  // how many of the next readiness answers come late

    QFuture<bool> ensureReady() override {
        if (slowAnswers <= 0) return QtFuture::makeReadyFuture(true);
        // Counted when readiness is asked, not when the answer arrives, so a test can see how far
        // a rebook has come while its answer is still pending.
        --slowAnswers;
        // Shared with the timer's lambda to outlive this call; a QPromise destroyed before it
        // finishes cancels its future.
        auto promise = std::make_shared<QPromise<bool>>();
        promise->start();
        // The answer comes from the event loop, so it arrives only while the test keeps the loop
        // turning.
        QTimer::singleShot(30, qApp, [promise] {
            promise->addResult(true);
            promise->finish();
        });
        return promise->future();
    }
    QFuture<void> cancel(int id) override {
        kept.remove(id);
        return QtFuture::makeReadyFuture();
    }
    QFuture<void> schedule(const LocalNotification& n) override {
        kept.insert(n.id, n);
        return QtFuture::makeReadyFuture();
    }
};

}  // namespace

// A start with the reminders on rebooks at once, when the bills may not be
// loaded yet, and again when they come. Whatever the hour of the start, the
// bills' reminders end up booked, each saying the hours left to the bill's
// due moment.
class StartRebookTest : public LedgerUiFixture {
protected:
    std::shared_ptr<KeepingNotifications> m_service = std::make_shared<KeepingNotifications>();
    // Null until the provider is first read, since the controller is made in the override below.
    AsyncController<QList<ScheduledPaymentView>>* m_bills = nullptr;

    std::vector<ProviderOverride> extraOverrides() override {
        return {overrideWithValue<LocalNotifications>(localNotificationsProvider, m_service),
                overrideWith(scheduledPaymentsProvider, [this](Ref&) {
                    m_bills = new AsyncController<QList<ScheduledPaymentView>>();
                    // The empty list plays the part of bills that have not been loaded.
                    m_bills->setValue({});
                    return m_bills;
                })};
    }
};

TEST_F(StartRebookTest, billRemindersAreBookedWhateverTheHourOfTheStart) {
    awaitUi(container().read(settingsStoreProvider)->write(QStringLiteral("reminder_notifications"), "1"));
    // Read for its effect: it builds the provider and with it m_bills.
    container().read(scheduledPaymentsProvider);
    ASSERT_NE(m_bills, nullptr);
    const QDate day(2024, 3, 15);
    QList<QTime> starts;
    for (int hour = 0; hour < 24; ++hour) starts << QTime(hour, 0);
    // Besides the full hours, two times shortly before 09:00 and the very minute the first bill is
    // due.
    starts << QTime(8, 35) << QTime(8, 59) << QTime(23, 59);
    for (const QTime& start : starts) {
        SCOPED_TRACE(start.toString(QStringLiteral("HH:mm")).toStdString());
        const QDateTime now(day, start);
        // Rebooking takes its time from this clock, and the expected plan below uses the same
        // moment.
        m_clock.set(now.toUTC());
        // Due that day at 23:59 or the next at 09:00 (no time): some of
        // their reminders are ahead at every hour.
        const QList<ScheduledPayment> bills = {
            billDue(QStringLiteral("today"), day, QStringLiteral("23:59"), {1, 3, 12}),
            billDue(QStringLiteral("tomorrow"), day.addDays(1), std::nullopt, {1, 3, 24}),
        };
        QList<ScheduledPaymentView> views;
        for (const ScheduledPayment& bill : bills) views.append({bill, std::nullopt});
        // Each round starts with no bills, no kept bookings and three late answers, so nothing
        // carries over from the hour before.
        m_bills->setValue({});
        m_service->kept.clear();
        m_service->slowAnswers = 3;

        // The start's rebook books with the bills not loaded yet, its answers
        // slow in coming; the bills come, and the rebook they cause.
        QFuture<void> first = rebookReminders(container(), L10nKind::en);
        // At most one left means that two late answers have been asked for, so the first rebook is
        // under way when the bills arrive.
        ASSERT_TRUE(spinUntil([&] { return m_service->slowAnswers <= 1; }));
        m_bills->setValue(views);
        QFuture<void> second = rebookReminders(container(), L10nKind::en);
        // The two runs overlap, and the first one saw no bills. Whichever of them ends last, its
        // clearing must not take away what the second has booked.
        awaitUi(second);
        awaitUi(first);
        ASSERT_TRUE(spinUntil([&] { return m_service->slowAnswers == 0; }));
        // Longer than the 30 ms of a late answer, so that a step still pending has time to do its
        // damage before the bookings are compared.
        QTest::qWait(100);

        QStringList want;
        // The pure plan gives the expectation, tested on its own above. The text is compared as
        // well as the moment, because it states the hours left and would show a reminder booked
        // with the wrong number.
        for (const BillReminder& r : billReminderPlan(bills, now)) {
            want << r.when.toString(Qt::ISODate) + QLatin1Char(' ') + reminderTexts(L10nKind::en).billText(r.bill, r.hours);
        }
        // Even at 23:59 the bill for the next morning still has its reminders at 06:00 and 08:00,
        // so an empty list would mean the comparison below proves nothing.
        ASSERT_FALSE(want.isEmpty());
        QStringList got;
        for (const LocalNotification& n : m_service->kept) {
            if (n.id >= 2000 && n.id <= 2059) got << n.when.toString(Qt::ISODate) + QLatin1Char(' ') + n.body;
        }
        EXPECT_EQ(got, want);
    }
}
