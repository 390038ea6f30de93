#pragma once

#include "platform/platform_plugin.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

namespace borvik {

struct WindowOptions {
    QString title;
    std::optional<QSizeF> size;          // logical pixels
    std::optional<QSizeF> minimumSize;
    bool center = false;                 // centre on the screen the window is on
};

// The host's one top-level window. Positions and sizes are logical pixels;
// bounds() and setBounds() round-trip: the rectangle read back after a move
// or resize restores the same place and size.
class BORVIK_PLATFORM_EXPORT WindowManager : public PlatformPlugin {
    Q_OBJECT
public:
    static constexpr char kName[] = "window_manager";
    using PlatformPlugin::PlatformPlugin;
    const char* kind() const final { return kName; }

    // Applies title, minimum size, size, then centring, in that order.
    virtual void setOptions(const WindowOptions& options) = 0;
    virtual void setPosition(const QPointF& topLeft) = 0;
    virtual void show() = 0;
    virtual void focus() = 0;
    virtual void hide() = 0;
    virtual bool isVisible() const = 0;
    // Closes the window for good whatever setPreventClose says; the host's
    // event loop then ends and the process exits with code 0.
    virtual void destroy() = 0;

    // Left/top of the window's frame, width/height of its content.
    virtual QRectF bounds() const = 0;
    virtual void setBounds(const QRectF& bounds) = 0;

    // While on, the close button only emits closeRequested(); otherwise the
    // window closes after the signal and the process ends.
    virtual void setPreventClose(bool prevent) = 0;
    virtual bool isPreventClose() const = 0;

Q_SIGNALS:
    void closeRequested();
    void moved();
    void resized();
    void focused();
    void blurred();
};

} // namespace borvik
