/*
 * Draws the icons of the account and sync screens. Each known icon value is mapped to a fragment
 * of SVG, and lineIconPixmap adds the surrounding svg element, the colour and the line width. The
 * fragments therefore use the 24 x 24 grid and leave their line style to that function.
 */
#include "shared/widgets/account_icons.h"

#include "shared/widgets/app_icons.h"


namespace borvik {

namespace {

// Four icons start with this cloud and append their own mark, so a change of its shape has to
// leave room for all of the marks.
constexpr const char* kCloud = R"(<path d="M7 18.5h10.5a4 4 0 0 0 .6-7.95A6 6 0 0 0 6.6 9.6 4.5 4.5 0 0 0 7 18.5z"/>)";

QString svgBody(AccountIcon icon) {
    switch (icon) {
    case AccountIcon::visibility:
        return QStringLiteral(R"(<path d="M2 12s3.6-7 10-7 10 7 10 7-3.6 7-10 7S2 12 2 12z"/><circle cx="12" cy="12" r="3"/>)");
    case AccountIcon::visibilityOff:
        return QStringLiteral(R"(<path d="M2 12s3.6-7 10-7 10 7 10 7-3.6 7-10 7S2 12 2 12z"/><circle cx="12" cy="12" r="3"/>)"
                              R"(<path d="M3 3l18 18"/>)");
    case AccountIcon::alternateEmail:
        return QStringLiteral(R"(<circle cx="12" cy="12" r="3.5"/><path d="M15.5 12v1.5a2.5 2.5 0 0 0 5 0V12a8.5 8.5 0 1 0-3.3 6.7"/>)");
    case AccountIcon::cloudDone:
        return QLatin1String(kCloud) + QStringLiteral(R"(<path d="M9 13.5l2 2 4-4"/>)");
    case AccountIcon::cloudUpload:
        return QLatin1String(kCloud) + QStringLiteral(R"(<path d="M12 16v-5.5M9.5 13l2.5-2.5 2.5 2.5"/>)");
    case AccountIcon::cloudDownload:
        return QLatin1String(kCloud) + QStringLiteral(R"(<path d="M12 10.5V16M9.5 13.5l2.5 2.5 2.5-2.5"/>)");
    case AccountIcon::cloudOff:
        return QLatin1String(kCloud) + QStringLiteral(R"(<path d="M3 3l18 18"/>)");
    case AccountIcon::sync:
        return QStringLiteral(R"(<path d="M19 8a8 8 0 0 0-14 1M5 16a8 8 0 0 0 14-1"/><path d="M19 4v4h-4M5 20v-4h4"/>)");
    case AccountIcon::errorOutline:
        return QStringLiteral(R"(<circle cx="12" cy="12" r="9"/><path d="M12 7.5v5.5"/>)"
                              R"(<circle cx="12" cy="16.5" r="1.1" fill="currentColor" stroke="none"/>)");
    case AccountIcon::warning:
        return QStringLiteral(R"(<path d="M12 3.5L2.5 20h19z"/><path d="M12 10v4.5"/>)"
                              R"(<circle cx="12" cy="17.3" r="1" fill="currentColor" stroke="none"/>)");
    }
    // The switch has no default, so a compiler that checks enum switches can point out an icon
    // without a drawing; such a value ends up here.
    return {};
}

}  // namespace

// Keeps the default line width at all sizes, unlike appIconPixmap, which thins it from 48 up.
QPixmap accountIconPixmap(AccountIcon icon, int size, const QColor& color, qreal devicePixelRatio) {
    return lineIconPixmap(svgBody(icon), size, color, devicePixelRatio);
}

QIcon accountIconOf(AccountIcon icon, const QColor& color) {
    QIcon out;
    // Both pixmaps measure 24 logical pixels, from 24 and 48 device pixels, so QIcon has a sharp
    // one for normal and for double-density screens.
    out.addPixmap(accountIconPixmap(icon, 24, color, 1.0));
    out.addPixmap(accountIconPixmap(icon, 24, color, 2.0));
    return out;
}

}  // namespace borvik
