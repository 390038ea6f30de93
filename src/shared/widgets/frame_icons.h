#pragma once

#include <QColor>
#include <QPixmap>

namespace borvik {

// Line icons of the Settings, More and Security rows and the activity log.
enum class FrameIcon {
    pinPad, lockOpen, timer, chat, power, window, info, logOut, calendar, checklist, openBook, trophy, cake,
    banknotes, bell, barChart, receipt, wallet, people, history, wallpaper, gear, pencil, plusCircle, bin,
    restore, chevron, camera, quote, errorOutline,
};

QPixmap frameIconPixmap(FrameIcon icon, int size, const QColor& color, qreal devicePixelRatio = 2.0);

}  // namespace borvik
