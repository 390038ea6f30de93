/*
 * Opens a tool button's menu in a real, exposed window and compares the place it lands with the
 * button and window in global coordinates. MenuFixture applies setMenuInsideWindow before showing;
 * each test then calls open() and checks an edge of the returned geometry.
 */
#include "shared/widgets/menu_placement.h"

#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace borvik {
namespace {

// A 400 px window with a button at `buttonX` and a menu wider than the room
// to the window's right edge.
struct MenuFixture {
    QWidget window;
    QToolButton* button = new QToolButton(&window);
    QMenu* menu = new QMenu(button);

    explicit MenuFixture(int buttonX) {
        window.setGeometry(100, 100, 400, 200);
        button->setGeometry(buttonX, 10, 40, 40);
        menu->addAction(QStringLiteral("A rather long menu entry to be wide"));
        setMenuInsideWindow(button, menu);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    ~MenuFixture() { menu->hide(); }

    QRect open() {
        menu->popup(button->mapToGlobal(QPoint(0, button->height())));
        return menu->geometry();
    }
    QRect inside() const { return {window.mapToGlobal(QPoint(0, 0)), window.size()}; }
};

TEST(MenuPlacementTest, aMenuThatWouldPassTheWindowsRightEdgeEndsAtTheButtonsRightEdge) {
    MenuFixture f(360);
    const QRect at = f.open();
    // QRect::right() is left + width - 1, hence the - 1 here: in window coordinates 360 + 40 - 1 =
    // 399, the last pixel column of the 400 px window.
    const int buttonRight = f.button->mapToGlobal(QPoint(f.button->width(), 0)).x() - 1;
    ASSERT_GT(at.width(), 40);
    EXPECT_EQ(at.right(), buttonRight);
    EXPECT_TRUE(f.inside().contains(QPoint(at.right(), at.top())));
    EXPECT_EQ(at.top(), f.button->mapToGlobal(QPoint(0, f.button->height())).y());
}

TEST(MenuPlacementTest, aMenuWithRoomStaysAtTheButtonsLeftEdge) {
    MenuFixture f(10);
    const QRect at = f.open();
    EXPECT_EQ(at.left(), f.button->mapToGlobal(QPoint(0, 0)).x());
}

TEST(MenuPlacementTest, aMenuWiderThanTheWindowStartsAtTheWindowsLeftEdge) {
    MenuFixture f(360);
    // Sixty wide letters push the menu past 400 px, so neither edge of the button can keep it
    // inside.
    f.menu->addAction(QString(60, QLatin1Char('W')));
    const QRect at = f.open();
    ASSERT_GT(at.width(), 400);
    EXPECT_EQ(at.left(), f.inside().left());
}

}  // namespace
}  // namespace borvik
