#pragma once

#include "domain/entities/personal.h"

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace borvik {

// The icons of the personal records, drawn like the app's shared icons:
// 24 x 24 outlines in one colour.
enum class PersonalIcon {
    checklist, openBook, trophy, cake,                     // the kinds
    circle, tickCircle, bookmark, bookPages, doubleTick,   // statuses
    flag, trophyFilled, star,
    checkBox, checkBoxTicked,                               // a plan's box
    handshake, repaid, tick, pencil, bin, person, phone, calendar, calendarTick,
};

PersonalIcon kindIcon(PersonalKind kind);
// A status outside the kinds' lists draws a plain circle.
PersonalIcon statusIcon(const QString& status);
QPixmap personalIconPixmap(PersonalIcon icon, int size, const QColor& color, qreal devicePixelRatio = 2.0);
QIcon personalIconOf(PersonalIcon icon, const QColor& color);

}  // namespace borvik
