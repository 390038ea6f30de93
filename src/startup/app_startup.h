#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

namespace borvik {

class EngineContext;
class WindowManager;
struct WindowOptions;

// The window options of start-up: the saved size, else 1280 x 800 centred;
// minimum 1000 x 650; title "Borvik".
WindowOptions startupWindowOptions(const std::optional<QRectF>& savedBounds);

// The saved bounds to use: those of "window.json" when they are sane and
// reachable on one of the screens, else none.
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
