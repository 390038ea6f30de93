#include "startup/app_startup.h"

#include "core/desktop/fake_platform.h"
#include "core/desktop/window_bounds.h"
#include "core/errors/client_error_reporter.h"
#include "core/router/app_navigator.h"
#include "core/router/router_provider.h"
#include "core/state/provider.h"
#include "features/onboarding/presentation/onboarding_screen.h"
#include "features/security/presentation/lock_gate.h"
#include "platform/screen_information.h"
#include "platform/window_manager.h"
#include "shared/widgets/app_snackbar.h"
#include "startup/borvik_app.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace borvik {
namespace {

// A host whose screens are these available areas, the primary first.
class FakeScreens : public ScreenInformation {
public:
    explicit FakeScreens(QList<QRect> areas) : m_areas(std::move(areas)) {}
    QList<ScreenInfo> screens() const override {
        QList<ScreenInfo> screens;
        for (const QRect& area : m_areas) {
            ScreenInfo info;
            info.geometry = area;
            info.availableGeometry = area;
            info.primary = screens.isEmpty();
            screens << info;
        }
        return screens;
    }

private:
    QList<QRect> m_areas;
};

void giveScreens(testing::FakeEngineContext& engine, QList<QRect> areas) {
    engine.plugins()
        .registrarFor(QString::fromLatin1(ScreenInformation::kName))
        .registerPlugin(std::make_unique<FakeScreens>(std::move(areas)));
}

TEST(StartupWindowTest, firstRunOpens1280By800CentredWithItsMinimumAndTitle) {
    const WindowOptions options = startupWindowOptions(std::nullopt);
    EXPECT_EQ(options.title, QStringLiteral("Borvik"));
    EXPECT_EQ(options.size, QSizeF(1280, 800));
    EXPECT_TRUE(options.center);
    EXPECT_EQ(options.minimumSize, QSizeF(1000, 650));
}

TEST(StartupWindowTest, savedBoundsGiveTheSizeAndNoCentring) {
    const WindowOptions options = startupWindowOptions(QRectF(40, 30, 1100, 700));
    EXPECT_EQ(options.size, QSizeF(1100, 700));
    EXPECT_FALSE(options.center);
    EXPECT_EQ(options.minimumSize, QSizeF(1000, 650));
}

TEST(StartupWindowTest, savedBoundsOffEveryScreenAreIgnored) {
    QTemporaryDir dir;
    testing::FakeEngineContext engine;
    giveScreens(engine, {QRect(0, 0, 1920, 1080)});
    const QString path = dir.filePath(QStringLiteral("window.json"));
    WindowBounds(path).save(QRectF(20, 20, 1100, 700));
    EXPECT_EQ(savedWindowBounds(path, engine), QRectF(20, 20, 1100, 700));
    WindowBounds(path).save(QRectF(15000, 20, 1100, 700));
    EXPECT_EQ(savedWindowBounds(path, engine), std::nullopt);
    EXPECT_EQ(savedWindowBounds(dir.filePath(QStringLiteral("missing.json")), engine), std::nullopt);
}

// Whatever was saved or not, the window starts wholly on the screen, with
// room for a title bar; what was saved on a larger screen is fitted again.
TEST(StartupWindowTest, theWindowStartsWhollyOnItsScreen) {
    const QRect small(0, 0, 1024, 700);
    const QRect wide(1024, 0, 1920, 1080);
    struct Case {
        const char* name;
        QList<QRect> screens;
        std::optional<QRectF> saved;
        QRectF expected;  // the content's place and size
    } cases[] = {
        {"first run, small screen: centred in it", {small}, std::nullopt, QRectF(0, 16, 1024, 668)},
        {"first run, two screens: on the primary", {small, wide}, std::nullopt, QRectF(0, 16, 1024, 668)},
        {"saved when the screen was larger", {small}, QRectF(300, 200, 1600, 1000), QRectF(0, 0, 1024, 668)},
        {"saved half off the right edge", {small}, QRectF(400, 100, 1000, 650), QRectF(24, 18, 1000, 650)},
        {"saved on the second screen", {small, wide}, QRectF(1300, 100, 1280, 800), QRectF(1300, 100, 1280, 800)},
        {"saved on a large screen, fits", {wide}, QRectF(1100, 40, 1280, 800), QRectF(1100, 40, 1280, 800)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        testing::FakeEngineContext engine;
        giveScreens(engine, c.screens);
        const QString path = dir.filePath(QStringLiteral("window.json"));
        if (c.saved) WindowBounds(path).save(*c.saved);
        const std::optional<QRectF> saved = savedWindowBounds(path, engine);
        const QRectF area = openingArea(saved, c.screens);
        const WindowOptions options = startupWindowOptions(saved, area);
        ASSERT_TRUE(options.size && options.minimumSize);
        QRectF shown(saved ? saved->topLeft() : QPointF(), *options.size);
        if (options.center) shown.moveCenter(area.center());  // as the window manager centres it
        EXPECT_EQ(shown, c.expected);
        EXPECT_LE(options.minimumSize->width(), options.size->width());
        EXPECT_LE(options.minimumSize->height(), options.size->height());
    }
}

// Below the usual minimum the minimum follows the screen: the window can
// still be made to fit it.
TEST(StartupWindowTest, aScreenSmallerThanTheMinimumLowersIt) {
    const WindowOptions options = startupWindowOptions(std::nullopt, QRectF(0, 0, 800, 600));
    EXPECT_EQ(options.size, QSizeF(800, 568));
    EXPECT_EQ(options.minimumSize, QSizeF(800, 568));
}

TEST(StartupTest, withoutAnEngineContextTheAppDoesNotStart) { EXPECT_EQ(startBorvik(nullptr), 1); }

// The first widget of the app painted in a shown window, and whether the
// introduction had been built by then.
class FirstVisiblePaint final : public QObject {
public:
    explicit FirstVisiblePaint(QWidget* app) : m_app(app) { qApp->installEventFilter(this); }
    ~FirstVisiblePaint() override { qApp->removeEventFilter(this); }
    bool painted = false;
    bool pageBuiltBefore = false;
    QWidget* widget = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !painted && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            if (w->isVisible() && (w == m_app || m_app->isAncestorOf(w))) {
                painted = true;
                widget = w;
                pageBuiltBefore = m_app->findChild<OnboardingScreen*>() != nullptr;
            }
        }
        return false;
    }

private:
    QWidget* m_app;
};

// The whole start-up over a fake host, in a home folder of its own.
class StartupRunTest : public ::testing::Test {
protected:
    QTemporaryDir home;
    testing::FakeEngineContext engine;
    QByteArray savedHome = qgetenv("HOME");
    QByteArray savedData = qgetenv("XDG_DATA_HOME");

    void SetUp() override {
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
        // Error reports go nowhere: the discard port of this machine.
        qputenv("BORVIK_SERVICE_URL", "http://127.0.0.1:9");
    }
    void TearDown() override {
        delete engine.rootView;
        delete ProviderContainer::root();
        qputenv("HOME", savedHome);
        qputenv("XDG_DATA_HOME", savedData);
        qunsetenv("BORVIK_SERVICE_URL");
        ErrorHooks::setUncaughtHandler(nullptr);
        ErrorHooks::setFrameworkHandler(nullptr);
    }
    void firstFrame() {
        for (auto& callback : engine.firstFrame) {
            callback();
        }
    }
};

TEST_F(StartupRunTest, firstRunConfiguresTheWindowThenShowsItAfterTheFirstFrame) {
    giveScreens(engine, {QRect(0, 0, 1920, 1080)});
    ASSERT_EQ(startBorvik(&engine), 0);
    auto& window = *engine.windowManager;
    EXPECT_EQ(window.options.title, QStringLiteral("Borvik"));
    EXPECT_EQ(window.options.size, QSizeF(1280, 800));
    EXPECT_TRUE(window.options.center);
    EXPECT_EQ(window.options.minimumSize, QSizeF(1000, 650));
    ASSERT_NE(engine.rootView, nullptr);
    EXPECT_FALSE(window.visible) << "shown only once the first frame is drawn";
    firstFrame();
    EXPECT_TRUE(window.visible);
    EXPECT_EQ(window.focusCount, 1);
}

// Under the app's style sheet, a built root view that moved into the host's
// window would be restyled again with everything in it.
TEST_F(StartupRunTest, theRootViewIsBuiltWhereTheHostPutsItNotMovedThere) {
    QWidget hostWindow;
    engine.viewParent = &hostWindow;
    ASSERT_EQ(startBorvik(&engine), 0);
    ASSERT_NE(engine.rootView, nullptr);
    EXPECT_EQ(engine.parentAtAdoption, &hostWindow);
    delete engine.rootView;
    engine.rootView = nullptr;
}

TEST_F(StartupRunTest, onA1024By700ScreenTheFirstWindowFitsIt) {
    giveScreens(engine, {QRect(0, 0, 1024, 700)});
    ASSERT_EQ(startBorvik(&engine), 0);
    auto& window = *engine.windowManager;
    ASSERT_TRUE(window.options.size);
    EXPECT_LE(window.options.size->width(), 1024);
    EXPECT_LE(window.options.size->height(), 700 - 32) << "room for a title bar";
    EXPECT_TRUE(window.options.center);
}

TEST_F(StartupRunTest, savedBoundsGiveTheSizeAndMoveTheWindowToTheirCorner) {
    giveScreens(engine, {QRect(0, 0, 1920, 1080)});
    WindowBounds(WindowBounds::defaultFilePath()).save(QRectF(30, 40, 1100, 700));
    ASSERT_EQ(startBorvik(&engine), 0);
    auto& window = *engine.windowManager;
    EXPECT_EQ(window.options.size, QSizeF(1100, 700));
    EXPECT_FALSE(window.options.center);
    firstFrame();
    EXPECT_EQ(window.rect.topLeft(), QPointF(30, 40));
}

TEST_F(StartupRunTest, theSessionsPageIsBuiltOnlyAfterTheFirstFrameAndTheLockCoverComesFirst) {
    ASSERT_EQ(startBorvik(&engine), 0);
    auto* app = qobject_cast<BorvikApp*>(engine.rootView);
    ASSERT_NE(app, nullptr);
    auto* gate = app->findChild<LockGate*>();
    ASSERT_NE(gate, nullptr);
    ASSERT_NE(gate->loadingCover(), nullptr) << "the lock state is read after the start";
    QPointer<QWidget> splash = app->navigator()->currentPage();
    ASSERT_FALSE(splash.isNull());
    EXPECT_EQ(splash->objectName(), QStringLiteral("splash"));

    // No session is stored: its load ends in the introduction, before any
    // frame is drawn. The page shown is still the splash, under the cover.
    std::shared_ptr<AppRouter> router = ProviderContainer::root()->read(routerProvider);
    ASSERT_TRUE(QTest::qWaitFor([&] { return router->location() != QStringLiteral("/splash"); }, 5000));
    EXPECT_EQ(router->location(), QStringLiteral("/onboarding"));
    EXPECT_EQ(app->navigator()->currentPage(), splash.data());
    EXPECT_EQ(app->findChild<OnboardingScreen*>(), nullptr);
    EXPECT_NE(gate->loadingCover(), nullptr);

    // The host draws the first frame while the window is hidden; the page
    // still waits for that frame on screen.
    firstFrame();
    QCoreApplication::processEvents();
    EXPECT_EQ(app->navigator()->currentPage(), splash.data());

    // The window shown: its first frame on screen is still the cover over
    // the splash, and the introduction is built right after it.
    FirstVisiblePaint seen(app);
    app->resize(1280, 800);
    app->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->findChild<OnboardingScreen*>() != nullptr; }, 5000));
    ASSERT_TRUE(seen.painted);
    EXPECT_FALSE(seen.pageBuiltBefore);
    EXPECT_EQ(seen.widget, gate->loadingCover());
    EXPECT_NE(qobject_cast<OnboardingScreen*>(app->navigator()->currentPage()), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(splash.isNull());
}

TEST_F(StartupRunTest, aWindowThatIsNeverDrawnStillGetsItsPage) {
    ASSERT_EQ(startBorvik(&engine), 0);
    auto* app = qobject_cast<BorvikApp*>(engine.rootView);
    ASSERT_NE(app, nullptr);
    std::shared_ptr<AppRouter> router = ProviderContainer::root()->read(routerProvider);
    ASSERT_TRUE(QTest::qWaitFor([&] { return router->location() == QStringLiteral("/onboarding"); }, 5000));
    firstFrame();
    // Covered or minimised, the window is not drawn; the page comes all the same.
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->findChild<OnboardingScreen*>() != nullptr; }, 5000));
    EXPECT_NE(qobject_cast<OnboardingScreen*>(app->navigator()->currentPage()), nullptr);
}

TEST_F(StartupRunTest, anUncaughtErrorIsShownInTheErrorSnackbar) {
    ASSERT_EQ(startBorvik(&engine), 0);
    ErrorHooks::reportUncaught(std::make_exception_ptr(std::runtime_error("boom")));
    // Inside the gates, like every other bar.
    auto* overlayHost = engine.rootView->findChild<QWidget*>(QStringLiteral("overlayHost"));
    ASSERT_NE(overlayHost, nullptr);
    EXPECT_NE(overlayHost->findChild<AppSnackbar*>(), nullptr);
}

}  // namespace
}  // namespace borvik
