/*
 * Turns a navigation icon into a pixmap by filling colours into an SVG template and rendering it
 * at the screen's pixel density. shapeOf supplies the markup with numbered markers, and
 * navIconPixmap replaces them, wraps the result in an svg element and paints it. Nothing is
 * cached, so each call parses and draws again.
 */
#include "shared/widgets/nav_icons.h"

#include <QPainter>
#include <QSvgRenderer>

namespace borvik {

namespace {

// 24 x 24 shapes; %1 is the colour, %2 the fill (the colour or "none").
const char* shapeOf(NavIcon icon) {
    // There is no default case, so compilers that check enum switches can report an icon added
    // without a shape. Each shape must fit the 24 by 24 view box.
    switch (icon) {
    case NavIcon::house:
        return R"(<path d="M3.5 10.5 12 3.5l8.5 7V20.5h-5.5v-6h-6v6H3.5z" fill="%2" stroke="%1" stroke-width="1.8" stroke-linejoin="round"/>)";
    case NavIcon::people:
        return R"(<circle cx="9" cy="8" r="3.2" fill="%2" stroke="%1" stroke-width="1.8"/>)"
               R"(<path d="M2.8 19.5c0-3.4 2.8-5.6 6.2-5.6s6.2 2.2 6.2 5.6z" fill="%2" stroke="%1" stroke-width="1.8" stroke-linejoin="round"/>)"
               R"(<circle cx="16.5" cy="8.5" r="2.6" fill="%2" stroke="%1" stroke-width="1.6"/>)"
               R"(<path d="M17 13.9c2.6.3 4.4 2.3 4.4 5.1h-3.6" fill="none" stroke="%1" stroke-width="1.6" stroke-linecap="round"/>)";
    case NavIcon::longReceipt:
        // %3 colours details drawn on top of the body, here the receipt's lines, which would
        // vanish in the filled form if they used %1.
        return R"(<path d="M5.5 2.8h13v18.4l-2.2-1.4-2.1 1.4-2.2-1.4-2.1 1.4-2.2-1.4-2.2 1.4z" fill="%2" stroke="%1" stroke-width="1.8" stroke-linejoin="round"/>)"
               R"(<path d="M8.5 8h7M8.5 11.5h7M8.5 15h4.5" stroke="%3" stroke-width="1.6" stroke-linecap="round"/>)";
    case NavIcon::wallet:
        return R"(<rect x="2.8" y="5.5" width="18.4" height="14" rx="2.5" fill="%2" stroke="%1" stroke-width="1.8"/>)"
               R"(<path d="M15 10.5h6.2v4H15a2 2 0 0 1 0-4z" fill="%3" stroke="%1" stroke-width="1.6"/>)"
               R"(<path d="M5 5.5 15.5 2.8l1 2.7" fill="none" stroke="%1" stroke-width="1.6" stroke-linejoin="round"/>)";
    case NavIcon::person:
        return R"(<circle cx="12" cy="8" r="4" fill="%2" stroke="%1" stroke-width="1.8"/>)"
               R"(<path d="M4 20.5c0-4 3.6-6.6 8-6.6s8 2.6 8 6.6z" fill="%2" stroke="%1" stroke-width="1.8" stroke-linejoin="round"/>)";
    case NavIcon::book:
        return R"(<path d="M12 6.2C10 4.6 7 4 3.5 4.3v14.5c3.5-.3 6.5.3 8.5 1.9 2-1.6 5-2.2 8.5-1.9V4.3C17 4 14 4.6 12 6.2z" fill="%2" stroke="%1" stroke-width="1.8" stroke-linejoin="round"/>)"
               R"(<path d="M12 6.2v14.5" stroke="%3" stroke-width="1.6"/>)";
    }
    // A value outside the enum gives an empty drawing, hence a fully transparent pixmap.
    return "";
}

}  // namespace

QPixmap navIconPixmap(NavIcon icon, bool filled, const QColor& color, int size, qreal devicePixelRatio) {
    const QString colour = color.name(QColor::HexRgb);
    // The inner strokes stand out against a filled shape by being cut out of it.
    const QString inner = filled ? QStringLiteral("#ffffff") : colour;
    QString shape = QString::fromLatin1(shapeOf(icon));
    // Replaced by name rather than with arg(), because some shapes, such as the house, have no %3.
    shape.replace(QLatin1String("%1"), colour)
        .replace(QLatin1String("%2"), filled ? colour : QStringLiteral("none"))
        .replace(QLatin1String("%3"), inner);
    const QString svg =
        QStringLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24">)") + shape + QStringLiteral("</svg>");
    QSvgRenderer renderer(svg.toUtf8());
    // Device pixels: size 24 at a ratio of 1.5 gives a 36 pixel square.
    const int pixels = qRound(size * devicePixelRatio);
    QPixmap pixmap(pixels, pixels);
    // A new QPixmap starts with undefined contents, so it is cleared before drawing.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    painter.end();
    // Set after painting, so the drawing covers raw pixels; the 36 pixel square then counts as 24
    // in layouts.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

}  // namespace borvik
