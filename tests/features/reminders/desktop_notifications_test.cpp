/*
 * Follows a reminder from booking to click: the app holds bookings, showDue sends those whose time
 * the fake clock has reached over D-Bus, and a fake notification service records them and signals
 * the click back. The fixture brings up a private bus, then the service, the notifier and at last
 * the app, and takes them down in reverse. Tests move the clock by hand and spin the event loop,
 * because replies and store writes come asynchronously. Bookings are told apart by id: 1000 to
 * 1006 for debts, 2000 to 2059 for bills, 3000 to 3059 for dated events.
 */
#include "core/desktop/fake_platform.h"
#include "core/router/app_router.h"
#include "core/router/router_provider.h"
#include "core/state/engine_context_provider.h"
#include "core/utils/day_clock.h"
#include "data/local/settings_store.h"
#include "features/ledger/ledger_ui_support.h"
#include "features/reminders/held_notifications.h"
#include "features/reminders/presentation/reminder_gates.h"
#include "features/reminders/presentation/reminder_tuning.h"
#include "features/reminders/reminder_notifications.h"
#include "features/reminders/reminder_providers.h"
#include "features/reminders/reminder_sources.h"
#include "features/sync/sync_providers.h"
#include "l10n/texts/settings_texts.h"
#include "plugins/freedesktop_notifier.h"
#include "shared/widgets/frame_tile.h"

#include <QCheckBox>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <gtest/gtest.h>

using namespace borvik;
using namespace borvik::testing;

namespace {

// The freedesktop notification service, as much of it as the app uses: it
// records each notification and answers with its own id.
class FakeNotificationDaemon : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Shown {
        QString app;
        QString title;
        QString body;
        QStringList actions;
    };
    QList<Shown> shown;
    bool refuse = false;  // answers Notify with an error

public Q_SLOTS:
    // The parameter types make up the D-Bus signature, so the unused ones must stay, unnamed, for
    // the call to find this slot.
    uint Notify(const QString& app, uint, const QString&, const QString& title, const QString& body,
                const QStringList& actions, const QVariantMap&, int) {
        if (refuse) {
            // An error reply sent here takes the place of the normal one, so the 0 returned below
            // never reaches the caller.
            sendErrorReply(QDBusError::Failed, QStringLiteral("too many notifications"));
            return 0;
        }
        shown.append({app, title, body, actions});
        // The id is the place in the list counted from 1: the first notification gets 1, and
        // clearing the list starts the count again.
        return uint(shown.size());
    }
    QStringList GetCapabilities() { return capabilities; }

public:
    QStringList capabilities{QStringLiteral("body"), QStringLiteral("actions")};

Q_SIGNALS:
    void ActionInvoked(uint id, const QString& action);
    void NotificationClosed(uint id, uint reason);
};

// A private session bus of this test's own, ended with it.
class PrivateBus {
public:
    // Each step that fails returns early and leaves m_address empty, which is how running() tells
    // the fixture to skip.
    PrivateBus() {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty()) return;
        // A bus of its own rules, without the machine's service files: a
        // notification daemon installed here must not start on it.
        if (!m_config.open()) return;
        // tmpdir lets the daemon pick a free socket name, so test runs side by side do not
        // collide. The own rule is needed for the fake service to claim its well-known name.
        m_config.write(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)");
        // Closing flushes the text to disk before the daemon reads it; the file itself stays until
        // m_config is destroyed.
        m_config.close();
        // Kept in the foreground, the daemon stays this process's child and kill() can end it. It
        // prints the address it chose to standard output, where it is read below.
        m_bus.start(daemon, {QStringLiteral("--config-file=") + m_config.fileName(), QStringLiteral("--nofork"),
                             QStringLiteral("--print-address")});
        if (!m_bus.waitForReadyRead(10000)) return;
        m_address = QString::fromUtf8(m_bus.readLine()).trimmed();
    }
    // Qt keeps connections by name for the whole process, and each test uses the same names again.
    // Left connected, the next test would be handed the connection to this dead bus.
    ~PrivateBus() {
        for (const QString& name : m_names) QDBusConnection::disconnectFromBus(name);
        m_bus.kill();
        m_bus.waitForFinished();
    }
    bool running() const { return !m_address.isEmpty(); }
    QDBusConnection connect(const QString& name) {
        m_names << name;
        return QDBusConnection::connectToBus(m_address, name);
    }

private:
    QTemporaryFile m_config;
    QProcess m_bus;
    QString m_address;
    QStringList m_names;
};

// Wall-clock time in the machine's zone, given as UTC for the fake clock. Bookings are written in
// local time, so the tests read the same in any time zone.
QDateTime bookedAt(const QDate& day, int hour, int minute = 0) { return QDateTime(day, QTime(hour, minute)).toUTC(); }

// The app as composed in a host whose notifier is the freedesktop one on a
// private bus where the notification service runs (or does not).
class DesktopNotificationsTest : public LedgerUiFixture {
protected:
    // Declared first and so destroyed last, after the service object and the engine whose plugin
    // uses a connection to it.
    PrivateBus m_bus;
    FakeNotificationDaemon m_daemon;
    std::unique_ptr<FakeEngineContext> m_engine;
    // Borrowed: the object is moved into the engine's plugin registrar, so this pointer is cleared
    // before the engine goes.
    FreedesktopNotifier* m_notifier = nullptr;
    UserRole m_role = UserRole::owner;
    bool m_serviceRuns = true;

    UserRole sessionRole() const override { return m_role; }
    std::vector<ProviderOverride> extraOverrides() override {
        ScheduledPayment rent;
        rent.id = QStringLiteral("rent");
        rent.title = QStringLiteral("Rent");
        // Amounts are in hundredths, so this is 500 000. A bill falls due at 09:00; 24 hours
        // before the 17th gives one reminder, on the 16th at 09:00.
        rent.amount = 500'000'00;
        rent.dueDate = QDate(2024, 3, 17);
        rent.remindHoursBefore = {24};
        // The last value makes the date come round each year, so the birthday from 1960 counts as
        // 18 March 2024.
        PersonalItem birthday{"ev1", "event", "Onam", "birthday", QDate(1960, 3, 18), true};
        return {bindEngineContext(m_engine.get()),
                // The onboarding flag stays unknown, which lets the router in.
                overrideWithValue(routerOnboardingSeenProvider, std::make_shared<std::optional<bool>>()),
                overrideWithValue(syncServiceProvider, std::make_shared<SyncServiceRef>()),
                overrideWith(scheduledPaymentsProvider,
                             [rent](Ref&) {
                                 auto c = new AsyncController<QList<ScheduledPaymentView>>();
                                 c->setValue({{rent, QStringLiteral("Rent")}});
                                 return c;
                             }),
                overrideWith(datedItemsProvider, [birthday](Ref&) {
                    auto c = new AsyncController<QList<PersonalItem>>();
                    c->setValue({birthday});
                    return c;
                })};
    }
    void SetUp() override {
        // Skipping leaves SetUp before the base is set up, yet gtest still calls TearDown, which
        // makes the same check.
        if (!m_bus.running()) GTEST_SKIP() << "no dbus-daemon to run a private bus";
        if (m_serviceRuns) {
            QDBusConnection daemonSide = m_bus.connect(QStringLiteral("notification-daemon"));
            // The object goes on the bus before the name is claimed, so nobody who sees the name
            // can call a path that is not there yet.
            ASSERT_TRUE(daemonSide.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &m_daemon,
                                                  QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
            ASSERT_TRUE(daemonSide.registerService(QStringLiteral("org.freedesktop.Notifications")));
        }
        // Must exist before the base SetUp, since extraOverrides passes its bare pointer on.
        m_engine = std::make_unique<FakeEngineContext>();
        // A second connection, apart from the service's, so calls really pass through the bus
        // although both ends live in one process.
        auto notifier = std::make_unique<FreedesktopNotifier>(m_bus.connect(QStringLiteral("app")));
        m_notifier = notifier.get();
        m_engine->plugins().registrarFor(QString::fromLatin1(DesktopNotifier::kName)).registerPlugin(std::move(notifier));
        // 08:00 on the 15th, local time.
        LedgerUiFixture::SetUp();
        m_clock.set(bookedAt(QDate(2024, 3, 15), 8));
        DayClock::instance().check();
    }
    void TearDown() override {
        if (!m_bus.running()) return;
        LedgerUiFixture::TearDown();
        m_notifier = nullptr;
        m_engine.reset();
    }

    std::shared_ptr<HeldNotifications> held() {
        return std::static_pointer_cast<HeldNotifications>(container().read(localNotificationsProvider));
    }
    QList<int> heldIds() {
        QList<int> ids;
        for (const LocalNotification& n : held()->held()) ids << n.id;
        return ids;
    }
    QList<int> heldIdsBetween(int first, int last) {
        QList<int> ids;
        for (int id : heldIds()) {
            if (id >= first && id <= last) ids << id;
        }
        return ids;
    }
    // No value means the key is absent, which the sign-out test tells apart from an emptied entry.
    std::optional<QString> stored(const QString& key) {
        return awaitUi(container().read(settingsStoreProvider)->read(key));
    }
    void addDueDebts() {
        const Customer aziz = addCustomer(QStringLiteral("Aziz"));
        addDebt(aziz.id, 100'000'00, QDate(2024, 3, 1), DebtKind::qarz, QDate(2024, 3, 16));
    }
};

TEST_F(DesktopNotificationsTest, theSwitchBooksEveryRangeAndClearsThemAll) {
    addDueDebts();
    auto* page = new QWidget(m_host.get());
    auto* toggle = new ReminderSwitch(container(), page);
    page->show();
    // click() does nothing on a disabled button, so the switch must first have learned that the
    // service answers.
    ASSERT_TRUE(spinUntil([&] { return toggle->toggle()->isEnabled(); })) << "the service is ready";
    EXPECT_FALSE(toggle->toggle()->isChecked());

    toggle->toggle()->click();
    ASSERT_TRUE(spinUntil([&] { return !heldIdsBetween(3000, 3059).isEmpty(); }));
    EXPECT_EQ(stored(QStringLiteral("reminder_notifications")), QStringLiteral("1"));
    EXPECT_TRUE(spinUntil([&] { return toggle->toggle()->isChecked(); }));
    // 09:00 today and on the next days; the bill a day before it is due; the
    // birthday the day before and the day itself.
    EXPECT_EQ(heldIdsBetween(1000, 1006).first(), 1000);
    // The rent reminder on the 16th at 09:00 and the two for 17 and 18 March all lie ahead of
    // 08:00 on the 15th, so none is dropped as past.
    EXPECT_EQ(heldIdsBetween(2000, 2059), QList<int>{2000});
    EXPECT_EQ(heldIdsBetween(3000, 3059), (QList<int>{3000, 3001}));

    toggle->toggle()->click();
    ASSERT_TRUE(spinUntil([&] { return heldIds().isEmpty(); })) << "all three ranges cleared";
    EXPECT_EQ(stored(QStringLiteral("reminder_notifications")), QStringLiteral("0"));
    EXPECT_TRUE(spinUntil([&] { return !toggle->toggle()->isChecked(); }));
}

TEST_F(DesktopNotificationsTest, eachBookingIsShownAtItsTimeOnceAndAClickIsReported) {
    addDueDebts();
    awaitUi(ReminderSwitch::switchTo(container(), true));
    ASSERT_TRUE(spinUntil([&] { return heldIdsBetween(1000, 1006).contains(1000); }));
    EXPECT_TRUE(m_daemon.shown.isEmpty()) << "nothing before its time";

    m_clock.set(bookedAt(QDate(2024, 3, 15), 9));
    held()->showDue();
    ASSERT_TRUE(spinUntil([&] { return m_daemon.shown.size() == 1; }));
    EXPECT_EQ(m_daemon.shown[0].app, QStringLiteral("Borvik"));
    EXPECT_EQ(m_daemon.shown[0].title, QStringLiteral("Borvik"));
    EXPECT_TRUE(m_daemon.shown[0].body.contains(QStringLiteral("100 000"))) << m_daemon.shown[0].body.toStdString();
    // default is the action key a service reports when the notification itself is clicked; without
    // it no click would come back.
    EXPECT_TRUE(m_daemon.shown[0].actions.contains(QStringLiteral("default")));

    // A rebook books the same morning again: it is not shown a second time.
    held()->schedule({1000, QStringLiteral("Borvik"), QStringLiteral("again"), QDateTime(QDate(2024, 3, 15), QTime(9, 0)), {}});
    held()->showDue();
    QTest::qWait(100);
    EXPECT_EQ(m_daemon.shown.size(), 1);

    QSignalSpy clicks(m_notifier, &DesktopNotifier::activated);
    // A D-Bus signal is lost on whoever is not yet listening, so the click is repeated every 50
    // ms, for about 2.5 seconds at most.
    for (int attempt = 0; attempt < 50 && clicks.isEmpty(); ++attempt) {
        Q_EMIT m_daemon.ActionInvoked(1, QStringLiteral("default"));
        QTest::qWait(50);
    }
    ASSERT_FALSE(clicks.isEmpty());
    // The service knew this notification as 1; the notifier turns that back into the app's own id,
    // 1000.
    EXPECT_EQ(clicks.first().at(0).toInt(), 1000);
}

TEST_F(DesktopNotificationsTest, aRefusedNotificationDoesNotStopTheNextOne) {
    m_daemon.refuse = true;
    auto notifications = held();
    awaitUi(notifications->ensureReady());
    notifications->schedule({2000, "Borvik", "rent", QDateTime(QDate(2024, 3, 15), QTime(8, 30)), {}});
    notifications->schedule({2001, "Borvik", "water", QDateTime(QDate(2024, 3, 15), QTime(8, 45)), {}});
    m_clock.set(bookedAt(QDate(2024, 3, 15), 8, 30));
    notifications->showDue();
    // The refusal must be answered before refuse is cleared below, or the rent call could still
    // get through.
    QTest::qWait(200);
    m_daemon.refuse = false;
    m_clock.set(bookedAt(QDate(2024, 3, 15), 8, 45));
    notifications->showDue();
    ASSERT_TRUE(spinUntil([&] { return m_daemon.shown.size() == 1; }));
    EXPECT_EQ(m_daemon.shown[0].body, QStringLiteral("water"));
}

// Around the shell: the new day is booked once it comes, and a click on a
// reminder brings the window up on the reminders.
TEST_F(DesktopNotificationsTest, theNewDayIsBookedAndAClickOpensTheReminders) {
    addDueDebts();
    awaitUi(ReminderSwitch::switchTo(container(), true));
    auto* scheduler = new ReminderScheduler(container(), new QWidget, m_host.get());
    scheduler->show();
    // Id 1000 is reused for the first morning of each rebooking, so only the time shows whether
    // the new day has been booked.
    const auto bookedFor = [&](const QDateTime& at) {
        for (const LocalNotification& n : held()->held()) {
            if (n.id == 1000 && n.when == at) return true;
        }
        return false;
    };
    // From 08:00 the first morning is today's; after 09:00 a new booking only comes with the next day.
    ASSERT_TRUE(spinUntil([&] { return bookedFor(QDateTime(QDate(2024, 3, 15), QTime(9, 0))); }));
    m_clock.set(bookedAt(QDate(2024, 3, 16), 0, 5));
    DayClock::instance().check();
    EXPECT_TRUE(spinUntil([&] { return bookedFor(QDateTime(QDate(2024, 3, 16), QTime(9, 0))); }));

    m_clock.set(bookedAt(QDate(2024, 3, 16), 9));
    held()->showDue();
    ASSERT_TRUE(spinUntil([&] { return !m_daemon.shown.isEmpty(); }));
    // The rent reminder falls at this same moment, so one or two may have arrived. The newest
    // one's id equals the list's length, and whichever that is, its click must open the same page.
    const uint shownId = uint(m_daemon.shown.size());
    m_engine->windowManager->hide();  // in the tray
    for (int attempt = 0; attempt < 50 && !m_engine->windowManager->visible; ++attempt) {
        Q_EMIT m_daemon.ActionInvoked(shownId, QStringLiteral("default"));
        QTest::qWait(50);
    }
    EXPECT_TRUE(m_engine->windowManager->visible);
    EXPECT_EQ(container().read(routerProvider)->location(), QStringLiteral("/reminders"));
}

// A bill's "&" or "<" reaches a service that reads markup in the body as
// text; a service without markup, and every summary, get it as it is.
TEST_F(DesktopNotificationsTest, aBodyIsEscapedForAServiceThatReadsMarkup) {
    // The title holds the same kinds of characters as the body to show that only the body is
    // escaped.
    const QString title = QStringLiteral("Borvik & <Co>");
    const QString body = QStringLiteral("Ijara & <svet> 5 < 7");
    // Markup comes first and plain second with the same notifier, so a capability answer
    // remembered from the first round would fail the second.
    const struct {
        const char* name;
        bool markup;
        QString body;
    } cases[] = {
        {"markup", true, QStringLiteral("Ijara &amp; &lt;svet&gt; 5 &lt; 7")},
        {"plain", false, body},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_daemon.capabilities = {QStringLiteral("body"), QStringLiteral("actions")};
        if (c.markup) m_daemon.capabilities << QStringLiteral("body-markup");
        m_daemon.shown.clear();
        awaitUi(m_notifier->show(7, title, body));
        ASSERT_EQ(m_daemon.shown.size(), 1);
        EXPECT_EQ(m_daemon.shown[0].body, c.body);
        EXPECT_EQ(m_daemon.shown[0].title, title);
    }
}

// The bookings are the session's: a seller's session on the owner's computer
// books none of the owner's, a sign-out ends them, and the next shop's
// session neither shows nor keeps them.
TEST_F(DesktopNotificationsTest, theBookingsEndWithTheirSession) {
    addDueDebts();
    awaitUi(ReminderSwitch::switchTo(container(), true));
    ASSERT_TRUE(spinUntil([&] { return !heldIdsBetween(3000, 3059).isEmpty(); }));
    // Held bookings are also written to the settings under a key per shop, texts included, which
    // is why the owner's birthday can be looked for there.
    ASSERT_TRUE(spinUntil([&] { return stored(QStringLiteral("booked@shop-1")).value_or(QString()).contains("Onam"); }));

    Session seller = ledgerSession(UserRole::seller);
    seller.user.id = QStringLiteral("user-2");
    m_auth->setValue(seller);
    rebookInBackground(container());
    ASSERT_TRUE(spinUntil([&] { return !heldIdsBetween(1000, 1006).isEmpty(); }));
    QTest::qWait(100);
    EXPECT_TRUE(heldIdsBetween(2000, 3059).isEmpty());
    EXPECT_TRUE(spinUntil([&] { return !stored(QStringLiteral("booked@shop-1")).value_or(QString()).contains("Onam"); }));

    m_auth->setValue(std::nullopt);
    // Signing out removes the key altogether; an empty list left under it would fail here.
    EXPECT_TRUE(spinUntil([&] { return !stored(QStringLiteral("booked@shop-1")).has_value(); }));
    m_auth->setValue(ledgerSession(UserRole::owner, QStringLiteral("shop-2")));
    awaitUi(held()->ensureReady());
    EXPECT_TRUE(held()->held().isEmpty());
    m_clock.set(bookedAt(QDate(2024, 3, 16), 10));
    held()->showDue();
    QTest::qWait(100);
    EXPECT_TRUE(m_daemon.shown.isEmpty());
}

class SellerNotificationsTest : public DesktopNotificationsTest {
protected:
    SellerNotificationsTest() { m_role = UserRole::seller; }
};

TEST_F(SellerNotificationsTest, aSellerIsBookedTheDebtPlanOnly) {
    addDueDebts();
    awaitUi(ReminderSwitch::switchTo(container(), true));
    ASSERT_TRUE(spinUntil([&] { return !heldIdsBetween(1000, 1006).isEmpty(); }));
    QTest::qWait(100);
    EXPECT_TRUE(heldIdsBetween(2000, 3059).isEmpty());
}

// A booking whose time passed while the app was closed or the machine slept
// is shown at the next start or wake-up, if it is of today, and only once.
TEST_F(DesktopNotificationsTest, aMissedBookingOfTodayIsShownOnceAcrossARestartAndASleep) {
    // The one store outlives each HeldNotifications below, as the settings on disk outlive a run
    // of the app.
    auto store = container().read(settingsStoreProvider);
    const QDate day(2024, 3, 15);
    {
        // A block is one run of the app: whatever the next block knows comes from the store.
        HeldNotifications app(m_notifier, store);
        awaitUi(app.ensureReady());
        app.schedule({1000, "Borvik", "this morning", QDateTime(day, QTime(9, 0)), {}});
        app.schedule({1001, "Borvik", "tomorrow", QDateTime(day.addDays(1), QTime(9, 0)), {}});
        app.schedule({1002, "Borvik", "after the nap", QDateTime(day, QTime(13, 0)), {}});
        QTest::qWait(50);  // kept once the bookings are done
    }  // the app ends at 08:00
    m_clock.set(bookedAt(day, 10));
    {
        HeldNotifications app(m_notifier, store);
        // ensureReady alone brings up the missed 09:00 booking, an hour late; no showDue is needed
        // at the start.
        awaitUi(app.ensureReady());
        ASSERT_TRUE(spinUntil([&] { return m_daemon.shown.size() == 1; }));
        EXPECT_EQ(m_daemon.shown[0].body, QStringLiteral("this morning"));
        // The machine sleeps from 12:00 to 15:00.
        m_clock.set(bookedAt(day, 15));
        app.showDue();
        ASSERT_TRUE(spinUntil([&] { return m_daemon.shown.size() == 2; }));
        EXPECT_EQ(m_daemon.shown[1].body, QStringLiteral("after the nap"));
        // Lets the record of what was shown reach the store before this run ends; otherwise the
        // next start could show it again.
        QTest::qWait(50);
    }
    {
        HeldNotifications app(m_notifier, store);  // started again the same day
        awaitUi(app.ensureReady());
        QTest::qWait(100);
        EXPECT_EQ(m_daemon.shown.size(), 2) << "nothing twice";
        EXPECT_EQ(app.held().size(), 1);
    }
    m_clock.set(bookedAt(day.addDays(2), 8));  // off for two days: yesterday's is let go
    {
        HeldNotifications app(m_notifier, store);
        awaitUi(app.ensureReady());
        QTest::qWait(100);
        EXPECT_EQ(m_daemon.shown.size(), 2);
        EXPECT_TRUE(app.held().isEmpty());
    }
}

TEST_F(DesktopNotificationsTest, aBillReminderShownLateCountsFromTheDueMoment) {
    auto store = container().read(settingsStoreProvider);
    const QDate day(2024, 3, 15);
    ScheduledPayment water;
    water.id = QStringLiteral("water");
    water.title = QStringLiteral("Water");
    water.amount = 150'000'00;
    water.dueDate = day;  // at 09:00
    water.remindHoursBefore = {3, 1};
    // Booked at 05:00 for 06:00 and 08:00; the app is closed until the start.
    const struct {
        // The start time. What remains until 09:00 is rounded up to whole hours, so 07:30 leaves
        // an hour and a half and reads 2 hours.
        int hour, minute;
        const char* shown;  // none: not shown
        // Before 08:00 the second reminder still waits; from then on both have fallen due and none
        // is left.
        int stillHeld;
    } cases[] = {
        {6, 0, "Water: 150 000 so'm — due in 3 hours", 1},
        {7, 30, "Water: 150 000 so'm — due in 2 hours", 1},
        {8, 0, "Water: 150 000 so'm — due in 1 hour", 0},
        // Under an hour it counts minutes: "1 hour" a minute before is untrue.
        {8, 30, "Water: 150 000 so'm — due in 30 minutes", 0},
        {8, 59, "Water: 150 000 so'm — due in 1 minute", 0},
        {9, 0, nullptr, 0},
        {11, 0, nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QTime(c.hour, c.minute).toString(QStringLiteral("HH:mm")).toStdString());
        // A shop key for each case keeps its bookings apart in the shared store.
        const QString shop = QStringLiteral("shop-%1-%2").arg(c.hour).arg(c.minute);
        m_clock.set(bookedAt(day, 5));
        {
            auto app = std::make_shared<HeldNotifications>(m_notifier, store, shop);
            ReminderNotifications booking(app);
            awaitUi(booking.scheduleBills({water}, reminderTexts(L10nKind::en), bookedAt(day, 5).toLocalTime()));
            ASSERT_EQ(app->held().size(), 2);
            QTest::qWait(50);  // kept once the bookings are done
        }
        m_daemon.shown.clear();
        m_clock.set(bookedAt(day, c.hour, c.minute));
        HeldNotifications app(m_notifier, store, shop);
        awaitUi(app.ensureReady());
        // From 09:00 the bill is due and "due in" would be untrue, so the late reminders are let
        // go unshown.
        if (c.shown) {
            ASSERT_TRUE(spinUntil([&] { return !m_daemon.shown.isEmpty(); }));
            QTest::qWait(100);
            ASSERT_EQ(m_daemon.shown.size(), 1) << "the reminders fallen due together read alike: once";
            EXPECT_EQ(m_daemon.shown[0].body.toStdString(), std::string(c.shown));
        } else {
            QTest::qWait(100);
            EXPECT_TRUE(m_daemon.shown.isEmpty());
        }
        EXPECT_EQ(app.held().size(), c.stillHeld);
    }
}

class NoNotificationServiceTest : public DesktopNotificationsTest {
protected:
    // The bus has no service files either, so nothing is started when the app calls the missing
    // name.
    NoNotificationServiceTest() { m_serviceRuns = false; }
};

TEST_F(NoNotificationServiceTest, theSwitchStaysOffAndDisabledWithTheNote) {
    addDueDebts();
    // Reminders were on before, so the switch must go by the service and not by the stored
    // setting.
    awaitUi(container().read(settingsStoreProvider)->write(QStringLiteral("reminder_notifications"), "1"));
    auto* page = new QWidget(m_host.get());
    auto* toggle = new ReminderSwitch(container(), page);
    page->show();
    EXPECT_FALSE(awaitUi(held()->ensureReady()));
    QTest::qWait(100);
    EXPECT_FALSE(toggle->toggle()->isEnabled());
    EXPECT_FALSE(toggle->toggle()->isChecked());
    ASSERT_NE(toggle->findChild<FrameTile*>(), nullptr);
    EXPECT_EQ(toggle->findChild<FrameTile*>()->subtitle(), texts::settings::notificationsUnavailable());
    // Even a rebooking asked for directly, with the setting on, must hold nothing without a
    // service.
    awaitUi(rebookReminders(container(), L10nKind::en));
    QTest::qWait(100);
    EXPECT_TRUE(heldIds().isEmpty());
}

}  // namespace

#include "desktop_notifications_test.moc"
