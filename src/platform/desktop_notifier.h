#pragma once

#include "platform/platform_plugin.h"

#include <QFuture>
#include <QString>

namespace borvik {

// The desktop's notification service: it shows a notification at once and
// keeps none for later (the app holds its bookings and shows each at its
// time). Registered only where the platform has such a service at all;
// isReady() tells whether it answers now.
class BORVIK_PLATFORM_EXPORT DesktopNotifier : public PlatformPlugin {
    Q_OBJECT
public:
    static constexpr char kName[] = "desktop_notifier";
    using PlatformPlugin::PlatformPlugin;
    const char* kind() const final { return kName; }

    // Whether a notification service runs in this session now.
    virtual QFuture<bool> isReady() = 0;
    // Shows a notification now. `key` comes back in activated() when the
    // user clicks it. Fails when the service does not take it.
    virtual QFuture<void> show(int key, const QString& title, const QString& body) = 0;

Q_SIGNALS:
    // The user clicked the notification shown with `key`.
    void activated(int key);
};

} // namespace borvik
