#pragma once

#include <QString>

namespace borvik {

enum class ScreenSize { mobile, tablet, desktop };

QString toString(ScreenSize size);  // "ScreenSize.mobile", ...

namespace Breakpoints {

inline constexpr double tabletFrom = 600;
inline constexpr double desktopFrom = 1100;

// The screen size of a window of this logical width. A width that is not a
// number counts as desktop.
ScreenSize of(double logicalWidth);

}  // namespace Breakpoints

}  // namespace borvik
