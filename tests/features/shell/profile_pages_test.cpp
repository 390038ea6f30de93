#include "core/http/http_transport.h"
#include "core/router/app_navigator.h"
#include "core/router/page_registry.h"
#include "core/router/router_provider.h"
#include "core/theme/app_theme.h"
#include "data/local/token_store.h"
#include "data/remote/api_client.h"
#include "features/auth/session_providers.h"
#include "features/ledger/ledger_ui_support.h"
#include "features/more/presentation/more_screen.h"
#include "features/shell/app_shell.h"
#include "features/shell/keyboard_shortcuts_dialog.h"
#include "features/shell/nav_button.h"
#include "platform/in_memory_secure_storage.h"
#include "shared/registry/feature_registry.h"
#include "shared/widgets/frame_tile.h"
#include "shared/widgets/overlay_route.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTimer>

namespace borvik {
namespace {

using testing::LedgerUiFixture;
using testing::spinUntil;

// A service that is down: the pages that ask it (staff) show their failure,
// as they would offline.
class ServiceDown : public HttpTransport {
public:
    void send(const HttpCall&, QObject* owner, Done done) override {
        m_waiting->push_back(std::move(done));
        // Only the turn is queued, not the answer: a request still waiting
        // when the test ends stays in Qt's queue until the program's end, and
        // an answer dropped there cancels its promise under that queue's own
        // lock, so the program never ends.
        QTimer::singleShot(0, owner, [waiting = std::weak_ptr(m_waiting)] {
            const auto pending = waiting.lock();
            if (!pending) return;
            std::vector<Done> due;
            due.swap(*pending);
            HttpAnswer answer;
            answer.status = 503;
            for (Done& done : due) done(answer);
        });
    }

private:
    std::shared_ptr<std::vector<Done>> m_waiting = std::make_shared<std::vector<Done>>();
};

// The owner's Profile menu in the real shell, with every feature's pages.
class ProfilePagesTest : public LedgerUiFixture {
protected:
    void SetUp() override {
        LedgerUiFixture::SetUp();
        m_host->hide();  // the navigator is the window here
        m_pages = container().read(featureRegistryProvider)->pages();
        m_router = container().read(routerProvider);
        m_navigator = std::make_unique<AppNavigator>(
            container(), *m_router, m_pages,
            [](ProviderContainer& c, AppRouter& r, QWidget* branches) { return new AppShell(c, r, branches); });
        m_navigator->resize(1280, 860);
        m_navigator->show();
        QApplication::setActiveWindow(m_navigator.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_navigator.get()));
    }
    void TearDown() override {
        m_navigator.reset();
        LedgerUiFixture::TearDown();
    }
    std::vector<ProviderOverride> extraOverrides() override {
        return {overrideWithValue(routerOnboardingSeenProvider, std::make_shared<std::optional<bool>>()),
                overrideWith(apiClientProvider, [this](Ref&) {
                    return std::make_shared<ApiClient>([] {}, std::make_shared<TokenStore>(&m_secrets),
                                                       QUrl(QStringLiteral("http://127.0.0.1:1")), ApiClient::Timeouts{},
                                                       std::make_shared<ServiceDown>());
                })};
    }

    MoreScreen* menu() const { return m_navigator->findChild<MoreScreen*>(); }
    bool menuShows() const {
        MoreScreen* screen = menu();
        return m_router->location() == QStringLiteral("/more") && screen && screen->isVisible();
    }
    // The back button of the page on screen, if it has one.
    QAbstractButton* shownBack() const {
        for (auto* button : m_navigator->findChildren<QAbstractButton*>(QStringLiteral("backButton"))) {
            if (button->isVisible()) return button;
        }
        return nullptr;
    }
    // A route's location, or the object name of a page pushed above the menu.
    bool shows(const QString& what) const {
        if (what.startsWith(QLatin1Char('/'))) return m_router->location() == what && !menu()->isVisible();
        for (QWidget* page : m_navigator->findChildren<QWidget*>(what)) {
            if (page->isVisible()) return true;
        }
        return false;
    }
    void open(const char* row) {
        FrameTile* tile = menu()->tile(QString::fromLatin1(row));
        ASSERT_NE(tile, nullptr);
        tile->activate();
    }

    InMemorySecureStorage m_secrets;
    PageRegistry m_pages;
    std::shared_ptr<AppRouter> m_router;
    std::unique_ptr<AppNavigator> m_navigator;
};

// Every page the Profile menu opens has a back arrow to the menu, and
// choosing Profile again returns there too: never a page with no way back.
TEST_F(ProfilePagesTest, everyPageOfTheMenuLeadsBackToTheMenu) {
    ASSERT_TRUE(spinUntil([&] { return m_router->location() == QStringLiteral("/home"); }));
    auto* profile = m_navigator->findChild<NavButton*>(QStringLiteral("nav_more"));
    ASSERT_NE(profile, nullptr);
    profile->click();
    ASSERT_TRUE(spinUntil([&] { return menuShows(); }));

    struct Case {
        const char* row;
        const char* shown;
    };
    const Case cases[] = {
        {"reports", "/reports"},
        {"payments", "/payments"},
        {"reminders", "/reminders"},
        {"staff", "/staff"},
        {"activityLog", "/audit"},
        {"settings", "/settings"},
        {"calendar", "calendarPage"},
        {"myPlans", "personalItemsPage"},
        {"myBooks", "personalItemsPage"},
        {"myAchievements", "personalItemsPage"},
        {"specialDays", "personalItemsPage"},
        {"utilities", "scheduledPaymentsPage"},
        {"cashReport", "cashReportPage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        const QString shown = QString::fromLatin1(c.shown);
        for (const char* way : {"back arrow", "Profile again"}) {
            SCOPED_TRACE(way);
            open(c.row);
            ASSERT_TRUE(spinUntil([&] { return shows(shown); }));
            QAbstractButton* back = shownBack();
            ASSERT_NE(back, nullptr);
            if (qstrcmp(way, "back arrow") == 0) {
                back->click();
            } else {
                profile->click();
            }
            ASSERT_TRUE(spinUntil([&] { return menuShows(); }));
            EXPECT_FALSE(shows(shown));
            EXPECT_TRUE(profile->isSelected());
        }
    }

    // The page is kept while another destination shows, and still leads back.
    open("reports");
    ASSERT_TRUE(spinUntil([&] { return shows(QStringLiteral("/reports")); }));
    m_navigator->findChild<NavButton*>(QStringLiteral("nav_home"))->click();
    profile->click();
    ASSERT_TRUE(spinUntil([&] { return shows(QStringLiteral("/reports")); }));
    QAbstractButton* back = shownBack();
    ASSERT_NE(back, nullptr);
    m_navigator->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_navigator.get()));
    back->setFocus();
    QTest::keyClick(back, Qt::Key_Escape);
    EXPECT_TRUE(spinUntil([&] { return menuShows(); }));
}

// Escape leads back from each page of the menu as its arrow does, right
// after the page opens, wherever the keyboard was left.
TEST_F(ProfilePagesTest, escapeLeadsBackFromEveryPageOfTheMenu) {
    ASSERT_TRUE(spinUntil([&] { return m_router->location() == QStringLiteral("/home"); }));
    auto* profile = m_navigator->findChild<NavButton*>(QStringLiteral("nav_more"));
    ASSERT_NE(profile, nullptr);
    profile->click();
    ASSERT_TRUE(spinUntil([&] { return menuShows(); }));
    struct Case {
        const char* row;
        const char* shown;
    };
    const Case cases[] = {
        {"payments", "/payments"}, {"reminders", "/reminders"},       {"reports", "/reports"},
        {"staff", "/staff"},       {"activityLog", "/audit"},         {"calendar", "calendarPage"},
        {"cashReport", "cashReportPage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        const QString shown = QString::fromLatin1(c.shown);
        QApplication::setActiveWindow(m_navigator.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_navigator.get()));
        menu()->tile(QString::fromLatin1(c.row))->setFocus(Qt::TabFocusReason);
        open(c.row);
        ASSERT_TRUE(spinUntil([&] { return shows(shown); }));
        QCoreApplication::processEvents();
        QWidget* keys = QApplication::focusWidget();
        SCOPED_TRACE(keys ? std::string(keys->metaObject()->className()) + " " + keys->objectName().toStdString() : "none");
        QTest::keyClick(keys ? keys : m_navigator.get(), Qt::Key_Escape);
        EXPECT_TRUE(spinUntil([&] { return menuShows(); }));
        if (!menuShows()) profile->click();
        ASSERT_TRUE(spinUntil([&] { return menuShows(); }));
    }
}

// A destination the keyboard is on opens with Enter, as with Space.
TEST_F(ProfilePagesTest, enterOpensTheDestinationTheKeyboardIsOn) {
    ASSERT_TRUE(spinUntil([&] { return m_router->location() == QStringLiteral("/home"); }));
    auto* profile = m_navigator->findChild<NavButton*>(QStringLiteral("nav_more"));
    ASSERT_NE(profile, nullptr);
    QApplication::setActiveWindow(m_navigator.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_navigator.get()));
    profile->setFocus(Qt::TabFocusReason);
    QTest::keyClick(profile, Qt::Key_Return);
    EXPECT_TRUE(spinUntil([&] { return menuShows(); }));
}

// Every stop of the Tab cycle is something the keyboard can use and show;
// a page's scrolling holder is no stop of its own.
TEST_F(ProfilePagesTest, theTabCycleStopsOnlyWhereSomethingCanBeUsed) {
    ASSERT_TRUE(spinUntil([&] { return m_router->location() == QStringLiteral("/home"); }));
    auto* home = m_navigator->findChild<NavButton*>(QStringLiteral("nav_home"));
    m_navigator->findChild<NavButton*>(QStringLiteral("nav_more"))->click();
    ASSERT_TRUE(spinUntil([&] { return menuShows(); }));
    QApplication::setActiveWindow(m_navigator.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_navigator.get()));
    home->setFocus(Qt::TabFocusReason);
    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
        QStringList holders;
        for (int i = 0; i < 60; ++i) {
            QTest::keyClick(QApplication::focusWidget(), key);
            QWidget* stop = QApplication::focusWidget();
            ASSERT_NE(stop, nullptr);
            if (qobject_cast<QAbstractScrollArea*>(stop)) holders << QString::fromLatin1(stop->metaObject()->className());
            if (stop == home) break;
        }
        EXPECT_EQ(holders.join(QLatin1Char(',')).toStdString(), "") << (key == Qt::Key_Tab ? "Tab" : "Shift+Tab");
    }
}

// The e-mail line shows where the keyboard is when Tab reaches it, and its
// sheet, closed with Escape, gives the keyboard back to it.
TEST_F(ProfilePagesTest, theEmailLineShowsItHasTheKeyboardAndHasItBackAfterItsSheet) {
    AppTheme::apply(AppTheme::light());  // the ring is the theme's
    ASSERT_TRUE(spinUntil([&] { return m_router->location() == QStringLiteral("/home"); }));
    m_navigator->findChild<NavButton*>(QStringLiteral("nav_more"))->click();
    ASSERT_TRUE(spinUntil([&] { return menuShows(); }));
    QLabel* email = menu()->emailLabel();
    ASSERT_NE(email, nullptr);
    const QImage before = email->grab().toImage();
    QWidget* previous = email->previousInFocusChain();
    previous->setFocus(Qt::TabFocusReason);
    QTest::keyClick(previous, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), email);
    EXPECT_NE(email->grab().toImage(), before) << "no ring";

    QTest::keyClick(email, Qt::Key_Return);
    OverlayRoute* sheet = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        const QList<OverlayRoute*> routes = OverlayRoute::openOn(m_navigator.get());
        return (sheet = routes.isEmpty() ? nullptr : routes.last()) != nullptr;
    }));
    ASSERT_TRUE(spinUntil([&] { return sheet->isAncestorOf(QApplication::focusWidget()); }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return OverlayRoute::openOn(m_navigator.get()).isEmpty(); }));
    ASSERT_TRUE(spinUntil([&] { return QApplication::focusWidget() != nullptr; }));
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("emailLine"));
}

// The keys are listed where people look: an entry of the Profile menu.
TEST_F(ProfilePagesTest, theMenuListsTheKeyboardShortcuts) {
    ASSERT_TRUE(spinUntil([&] { return m_router->location() == QStringLiteral("/home"); }));
    m_navigator->findChild<NavButton*>(QStringLiteral("nav_more"))->click();
    ASSERT_TRUE(spinUntil([&] { return menuShows(); }));
    open("keyboardShortcuts");
    KeyboardShortcutsDialog* dialog = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (dialog = m_navigator->findChild<KeyboardShortcutsDialog*>()) != nullptr; }));
    QStringList shown;
    for (QLabel* label : dialog->findChildren<QLabel*>()) shown << label->text();
    for (const char* keys : {"Ctrl+N", "Ctrl+D", "Ctrl+P", "Ctrl+F", "Ctrl+Return", "Esc"}) {
        EXPECT_TRUE(shown.contains(QString::fromLatin1(keys))) << keys;
    }
    EXPECT_TRUE(shown.contains(QStringLiteral("Yangi mijoz")));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : m_navigator.get(), Qt::Key_Escape);
    const QPointer<KeyboardShortcutsDialog> shownDialog(dialog);
    EXPECT_TRUE(spinUntil([&] { return !shownDialog || !shownDialog->isVisible(); }));
}

}  // namespace
}  // namespace borvik
