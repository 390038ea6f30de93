/*
 * Keeps one process-wide light or dark value in step with the platform's setting. The first call
 * of instance() seeds it from the application palette, then either reads the registry and installs
 * an event filter (Windows) or subscribes to the desktop portal over D-Bus. Both sources turn what
 * they read into an optional brightness and hand it to report(), the one place where the value
 * changes after construction and changed() is emitted.
 */
#include "core/theme/system_brightness.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QSettings>
#include <QWindow>

namespace borvik {

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kPortalSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kColorScheme = QStringLiteral("color-scheme");

Brightness paletteBrightness() {
    if (!qGuiApp) {
        return Brightness::light;
    }
    // The window background tells the look: on the 0 to 255 lightness scale 127 still counts as
    // dark and 128 as light.
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128 ? Brightness::dark
                                                                                 : Brightness::light;
}

#if defined(Q_OS_WIN)
std::optional<Brightness> registryBrightness() {
    const QSettings personalize(
        QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"),
        QSettings::NativeFormat);
    const QVariant value = personalize.value(QStringLiteral("AppsUseLightTheme"));
    if (!value.isValid()) {
        return std::nullopt;
    }
    return value.toInt() == 0 ? Brightness::dark : Brightness::light;
}
#endif

}  // namespace

SystemBrightness& SystemBrightness::instance() {
    // The lambda runs once, on the first call, so the source is set up a single time however often
    // the instance is asked for.
    static SystemBrightness* system = [] {
        auto* created = new SystemBrightness(paletteBrightness());  // lives for the process
#if defined(Q_OS_WIN)
        created->report(registryBrightness());
        // A filter on the application object sees the events of every object in the main thread,
        // so no window has to be registered by itself.
        if (qApp) {
            qApp->installEventFilter(created);
        }
#else
        // Only a bus that exists: asking for the session bus without one
        // starts a bus daemon that outlives the app.
        if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")) {
            created->followPortal(QDBusConnection::sessionBus());
        }
#endif
        return created;
    }();
    return *system;
}

SystemBrightness::SystemBrightness(Brightness fallback) : m_fallback(fallback), m_value(fallback) {}

void SystemBrightness::report(std::optional<Brightness> preferred) {
    // No preference goes back to the start-up palette, not to the last value: with a light
    // fallback and a dark value, an empty report switches to light and emits changed().
    const Brightness value = preferred.value_or(m_fallback);
    if (value == m_value) {
        return;
    }
    m_value = value;
    Q_EMIT changed();
}

std::optional<Brightness> SystemBrightness::fromPortalValue(const QVariant& value) {
    QVariant inner = value;
    // Unwraps as many variant layers as there are, so a value wrapped twice reads like a bare one.
    while (inner.metaType() == QMetaType::fromType<QDBusVariant>()) {
        inner = inner.value<QDBusVariant>().variant();
    }
    const int type = inner.metaType().id();
    // Checked before toInt(), which would also convert other types, such as the string "1", and
    // turn them into a preference.
    if (type != QMetaType::UInt && type != QMetaType::Int) {
        return std::nullopt;
    }
    const int scheme = inner.toInt();
    if (scheme == 1) {
        return Brightness::dark;
    }
    if (scheme == 2) {
        return Brightness::light;
    }
    return std::nullopt;
}

void SystemBrightness::followPortal(const QDBusConnection& bus) {
    if (!bus.isConnected()) {
        return;
    }
    // The slot is found by its signature, whose types must be known by name
    // before the first QDBusVariant is ever made.
    qRegisterMetaType<QDBusVariant>();
    // Subscribed before the read is sent, so a change made while the reply is under way is not
    // missed. The connection is copied because connect() is not const and the parameter is.
    const bool following =
        QDBusConnection(bus).connect(kPortalService, kPortalPath, kPortalSettings, QStringLiteral("SettingChanged"),
                                     this, SLOT(onPortalSettingChanged(QString, QString, QDBusVariant)));
    if (!following) {
        qWarning("the desktop portal's setting changes cannot be followed");
    }
    QDBusMessage read = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kPortalSettings,
                                                       QStringLiteral("Read"));
    read << kAppearance << kColorScheme;
    // Asynchronous: a slow or missing portal must not hold up start-up.
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection(bus).asyncCall(read), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<QVariant> reply = *call;
        // On an error reply the value stays as it is, and a later change signal can still set it.
        if (!reply.isError()) {
            report(fromPortalValue(reply.value()));
        }
    });
}

void SystemBrightness::onPortalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
    // The portal sends this signal for its other settings too, so both group and key must match.
    if (group == kAppearance && key == kColorScheme) {
        report(fromPortalValue(value.variant()));
    }
}

bool SystemBrightness::eventFilter(QObject* watched, QEvent* event) {
#if defined(Q_OS_WIN)
    // Several windows may get the event for one switch; report() ignores the repeats because the
    // value is then already equal.
    if (event->type() == QEvent::ThemeChange && qobject_cast<QWindow*>(watched)) {
        report(registryBrightness());
    }
#else
    Q_UNUSED(watched);
    Q_UNUSED(event);
#endif
    // The event is only observed; returning true would keep it from its receiver.
    return false;
}

}  // namespace borvik

#include "moc_system_brightness.cpp"
