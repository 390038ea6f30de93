/*
 * Drives the desktop shell through a fake window and tray and checks what closing, the tray menu,
 * a language change and window moves lead to. A test first sets the tray's availability and the
 * stored preferences, then calls start(), which composes the providers, builds the shell and shows
 * the window. User actions are signals sent by the fakes, and the outcome is read from the fakes'
 * fields or the bounds file. A second, smaller fixture tests the auto-start switch with a
 * container alone, without a shell.
 */
#include "core/desktop/desktop_shell.h"

#include "core/desktop/auto_start.h"
#include "core/desktop/end_holds.h"
#include "core/desktop/fake_platform.h"
#include "core/desktop/window_bounds.h"
#include "core/state/state_test_support.h"
#include "features/root/fake_preference_storage.h"
#include "features/settings/desktop_providers.h"
#include "l10n/app_l10n.h"
#include "startup/app_composition.h"

#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace borvik {
namespace {

using testing::drainEvents;
using testing::FakeEngineContext;
using testing::FakePreferenceStorage;

class DesktopShellTest : public ::testing::Test {
protected:
    // Declared before the container and the shell, so it is destroyed after them: the composition
    // is given a pointer to it.
    FakeEngineContext engine;
    // Shared with the container but kept here as well, so a test can fill in values before start()
    // and they outlive a container that is reset.
    std::shared_ptr<FakePreferenceStorage> storage = std::make_shared<FakePreferenceStorage>();
    QTemporaryDir dir;
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<DesktopShell> shell;

    testing::FakeWindowManager& window() { return *engine.windowManager; }
    testing::FakeSystemTray& tray() { return *engine.systemTray; }
    QString boundsPath() const { return dir.filePath(QStringLiteral("window.json")); }

    // Tray availability and stored preferences that should count at set-up must be in place before
    // this call. The language is fixed to English because the menu labels are compared as text.
    void start() {
        AppL10n::setActive(L10nKind::en);
        // The shell as the app composes it: it follows the close-to-tray preference.
        std::vector<ProviderOverride> overrides = appComposition(&engine);
        overrides.push_back(overrideWithValue<PreferenceStorage>(preferenceStorageProvider, storage));
        container = std::make_unique<ProviderContainer>(std::move(overrides));
        shell = std::make_unique<DesktopShell>(*container, new QWidget,
                                               DesktopShellOptions{boundsPath(), QStringLiteral("/icons/tray.ico"), 600});
        drainEvents();
        window().show();
    }
    // The shell goes first because it was built on a reference to the container. The active
    // language is global, so it is put back to Uzbek for the tests that follow.
    void TearDown() override {
        shell.reset();
        container.reset();
        AppL10n::setActive(L10nKind::uz);
    }
};

TEST_F(DesktopShellTest, closeHidesToTheTrayByDefaultAndTheTrayBringsItBack) {
    start();
    EXPECT_TRUE(tray().iconShown);
    window().pressClose();
    EXPECT_FALSE(window().visible);
    EXPECT_FALSE(window().destroyed);
    tray().click();
    EXPECT_TRUE(window().visible);
    // start() shows the window without focusing it, so the one focus counted comes from the tray
    // click.
    EXPECT_EQ(window().focusCount, 1);
}

TEST_F(DesktopShellTest, withoutATrayClosingEndsTheProgram) {
    tray().available = false;
    start();
    // With the flag off, the fake window destroys itself once the close request has been sent, so
    // the shell has nothing to intercept.
    EXPECT_FALSE(window().preventClose);
    window().pressClose();
    EXPECT_TRUE(window().destroyed);
}

TEST_F(DesktopShellTest, aTrayThatGoesAwayAfterSetUpStillLetsCloseEndTheProgram) {
    start();
    ASSERT_TRUE(window().preventClose);
    // The close is still intercepted at this point, so the shell must ask about the tray again
    // when the request arrives. Relying on the answer from set-up would hide the window with no
    // icon to bring it back.
    tray().available = false;
    window().pressClose();
    EXPECT_TRUE(window().destroyed);
}

TEST_F(DesktopShellTest, withCloseToTrayOffClosingEndsTheProgram) {
    storage->values[QStringLiteral("pref_close_to_tray")] = QStringLiteral("0");
    start();
    EXPECT_FALSE(window().preventClose);
    window().pressClose();
    EXPECT_TRUE(window().destroyed);
}

TEST_F(DesktopShellTest, turningThePreferenceOnInterceptsTheCloseAgain) {
    storage->values[QStringLiteral("pref_close_to_tray")] = QStringLiteral("0");
    start();
    // No events are drained before the check, so the change has to reach the window within this
    // call.
    container->read(closeToTrayProvider)->set(true);
    EXPECT_TRUE(window().preventClose);
}

TEST_F(DesktopShellTest, exitFromTheTrayMenuEndsTheProgramEvenWithCloseToTrayOn) {
    start();
    tray().rightClick();
    EXPECT_EQ(tray().menuPopUps, 1);
    tray().choose(QStringLiteral("exit"));
    // The icon has to be taken away as well as the window, or it would outlive the program's
    // window in the tray.
    EXPECT_FALSE(tray().iconShown);
    EXPECT_TRUE(window().destroyed);
}

// Work the end must finish keeps the window when it is closed, whichever way
// (the close button without a tray or with close-to-tray off, the tray's
// "exit"): the window says what it finishes and closes once that is done.
// Hiding to the tray is unchanged.
TEST_F(DesktopShellTest, closingDuringWorkTheEndMustFinishKeepsTheWindowUntilItIsDone) {
    struct Case {
        const char* name;
        bool trayAvailable;
        bool closeToTray;
        bool fromTrayMenu;
    } cases[] = {
        {"close button, no tray", false, true, false},
        {"close button, close-to-tray off", true, false, false},
        {"exit from the tray menu", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fake window is shared by the three cases while the shell and container are rebuilt.
        // Without this reset, the end of one case would look like a close in the middle of the
        // next one's work.
        engine.windowManager->destroyed = false;
        tray().available = c.trayAvailable;
        storage->values[QStringLiteral("pref_close_to_tray")] = c.closeToTray ? QStringLiteral("1") : QStringLiteral("0");
        start();
        auto holds = container->read(endHoldsProvider);
        EndHolds::Token swap = holds->hold([] { return QStringLiteral("Finishing the swap…"); });
        // Holds in the first two cases too, where start() alone leaves the close unintercepted:
        // taking a hold turns the interception on.
        EXPECT_TRUE(window().preventClose);
        if (c.fromTrayMenu) {
            // Hidden first, so the visibility check below proves that "exit" brings the window
            // back to show the wait.
            window().hide();
            tray().choose(QStringLiteral("exit"));
        } else {
            window().pressClose();
        }
        drainEvents();
        EXPECT_FALSE(window().destroyed) << "closed in the middle of the work";
        EXPECT_TRUE(window().visible) << "the wait is shown, not hidden";
        const auto* notice = shell->findChild<QLabel*>(QStringLiteral("endWaitNotice"));
        ASSERT_NE(notice, nullptr);
        // The shell widget itself is not shown on screen in this test, so isVisible() would be
        // false whatever the notice does. isVisibleTo() asks whether it would appear if the shell
        // were shown.
        EXPECT_TRUE(notice->isVisibleTo(shell.get()));
        EXPECT_EQ(notice->text(), QStringLiteral("Finishing the swap…"));
        EXPECT_TRUE(holds->endRequested());

        // Letting go of the token ends the hold. The exit asked for earlier then goes through
        // without a second press; events are drained first because it may not happen within the
        // reset.
        swap.reset();
        drainEvents();
        EXPECT_TRUE(window().destroyed) << "the window stays after the work is done";
        // Same order as in TearDown(), shell before container, so the next start() begins with
        // neither of them left.
        shell.reset();
        container.reset();
    }
}

TEST_F(DesktopShellTest, hidingToTheTrayDuringWorkTheEndMustFinishStillHides) {
    start();
    auto holds = container->read(endHoldsProvider);
    EndHolds::Token swap = holds->hold([] { return QStringLiteral("Finishing the swap…"); });
    window().pressClose();
    EXPECT_FALSE(window().visible);
    EXPECT_FALSE(window().destroyed);
    // Hiding is not a request to end. If it were recorded as one, releasing the hold below would
    // close a program that should go on in the tray.
    EXPECT_FALSE(holds->endRequested());
    swap.reset();
    drainEvents();
    EXPECT_FALSE(window().destroyed) << "hidden to the tray, the program goes on";
}

TEST_F(DesktopShellTest, trayMenuFollowsTheLanguageAndTheTooltipStays) {
    start();
    EXPECT_EQ(tray().iconPath, QStringLiteral("/icons/tray.ico"));
    EXPECT_EQ(tray().menuLabels(), (QStringList{QStringLiteral("show:Show"), QStringLiteral("--"),
                                                QStringLiteral("exit:Exit")}));
    // No restart and no drained events: the shell must hand the tray a new menu as soon as the
    // language changes. The keys "show" and "exit" stay the same, since choices are reported by
    // key and not by label.
    AppL10n::setActive(L10nKind::ru);
    EXPECT_EQ(tray().menuLabels(), (QStringList{QStringLiteral("show:Показать"), QStringLiteral("--"),
                                                QStringLiteral("exit:Выход")}));
    EXPECT_EQ(tray().toolTip, QStringLiteral("Borvik"));
    tray().choose(QStringLiteral("show"));
    EXPECT_TRUE(window().visible);
}

TEST_F(DesktopShellTest, aRunOfMovesSavesTheLastBoundsOnce) {
    start();
    window().moveTo({10, 10});
    window().moveTo({20, 30});
    window().moveTo({40, 50});
    EXPECT_TRUE(shell->hasPendingSave());
    EXPECT_FALSE(QFile::exists(boundsPath())) << "nothing is written during the drag";
    // Writes the waiting bounds at once, so the test does not have to sit out the delay.
    shell->flushPendingSave();
    EXPECT_FALSE(shell->hasPendingSave());
    // The moves change the top left corner alone, so the fake's starting size of 1280 x 800 is
    // saved with the last position, (40, 50).
    EXPECT_EQ(WindowBounds(boundsPath()).load(), QRectF(40, 50, 1280, 800));
}

// Puts a real AutoStart on a temporary path into an otherwise plain container, so the switch is
// tested against actual file writes.
class AutoStartHolderTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::unique_ptr<ProviderContainer> container;
    void start(const QString& entryPath) {
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{overrideWithValue(
            autoStartEntryProvider, std::make_shared<AutoStart>(entryPath, QStringLiteral("/opt/app")))});
    }
};

TEST_F(AutoStartHolderTest, theSwitchTurnsOnOnlyAfterTheEntryIsWritten) {
    start(dir.filePath(QStringLiteral("autostart/borvik.desktop")));
    auto controller = container->read(autoStartProvider);
    EXPECT_EQ(controller->state().value(), false);
    EXPECT_TRUE(controller->set(true).result());
    EXPECT_EQ(controller->state().value(), true);
    EXPECT_TRUE(controller->set(false).result());
    EXPECT_EQ(controller->state().value(), false);
}

TEST_F(AutoStartHolderTest, aFailedWriteLeavesTheSwitchOff) {
    // A file named like the entry's folder makes the write fail; the switch must then report
    // failure and keep showing what is on disk.
    QFile blocker(dir.filePath(QStringLiteral("autostart")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    start(dir.filePath(QStringLiteral("autostart/borvik.desktop")));
    auto controller = container->read(autoStartProvider);
    EXPECT_FALSE(controller->set(true).result());
    EXPECT_EQ(controller->state().value(), false);
}

}  // namespace
}  // namespace borvik
