#include "startup/frame_on_screen.h"

#include <QCoreApplication>
#include <QEvent>

namespace borvik {

namespace {

// Lives as a child of the view, so it goes with it; deletes itself once it
// has fired.
class FrameOnScreenWatcher final : public QObject {
public:
    FrameOnScreenWatcher(QWidget* view, std::chrono::milliseconds patience, std::function<void()> callback)
        : QObject(view), m_view(view), m_callback(std::move(callback)) {
        QCoreApplication::instance()->installEventFilter(this);
        m_patience.setSingleShot(true);
        connect(&m_patience, &QTimer::timeout, this, [this] { fire(); });
        m_patience.start(patience);
    }
    ~FrameOnScreenWatcher() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || !m_callback || !watched->isWidgetType()) {
            return false;
        }
        auto* widget = static_cast<QWidget*>(watched);
        // isVisible() holds only when the window around the widget is shown.
        if (widget->isVisible() && (widget == m_view || m_view->isAncestorOf(widget))) {
            // The window's paints end with the flush to the screen; the
            // callback waits for that, at the next turn of the event loop.
            QMetaObject::invokeMethod(this, [this] { fire(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void fire() {
        if (!m_callback) {
            return;
        }
        auto callback = std::move(m_callback);
        m_callback = nullptr;
        m_patience.stop();
        QCoreApplication::instance()->removeEventFilter(this);
        deleteLater();
        callback();
    }

    QWidget* m_view;
    std::function<void()> m_callback;
    QTimer m_patience;
};

}  // namespace

void afterFrameOnScreen(QWidget* view, std::chrono::milliseconds patience, std::function<void()> callback) {
    if (!view || !callback) {
        return;
    }
    new FrameOnScreenWatcher(view, patience, std::move(callback));
}

}  // namespace borvik
