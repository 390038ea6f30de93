#pragma once

#include <QList>
#include <QRect>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

namespace borvik {

class EngineContext;
class WindowManager;
struct WindowOptions;

// The window options of start-up: the saved size, else 1280 x 800 centred;
// minimum 1000 x 650; title "Borvik". Both sizes are cut to `screenArea` (the
// available area of the screen the window opens on; none: not cut), less
// room for the window's frame, so no part of the window starts off screen.
WindowOptions startupWindowOptions(const std::optional<QRectF>& savedBounds, const QRectF& screenArea = {});

// `bounds` moved and cut to lie inside `area` with room for the window's frame.
QRectF fitWindowToArea(const QRectF& bounds, const QRectF& area);

// The available area the window opens on, from the screens' available areas
// (the primary first): the one holding most of the saved bounds, else the
// primary; none without screens.
QRectF openingArea(const std::optional<QRectF>& savedBounds, const QList<QRect>& areas);

// The saved bounds to use: those of "window.json" when they are sane and
// reachable on one of the screens, else none; fitted to that screen, which
// may be smaller now than when they were saved.
std::optional<QRectF> savedWindowBounds(const QString& boundsFilePath, EngineContext& context);

/**
 * Starts the app inside the host's engine, in order: crash screen, error
 * reporter, window set-up (waited for), then the root container and the app
 * root handed to the engine. Moving the window to its saved place, showing
 * and focusing it run once the first frame is drawn. Returns 0, or 1 when the
 * engine context is missing.
 */
int startBorvik(EngineContext* context);

}  // namespace borvik
