/*
 * Draws a coloured pill and works out the size it needs. The size hints and the painting use the
 * same width and height helpers, so a chip given its hinted size has room for its whole text. The
 * widget's paint event goes through the static painter that other callers can use too. The debt
 * and overdue chips keep a value and give the base a callback that turns it into a look, run again
 * on a new value, language or theme.
 */
#include "shared/widgets/status_chip.h"

#include "core/theme/app_theme.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/shared_texts.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>

namespace borvik {

namespace {

constexpr int kPadX = 8;
constexpr int kPadY = 3;
constexpr int kIconSize = 13;
constexpr int kIconGap = 4;

QFont chipFont() {
    QFont font(AppTheme::fontFamily());
    font.setPixelSize(12);
    font.setWeight(QFont::DemiBold);
    return font;
}

int chipHeight() { return QFontMetrics(chipFont()).height() + 2 * kPadY; }

// Rounded up, with a pixel to spare, so that a chip never cuts its own text.
int chipWidth(const ChipLook& look) {
    const qreal text = QFontMetricsF(chipFont()).horizontalAdvance(look.text);
    // With an icon, a text 40.2 px wide gives 16 + 17 + 41 + 1 = 75.
    return 2 * kPadX + (look.icon ? kIconSize + kIconGap : 0) + int(std::ceil(text)) + 1;
}

}  // namespace

StatusChip::StatusChip(QWidget* parent) : QWidget(parent) {
    // A layout may narrow the chip below its hint, down to minimumSizeHint(), but not stretch it.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void StatusChip::setLook(const ChipLook& look) {
    m_look = look;
    // A new text or icon can change the hint, so the layout has to ask again; update() alone would
    // repaint at the old size.
    updateGeometry();
    update();
}

QSize StatusChip::sizeHint() const { return {chipWidth(m_look), chipHeight()}; }
QSize StatusChip::minimumSizeHint() const { return {2 * kPadX + kIconSize, chipHeight()}; }

int StatusChip::paint(QPainter& painter, const QPointF& topLeft, const ChipLook& look, int maxWidth) {
    const int width = qMin(chipWidth(look), maxWidth);
    const QRectF box(topLeft, QSizeF(width, chipHeight()));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = look.color;
    fill.setAlphaF(0.12f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(box, 6, 6);
    qreal x = box.left() + kPadX;
    if (look.icon) {
        const QPixmap icon = appIconPixmap(*look.icon, kIconSize, look.color);
        painter.drawPixmap(QPointF(x, box.center().y() - kIconSize / 2.0), icon);
        x += kIconSize + kIconGap;
    }
    painter.setFont(chipFont());
    painter.setPen(look.color);
    // In a 75 px chip at x = 0 with an icon, the text runs from 25 to 67; a smaller maxWidth
    // shrinks this box and the text is elided.
    const QRectF textBox(x, box.top(), box.right() - kPadX - x, box.height());
    const QString text = QFontMetricsF(chipFont()).elidedText(look.text, Qt::ElideRight, textBox.width());
    painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft, text);
    painter.restore();
    return width;
}

void StatusChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, QPointF(0, (height() - chipHeight()) / 2.0), m_look, width());
}

void StatusChip::followLook(std::function<ChipLook()> source) {
    // Replacing one source with another adds no second pair of connections, which would refresh
    // the look twice per change.
    if (!m_source) {
        connect(AppL10n::notifier(), &L10nNotifier::changed, this, &StatusChip::refreshLook);
        connect(AppTheme::notifier(), &AppearanceNotifier::themeChanged, this, &StatusChip::refreshLook);
    }
    m_source = std::move(source);
    refreshLook();
}

void StatusChip::refreshLook() {
    if (m_source) setLook(m_source());
}

DebtStatusChip::DebtStatusChip(DebtStatus status, QWidget* parent) : StatusChip(parent), m_status(status) {
    // The callback reads m_status on each run, so setStatus() only has to store the value and
    // refresh.
    followLook([this] { return lookFor(m_status); });
}

void DebtStatusChip::setStatus(DebtStatus status) {
    m_status = status;
    refreshLook();
}

ChipLook DebtStatusChip::lookFor(DebtStatus status) {
    const ColorScheme& c = AppTheme::current().colors;
    switch (status) {
    case DebtStatus::open: return {texts::shared::statusOpen(), c.primary, std::nullopt};
    case DebtStatus::partial: return {texts::shared::statusPartial(), QColor(0xEA580C), std::nullopt};
    case DebtStatus::closed: return {texts::shared::statusClosed(), QColor(0x16A34A), std::nullopt};
    // Leaves the switch for the return below, which also covers a value outside the enumerators.
    case DebtStatus::cancelled: break;
    }
    return {texts::shared::statusCancelled(), c.outline, std::nullopt};
}

OverdueChip::OverdueChip(int daysOverdue, QWidget* parent) : StatusChip(parent), m_days(daysOverdue) {
    followLook([this] { return lookFor(m_days); });
}

void OverdueChip::setDays(int daysOverdue) {
    m_days = daysOverdue;
    refreshLook();
}

ChipLook OverdueChip::lookFor(int daysOverdue) {
    if (daysOverdue > 0) return {texts::shared::daysOverdue(daysOverdue), QColor(0xB91C1C), AppIcon::schedule};
    if (daysOverdue == 0) return {texts::shared::dueToday(), QColor(0xEA580C), AppIcon::schedule};
    // A negative distance is the days still left; qAbs of INT_MIN would overflow.
    const qint64 left = -qint64(daysOverdue);
    return {texts::shared::dueInDays(left), AppTheme::current().colors.outline, AppIcon::schedule};
}


}  // namespace borvik

#include "moc_status_chip.cpp"
