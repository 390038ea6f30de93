#include "startup/frame_on_screen.h"

#include <QEvent>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace borvik {
namespace {

using namespace std::chrono_literals;

// A view filled by an opaque child, as the app's root is by a page or the
// lock gate's cover: Qt paints the child, never the view itself.
struct CoveredView {
    std::unique_ptr<QWidget> view = std::make_unique<QWidget>();
    QWidget* cover = new QWidget(view.get());
    CoveredView() {
        view->resize(400, 300);
        cover->setAttribute(Qt::WA_OpaquePaintEvent);
        cover->resize(400, 300);
    }
};

// Counts the paints of one widget and whether the callback had run by then.
class PaintSpy final : public QObject {
public:
    PaintSpy(QWidget* widget, const int& calls) : m_widget(widget), m_calls(calls) { widget->installEventFilter(this); }
    int paints = 0;
    int callsSeenAtFirstPaint = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_widget && event->type() == QEvent::Paint && paints++ == 0) {
            callsSeenAtFirstPaint = m_calls;
        }
        return false;
    }

private:
    QWidget* m_widget;
    const int& m_calls;
};

TEST(FrameOnScreenTest, runsAfterTheFirstPaintInAShownWindowNotAfterAnOffScreenDrawing) {
    CoveredView screen;
    int calls = 0;
    afterFrameOnScreen(screen.view.get(), 60s, [&calls] { ++calls; });
    PaintSpy spy(screen.cover, calls);

    // The host's drawing of a hidden window: painted, but not on screen.
    screen.view->grab(QRect(0, 0, 1, 1));
    QCoreApplication::processEvents();
    EXPECT_EQ(spy.paints, 1);
    EXPECT_EQ(calls, 0);

    spy.paints = 0;
    screen.view->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls > 0; }, 5000));
    EXPECT_EQ(spy.callsSeenAtFirstPaint, 0) << "the frame goes out before the work it was waiting for";
    screen.view->update();
    QTest::qWait(50);
    EXPECT_EQ(calls, 1);
}

TEST(FrameOnScreenTest, aViewThatIsNeverDrawnOnScreenStillGetsItsCallbackAfterThePatience) {
    CoveredView screen;
    int calls = 0;
    afterFrameOnScreen(screen.view.get(), 400ms, [&calls] { ++calls; });
    QTest::qWait(100);
    EXPECT_EQ(calls, 0) << "it waits for a frame first";
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls > 0; }, 5000));
    QTest::qWait(200);
    EXPECT_EQ(calls, 1);
}

TEST(FrameOnScreenTest, nothingRunsOnceTheViewIsGone) {
    int calls = 0;
    {
        CoveredView screen;
        afterFrameOnScreen(screen.view.get(), 50ms, [&calls] { ++calls; });
    }
    QTest::qWait(150);
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace borvik
