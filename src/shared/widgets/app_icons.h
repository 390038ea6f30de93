#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace borvik {

// The app's own line icons, drawn from small SVGs in any colour.
enum class AppIcon {
    errorOutline,
    checkCircleOutline,
    infoOutline,
    payments,
    schedule,
    menuBook,
    wifiOff,
    notificationsActive,
    close,
    search,
    people,
    personAdd,
    add,
    arrowUp,
    arrowDown,
    receipt,
    history,
    event,
    wallet,
    moreVert,
    inventory,
    circleOutline,
    arrowBack,
    archive,
    unarchive,
    barChart,
    tableChart,
    print,
    save,
    refresh,
    uploadFile,
    smile,
    description,
};

// A square pixmap of `size` logical pixels for the current screen scale.
QPixmap appIconPixmap(AppIcon icon, int size, const QColor& color, qreal devicePixelRatio = 2.0);
// Draws the inner part of a 24 × 24 line icon (paths drawn with
// "currentColor") in `color`, `size` logical pixels wide. Every feature's
// own icon set draws through this one function.
QPixmap lineIconPixmap(const QString& svgBody, int size, const QColor& color, qreal devicePixelRatio,
                       qreal strokeWidth = 1.8);
QIcon appIconOf(AppIcon icon, const QColor& color);

}  // namespace borvik
