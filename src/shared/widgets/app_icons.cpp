/*
 * Draws the app's line icons at run time from small SVG fragments. svgBody picks the fragment for
 * an icon, lineIconPixmap wraps it in a full SVG document, puts the colour in as text and renders
 * it to a transparent pixmap, and appIconOf collects several sizes into one QIcon. Nothing is
 * cached here, so each call parses and renders again.
 */
#include "shared/widgets/app_icons.h"

#include <QPainter>
#include <QSvgRenderer>

namespace borvik {

namespace {

// 24 x 24 outlines; "currentColor" becomes the requested colour.
const char* svgBody(AppIcon icon) {
    switch (icon) {
    case AppIcon::errorOutline:
        // The wrapper sets no fill and a stroke for all shapes, so a solid dot has to set its own
        // fill and switch the stroke off.
        return R"(<circle cx="12" cy="12" r="9"/><path d="M12 7.5v5.5"/>)"
               R"(<circle cx="12" cy="16.5" r="1.1" fill="currentColor" stroke="none"/>)";
    case AppIcon::checkCircleOutline:
        return R"(<circle cx="12" cy="12" r="9"/><path d="M8 12.5l3 3 5.5-6"/>)";
    case AppIcon::infoOutline:
        return R"(<circle cx="12" cy="12" r="9"/><path d="M12 11v5.5"/>)"
               R"(<circle cx="12" cy="7.8" r="1.1" fill="currentColor" stroke="none"/>)";
    case AppIcon::payments:
        return R"(<rect x="2" y="5.5" width="16" height="11" rx="2"/><circle cx="10" cy="11" r="2.5"/>)"
               R"(<path d="M6 19.5h13a3 3 0 0 0 3-3V9"/>)";
    case AppIcon::schedule:
        return R"(<circle cx="12" cy="12" r="9"/><path d="M12 7v5l3.5 2"/>)";
    case AppIcon::menuBook:
        return R"(<path d="M12 6.5C10 5 7 4.5 3 5v13c4-.5 7 0 9 1.5 2-1.5 5-2 9-1.5V5c-4-.5-7 0-9 1.5z"/>)"
               R"(<path d="M12 6.5v13"/>)";
    case AppIcon::wifiOff:
        return R"(<path d="M2 8.8a15 15 0 0 1 20 0"/><path d="M5 12.4a10 10 0 0 1 14 0"/>)"
               R"(<path d="M8.5 15.9a5 5 0 0 1 7 0"/>)"
               R"(<circle cx="12" cy="19.3" r="1.1" fill="currentColor" stroke="none"/><path d="M3 3l18 18"/>)";
    case AppIcon::notificationsActive:
        return R"(<path d="M6 16v-5a6 6 0 0 1 12 0v5l1.5 2h-15z"/><path d="M10 20.5a2 2 0 0 0 4 0"/>)"
               R"(<path d="M3 8.5a9 9 0 0 1 2.7-4.8"/><path d="M21 8.5a9 9 0 0 0-2.7-4.8"/>)";
    case AppIcon::close:
        // Capital letters in a path are absolute points and small ones are offsets: "M6 6l12 12"
        // runs from 6,6 to 18,18, and "M18 6L6 18" crosses it.
        return R"(<path d="M6 6l12 12M18 6L6 18"/>)";
    case AppIcon::search:
        return R"(<circle cx="10.5" cy="10.5" r="6"/><path d="M15 15l5.5 5.5"/>)";
    case AppIcon::people:
        return R"(<circle cx="9" cy="8" r="3.5"/><path d="M2.5 19.5a6.5 6.5 0 0 1 13 0"/>)"
               R"(<path d="M16 4.8a3.5 3.5 0 0 1 0 6.4M18 14a6.5 6.5 0 0 1 3.5 5.5"/>)";
    case AppIcon::personAdd:
        return R"(<circle cx="10" cy="8" r="3.5"/><path d="M3.5 19.5a6.5 6.5 0 0 1 13 0"/><path d="M19 7v6M16 10h6"/>)";
    case AppIcon::add:
        return R"(<path d="M12 5v14M5 12h14"/>)";
    case AppIcon::arrowUp:
        return R"(<path d="M12 19V5M6 11l6-6 6 6"/>)";
    case AppIcon::arrowDown:
        return R"(<path d="M12 5v14M6 13l6 6 6-6"/>)";
    case AppIcon::receipt:
        return R"(<path d="M6 3h12v18l-3-2-3 2-3-2-3 2z"/><path d="M9 8h6M9 12h6"/>)";
    case AppIcon::history:
        return R"(<path d="M4 12a8 8 0 1 0 2.3-5.6"/><path d="M4 4v4h4"/><path d="M12 8v4l3 2"/>)";
    case AppIcon::event:
        return R"(<rect x="3.5" y="5" width="17" height="15" rx="2"/><path d="M3.5 10h17M8 3v4M16 3v4"/>)";
    case AppIcon::wallet:
        return R"(<rect x="3" y="6" width="18" height="13" rx="2"/><path d="M16 12.5h2"/><path d="M5 6l10-3 1 3"/>)";
    case AppIcon::moreVert:
        // Dots at 5.5, 12 and 18.5 are 6.5 apart and centred on the middle of the grid.
        return R"(<circle cx="12" cy="5.5" r="1.2" fill="currentColor" stroke="none"/>)"
               R"(<circle cx="12" cy="12" r="1.2" fill="currentColor" stroke="none"/>)"
               R"(<circle cx="12" cy="18.5" r="1.2" fill="currentColor" stroke="none"/>)";
    case AppIcon::inventory:
        return R"(<path d="M3.5 7.5L12 3l8.5 4.5v9L12 21l-8.5-4.5z"/><path d="M3.5 7.5L12 12l8.5-4.5M12 12v9"/>)";
    case AppIcon::circleOutline:
        return R"(<circle cx="12" cy="12" r="8"/>)";
    case AppIcon::arrowBack:
        return R"(<path d="M19 12H5M11 6l-6 6 6 6"/>)";
    case AppIcon::archive:
        // Shares its box with unarchive; the two differ in the arrow alone, which runs from 11
        // down to 17 here and from 17 up to 11 there.
        return R"(<rect x="3" y="4" width="18" height="4.5" rx="1"/><path d="M4.5 8.5V19a1 1 0 0 0 1 1h13a1 1 0 0 0 1-1V8.5"/>)"
               R"(<path d="M12 11v6M9.5 14.5L12 17l2.5-2.5"/>)";
    case AppIcon::unarchive:
        return R"(<rect x="3" y="4" width="18" height="4.5" rx="1"/><path d="M4.5 8.5V19a1 1 0 0 0 1 1h13a1 1 0 0 0 1-1V8.5"/>)"
               R"(<path d="M12 17v-6M9.5 13.5L12 11l2.5 2.5"/>)";
    case AppIcon::barChart:
        return R"(<path d="M4 20h16"/><path d="M7 16v-5M12 16V6M17 16v-8"/>)";
    case AppIcon::tableChart:
        return R"(<rect x="3.5" y="4.5" width="17" height="15" rx="1.5"/><path d="M3.5 9.5h17M3.5 14.5h17M9.5 9.5v10"/>)";
    case AppIcon::print:
        return R"(<path d="M7 8V3.5h10V8"/><rect x="3.5" y="8" width="17" height="8" rx="1.5"/>)"
               R"(<path d="M7 13.5h10v7H7z"/>)";
    case AppIcon::save:
        return R"(<path d="M12 4v11M7.5 10.5L12 15l4.5-4.5"/><path d="M4.5 15.5v3a1.5 1.5 0 0 0 1.5 1.5h12a1.5 1.5 0 0 0 1.5-1.5v-3"/>)";
    case AppIcon::refresh:
        return R"(<path d="M19.5 12a7.5 7.5 0 1 1-2.2-5.3"/><path d="M19.5 4v4h-4"/>)";
    case AppIcon::uploadFile:
        // The first two paths, the sheet and its folded corner, are the same in description;
        // change them together.
        return R"(<path d="M6 3.5h8l4.5 4.5v12.5H6z"/><path d="M14 3.5V8h4.5"/><path d="M12 17.5v-6M9.5 14L12 11.5l2.5 2.5"/>)";
    case AppIcon::smile:
        return R"(<circle cx="12" cy="12" r="9"/><path d="M8.5 14.5a4.5 4.5 0 0 0 7 0"/>)"
               R"(<circle cx="9" cy="10" r="1" fill="currentColor" stroke="none"/>)"
               R"(<circle cx="15" cy="10" r="1" fill="currentColor" stroke="none"/>)";
    case AppIcon::description:
        return R"(<path d="M6 3.5h8l4.5 4.5v12.5H6z"/><path d="M14 3.5V8h4.5"/><path d="M9 12.5h6M9 16h6"/>)";
    }
    return "";
}

}  // namespace

// The fragment goes in as markup without escaping, so it must be well-formed SVG and not arbitrary
// text. The stroke width is in units of the 24-wide grid and so grows with the icon.
QPixmap lineIconPixmap(const QString& svgBody, int size, const QColor& color, qreal devicePixelRatio,
                       qreal strokeWidth) {
    // Both values go into one arg call, which fills the markers in a single pass; chained calls
    // would also replace a percent marker that came in with the fragment.
    QString svg = QStringLiteral(
                      R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" )"
                      R"(stroke="currentColor" stroke-width="%2" stroke-linecap="round" )"
                      R"(stroke-linejoin="round">%1</svg>)")
                      .arg(svgBody, QString::number(strokeWidth));
    // Done after the wrapping, so that the wrapper's stroke and a fragment's own fills both get
    // the colour. HexRgb drops the alpha, which the painter's opacity puts back: a red with alpha
    // 128 is written as #ff0000 and drawn at about half opacity.
    svg.replace(QStringLiteral("currentColor"), color.name(QColor::HexRgb));
    QSvgRenderer renderer(svg.toUtf8());
    // Size 20 at ratio 1.5 gives 30 device pixels. The lower bound of 1 matters because a pixmap
    // of size 0 is null and cannot be painted on.
    const int device = qMax(1, qRound(size * devicePixelRatio));
    QPixmap pixmap(device, device);
    // A new pixmap has undefined content, and the icon covers just part of it.
    pixmap.fill(Qt::transparent);
    {
        // The block ends the painter before the pixmap is changed and returned.
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(color.alphaF());
        renderer.render(&painter);
    }
    // Set after the drawing, so the painter worked in plain device pixels. From here on 48 device
    // pixels at ratio 2 count as 24 logical ones.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

// At size 24 the width 1.8 is 1.8 logical pixels; at 48 it would double to 3.6, while 1.4 gives
// 2.8.
QPixmap appIconPixmap(AppIcon icon, int size, const QColor& color, qreal devicePixelRatio) {
    // Large icons keep a lighter line, as drawn icons do.
    return lineIconPixmap(QString::fromLatin1(svgBody(icon)), size, color, devicePixelRatio, size >= 48 ? 1.4 : 1.8);
}

QIcon appIconOf(AppIcon icon, const QColor& color) {
    QIcon result;
    // At ratio 2 these become 32, 40, 48 and 96 device pixels, so QIcon can pick a near size; the
    // 48 one has the lighter line.
    for (const int size : {16, 20, 24, 48}) result.addPixmap(appIconPixmap(icon, size, color, 2.0));
    return result;
}

}  // namespace borvik
