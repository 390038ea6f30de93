#pragma once

// What both start-up children print after their first paint, and the probe
// that prints it.

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <cstdio>

namespace borvik::bench {

inline constexpr char kFirstFrame[] = "first-frame";

// Prints the marker after the first paint of the watched widget or of
// anything inside it (as the host counts the first frame: a view covered by
// opaque children gets no paint event of its own), then quits. Without a
// widget to watch, the first paint of any widget counts.
class FirstFrameProbe : public QObject {
public:
    void watch(QWidget* view = nullptr) {
        m_view = view;
        qApp->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_done && watched->isWidgetType() &&
            (!m_view || watched == m_view || m_view->isAncestorOf(static_cast<QWidget*>(watched)))) {
            m_done = true;
            QMetaObject::invokeMethod(
                qApp,
                [] {
                    std::printf("%s\n", kFirstFrame);
                    std::fflush(stdout);
                    QCoreApplication::exit(0);
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* m_view = nullptr;
    bool m_done = false;
};

}  // namespace borvik::bench
