/*
 * Exercises how the navigator turns router locations and pushed widgets into the page on screen.
 * The harness supplies a router and a navigator for an owner's session; the tests move the router
 * or push pages, then check which widget shows and whether the future from push() has finished.
 * Removed pages are deleted later through Qt's event queue, so a test that expects one gone first
 * delivers the DeferredDelete events itself.
 */
#include "core/router/app_navigator.h"

#include "../../features/shell/shell_test_support.h"

#include <QStackedWidget>

#include <gtest/gtest.h>

namespace borvik {
namespace {

using testing::NavigatorHarness;
using testing::sessionAs;

// A pushed page hides the one below without removing it, and pop() brings that same widget back.
// The future is finished by the time pop() returns, with no turn of the event loop.
TEST(AppNavigatorTest, pushedPagesCoverTheirBranchAndResolveWhenPopped) {
    NavigatorHarness app(sessionAs(UserRole::owner));
    QWidget* home = app.navigator->currentPage();
    auto* calendar = new QWidget;
    QFuture<void> closed = app.navigator->push(calendar);
    EXPECT_TRUE(calendar->isVisibleTo(app.navigator.get()));
    EXPECT_FALSE(home->isVisibleTo(app.navigator.get()));
    EXPECT_EQ(AppNavigator::of(calendar), app.navigator.get());
    EXPECT_FALSE(closed.isFinished());
    app.navigator->pop(calendar);
    EXPECT_TRUE(closed.isFinished());
    EXPECT_TRUE(home->isVisibleTo(app.navigator.get()));
}

TEST(AppNavigatorTest, leavingABranchPageDropsWhatWasPushedOnIt) {
    NavigatorHarness app(sessionAs(UserRole::owner));
    app.router->go(QStringLiteral("/more"));
    // QPointer turns null when the widget is deleted, so the test can ask about the page after the
    // navigator has dropped it.
    QPointer<QWidget> pushed = new QWidget;
    QFuture<void> closed = app.navigator->push(pushed);
    app.router->go(QStringLiteral("/settings"));
    EXPECT_TRUE(closed.isFinished());
    EXPECT_FALSE(pushed->isVisibleTo(app.navigator.get()));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(pushed.isNull());
}

TEST(AppNavigatorTest, aPageThatNavigatesFromItsOwnHandlerOutlivesTheCall) {
    NavigatorHarness app(sessionAs(UserRole::owner));
    app.router->go(QStringLiteral("/more"));
    QPointer<QWidget> more = app.navigator->currentPage();
    bool stillThere = false;
    // The page itself is the context of the connection. Were it deleted before the lambda's turn,
    // Qt would drop the connection and stillThere would stay false.
    QObject::connect(app.router.get(), &AppRouter::locationChanged, more, [&] { stillThere = !more.isNull(); });
    app.router->go(QStringLiteral("/settings"));  // as a row of the More page would
    EXPECT_TRUE(stillThere);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(more.isNull());
}

// Switching branches, unlike navigating within one, keeps the pushed page: it is there again when
// the branch it was pushed on comes back.
TEST(AppNavigatorTest, aPushedPageStaysWhileAnotherBranchIsShown) {
    NavigatorHarness app(sessionAs(UserRole::owner));
    QPointer<QWidget> pushed = new QWidget;
    app.navigator->push(pushed);
    app.router->goBranch(2);
    app.router->goBranch(1);
    ASSERT_FALSE(pushed.isNull());
    EXPECT_TRUE(pushed->isVisibleTo(app.navigator.get()));
}

// Choosing the shown destination again starts its branch over, also when
// what shows is a page pushed above the branch's first page (a customer over
// the list, the calendar over Profile).
TEST(AppNavigatorTest, choosingTheShownBranchAgainDropsWhatWasPushedOnItsFirstPage) {
    NavigatorHarness app(sessionAs(UserRole::owner));
    for (int branch : {2, 5}) {
        SCOPED_TRACE(branch);
        app.router->goBranch(branch);
        QWidget* first = app.navigator->currentPage();
        ASSERT_NE(first, nullptr);
        QPointer<QWidget> pushed = new QWidget;
        QFuture<void> closed = app.navigator->push(pushed);
        ASSERT_TRUE(pushed->isVisibleTo(app.navigator.get()));
        // The branch is already shown, so this call changes no location; it still has to close
        // what lies on top and finish its future.
        app.router->goBranch(branch);
        EXPECT_TRUE(closed.isFinished());
        EXPECT_EQ(app.navigator->currentPage(), first) << "the first page stays as it was";
        EXPECT_TRUE(first->isVisibleTo(app.navigator.get()));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(pushed.isNull());
    }
}

// While held, the router moves on and the screen doesn't: location() already says "/more" after
// two moves, but the home page still shows. release() catches up with the router.
TEST(AppNavigatorTest, whileHeldItKeepsShowingItsPageAndBuildsTheNewLocationsOnRelease) {
    NavigatorHarness app(sessionAs(UserRole::owner));
    QPointer<QWidget> home = app.navigator->currentPage();
    ASSERT_FALSE(home.isNull());
    app.navigator->hold();
    app.router->go(QStringLiteral("/customers"));
    app.router->go(QStringLiteral("/more"));
    EXPECT_EQ(app.router->location(), QStringLiteral("/more"));
    EXPECT_EQ(app.navigator->currentPage(), home.data());
    EXPECT_TRUE(home->isVisibleTo(app.navigator.get()));
    // What is pushed meanwhile lands on the page on screen.
    auto* pushed = new QWidget;
    app.navigator->push(pushed);
    EXPECT_TRUE(pushed->isVisibleTo(app.navigator.get()));

    app.navigator->release();
    QWidget* more = app.navigator->currentPage();
    ASSERT_NE(more, nullptr);
    EXPECT_NE(more, home.data());
    // isVisible() asks for more than isVisibleTo(): the widget's ancestors, up to the window, must
    // be shown as well.
    EXPECT_TRUE(more->isVisible());
    ASSERT_FALSE(home.isNull()) << "the home branch keeps its page";
    EXPECT_FALSE(home->isVisible());
}

}  // namespace
}  // namespace borvik
