#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>

namespace borvik {

/**
 * Runs a callback once the view has been drawn in a window on screen: on the
 * turn of the event loop after the first paint of the view, or of anything
 * inside it, while its window is shown. A paint while the window is hidden
 * (the host draws the first frame off screen before it places and shows the
 * window) does not count. A window that is shown but never drawn (covered,
 * minimised, on another desktop) must not hold the work back for ever, so the
 * callback also runs once `patience` has passed. It never runs after the view
 * is gone.
 *
 * @code
 * afterFrameOnScreen(root, 300ms, [navigator] { navigator->release(); });
 * @endcode
 */
void afterFrameOnScreen(QWidget* view, std::chrono::milliseconds patience, std::function<void()> callback);

}  // namespace borvik
