#pragma once

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>

class QEvent;
class QWidget;

namespace borvik {

// The host's top-level window: made hidden, sized in logical pixels, carrying
// one child that fills its client area, following the user's light or dark
// app theme, and ending the event loop when it closes (when asked to).
class TopLevelWindow {
public:
    TopLevelWindow();
    virtual ~TopLevelWindow();

    TopLevelWindow(const TopLevelWindow&) = delete;
    TopLevelWindow& operator=(const TopLevelWindow&) = delete;

    // Makes the window (invisible) with the title at `origin`, `size` in
    // logical pixels, then runs onCreate(). False when onCreate() fails; the
    // window is destroyed again then.
    bool create(const QString& title, const QPoint& origin, const QSize& size);
    // Shows the window in its normal state; false when there is none.
    bool show();
    // Runs onDestroy() and deletes the window, when there is one.
    void destroy();

    void setChildContent(QWidget* content);
    void setQuitOnClose(bool quitOnClose) { m_quitOnClose = quitOnClose; }
    QRect clientArea() const;

    // The top-level widget; null before create() and after destroy().
    QWidget* window() const;

    // Applies the user's light or dark preference to the window's title bar.
    static void updateTheme(QWidget* window);

protected:
    // Sees every event of the top-level widget first; true when handled.
    virtual bool messageHandler(QEvent* event);
    virtual bool onCreate() { return true; }
    virtual void onDestroy() {}

private:
    class Widget;
    friend class Widget;
    void handleClose();

    QPointer<Widget> m_window;
    QPointer<QWidget> m_child;
    bool m_quitOnClose = false;
};

} // namespace borvik
