#include "shared/widgets/customer_avatar.h"

#include "core/theme/app_theme.h"

#include <QPainter>
#include <QPixmapCache>
#include <QTextBoundaryFinder>

#include <array>

namespace borvik {

namespace {
constexpr std::array<QRgb, 8> kPalette = {0x5C6BC0, 0x26A69A, 0xEF6C00, 0x8E24AA,
                                          0x43A047, 0x00838F, 0xD81B60, 0x6D4C41};
}

CustomerAvatar::CustomerAvatar(const QString& name, int radius, QWidget* parent)
    : QWidget(parent), m_name(name), m_radius(radius) {
    setFixedSize(2 * radius, 2 * radius);
}

void CustomerAvatar::setName(const QString& name) {
    m_name = name;
    update();
}

QString CustomerAvatar::initialOf(const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) return QStringLiteral("?");
    // One user-perceived character: a lone UTF-16 unit would split an emoji
    // (a surrogate pair) or drop a combining accent.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, trimmed);
    const qsizetype end = graphemes.toNextBoundary();
    return trimmed.left(end > 0 ? end : 1).toUpper();
}

QColor CustomerAvatar::colorOf(const QString& name) {
    if (name.isEmpty()) return QColor(kPalette[0]);
    quint64 sum = 0;
    for (const QChar unit : name) sum += unit.unicode();
    return QColor(kPalette[sum % kPalette.size()]);
}

QSize CustomerAvatar::sizeHint() const { return {2 * m_radius, 2 * m_radius}; }

QColor CustomerAvatar::inkOf(const QString& name, const ThemeData& theme) {
    const QColor color = colorOf(name);
    if (!theme.isDark()) return color;
    // The palette's mid tones sink into a dark surface: on it the initial
    // takes a light tint of the same hue.
    return QColor::fromHslF(color.hslHueF(), color.hslSaturationF(), 0.78f);
}

namespace {

void drawCustomerAvatar(QPainter& painter, const QRectF& rect, const QString& initial, const QColor& ink,
                        const QColor& fill) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(rect);
    QFont font(AppTheme::fontFamily());
    font.setPixelSize(qMax(1, qRound(0.8 * rect.width() / 2)));
    font.setWeight(QFont::Bold);
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(rect, Qt::AlignCenter, initial);
    painter.restore();
}

}  // namespace

void CustomerAvatar::paint(QPainter& painter, const QRectF& rect, const QString& name) {
    const ThemeData& theme = AppTheme::current();
    const QColor ink = inkOf(name, theme);
    QColor fill = colorOf(name);
    fill.setAlphaF(theme.isDark() ? 0.35f : 0.15f);
    const QString initial = initialOf(name);
    const QSize size = rect.size().toSize();
    if (painter.transform().type() > QTransform::TxTranslate || QSizeF(size) != rect.size() || size.isEmpty()) {
        drawCustomerAvatar(painter, rect, initial, ink, fill);
        return;
    }
    // A long list paints dozens of avatars a frame, and the raster engine
    // hands an antialiased circle's spans to other threads and waits for
    // them: each look is drawn once and then copied.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
    const QString key = QStringLiteral("customerAvatar/%1/%2/%3/%4x%5@%6/%7")
                            .arg(initial, ink.name(QColor::HexArgb), fill.name(QColor::HexArgb))
                            .arg(size.width())
                            .arg(size.height())
                            .arg(ratio)
                            .arg(AppTheme::fontFamily());
    QPixmap look;
    if (!QPixmapCache::find(key, &look)) {
        look = QPixmap(size * ratio);
        look.setDevicePixelRatio(ratio);
        look.fill(Qt::transparent);
        QPainter onLook(&look);
        drawCustomerAvatar(onLook, QRectF(QPointF(0, 0), QSizeF(size)), initial, ink, fill);
        onLook.end();
        QPixmapCache::insert(key, look);
    }
    painter.drawPixmap(rect.topLeft(), look);
}

void CustomerAvatar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, QRectF(rect()), m_name);
}

}  // namespace borvik

#include "moc_customer_avatar.cpp"
