/*
 * Exercises the frame around the signed-in pages: which destinations a role sees, which layout a
 * width gives, what each branch remembers, and which keyboard shortcuts work where. Most tests
 * build a navigator harness with a session, or with none for the login page, then act through the
 * router, the navigation buttons or key presses and look at the location and page that result.
 * Branches are numbered from 1, while button positions count from 0 and skip hidden branches, so
 * the two differ by role. Changes of session or language take effect through the event loop, so
 * events are processed before the checks.
 */
#include "features/shell/app_shell.h"

#include "core/router/placeholder_page.h"
#include "features/shell/nav_button.h"
#include "features/shell/shell_actions.h"
#include "features/shell/shell_destinations.h"
#include "features/shell/shell_test_support.h"
#include "l10n/app_l10n.h"
#include "shared/widgets/overlay_route.h"
#include "shared/widget_test_support.h"

#include "core/errors/client_error_reporter.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QTest>

#include <gtest/gtest.h>

namespace borvik {
namespace {

using testing::NavigatorHarness;
using testing::sessionAs;
using testing::settle;

// Uses object names rather than button texts, so the result does not depend on the active
// language.
QStringList buttonNames(AppShell* shell) {
    QStringList names;
    for (NavButton* button : shell->navButtons()) {
        names << button->objectName();
    }
    return names;
}

// Gives a position among the visible buttons, not a branch number, or -1 when none is selected.
// For a seller, branch 5 is at position 3.
int selectedIndex(AppShell* shell) {
    const auto buttons = shell->navButtons();
    for (int i = 0; i < buttons.size(); ++i) {
        if (buttons[i]->isSelected()) {
            return i;
        }
    }
    return -1;
}

TEST(ShellDestinationsTest, sellersSeeEverythingButTheCashBook) {
    const std::vector<ShellDestination> destinations = appFeatures()->shellDestinations();
    EXPECT_EQ(visibleBranches(destinations, true), (QList<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(visibleBranches(destinations, false), (QList<int>{1, 2, 3, 5}));
    // Index 3 holds branch 4, because the list counts from 0 and branches from 1. It is the branch
    // missing from the second list above.
    EXPECT_STREQ(destinations[3].path, "/cash");
    EXPECT_EQ(selectedPosition(5, {1, 2, 3, 5}), 3);
    EXPECT_EQ(selectedPosition(4, {1, 2, 3, 5}), 0) << "a hidden branch selects the first";
}

// The keyboard's place among the destinations is seen: a destination the
// keyboard is on draws a ring that it does not draw otherwise.
TEST(NavButtonTest, theDestinationTheKeyboardIsOnShowsIt) {
    for (const NavButton::Style style : {NavButton::Style::Row, NavButton::Style::Stacked}) {
        SCOPED_TRACE(style == NavButton::Style::Row ? "row" : "stacked");
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* other = new QLineEdit(&window);
        auto* button = new NavButton(NavIcon::house, style, &window);
        button->setText(QStringLiteral("Home"));
        layout->addWidget(other);
        layout->addWidget(button);
        window.show();
        QApplication::setActiveWindow(&window);
        // A widget reports focus only while its window is active, so hasFocus below would fail
        // without this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        other->setFocus(Qt::TabFocusReason);
        // Taken while the line edit has the focus, so the button's own appearance is the only
        // thing that can differ in the second picture.
        const QImage away = button->grab().toImage();
        // Moves the focus the way a keyboard user does, which also checks that the button can be
        // reached with Tab.
        QTest::keyClick(other, Qt::Key_Tab);
        ASSERT_TRUE(button->hasFocus());
        EXPECT_NE(button->grab().toImage(), away);
    }
}

TEST(AppShellTest, layoutFollowsTheWidthClass) {
    NavigatorHarness app(sessionAs(UserRole::owner), 1280);
    ASSERT_NE(app.shell(), nullptr);
    // The rows sit on both sides of each limit: 599 is still mobile and 600 is tablet, 1099 is
    // still tablet and 1100 is desktop. Each class is also recognised by the object name of its
    // navigation frame.
    const struct {
        int width;
        ScreenSize expected;
        const char* frame;
    } cases[] = {{599, ScreenSize::mobile, "bottomBar"}, {600, ScreenSize::tablet, "rail"},
                 {1000, ScreenSize::tablet, "rail"},     {1099, ScreenSize::tablet, "rail"},
                 {1100, ScreenSize::desktop, "sidebar"}, {1600, ScreenSize::desktop, "sidebar"}};
    for (const auto& c : cases) {
        app.resizeTo(c.width);
        EXPECT_EQ(app.shell()->layoutClass(), c.expected) << c.width;
        EXPECT_NE(app.shell()->findChild<QWidget*>(QString::fromLatin1(c.frame)), nullptr) << c.width;
    }
}

TEST(AppShellTest, pagesKeepTheirStateAcrossLayoutChanges) {
    NavigatorHarness app(sessionAs(UserRole::owner), 1280);
    QWidget* page = app.navigator->currentPage();
    // The property stands in for text a user has typed. Going from 1280 to 700 and then 1300
    // switches from sidebar to rail and back; a page rebuilt on the way would lose the property
    // and have another address.
    page->setProperty("typed", QStringLiteral("Ali"));
    app.resizeTo(700);
    app.resizeTo(1300);
    EXPECT_EQ(app.navigator->currentPage(), page);
    EXPECT_EQ(page->property("typed").toString(), QStringLiteral("Ali"));
}

TEST(AppShellTest, aSellerGetsFourDestinationsWithProfileFourth) {
    NavigatorHarness app(sessionAs(UserRole::seller));
    EXPECT_EQ(buttonNames(app.shell()),
              (QStringList{QStringLiteral("nav_home"), QStringLiteral("nav_customers"), QStringLiteral("nav_debts"),
                           QStringLiteral("nav_more")}));
    // The seller's fourth button leads to branch 5, so using the position as a branch number would
    // open the hidden cash book.
    app.shell()->navButtons()[3]->click();
    EXPECT_EQ(app.router->location(), QStringLiteral("/more"));
    EXPECT_EQ(selectedIndex(app.shell()), 3);
}

TEST(AppShellTest, profileStaysSelectedOnEveryPageOfItsBranch) {
    NavigatorHarness app(sessionAs(UserRole::owner));
    // These pages have no button of their own. For an owner, who sees all five destinations,
    // position 4 is the Profile button they belong under.
    for (const char* path : {"/payments", "/reminders", "/reports", "/settings", "/staff", "/audit"}) {
        app.router->go(QString::fromLatin1(path));
        EXPECT_EQ(app.router->location(), QString::fromLatin1(path));
        EXPECT_EQ(selectedIndex(app.shell()), 4) << path;
    }
}

TEST(AppShellTest, tappingTheSelectedDestinationStartsItsBranchOver) {
    NavigatorHarness app(sessionAs(UserRole::owner));
    app.router->go(QStringLiteral("/settings"));
    // Profile is already selected here, so the click returns to the start of the branch instead of
    // reopening /settings.
    app.shell()->navButtons()[4]->click();
    EXPECT_EQ(app.router->location(), QStringLiteral("/more"));
    app.router->go(QStringLiteral("/debts"));
    QWidget* debtsPage = app.navigator->currentPage();
    // Leaving for another destination and coming back is the opposite case: the branch must show
    // the very same page widget, not a new one.
    app.shell()->navButtons()[0]->click();
    app.shell()->navButtons()[2]->click();
    EXPECT_EQ(app.navigator->currentPage(), debtsPage) << "debts opened where it was left";
}

TEST(AppShellTest, aNewSessionStartsEveryBranchAtItsFirstPage) {
    NavigatorHarness app(sessionAs(UserRole::owner));
    app.router->go(QStringLiteral("/settings"));
    // Moving to home leaves the Profile branch remembering /settings, which is the leftover the
    // next session must not inherit.
    app.router->go(QStringLiteral("/home"));
    auto auth = app.container.read(authControllerProvider);
    // Clearing the session signs the user out; the router reaches /login once events are
    // processed.
    auth->setValue(std::nullopt);
    QCoreApplication::processEvents();
    ASSERT_EQ(app.router->location(), QStringLiteral("/login"));

    auth->setValue(sessionAs(UserRole::seller));
    QCoreApplication::processEvents();
    ASSERT_NE(app.shell(), nullptr);
    app.shell()->navButtons()[3]->click();  // Profile
    EXPECT_EQ(app.router->location(), QStringLiteral("/more"));
    for (int branch = 1; branch <= app.router->routes().branchCount(); ++branch) {
        // Branch 5 has just been opened by the click and its location was checked directly, so the
        // loop covers the branches the new session has not touched.
        if (branch != 5) {
            EXPECT_EQ(app.router->branchLocation(branch), app.router->routes().branchStart(branch)) << branch;
        }
    }
}

TEST(AppShellTest, unbuiltScreensShowTheirTitleInTheActiveLanguage) {
    // Set before the harness is built, so the first title comes from the Russian texts; the switch
    // below then has to change labels that already exist.
    AppL10n::setActive(L10nKind::ru);
    NavigatorHarness app(sessionAs(UserRole::owner));
    app.router->go(QStringLiteral("/reports"));
    auto* page = qobject_cast<PlaceholderPage*>(app.navigator->currentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_NE(page->findChild<QLabel*>(), nullptr);
    EXPECT_EQ(page->findChild<QLabel*>()->text(), QStringLiteral("Отчёты"));
    AppL10n::setActive(L10nKind::uz);
    QCoreApplication::processEvents();
    // The page pointer is the one from before the switch, so the title must have been updated in
    // place.
    EXPECT_EQ(page->findChild<QLabel*>()->text(), QStringLiteral("Hisobotlar"));
    EXPECT_EQ(app.shell()->navButtons()[0]->text(), QStringLiteral("Asosiy"));
}

TEST(ShellHooksTest, theSchedulerWrapsTheShellOnceAndSyncStartsWithIt) {
    int schedulers = 0;
    int syncStarts = 0;
    ShellHooks hooks;
    // Adding the child to the layout moves it under the wrapper, so the returned widget takes the
    // child's place in the tree.
    hooks.reminderScheduler = [&](ProviderContainer&, QWidget* child) {
        ++schedulers;
        auto* wrapper = new QWidget;
        wrapper->setObjectName(QStringLiteral("reminderScheduler"));
        auto* layout = new QVBoxLayout(wrapper);
        layout->addWidget(child);
        return wrapper;
    };
    hooks.onFirstBuild = [&](ProviderContainer&) { ++syncStarts; };
    {
        NavigatorHarness app(sessionAs(UserRole::owner), 1280, hooks);
        // From 1280 these two widths pass through all three layouts: sidebar, bottom bar and rail.
        // Together with the change of page they would raise the counters if either hook ran on
        // every rebuild.
        app.resizeTo(500);
        app.resizeTo(800);
        app.router->go(QStringLiteral("/debts"));
        EXPECT_EQ(schedulers, 1);
        EXPECT_EQ(syncStarts, 1);
        EXPECT_NE(app.shell()->findChild<QWidget*>(QStringLiteral("reminderScheduler")), nullptr);
    }
}

// Replaces the four form actions with recorders, so a shortcut shows up as a word in opened and no
// real form is needed. Keys go to target, which starts as the current page.
class ShortcutTest : public ::testing::Test {
protected:
    void SetUp() override {
        app.actions->newCustomer = [this](QWidget*, ProviderContainer&) { opened << QStringLiteral("customer"); };
        app.actions->newDebt = [this](QWidget*, ProviderContainer&) { opened << QStringLiteral("debt"); };
        app.actions->newPayment = [this](QWidget*, ProviderContainer&) { opened << QStringLiteral("payment"); };
        app.actions->voiceEntry = [this](QWidget*, ProviderContainer&) { opened << QStringLiteral("voice"); };
        QApplication::setActiveWindow(app.navigator.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(app.navigator.get()));
        target = app.navigator->currentPage();
        // The page is made focusable first, since setFocus has no effect on a widget whose policy
        // and state do not let it take the focus from code paths such as Tab or click.
        target->setFocusPolicy(Qt::StrongFocus);
        target->setFocus();
    }
    void press(int key, Qt::KeyboardModifiers modifiers) { QTest::keyClick(target, Qt::Key(key), modifiers); }
    // The counter rises with each search request, so a difference shows how many were made.
    int searchRequests() { return app.container.read(searchFocusRequestProvider)->count(); }

    NavigatorHarness app{sessionAs(UserRole::owner)};
    QWidget* target = nullptr;
    QStringList opened;
};

TEST_F(ShortcutTest, ctrlLettersOpenTheNewForms) {
    press(Qt::Key_N, Qt::ControlModifier);
    press(Qt::Key_D, Qt::ControlModifier);
    press(Qt::Key_P, Qt::ControlModifier);
    press(Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(opened, (QStringList{QStringLiteral("customer"), QStringLiteral("debt"), QStringLiteral("payment"),
                                   QStringLiteral("voice")}));
}

TEST_F(ShortcutTest, otherModifiersAndPlainLettersDoNothing) {
    // Each press adds one extra modifier to a valid shortcut, and the match has to be exact:
    // Ctrl+Shift+N is not Ctrl+N.
    press(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    press(Qt::Key_D, Qt::ControlModifier | Qt::AltModifier);
    press(Qt::Key_P, Qt::ControlModifier | Qt::MetaModifier);
    press(Qt::Key_N, Qt::NoModifier);
    press(Qt::Key_F, Qt::NoModifier);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(searchRequests(), 0);
    // Plain F must not navigate either, so the location is checked along with the counter.
    EXPECT_EQ(app.router->location(), QStringLiteral("/home"));
}

TEST_F(ShortcutTest, ctrlFGoesToCustomersAndRaisesTheSearchCounterEachTime) {
    press(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(app.router->location(), QStringLiteral("/customers"));
    EXPECT_EQ(searchRequests(), 1);
    // Ctrl+F has changed the page, so the old target is no longer the one in front; the next press
    // goes to the customers page.
    target = app.navigator->currentPage();
    target->setFocusPolicy(Qt::StrongFocus);
    target->setFocus();
    press(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(app.router->location(), QStringLiteral("/customers"));
    // The location is the same before and after this press, so only the counter can tell that the
    // search was asked for again.
    EXPECT_EQ(searchRequests(), 2);
}

TEST_F(ShortcutTest, shortcutsWaitWhileASheetOrDialogIsOpen) {
    OverlayRoute* sheet = OverlayRoute::open(target, new QWidget, OverlayRoute::Kind::sheet);
    ASSERT_NE(sheet, nullptr);
    // The focus is put back on the page below the sheet, so the keys do reach the page and the
    // open sheet is the only reason for nothing happening.
    target->setFocus();
    press(Qt::Key_N, Qt::ControlModifier);
    press(Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(searchRequests(), 0);
    sheet->finish({});
    // Lets the closing finish before the next press, which must work again without rebuilding the
    // shell.
    settle();
    target->setFocus();
    press(Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(opened, QStringList{QStringLiteral("customer")});
}

TEST_F(ShortcutTest, aFailingFormIsReportedNotThrown) {
    std::vector<std::exception_ptr> reported;
    ErrorHooks::setUncaughtHandler([&](std::exception_ptr e, const std::optional<QString>&) {
        reported.push_back(e);
        return true;
    });
    // Takes the place of the recorder from SetUp. The exception has to end up in the handler as
    // one report and not escape through the key press.
    app.actions->newDebt = [](QWidget*, ProviderContainer&) { throw std::runtime_error("sheet failed"); };
    press(Qt::Key_D, Qt::ControlModifier);
    // The handler captures the local vector by reference, so it is removed before the vector goes
    // out of scope.
    ErrorHooks::setUncaughtHandler(nullptr);
    EXPECT_EQ(reported.size(), 1u);
}

TEST(ShortcutScopeTest, shortcutsWorkAtOnceAfterSigningIn) {
    int opened = 0;
    NavigatorHarness app(std::nullopt);
    app.actions->newCustomer = [&](QWidget*, ProviderContainer&) { ++opened; };
    QApplication::setActiveWindow(app.navigator.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(app.navigator.get()));
    // The shell appears only now, in a window that was already active, so no new window activation
    // helps it get the keyboard.
    app.container.read(authControllerProvider)->setValue(sessionAs(UserRole::owner));
    QCoreApplication::processEvents();
    ASSERT_NE(app.shell(), nullptr);
    // The sign-in page had the keyboard and is gone; nothing was clicked since.
    QTest::keyClick(app.navigator.get(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(opened, 1);
}

TEST(ShortcutScopeTest, shortcutsDoNothingOutsideTheShell) {
    int opened = 0;
    NavigatorHarness app(std::nullopt);
    app.actions->newCustomer = [&](QWidget*, ProviderContainer&) { ++opened; };
    EXPECT_EQ(app.router->location(), QStringLiteral("/login"));
    QApplication::setActiveWindow(app.navigator.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(app.navigator.get()));
    // The window is active and the key goes to the current page, as in the shortcut tests that
    // succeed; the missing session is the difference that keeps the count at 0.
    QTest::keyClick(app.navigator->currentPage(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(opened, 0);
}

}  // namespace
}  // namespace borvik
