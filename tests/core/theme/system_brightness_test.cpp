/*
 * Tests how the desktop's light or dark setting reaches SystemBrightness: decoding the portal's
 * value, announcing changes, and following a portal over D-Bus. The last test starts a bus of its
 * own and puts a FakePortal on it, so the desktop that runs the test has no say. SystemBrightness
 * is a single shared instance, so tests begin by reporting a known state.
 */
#include "core/theme/system_brightness.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

namespace borvik {
namespace {

// Asks before it waits, so a condition that already holds costs nothing, and gives up after ten
// seconds instead of hanging the run.
bool processEventsUntil(const std::function<bool()>& done) {
    QDeadlineTimer deadline(10000);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

TEST(SystemBrightness, readsThePortalsColourScheme) {
    // The number counts, not its exact type: signed 2 works like unsigned 2, but the text "1" is
    // refused. Numbers other than 1 and 2 give no preference instead of an error.
    const struct {
        const char* what;
        QVariant value;
        std::optional<Brightness> expected;
    } cases[] = {
        {"prefer dark", QVariant(1u), Brightness::dark},
        {"prefer light", QVariant(2u), Brightness::light},
        {"no preference", QVariant(0u), std::nullopt},
        {"unknown value", QVariant(7u), std::nullopt},
        {"wrapped twice, as older portals send it", QVariant::fromValue(QDBusVariant(QVariant(1u))), Brightness::dark},
        {"signed number", QVariant(2), Brightness::light},
        {"text", QVariant(QStringLiteral("1")), std::nullopt},
        {"nothing", QVariant(), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SystemBrightness::fromPortalValue(c.value), c.expected) << c.what;
    }
}

TEST(SystemBrightness, announcesEachChangeOnceAndFallsBackWithoutAPreference) {
    SystemBrightness& system = SystemBrightness::instance();
    system.report(std::nullopt);
    const Brightness fallback = system.value();
    // What the fallback is can differ between machines, so the test takes its opposite; the first
    // report is then a real change everywhere.
    const Brightness other = fallback == Brightness::light ? Brightness::dark : Brightness::light;
    QSignalSpy changes(&system, &SystemBrightness::changed);

    system.report(other);
    system.report(other);
    EXPECT_EQ(system.value(), other);
    EXPECT_EQ(changes.count(), 1);
    system.report(std::nullopt);
    EXPECT_EQ(system.value(), fallback);
    // Losing the preference is announced too, because it moves the value back from other to the
    // fallback.
    EXPECT_EQ(changes.count(), 2);
}

// The desktop portal's settings interface, as much of it as the app uses.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // 1 is dark, so that is what a first Read finds.
    uint scheme = 1;

public Q_SLOTS:
    QDBusVariant Read(const QString& group, const QString& key) {
        if (group != QLatin1String("org.freedesktop.appearance") || key != QLatin1String("color-scheme")) {
            // Another setting is answered with an empty text, which decodes to no preference.
            return QDBusVariant(QVariant(QString()));
        }
        // One variant inside another, the doubled form from the table above, so the live path has
        // to unwrap it as well.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(scheme))));
    }

Q_SIGNALS:
    void SettingChanged(const QString& group, const QString& key, const QDBusVariant& value);
};

TEST(SystemBrightness, followsTheDesktopPortalOverDBus) {
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty()) {
        GTEST_SKIP() << "no dbus-daemon to run a private bus";
    }
    // A private bus of this test's own, ended with it.
    QProcess bus;
    // --nofork keeps the daemon as this process's child, so that kill() below ends it.
    // --print-address writes the address to standard output, where readLine() picks it up.
    bus.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    ASSERT_TRUE(bus.waitForReadyRead(10000)) << qPrintable(bus.errorString());
    const QString address = QString::fromUtf8(bus.readLine()).trimmed();

    QDBusConnection portalSide = QDBusConnection::connectToBus(address, QStringLiteral("fake-portal"));
    ASSERT_TRUE(portalSide.isConnected());
    FakePortal portal;
    // The object goes up before the service name, so whoever finds the name can already call it.
    ASSERT_TRUE(portalSide.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                          QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
    ASSERT_TRUE(portalSide.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));

    SystemBrightness& system = SystemBrightness::instance();
    // Starts from the opposite of the portal's dark; only an answer from the bus can then satisfy
    // the wait below.
    system.report(Brightness::light);
    QDBusConnection appSide = QDBusConnection::connectToBus(address, QStringLiteral("app"));
    system.followPortal(appSide);
    // Portal and app live in this one thread, so the portal can answer only while events are being
    // processed.
    EXPECT_TRUE(processEventsUntil([&] { return system.value() == Brightness::dark; })) << "read at start";

    // The bus learns of the app's interest in the signal on its own time; the
    // portal repeats its (unchanged) setting until the app has heard it.
    auto switchTo = [&](uint scheme, Brightness expected) {
        // Up to 50 rounds of 200 ms, about ten seconds in all. Repeats do no harm, as an unchanged
        // value is not a change.
        for (int attempt = 0; attempt < 50; ++attempt) {
            Q_EMIT portal.SettingChanged(QStringLiteral("org.freedesktop.appearance"),
                                         QStringLiteral("color-scheme"), QDBusVariant(QVariant(scheme)));
            QDeadlineTimer pause(200);
            while (system.value() != expected && !pause.hasExpired()) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                QThread::msleep(2);
            }
            if (system.value() == expected) return true;
        }
        return false;
    };
    // portal.scheme is still 1, so reading the setting again would give dark: light has to come
    // from the value in the signal.
    EXPECT_TRUE(switchTo(2u, Brightness::light)) << "switched to light";
    EXPECT_TRUE(switchTo(1u, Brightness::dark)) << "and back to dark";

    // Both connections are closed before the daemon is killed, so neither sees its bus vanish.
    QDBusConnection::disconnectFromBus(QStringLiteral("app"));
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
    bus.kill();
    bus.waitForFinished();
    // Takes the portal's last value out of the shared instance again.
    system.report(std::nullopt);
}

}  // namespace
}  // namespace borvik

#include "system_brightness_test.moc"
