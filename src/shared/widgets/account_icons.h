#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace borvik {

// The icons of the account and sync screens, drawn like the app's shared
// icons: 24 x 24 outlines in one colour.
enum class AccountIcon {
    visibility,
    visibilityOff,
    alternateEmail,
    cloudDone,
    cloudUpload,
    cloudOff,
    cloudDownload,
    sync,
    errorOutline,
    warning,
};

QPixmap accountIconPixmap(AccountIcon icon, int size, const QColor& color, qreal devicePixelRatio = 2.0);
QIcon accountIconOf(AccountIcon icon, const QColor& color);

}  // namespace borvik
