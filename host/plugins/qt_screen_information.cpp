/*
 * Reports the connected screens from Qt and passes on Qt's signals for added, removed and changed
 * primary screens as screensChanged. Each screens() call builds a new list, so nothing is cached
 * between changes.
 */
#include "plugins/qt_screen_information.h"

#include <QGuiApplication>
#include <QScreen>

namespace borvik {

QtScreenInformation::QtScreenInformation() {
    connect(qApp, &QGuiApplication::screenAdded, this, &ScreenInformation::screensChanged);
    connect(qApp, &QGuiApplication::screenRemoved, this, &ScreenInformation::screensChanged);
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, &ScreenInformation::screensChanged);
}

QList<ScreenInfo> QtScreenInformation::screens() const {
    QList<ScreenInfo> result;
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (const QScreen* screen : QGuiApplication::screens()) {
        ScreenInfo info;
        info.name = screen->name();
        info.geometry = screen->geometry();
        info.availableGeometry = screen->availableGeometry();
        info.logicalDpi = screen->logicalDotsPerInch();
        info.devicePixelRatio = screen->devicePixelRatio();
        info.primary = screen == primary;
        // The primary screen goes to the front and the others keep Qt's order: A, B, C with C as
        // primary becomes C, A, B.
        if (info.primary) {
            result.prepend(info);
        } else {
            result.append(info);
        }
    }
    return result;
}

} // namespace borvik

#include "moc_qt_screen_information.cpp"
