#pragma once

#include "platform/platform_plugin.h"

#include <QList>
#include <QRect>
#include <QString>

namespace borvik {

struct ScreenInfo {
    QString name;
    QRect geometry;            // logical pixels
    QRect availableGeometry;   // without task bars and docks
    qreal logicalDpi = 96.0;
    qreal devicePixelRatio = 1.0;  // DPI / 96 on Windows, e.g. 1.5 at 150 %
    bool primary = false;
};

class BORVIK_PLATFORM_EXPORT ScreenInformation : public PlatformPlugin {
    Q_OBJECT
public:
    static constexpr char kName[] = "screen_information";
    using PlatformPlugin::PlatformPlugin;
    const char* kind() const final { return kName; }

    // The primary screen first.
    virtual QList<ScreenInfo> screens() const = 0;

Q_SIGNALS:
    void screensChanged();
};

} // namespace borvik
