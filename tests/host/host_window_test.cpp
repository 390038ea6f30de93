/*
 * Runs HostWindow and runHost inside the test process against a small test app library, from
 * loading it to the exit code. An EngineProject names the library and its arguments,
 * BORVIK_TEST_APP picks how the library behaves, and what the app saw comes back as properties on
 * its root view. A successful create() returns with the app started but the window still hidden,
 * so tests about showing or painting process events until the state they wait for holds. The last
 * test drives TopLevelWindow alone, with no app library.
 */
#include "host_main.h"
#include "host_test_support.h"
#include "host_window.h"
#include "top_level_window.h"

#include "platform/in_memory_secure_storage.h"
#include "platform/window_manager.h"
#include "support/test_names.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace borvik {
namespace {

using testing::FakeWindowManager;
using testing::processEventsUntil;
using testing::testAppModule;

// The fake made by the latest registration, not owned: the registrar receives it, and the pointer
// is good only while that plugin lives. SetUp clears it so a test cannot see one from an earlier
// window.
FakeWindowManager* g_fakeWindowManager = nullptr;

void registerFakeSecureStorage(PluginRegistrar& registrar) {
    registrar.registerPlugin(std::make_unique<InMemorySecureStorage>());
}

void registerFakeWindowManager(PluginRegistrar& registrar) {
    auto fake = std::make_unique<FakeWindowManager>();
    g_fakeWindowManager = fake.get();
    registrar.registerPlugin(std::move(fake));
}

const std::vector<PluginRegistration> kFakes = {
    {SecureStorage::kName, &registerFakeSecureStorage},
    {WindowManager::kName, &registerFakeWindowManager},
};

// The environment variable belongs to the whole process, so it is cleared both before and after
// each test; a mode left behind would change how the next test's app starts.
class HostWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        qunsetenv("BORVIK_TEST_APP");
        g_fakeWindowManager = nullptr;
    }
    void TearDown() override { qunsetenv("BORVIK_TEST_APP"); }

    static EngineProject project(QList<QByteArray> arguments = {}) {
        EngineProject result;
        result.appLibraryPath = testAppModule();
        result.arguments = std::move(arguments);
        return result;
    }

    static QWidget* root(const HostWindow& window) {
        return window.controller() ? window.controller()->view() : nullptr;
    }
};

TEST_F(HostWindowTest, theEntryPointGetsExactlyTheArgumentsWithoutTheProgramName) {
    // The count has to match the vector. The vector is a temporary, but it lives to the end of
    // this declaration, long enough for the arguments to be read.
    HostWindow window(project(commandLineArguments(3, std::vector<const char*>{"app", "--foo", "a b"}.data())),
                      kFakes);
    ASSERT_TRUE(window.create(QStringLiteral("app"), {10, 10}, {1280, 720})) << qPrintable(window.lastError());
    ASSERT_NE(root(window), nullptr);
    EXPECT_EQ(root(window)->property("arguments").toStringList(), (QStringList{"--foo", "a b"}));
}

TEST_F(HostWindowTest, pluginsAreRegisteredThroughTheRegistrarBeforeTheAppRuns) {
    HostWindow window(project(), kFakes);
    ASSERT_TRUE(window.create(QStringLiteral("app"), {10, 10}, {1280, 720})) << qPrintable(window.lastError());

    // What the app saw when its entry point ran, and that its calls reach
    // the fake across the library boundary.
    EXPECT_EQ(root(window)->property("plugins").toStringList(), (QStringList{"secure_storage", "window_manager"}));
    ASSERT_NE(g_fakeWindowManager, nullptr);
    EXPECT_EQ(g_fakeWindowManager->lastOptions.title, QStringLiteral("Borvik test"));
    EXPECT_EQ(window.controller()->paths().assetsDir,
              QDir::cleanPath(QCoreApplication::applicationDirPath() + "/data/assets"));
}

TEST_F(HostWindowTest, theWindowIsHiddenUntilTheAppHasStartedThenShownAndItsRootViewFillsIt) {
    HostWindow window(project(), kFakes);
    ASSERT_TRUE(window.create(QStringLiteral("app"), {10, 10}, {1280, 720})) << qPrintable(window.lastError());
    // create() has already run the entry point, yet the window is shown only once events are
    // processed below.
    EXPECT_FALSE(window.window()->isVisible());
    EXPECT_EQ(root(window)->property("builtIn").value<QObject*>(), window.window()) << "offered the window to build in";
    EXPECT_EQ(root(window)->parentWidget(), window.window());

    // The fake window manager's show() only sets a flag, so it is the host that makes the window
    // visible here.
    ASSERT_TRUE(processEventsUntil([&] { return window.window()->isVisible(); }));
    ASSERT_TRUE(processEventsUntil([&] { return root(window)->property("firstFrameSeen").toBool(); }));
    EXPECT_EQ(root(window)->geometry(), window.clientArea());

    // The font database the host filled while the app started, and a wait
    // for it once its thread is gone (in the first-frame work) returns.
    EXPECT_GT(root(window)->property("fontFamilies").toInt(), 0);

    // A callback added once the first frame is out still runs, once.
    int late = 0;
    window.controller()->onFirstFrame([&late] { ++late; });
    ASSERT_TRUE(processEventsUntil([&] { return late > 0; }));
    // Asks for one more paint: a callback kept after its run would be called again and make the
    // count 2.
    window.window()->update();
    QCoreApplication::processEvents();
    EXPECT_EQ(late, 1);
}

TEST_F(HostWindowTest, theAppIsToldWhichOfItsBundledFontsTheHostRegistered) {
    QTemporaryDir assets;
    ASSERT_TRUE(assets.isValid() && QDir(assets.path()).mkpath(QStringLiteral("fonts")));
    const QString font = QDir(assets.path()).absoluteFilePath(QStringLiteral("fonts/Inter-700.ttf"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(BORVIK_DATA_DIR "/assets/fonts/Inter-700.ttf"), font));
    EngineProject withFonts = project();
    withFonts.assetsPath = assets.path();

    HostWindow window(withFonts, kFakes);
    ASSERT_TRUE(window.create(QStringLiteral("app"), {10, 10}, {1280, 720})) << qPrintable(window.lastError());
    EXPECT_EQ(root(window)->property("registeredFonts").toStringList(), QStringList{font});
}

TEST_F(HostWindowTest, theFirstFrameIsSeenWhenOnlyWhatCoversTheRootViewIsPainted) {
    qputenv("BORVIK_TEST_APP", "covered");
    HostWindow window(project(), {{WindowManager::kName, &registerWindowManagerPlugin}});
    ASSERT_TRUE(window.create(QStringLiteral("app"), {10, 10}, {1280, 720})) << qPrintable(window.lastError());
    // The cover is a child over the root view, so the paint that counts as the first frame may
    // never reach the root view itself.
    ASSERT_NE(root(window)->findChild<QWidget*>(QStringLiteral("testAppCover")), nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return root(window)->property("firstFrameSeen").toBool(); }));
    EXPECT_TRUE(window.window()->isVisible());
}

// Where the window was each time it was shown.
class ShowRecorder final : public QObject {
public:
    QList<QPoint> shownAt;

protected:
    // Runs before the window handles the event, so pos() is the place it is about to appear at.
    // Returning false lets the show go on. The cast holds because the filter is installed only on
    // a widget.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            shownAt << static_cast<QWidget*>(watched)->pos();
        }
        return false;
    }
};

TEST_F(HostWindowTest, theWindowIsFirstShownWhereTheAppPlacesIt) {
    qputenv("BORVIK_TEST_APP", "place");
    HostWindow window(project(), {{WindowManager::kName, &registerWindowManagerPlugin}});
    ASSERT_TRUE(window.create(QStringLiteral("app"), {10, 10}, {1280, 720})) << qPrintable(window.lastError());
    ShowRecorder recorder;
    // In time to catch the first show, since create() leaves the window hidden. The recorder is
    // destroyed before the window, and Qt drops a destroyed filter by itself.
    window.window()->installEventFilter(&recorder);

    ASSERT_TRUE(processEventsUntil([&] { return root(window)->property("firstFrameSeen").toBool(); }));
    ASSERT_TRUE(processEventsUntil([&] { return window.window()->isVisible(); }));
    // A single entry also rules out a second show: coming up at (10, 10) and then moving would put
    // that point in the list.
    EXPECT_EQ(recorder.shownAt, (QList<QPoint>{QPoint(300, 200)})) << "never shown at the default place first";
}

TEST_F(HostWindowTest, theAppDrivesTheRealWindowManagerAndHearsItsSignals) {
    // The call and the signal below cross from the app library to the host;
    // both sides use the interface classes of the one platform library.
    HostWindow window(project(), {{WindowManager::kName, &registerWindowManagerPlugin}});
    ASSERT_TRUE(window.create(QStringLiteral("app"), {10, 10}, {1280, 720})) << qPrintable(window.lastError());
    EXPECT_EQ(window.window()->windowTitle(), QStringLiteral("Borvik test"));

    // With the flag set, close() is refused and the window stays; the app's count going to 1 shows
    // that the signal reached it.
    window.controller()->plugins().require<WindowManager>().setPreventClose(true);
    EXPECT_FALSE(window.window()->close());
    EXPECT_EQ(root(window)->property("closeRequests").toInt(), 1);
    EXPECT_NE(window.window(), nullptr);
}

// One row of the failure table. Each row sets at most one of mode and library: either the library
// cannot be loaded, or the test module loads and its start goes wrong.
struct StartFailure {
    const char* name;
    const char* mode;       // BORVIK_TEST_APP, or null
    const char* library;    // "missing", "garbage", or null for the test module
    const char* message;    // part of the reason given
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StartFailure; without it the rows would be printed as raw bytes.
void PrintTo(const StartFailure& failure, std::ostream* out) {
    *out << failure.name;
}

class HostWindowFailureTest : public HostWindowTest, public ::testing::WithParamInterface<StartFailure> {};

TEST_P(HostWindowFailureTest, aStartThatFailsGivesAReasonAndLeavesNoWindow) {
    const StartFailure& failure = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EngineProject broken = project();
    if (failure.mode) {
        qputenv("BORVIK_TEST_APP", failure.mode);
    }
    // A std::string cannot be built from null, so null becomes an empty string that matches
    // neither name.
    const std::string library = failure.library ? failure.library : "";
    if (library == "missing") {
        broken.appLibraryPath = dir.filePath(QStringLiteral("app.so"));
    } else if (library == "garbage") {
        broken.appLibraryPath = dir.filePath(QStringLiteral("app.so"));
        // Closed at the end of this block, so the bytes are written out before create() tries to
        // load the file.
        QFile file(broken.appLibraryPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("this is not a shared library");
    }

    HostWindow window(broken, kFakes);
    EXPECT_FALSE(window.create(QStringLiteral("app"), {10, 10}, {1280, 720}));
    EXPECT_EQ(window.window(), nullptr);
    EXPECT_EQ(window.controller(), nullptr);
    EXPECT_TRUE(window.lastError().contains(QLatin1String(failure.message))) << qPrintable(window.lastError());

    // The program's own answer: exit code 1.
    EXPECT_EQ(runHost(broken, kFakes), 1);
}

// The first two rows fail at loading the library, before its entry point runs; the other three
// load the test module. The last argument names the tests, and gtest wants unique names of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Failures, HostWindowFailureTest,
    ::testing::Values(StartFailure{"missingLibrary", nullptr, "missing", "does not exist"},
                      StartFailure{"brokenLibrary", nullptr, "garbage", "can't be loaded"},
                      StartFailure{"entryPointFails", "fail", nullptr, "failed with code 3"},
                      StartFailure{"entryPointThrows", "throw", nullptr, "start-up exploded"},
                      StartFailure{"noRootView", "no-view", nullptr, "no root view"}),
    borvik::testing::rowName);

TEST_F(HostWindowTest, aNormalEndAfterTheWindowClosesGivesExitCodeZero) {
    qputenv("BORVIK_TEST_APP", "print-and-quit");
    // Uses the default plugins in place of the fakes; the failing starts above get 1 from the same
    // function.
    EXPECT_EQ(runHost(project(), defaultPluginRegistrations()), 0);
}

// The desktop hands the window the keyboard back once a window of the app
// over it (a file dialog) has closed: it goes back to the button that had
// it inside the view, not to the view as a whole, where the page would put
// it on its first place and Tab start again at the top. A window activated
// with nothing inside the view holding the keyboard still gives it to the view.
TEST(TopLevelWindowTest, aWindowGivenTheKeyboardBackKeepsItWhereItWasInTheView) {
    TopLevelWindow window;
    ASSERT_TRUE(window.create(QStringLiteral("Borvik"), QPoint(0, 0), QSize(400, 300)));
    auto* view = new QWidget;
    auto* layout = new QVBoxLayout(view);
    layout->addWidget(new QPushButton(QStringLiteral("First"), view));
    // This is the second button, so focus that fell back to the first place in the view would land
    // on First and fail the comparison.
    auto* opener = new QPushButton(QStringLiteral("Export"), view);
    layout->addWidget(opener);
    window.setChildContent(view);
    window.show();
    QApplication::setActiveWindow(window.window());
    ASSERT_TRUE(processEventsUntil([&] { return QApplication::activeWindow() == window.window(); }));

    const struct {
        const char* name;
        QWidget* had;  // inside the view before the dialog; null: nothing
        QWidget* expected;
    } cases[] = {{"a button had it", opener, opener}, {"nothing had it", nullptr, view}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case leaves the keyboard on Export, so the second has to clear it or it would
        // repeat the first.
        if (c.had) c.had->setFocus(Qt::TabFocusReason);
        else if (QWidget* focus = window.window()->focusWidget()) focus->clearFocus();
        QDialog dialog(window.window());
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        ASSERT_TRUE(processEventsUntil([&] { return QApplication::activeWindow() == &dialog; }));
        dialog.hide();
        QApplication::setActiveWindow(window.window());
        ASSERT_TRUE(processEventsUntil([&] { return QApplication::activeWindow() == window.window(); }));
        EXPECT_EQ(QApplication::focusWidget(), c.expected)
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    }
}

} // namespace
} // namespace borvik
