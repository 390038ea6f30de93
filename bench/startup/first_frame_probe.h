#pragma once

// What both start-up children print after their first paint, and the probe
// that prints it.

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <cstdio>

namespace borvik::bench {

inline constexpr char kFirstFrame[] = "first-frame";

// Called once the marker is out. A profiler that counts instructions rather
// than time (valgrind --tool=callgrind --dump-after=*firstFrameShown*) cuts
// its profile here, so what the child does to first frame is apart from what
// it does on the way out.
[[gnu::noinline]] inline void firstFrameShown() { asm volatile(""); }

// Prints the marker at the first paint, in a window on screen, of the watched
// widget or of anything inside it (a view covered by opaque children gets no
// paint event of its own), then quits (with BORVIK_BENCH_STAY set it stays
// on, for its idle memory to be read). Without a widget to watch, the first
// such paint of any widget counts. Paints while the window is hidden do not:
// the host draws its first frame off screen, before it places and shows the
// window, and the user sees nothing of it. The marker goes out as soon as
// that widget has painted: a queued one would come after whatever the paint
// set off first.
class FirstFrameProbe : public QObject {
public:
    void watch(QWidget* view = nullptr) {
        m_view = view;
        qApp->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || m_done || !watched->isWidgetType()) {
            return QObject::eventFilter(watched, event);
        }
        auto* widget = static_cast<QWidget*>(watched);
        // isVisible() holds only while the window around the widget is shown.
        if (widget->isVisible() && (!m_view || widget == m_view || m_view->isAncestorOf(widget))) {
            m_done = true;
            static_cast<QObject*>(widget)->event(event);  // painted here, so the marker follows the drawing
            std::printf("%s\n", kFirstFrame);
            std::fflush(stdout);
            firstFrameShown();
            if (qEnvironmentVariableIsEmpty("BORVIK_BENCH_STAY")) {
                QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
            }
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* m_view = nullptr;
    bool m_done = false;
};

}  // namespace borvik::bench
