/*
 * Turns a CashIcon value into something Qt can paint. A lookup gives the SVG elements of the icon,
 * lineIconPixmap renders them at the asked size, colour and pixel ratio, and cashIconOf gathers
 * several such pixmaps into one QIcon. The kind of an account is mapped to an icon value
 * separately, so a wallet goes through the same drawing path as the rest. Nothing is cached here:
 * each call renders again.
 */
#include "features/cash/presentation/cash_icons.h"

#include "shared/widgets/app_icons.h"

namespace borvik {

namespace {

// Gives only the inner elements, without an svg root. The pointers are to string literals, so they
// stay valid for the whole run and must not be freed. The switch has no default, which lets a
// compiler with switch warnings on point at a new enumerator that still needs a drawing.
const char* cashSvgBody(CashIcon icon) {
    switch (icon) {
    case CashIcon::income: return R"(<path d="M18 6L6 18M6 9v9h9"/>)";
    case CashIcon::expense: return R"(<path d="M6 18L18 6M9 6h9v9"/>)";
    case CashIcon::briefcase:
        return R"(<rect x="3" y="7" width="18" height="13" rx="2"/><path d="M9 7V5h6v2M3 12.5h18"/>)";
    case CashIcon::bank: return R"(<path d="M3 9.5L12 4l9 5.5zM5 10v7M9.5 10v7M14.5 10v7M19 10v7M3 20h18"/>)";
    case CashIcon::creditCard:
        return R"(<rect x="2.5" y="5.5" width="19" height="13" rx="2"/><path d="M2.5 10h19M6 15h4"/>)";
    case CashIcon::banknotes:
        // Adjacent raw strings are joined into one literal, so both lines belong to the same
        // drawing.
        return R"(<rect x="2" y="5.5" width="16" height="11" rx="2"/><circle cx="10" cy="11" r="2.5"/>)"
               R"(<path d="M6 19.5h13a3 3 0 0 0 3-3V9"/>)";
    case CashIcon::insights: return R"(<path d="M3 17l5-5 4 4 8-8"/><circle cx="20" cy="8" r="1.3"/>)";
    case CashIcon::trendingUp: return R"(<path d="M3 17l6-6 4 4 8-8M15 7h6v6"/>)";
    case CashIcon::trendingDown: return R"(<path d="M3 7l6 6 4-4 8 8M15 17h6v-6"/>)";
    case CashIcon::chevronLeft: return R"(<path d="M15 5l-7 7 7 7"/>)";
    case CashIcon::chevronRight: return R"(<path d="M9 5l7 7-7 7"/>)";
    case CashIcon::calendarRepeat:
        return R"(<rect x="3.5" y="5" width="17" height="15" rx="2"/><path d="M3.5 10h17M8 3v4M16 3v4"/>)"
               R"(<path d="M9 15a3 3 0 0 1 5.5-1.5M15 15a3 3 0 0 1-5.5 1.5"/>)";
    // The same frame as calendarRepeat without its two arcs; a change to the frame has to be made
    // in both.
    case CashIcon::calendar:
        return R"(<rect x="3.5" y="5" width="17" height="15" rx="2"/><path d="M3.5 10h17M8 3v4M16 3v4"/>)";
    case CashIcon::checkCircle: return R"(<circle cx="12" cy="12" r="9"/><path d="M8 12.5l2.7 2.7L16 9.5"/>)";
    case CashIcon::warning:
        // The dot sets its own fill and stroke, which win over inherited values, so it comes out
        // solid and not as an outline.
        return R"(<path d="M12 3.5L2.5 20h19z"/><path d="M12 10v4.5"/>)"
               R"(<circle cx="12" cy="17.3" r="1" fill="currentColor" stroke="none"/>)";
    case CashIcon::clock: return R"(<circle cx="12" cy="12" r="9"/><path d="M12 7v5l3.5 2"/>)";
    case CashIcon::notes: return R"(<path d="M4 6h16M4 11h16M4 16h10"/>)";
    case CashIcon::person: return R"(<circle cx="12" cy="8" r="4"/><path d="M4 20a8 8 0 0 1 16 0"/>)";
    case CashIcon::work:
        return R"(<rect x="3" y="7" width="18" height="13" rx="2"/><path d="M9 7V5h6v2"/>)";
    case CashIcon::receipt: return R"(<path d="M6 3h12v18l-3-2-3 2-3-2-3 2z"/><path d="M9 8h6M9 12h6"/>)";
    case CashIcon::tick: return R"(<path d="M5 12.5l4.5 4.5L19 7.5"/>)";
    case CashIcon::pencil: return R"(<path d="M4 20h4L19 9l-4-4L4 16z"/><path d="M13.5 6.5l4 4"/>)";
    case CashIcon::add: return R"(<path d="M12 5v14M5 12h14"/>)";
    case CashIcon::barChart: return R"(<path d="M5 20V11M10 20V5M15 20v-7M20 20V9M3 20h18"/>)";
    case CashIcon::expandMore: return R"(<path d="M6 9l6 6 6-6"/>)";
    case CashIcon::expandLess: return R"(<path d="M6 15l6-6 6 6"/>)";
    case CashIcon::bolt: return R"(<path d="M13 2.5L5 13.5h6l-1 8 8-11h-6z"/>)";
    case CashIcon::flame: return R"(<path d="M12 21a6 6 0 0 0 6-6c0-4-3-6-4-10-2 2-2.5 4-2 6-1.5-1-2.5-2-2.5-4C7 9 6 12 6 15a6 6 0 0 0 6 6z"/>)";
    case CashIcon::waterDrop: return R"(<path d="M12 3s6 7 6 11a6 6 0 0 1-12 0c0-4 6-11 6-11z"/>)";
    case CashIcon::phone: return R"(<rect x="7" y="2.5" width="10" height="19" rx="2"/><path d="M11 18.5h2"/>)";
    case CashIcon::wifi:
        return R"(<path d="M3 9a13 13 0 0 1 18 0M6 12.5a8.5 8.5 0 0 1 12 0M9 16a4 4 0 0 1 6 0"/>)"
               R"(<circle cx="12" cy="19" r="1" fill="currentColor" stroke="none"/>)";
    case CashIcon::home: return R"(<path d="M4 11l8-7 8 7v9h-5v-6H9v6H4z"/>)";
    case CashIcon::bin: return R"(<path d="M4 7h16M9 7V4h6v3M6 7l1 13h10l1-13"/>)";
    case CashIcon::tv: return R"(<rect x="3" y="6" width="18" height="12" rx="2"/><path d="M8 21h8M9 3l3 3 3-3"/>)";
    case CashIcon::school: return R"(<path d="M2.5 9L12 4.5 21.5 9 12 13.5zM6.5 11v5c3 2.5 8 2.5 11 0v-5"/>)";
    }
    // Reached only by a value outside the enumerators, such as a cast integer; the result is then
    // an empty drawing, not a null pointer.
    return "";
}

}  // namespace

QPixmap cashIconPixmap(CashIcon icon, int size, const QColor& color, qreal devicePixelRatio) {
    return lineIconPixmap(QString::fromLatin1(cashSvgBody(icon)), size, color, devicePixelRatio);
}

// The colour is fixed in the pixmaps, so an icon has to be built again when the theme colour
// changes.
QIcon cashIconOf(CashIcon icon, const QColor& color) {
    QIcon out;
    // With three sizes to choose from, QIcon can pick a close one for the place it is shown in and
    // scale less.
    for (const int size : {16, 20, 24}) out.addPixmap(cashIconPixmap(icon, size, color, 2.0));
    return out;
}

CashIcon walletIcon(AccountKind kind) {
    switch (kind) {
    case AccountKind::bank: return CashIcon::bank;
    case AccountKind::card: return CashIcon::creditCard;
    // Cash leaves the switch and shares the last return with unknown kinds, so banknotes are also
    // the fallback.
    case AccountKind::cash: break;
    }
    return CashIcon::banknotes;
}

}  // namespace borvik
