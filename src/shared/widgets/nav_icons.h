#pragma once

#include <QColor>
#include <QPixmap>

namespace borvik {

// The icons of the shell's destinations and the product's book mark, named
// for what they show. A feature that registers a destination picks its icon here.
enum class NavIcon { house, people, longReceipt, wallet, person, book };

// Drawn from small vector shapes in the given colour; `filled` gives the
// selected form.
QPixmap navIconPixmap(NavIcon icon, bool filled, const QColor& color, int size, qreal devicePixelRatio);

}  // namespace borvik
