#pragma once

#include "domain/entities/cash_entities.h"

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace borvik {

// The icons of the cash book, drawn like the app's shared icons: 24 x 24
// outlines in one colour.
enum class CashIcon {
    income,        // an arrow to the south-west: money in
    expense,       // an arrow to the north-east: money out
    briefcase,
    bank,
    creditCard,
    banknotes,
    insights,
    trendingUp,
    trendingDown,
    chevronLeft,
    chevronRight,
    calendarRepeat,
    calendar,
    checkCircle,
    warning,
    clock,
    notes,
    person,
    work,
    receipt,
    tick,
    pencil,
    add,
    barChart,
    expandMore,
    expandLess,
    bolt,
    flame,
    waterDrop,
    phone,
    wifi,
    home,
    bin,
    tv,
    school,
};

QPixmap cashIconPixmap(CashIcon icon, int size, const QColor& color, qreal devicePixelRatio = 2.0);
QIcon cashIconOf(CashIcon icon, const QColor& color);
// The icon of a wallet's kind: banknotes, a card, a bank.
CashIcon walletIcon(AccountKind kind);

// The fill of the Income buttons: one dark green in both themes, so their
// white text stays legible where the theme's advance green is light.
inline QColor incomeButtonGreen() { return QColor(0x15, 0x80, 0x3D); }

}  // namespace borvik
