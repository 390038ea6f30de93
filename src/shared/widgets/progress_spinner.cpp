/*
 * Draws a turning three-quarter arc: a timer that runs between the show and hide events advances
 * the angle, and each repaint draws the arc from it.
 */
#include "shared/widgets/progress_spinner.h"

#include "core/theme/app_theme.h"

#include <QPainter>

namespace borvik {

ProgressSpinner::ProgressSpinner(int diameter, qreal stroke, QWidget* parent)
    : QWidget(parent), m_diameter(diameter), m_stroke(stroke) {
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer.setInterval(16);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // Eight degrees each 16 ms make a full turn in 45 ticks, about 0.72 s.
        m_angle = (m_angle + 8) % 360;
        update();
    });
}

void ProgressSpinner::setColor(const QColor& color) {
    m_color = color;
    update();
}

QSize ProgressSpinner::sizeHint() const { return {m_diameter, m_diameter}; }

void ProgressSpinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(m_color.isValid() ? m_color : AppTheme::current().colors.primary, m_stroke);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    // Half the stroke falls outside the arc's path: a 2.5 stroke needs 1.75.
    const qreal inset = m_stroke / 2 + 0.5;
    const QRectF r = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    // Qt counts sixteenths of a degree counterclockwise, so the negated angle turns clockwise.
    p.drawArc(r, -m_angle * 16, 270 * 16);
}

void ProgressSpinner::showEvent(QShowEvent* event) {
    m_timer.start();
    QWidget::showEvent(event);
}

void ProgressSpinner::hideEvent(QHideEvent* event) {
    m_timer.stop();
    QWidget::hideEvent(event);
}

}  // namespace borvik

#include "moc_progress_spinner.cpp"
