/*
 * Paints a fixed-size square icon from the navigation icon set; the colour is read from the theme
 * at each paint, so a theme change needs only a repaint.
 */
#include "features/shell/book_mark.h"

#include "core/theme/app_theme.h"
#include "shared/widgets/nav_icons.h"

#include <QPainter>

namespace borvik {

BookMark::BookMark(int side, QWidget* parent) : QWidget(parent), m_side(side) {
    setFixedSize(side, side);
    connect(AppTheme::notifier(), &AppearanceNotifier::themeChanged, this, qOverload<>(&QWidget::update));
}

void BookMark::paintEvent(QPaintEvent*) {
    QPainter(this).drawPixmap(
        0, 0, navIconPixmap(NavIcon::book, false, AppTheme::current().colors.primary, m_side, devicePixelRatioF()));
}

}  // namespace borvik
