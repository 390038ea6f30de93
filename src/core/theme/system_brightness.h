#pragma once

#include "core/theme/app_theme.h"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <QVariant>

#include <optional>

namespace borvik {

/**
 * Whether the operating system asks apps for a light or a dark look, followed
 * while the app runs, so that the "system" theme mode switches with it.
 *
 * Linux: the desktop portal's "org.freedesktop.appearance" "color-scheme"
 * setting, read once and then followed through its change signal; without a
 * portal (or with "no preference"), the palette the platform gave at start.
 * Windows: "AppsUseLightTheme", read again whenever the platform reports a
 * theme change.
 *
 * @code
 *   SystemBrightness& system = SystemBrightness::instance();
 *   connect(&system, &SystemBrightness::changed, this, &Root::applyTheme);
 *   Brightness now = system.value();
 * @endcode
 */
class SystemBrightness : public QObject {
    Q_OBJECT
public:
    // The process's one instance. Its first use must come before the app
    // applies a palette of its own: the platform's palette is the fallback.
    static SystemBrightness& instance();

    Brightness value() const { return m_value; }
    // What the operating system asks for now (none: no preference). Emits
    // changed() when the value differs.
    void report(std::optional<Brightness> preferred);

    // Follows the portal on `bus`: reads the setting, then its changes.
    void followPortal(const QDBusConnection& bus);

    // The portal's "color-scheme" value, also wrapped in variants as older
    // portals send it: 1 dark, 2 light, anything else no preference.
    static std::optional<Brightness> fromPortalValue(const QVariant& value);

Q_SIGNALS:
    void changed();

private Q_SLOTS:
    void onPortalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    explicit SystemBrightness(Brightness fallback);
    bool eventFilter(QObject* watched, QEvent* event) override;

    Brightness m_fallback;
    Brightness m_value;
};

}  // namespace borvik
