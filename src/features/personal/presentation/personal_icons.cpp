/*
 * Turns the icons of personal records into pixmaps and QIcons. A switch gives the SVG shapes of an
 * icon, and lineIconPixmap paints them at the size, colour and pixel ratio asked for. Two lookups
 * choose an icon for a record, one by its kind and one by its status text, and both fall back to a
 * plain icon instead of failing. The only data kept between calls is the constant status table.
 */
#include "features/personal/presentation/personal_icons.h"

#include "shared/widgets/app_icons.h"

namespace borvik {

namespace {

// Gives only the inner shapes, with no svg element around them, on the 24 x 24 grid. The switch
// has no default, so a compiler that warns about unhandled enumerators points here when
// PersonalIcon grows.
const char* personalSvgBody(PersonalIcon icon) {
    switch (icon) {
    case PersonalIcon::checklist: return R"(<path d="M4 6l1.5 1.5L8 5M4 12l1.5 1.5L8 11M4 18l1.5 1.5L8 17M11 6.5h9M11 12.5h9M11 18.5h9"/>)";
    case PersonalIcon::openBook:
        return R"(<path d="M12 6.5C10 5 7 4.5 3 5v13c4-.5 7 0 9 1.5 2-1.5 5-2 9-1.5V5c-4-.5-7 0-9 1.5zM12 6.5v13"/>)";
    case PersonalIcon::trophy:
        return R"(<path d="M7 4h10v5a5 5 0 0 1-10 0zM7 6H4a3 3 0 0 0 3 4M17 6h3a3 3 0 0 1-3 4M12 14v4M8 20h8"/>)";
    case PersonalIcon::cake:
        return R"(<path d="M4 20h16v-7a2 2 0 0 0-2-2H6a2 2 0 0 0-2 2zM4 15c2 1.5 4 1.5 5.3 0 1.4 1.5 4 1.5 5.4 0 1.3 1.5 3.3 1.5 5.3 0M12 11V8"/>)"
               R"(<path d="M12 3.5c1 1.2 1 2.5 0 3-1-.5-1-1.8 0-3z"/>)";
    case PersonalIcon::circle: return R"(<circle cx="12" cy="12" r="8.5"/>)";
    case PersonalIcon::tickCircle: return R"(<circle cx="12" cy="12" r="8.5"/><path d="M8 12.5l2.7 2.7L16 9.5"/>)";
    case PersonalIcon::bookmark: return R"(<path d="M6.5 3.5h11v17L12 16l-5.5 4.5z"/>)";
    case PersonalIcon::bookPages:
        return R"(<path d="M12 6.5C10 5 7 4.5 3 5v13c4-.5 7 0 9 1.5 2-1.5 5-2 9-1.5V5c-4-.5-7 0-9 1.5zM12 6.5v13M6 9h3M6 12h3M15 9h3M15 12h3"/>)";
    case PersonalIcon::doubleTick: return R"(<path d="M2.5 12.5l4 4 8-9M9.5 15.5l1 1 8-9"/>)";
    case PersonalIcon::flag: return R"(<path d="M5 21V4M5 4h11l-2 4 2 4H5"/>)";
    // The same outline as trophy, split in two paths so that the fill covers the cup alone. As one
    // filled path the open curves of the handles would be filled too.
    case PersonalIcon::trophyFilled:
        return R"(<path d="M7 4h10v5a5 5 0 0 1-10 0z" fill="currentColor"/><path d="M7 6H4a3 3 0 0 0 3 4M17 6h3a3 3 0 0 1-3 4M12 14v4M8 20h8"/>)";
    case PersonalIcon::star:
        return R"(<path d="M12 3.5l2.6 5.4 5.9.8-4.3 4.1 1 5.8L12 16.8l-5.2 2.8 1-5.8-4.3-4.1 5.9-.8z"/>)";
    case PersonalIcon::checkBox: return R"(<rect x="4" y="4" width="16" height="16" rx="3"/>)";
    // The tick comes after the box because later SVG shapes paint over earlier ones, and it is
    // white because a currentColor tick would vanish in the currentColor fill. The two literals
    // join into one string.
    case PersonalIcon::checkBoxTicked:
        return R"(<rect x="4" y="4" width="16" height="16" rx="3" fill="currentColor"/>)"
               R"(<path d="M8 12.5l2.7 2.7L16 9.5" stroke="white"/>)";
    case PersonalIcon::handshake:
        return R"(<path d="M2.5 11l4-4 3 1 2.5-1.5 3 0 4 4M2.5 11l3 3M21.5 11l-3 3M8 15.5l2 2a1.4 1.4 0 0 0 2-2M11 14.5l2.5 2.5a1.4 1.4 0 0 0 2-2L12 11.5"/>)";
    case PersonalIcon::repaid: return R"(<path d="M18 6L6 18M6 9v9h9"/>)";
    case PersonalIcon::tick: return R"(<path d="M5 12.5l4.5 4.5L19 7.5"/>)";
    case PersonalIcon::pencil: return R"(<path d="M4 20l1-4L16 5l3 3L8 19zM14 7l3 3"/>)";
    case PersonalIcon::bin: return R"(<path d="M4 7h16M9 7V4h6v3M6 7l1 13h10l1-13M10 11v6M14 11v6"/>)";
    case PersonalIcon::person: return R"(<circle cx="12" cy="8" r="4"/><path d="M4 20a8 8 0 0 1 16 0"/>)";
    case PersonalIcon::phone:
        return R"(<path d="M5 4h4l2 5-2.5 1.5a11 11 0 0 0 5 5L15 13l5 2v4a1 1 0 0 1-1 1A16 16 0 0 1 4 5a1 1 0 0 1 1-1z"/>)";
    case PersonalIcon::calendar:
        return R"(<rect x="3.5" y="5" width="17" height="15" rx="2"/><path d="M3.5 10h17M8 3v4M16 3v4"/>)";
    case PersonalIcon::calendarTick:
        return R"(<rect x="3.5" y="5" width="17" height="15" rx="2"/><path d="M3.5 10h17M8 3v4M16 3v4M9 15l2 2 4-4"/>)";
    }
    // Reached only by a value that is none of the enumerators.
    return "";
}

}  // namespace

PersonalIcon kindIcon(PersonalKind kind) {
    switch (kind) {
    case PersonalKind::plan: return PersonalIcon::checklist;
    case PersonalKind::book: return PersonalIcon::openBook;
    case PersonalKind::achievement: return PersonalIcon::trophy;
    case PersonalKind::event: return PersonalIcon::cake;
    }
    return PersonalIcon::checklist;
}

PersonalIcon statusIcon(const QString& status) {
    static const struct {
        const char* status;
        PersonalIcon icon;
    } icons[] = {{"todo", PersonalIcon::circle},         {"done", PersonalIcon::tickCircle},
                 {"want", PersonalIcon::bookmark},       {"reading", PersonalIcon::bookPages},
                 {"read", PersonalIcon::doubleTick},     {"goal", PersonalIcon::flag},
                 {"achieved", PersonalIcon::trophyFilled}, {"birthday", PersonalIcon::cake},
                 {"important", PersonalIcon::star}};
    for (const auto& entry : icons) {
        if (status == QLatin1String(entry.status)) return entry.icon;
    }
    return PersonalIcon::circle;
}

QPixmap personalIconPixmap(PersonalIcon icon, int size, const QColor& color, qreal devicePixelRatio) {
    // The shapes are plain ASCII, which fromLatin1 reads unchanged; text outside Latin-1 would not
    // survive here.
    return lineIconPixmap(QString::fromLatin1(personalSvgBody(icon)), size, color, devicePixelRatio);
}

QIcon personalIconOf(PersonalIcon icon, const QColor& color) {
    QIcon out;
    // QIcon picks among the pixmaps it holds and does not enlarge them, so a use that needs a
    // bigger icon needs its size added here.
    for (const int size : {16, 20, 24}) out.addPixmap(personalIconPixmap(icon, size, color, 2.0));
    return out;
}

}  // namespace borvik
