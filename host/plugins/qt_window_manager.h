#pragma once

#include "platform/window_manager.h"

#include <QPointer>
#include <QWidget>

namespace borvik {

// The window manager over the host's top-level widget. It watches the
// widget's events; a close it prevents never reaches the host.
class QtWindowManager final : public WindowManager {
    Q_OBJECT
public:
    explicit QtWindowManager(QWidget* window);
    ~QtWindowManager() override;

    void setOptions(const WindowOptions& options) override;
    void setPosition(const QPointF& topLeft) override;
    void show() override;
    void focus() override;
    void hide() override;
    bool isVisible() const override;
    void destroy() override;
    QRectF bounds() const override;
    void setBounds(const QRectF& bounds) override;
    void setPreventClose(bool prevent) override;
    bool isPreventClose() const override { return m_preventClose; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_window;
    bool m_preventClose = false;
    bool m_destroying = false;
};

} // namespace borvik
