/*
 * Sends real key presses to a page holding a button, two tool buttons and a check box while
 * pressButtonsOnEnter is in force, and counts the presses that result. The effect belongs to an
 * owner object, so the test destroys that owner before the page and checks that Enter then presses
 * nothing.
 */
#include "shared/widgets/enter_presses_button.h"
#include "shared/widgets/app_button.h"

#include <QCheckBox>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace borvik {
namespace {

TEST(EnterPressesButtonTest, enterPressesTheFocusedButtonAsSpaceDoes) {
    QWidget page;
    auto* layout = new QVBoxLayout(&page);
    int pressed = 0;
    auto* save = new AppButton(QStringLiteral("Save"));
    save->setAction([&] { ++pressed; });
    auto* tool = new QToolButton;
    QObject::connect(tool, &QToolButton::clicked, [&] { ++pressed; });
    auto* check = new QCheckBox(QStringLiteral("Remember"));
    auto* menuButton = new QToolButton;
    menuButton->setMenu(new QMenu(menuButton));
    // The layout makes page the parent of each widget, so they are destroyed with it.
    for (QWidget* w : std::initializer_list<QWidget*>{save, tool, check, menuButton}) layout->addWidget(w);
    page.show();
    // Only the active window's widgets have the keyboard.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));

    {
        // This scope ends the owner's life while the page and its buttons live on for the last
        // check.
        QObject owner;
        pressButtonsOnEnter(&owner);
        const struct {
            const char* name;
            QWidget* widget;
            Qt::Key key;
            int presses;
        } cases[] = {
            {"Enter on a button", save, Qt::Key_Return, 1},
            {"keypad Enter on a tool button", tool, Qt::Key_Enter, 1},
            {"a check box keeps Qt's keys", check, Qt::Key_Return, 0},
            {"a button with a menu is left alone", menuButton, Qt::Key_Return, 0},
        };
        for (const auto& c : cases) {
            pressed = 0;
            c.widget->setFocus();
            // Qt reports the keypad's Enter as Key_Enter with KeypadModifier, so the fake press
            // carries both.
            QTest::keyClick(c.widget, c.key, c.key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
            EXPECT_EQ(pressed, c.presses) << c.name;
        }
        // The check box does not feed the counter, so its own state is asked.
        EXPECT_FALSE(check->isChecked());
    }
    // Gone with its owner.
    pressed = 0;
    save->setFocus();
    QTest::keyClick(save, Qt::Key_Return);
    EXPECT_EQ(pressed, 0);
}

}  // namespace
}  // namespace borvik
