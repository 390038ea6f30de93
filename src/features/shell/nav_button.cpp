/*
 * Paints a navigation button entirely by hand, with one layout per style. paintEvent() draws the
 * Row form and returns early, or falls through to the Stacked form. Colours and font are read from
 * the current theme at each paint, so the theme signal only has to request a repaint. A click does
 * not change the selection: the owner of the button sets it through setSelected().
 */
#include "features/shell/nav_button.h"

#include "core/theme/app_theme.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace borvik {

NavButton::NavButton(NavIcon icon, Style style, QWidget* parent) : QAbstractButton(parent), m_icon(icon), m_style(style) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    connect(AppTheme::notifier(), &AppearanceNotifier::themeChanged, this, qOverload<>(&QWidget::update));
}

void NavButton::setSelected(bool selected) {
    if (m_selected != selected) {
        m_selected = selected;
        update();
    }
}

QSize NavButton::sizeHint() const {
    // The size does not depend on the label; text that does not fit is elided while painting.
    return m_style == Style::Row ? QSize(208, 48) : QSize(80, 64);
}

void NavButton::paintEvent(QPaintEvent*) {
    const ThemeData& theme = AppTheme::current();
    const ColorScheme& c = theme.colors;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor content = m_selected ? c.onSecondaryContainer : c.onSurfaceVariant;
    QFont font = AppTheme::current().textStyle(m_style == Style::Row ? TextStyleRole::labelLarge
                                                                      : TextStyleRole::labelMedium)
                     .font();
    font.setWeight(m_selected ? QFont::DemiBold : QFont::Medium);
    painter.setFont(font);
    const qreal dpr = devicePixelRatioF();

    if (m_style == Style::Row) {
        // Two pixels are left free above and below, so a 48 pixel row has a 44 pixel box and
        // neighbouring fills do not touch.
        const QRectF box = QRectF(rect()).adjusted(0, 2, 0, -2);
        QPainterPath path;
        path.addRoundedRect(box, 12, 12);
        if (m_selected || underMouse()) {
            QColor fill = c.secondaryContainer;
            // Hover uses the selection colour at 45% opacity, so it stays distinct from the
            // selected row.
            if (!m_selected) {
                fill.setAlphaF(0.45f);
            }
            painter.fillPath(path, fill);
        }
        if (hasFocus()) {
            QPainterPath ring;
            // A 2 pixel pen is centred on its path, so moving the path in by 1 keeps the ring
            // inside the box; the corner radius drops from 12 to 11 to match.
            ring.addRoundedRect(box.adjusted(1, 1, -1, -1), 11, 11);
            painter.strokePath(ring, QPen(c.primary, 2));
        }
        const int iconSize = 22;
        const QPixmap icon = navIconPixmap(m_icon, m_selected, content, iconSize, dpr);
        painter.drawPixmap(QPointF(16, box.center().y() - iconSize / 2.0), icon);
        painter.setPen(m_selected ? c.onSecondaryContainer : c.onSurface);
        // Text starts at 16 + 22 + 12 = 50 and stops 12 before the right edge: 146 pixels in a 208
        // pixel row.
        const QRectF textBox(16 + iconSize + 12, box.top(), box.width() - (16 + iconSize + 12) - 12, box.height());
        painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
                         painter.fontMetrics().elidedText(text(), Qt::ElideRight, int(textBox.width())));
        return;
    }

    const int iconSize = 24;
    // The pill is centred across the button: at a width of 80 it runs from 12 to 68, and
    // vertically from 6 to 38.
    const QRectF pill(width() / 2.0 - 28, 6, 56, 32);
    QPainterPath path;
    path.addRoundedRect(pill, 16, 16);
    if (m_selected) painter.fillPath(path, c.secondaryContainer);
    if (hasFocus()) painter.strokePath(path, QPen(c.primary, 2));
    painter.drawPixmap(QPointF(pill.center().x() - iconSize / 2.0, pill.center().y() - iconSize / 2.0),
                       navIconPixmap(m_icon, m_selected, content, iconSize, dpr));
    painter.setPen(m_selected ? c.onSurface : c.onSurfaceVariant);
    // The label takes what is left under the pill: at a height of 64 it starts at 40 and is 22
    // high.
    const QRectF textBox(2, pill.bottom() + 2, width() - 4, height() - pill.bottom() - 4);
    painter.drawText(textBox, Qt::AlignHCenter | Qt::AlignTop,
                     painter.fontMetrics().elidedText(text(), Qt::ElideRight, int(textBox.width())));
}

void NavButton::keyPressEvent(QKeyEvent* event) {
    // The auto-repeat check makes a held Enter click once. Other keys, Space included, go to the
    // base class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

}  // namespace borvik

#include "moc_nav_button.cpp"
