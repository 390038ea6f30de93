#pragma once

#include <optional>

class QWidget;

namespace borvik::os {

// The few Windows facilities the host uses, each with its Linux counterpart
// (nothing, where Linux has nothing that corresponds).

// Windows: join the console of the parent process or, under a debugger, open
// one, so diagnostics have somewhere to go. Linux: the terminal is inherited.
void attachConsole();

// Windows: COM on the main thread as a single-threaded apartment. Linux: nothing.
void initializeCom();
void uninitializeCom();

// Whether the user's apps use the light theme: the "AppsUseLightTheme" value
// on Windows, the platform palette's window colour elsewhere. nullopt when it
// can't be told.
std::optional<bool> appsUseLightTheme();

// Windows: the dark title bar attribute of the window. Linux: the window
// manager draws the frame from the desktop theme; nothing to do.
void setDarkTitleBar(QWidget* window, bool dark);

} // namespace borvik::os
