#pragma once

#include "features/shell/shell_destinations.h"

#include <QColor>
#include <QPixmap>

namespace borvik {

// The shell's icons, drawn from small vector shapes in the given colour;
// `filled` gives the selected form.
QPixmap shellIcon(ShellIcon icon, bool filled, const QColor& color, int size, qreal devicePixelRatio);

}  // namespace borvik
