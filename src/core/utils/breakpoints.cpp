#include "core/utils/breakpoints.h"

namespace borvik {

QString toString(ScreenSize size) {
    switch (size) {
    case ScreenSize::mobile:
        return QStringLiteral("ScreenSize.mobile");
    case ScreenSize::tablet:
        return QStringLiteral("ScreenSize.tablet");
    case ScreenSize::desktop:
        break;
    }
    return QStringLiteral("ScreenSize.desktop");
}

ScreenSize Breakpoints::of(double logicalWidth) {
    // Comparisons with NaN are false, so a width that is not a number falls
    // through to desktop.
    if (logicalWidth < tabletFrom) {
        return ScreenSize::mobile;
    }
    if (logicalWidth < desktopFrom) {
        return ScreenSize::tablet;
    }
    return ScreenSize::desktop;
}

}  // namespace borvik
