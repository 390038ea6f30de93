/*
 * Maps each icon to a fragment of SVG shapes and has lineIconPixmap draw it in the wanted size,
 * colour and pixel ratio. The fragments hold shapes alone, without an svg element, so they are no
 * use as documents by themselves. A new icon needs an enumerator and a case here.
 */
#include "shared/widgets/frame_icons.h"

#include "shared/widgets/app_icons.h"


namespace borvik {

namespace {

// 24 x 24 outlines drawn for these rows, in "currentColor".
const char* svgBody(FrameIcon icon) {
    // There is no default, so a compiler that checks enum switches can point out an icon without a
    // case.
    switch (icon) {
    case FrameIcon::pinPad:
        // Raw strings spare the escaping of the many quotes, and neighbouring literals join into
        // one text. The keys sit 6 units apart, at 6, 12 and 18 across and 5, 11 and 17 down.
        return R"(<circle cx="6" cy="5" r="1.3"/><circle cx="12" cy="5" r="1.3"/><circle cx="18" cy="5" r="1.3"/>)"
               R"(<circle cx="6" cy="11" r="1.3"/><circle cx="12" cy="11" r="1.3"/><circle cx="18" cy="11" r="1.3"/>)"
               R"(<circle cx="6" cy="17" r="1.3"/><circle cx="12" cy="17" r="1.3"/><circle cx="18" cy="17" r="1.3"/>)"
               R"(<circle cx="12" cy="22" r="1"/>)";
    case FrameIcon::lockOpen:
        // The shackle rises from the body's top edge at 10.5 on the left, and its arc ends at
        // 15.8, 5.8. That gap on the right is what makes the lock read as open.
        return R"(<rect x="4" y="10.5" width="16" height="10.5" rx="2"/><path d="M8 10.5V7a4 4 0 0 1 7.8-1.2"/>)"
               R"(<path d="M12 14.5v3"/>)";
    case FrameIcon::timer:
        return R"(<circle cx="12" cy="13.5" r="7.5"/><path d="M12 9.5v4l2.5 1.5"/><path d="M9.5 2.5h5"/>)";
    case FrameIcon::chat:
        return R"(<path d="M4 5h12a2 2 0 0 1 2 2v6a2 2 0 0 1-2 2H9l-4 3.5V15H4a2 2 0 0 1-2-2V7a2 2 0 0 1 2-2z"/>)"
               R"(<path d="M20 9h.5a1.5 1.5 0 0 1 1.5 1.5V16a1.5 1.5 0 0 1-1.5 1.5H20V20l-3-2.5h-4"/>)";
    case FrameIcon::power:
        // The flags "1 0" choose the long way round from 6.5 to 17.5, below the centre, which
        // leaves the top free for the upright stroke.
        return R"(<path d="M12 3v8"/><path d="M6.5 6.5a7.5 7.5 0 1 0 11 0"/>)";
    case FrameIcon::window:
        return R"(<rect x="3" y="4" width="18" height="16" rx="2"/><path d="M3 8.5h18"/>)";
    case FrameIcon::info:
        // Dot above, stem below; errorOutline has the same ring with the stem on top, so keep the
        // two apart when editing.
        return R"(<circle cx="12" cy="12" r="9"/><path d="M12 11v5.5"/><circle cx="12" cy="7.8" r="0.6"/>)";
    case FrameIcon::logOut:
        return R"(<path d="M14 4H6a2 2 0 0 0-2 2v12a2 2 0 0 0 2 2h8"/><path d="M10 12h11"/><path d="M17 8l4 4-4 4"/>)";
    case FrameIcon::calendar:
        return R"(<rect x="3" y="5" width="18" height="16" rx="2"/><path d="M3 10h18M8 3v4M16 3v4"/>)";
    case FrameIcon::checklist:
        // Ticks and lines both step down by 7, which keeps each tick level with its line.
        return R"(<path d="M3 6l2 2 3-3.5M3 13l2 2 3-3.5M3 20l2 2 3-3.5"/><path d="M11 7h10M11 14h10M11 21h10"/>)";
    case FrameIcon::openBook:
        return R"(<path d="M12 6.5C10 5 7 4.5 3 5v13c4-.5 7 0 9 1.5 2-1.5 5-2 9-1.5V5c-4-.5-7 0-9 1.5z"/>)"
               R"(<path d="M12 6.5v13"/>)";
    case FrameIcon::trophy:
        return R"(<path d="M7 4h10v5a5 5 0 0 1-10 0z"/><path d="M7 6H4v1.5A3.5 3.5 0 0 0 7.5 11"/>)"
               R"(<path d="M17 6h3v1.5a3.5 3.5 0 0 1-3.5 3.5"/><path d="M12 14v4M8 21h8M9.5 18h5"/>)";
    case FrameIcon::cake:
        return R"(<rect x="4" y="12" width="16" height="9" rx="1.5"/><path d="M4 16c2 1.5 4 1.5 5.3 0 1.4 1.5 4 1.5 5.4 0 1.3 1.5 3.3 1.5 5.3 0"/>)"
               R"(<path d="M12 12V8.5"/><path d="M12 3.5c1 1.2 1 2.5 0 3.2-1-.7-1-2 0-3.2z"/>)";
    case FrameIcon::banknotes:
        // The second note shows just its lower and right edges, so it seems to lie behind the
        // first.
        return R"(<rect x="2" y="5.5" width="16" height="11" rx="2"/><circle cx="10" cy="11" r="2.5"/>)"
               R"(<path d="M6 19.5h13a3 3 0 0 0 3-3V9"/>)";
    case FrameIcon::bell:
        return R"(<path d="M6 16v-5a6 6 0 0 1 12 0v5l1.5 2h-15z"/><path d="M10 20.5a2 2 0 0 0 4 0"/>)";
    case FrameIcon::barChart:
        // Lower-case v is a length and capital V a position: from the base at 20, "v-7" is 7 tall,
        // "V5" is 15 tall and "v-10" is 10 tall.
        return R"(<path d="M4 20h16"/><path d="M7 20v-7M12 20V5M17 20v-10"/>)";
    case FrameIcon::receipt:
        // The torn edge goes back in six steps of 2, from 18 to 6, so it must match the width of
        // 12 for the side to close upright.
        return R"(<path d="M6 2.5h12v19l-2-1.5-2 1.5-2-1.5-2 1.5-2-1.5-2 1.5z"/><path d="M9 7h6M9 11h6M9 15h4"/>)";
    case FrameIcon::wallet:
        return R"(<path d="M4 7h15a2 2 0 0 1 2 2v9a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2V6a2 2 0 0 1 2-2h11"/>)"
               R"(<path d="M21 11h-4a2 2 0 0 0 0 4h4"/>)";
    case FrameIcon::people:
        return R"(<circle cx="9" cy="8" r="3.5"/><path d="M2.5 20a6.5 6.5 0 0 1 13 0"/>)"
               R"(<circle cx="17" cy="9" r="2.5"/><path d="M17 14a5 5 0 0 1 4.5 5"/>)";
    case FrameIcon::history:
        return R"(<path d="M3.5 12a8.5 8.5 0 1 0 2.5-6"/><path d="M3 3.5v4h4"/><path d="M12 8v4.5l3 2"/>)";
    case FrameIcon::wallpaper:
        return R"(<rect x="3" y="4" width="18" height="16" rx="2"/><path d="M3 17l5-5 4 4 3-3 6 6"/>)"
               R"(<circle cx="16" cy="8.5" r="1.5"/>)";
    case FrameIcon::gear:
        // The path's d attribute runs on into the next literal, so these pieces cannot be
        // reordered. The spokes end on the outer ring: the top one at 2.5 + 3 = 5.5, which is 12 -
        // 6.5.
        return R"(<circle cx="12" cy="12" r="3"/><path d="M12 2.5v3M12 18.5v3M2.5 12h3M18.5 12h3)"
               R"(M5.3 5.3l2.1 2.1M16.6 16.6l2.1 2.1M5.3 18.7l2.1-2.1M16.6 7.4l2.1-2.1"/>)"
               R"(<circle cx="12" cy="12" r="6.5"/>)";
    case FrameIcon::pencil:
        return R"(<path d="M4 20l1-4.5L16 4.5a2.1 2.1 0 0 1 3 3L8 18.5z"/><path d="M14 7l3 3"/>)";
    case FrameIcon::plusCircle:
        return R"(<circle cx="12" cy="12" r="9"/><path d="M12 8v8M8 12h8"/>)";
    case FrameIcon::bin:
        return R"(<path d="M4 7h16"/><path d="M9.5 7V4.5h5V7"/><path d="M6 7l1 13.5h10L18 7"/>)";
    case FrameIcon::restore:
        // The arc and arrow of history mirrored about x = 12, without the clock hands: 3.5 becomes
        // 20.5 and 3 becomes 21.
        return R"(<path d="M20.5 12a8.5 8.5 0 1 1-2.5-6"/><path d="M21 3.5v4h-4"/>)";
    case FrameIcon::chevron:
        return R"(<path d="M9 5l7 7-7 7"/>)";
    case FrameIcon::camera:
        return R"(<path d="M4 8h3.5l2-2.5h5l2 2.5H20a1 1 0 0 1 1 1v9.5a1 1 0 0 1-1 1H4a1 1 0 0 1-1-1V9a1 1 0 0 1 1-1z"/>)"
               R"(<circle cx="12" cy="13" r="3.5"/>)";
    case FrameIcon::quote:
        // The dots carry their own fill, in the same currentColor as the lines, to come out solid.
        return R"(<path d="M5 17.5c0-4 1-7.5 5-10"/><circle cx="7" cy="16" r="2.8" fill="currentColor"/>)"
               R"(<path d="M14 17.5c0-4 1-7.5 5-10"/><circle cx="16" cy="16" r="2.8" fill="currentColor"/>)";
    case FrameIcon::errorOutline:
        return R"(<circle cx="12" cy="12" r="9"/><path d="M12 7.5v5.5"/><circle cx="12" cy="16.5" r="0.6"/>)";
    }
    // Reached just by a value that is none of the enumerators, such as a cast number.
    return "";
}

}  // namespace

QPixmap frameIconPixmap(FrameIcon icon, int size, const QColor& color, qreal devicePixelRatio) {
    // The fragments are plain ASCII, which Latin-1 covers; a character beyond Latin-1 would come
    // out garbled.
    return lineIconPixmap(QString::fromLatin1(svgBody(icon)), size, color, devicePixelRatio);
}

}  // namespace borvik
