/*
 * Drives a LockGate, the widget that puts a loading cover or a lock screen over a page, and checks
 * when it locks, what it hides and what opens it again. A test fills the harness's in-memory
 * stores, starts the container and shows a gate, through startGate or by its own steps; a PIN
 * stored before the start is found as one left by an earlier run. Idle time is made by advancing
 * the harness clock, after which pollIdle or onLifecycle lets the gate judge it. Reads and PIN
 * checks finish asynchronously, so results are awaited with settled.
 */
#include "features/security/presentation/lock_gate.h"
#include "features/security/presentation/lock_screen.h"
#include "features/security/security_test_support.h"
#include "l10n/texts/security_texts.h"
#include "shared/widgets/app_button.h"
#include "shared/widgets/app_text_field.h"
#include "shared/widgets/save_copy_dialog.h"

#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QLabel>
#include <QKeyEvent>
#include <QPainter>
#include <QLineEdit>
#include <QShortcut>
#include <QTest>
#include <QApplication>

#include <gtest/gtest.h>

namespace borvik {
namespace {

using testing::SecurityHarness;

using testing::settled;

class LockTest : public ::testing::Test {
protected:
    SecurityHarness h;
    // Declared after the harness, so the window and the gate in it are destroyed before the
    // container the gate was built on.
    std::unique_ptr<QWidget> window;
    // Owned by the window through Qt's parent link, so it dangles once the window is reset and
    // until startGate runs again.
    LockGate* gate = nullptr;
    // The page under the gate is a line edit, so a test can ask it for focus and send it keys.
    QLineEdit* page = nullptr;

    // A lock gate over `below` filling a shown 900×700 window.
    LockGate* showGate(QWidget& host, QWidget* below) {
        auto* shown = new LockGate(*h.container, below, &host);
        host.resize(900, 700);
        shown->resize(900, 700);
        host.show();
        return shown;
    }

    // An empty pin stores none, and absent minutes leave the preference unset. Both are written
    // before the container starts, so that its first reads find them.
    void startGate(const QString& pin = {}, std::optional<int> minutes = std::nullopt) {
        if (!pin.isEmpty()) h.storePin(pin);
        if (minutes) h.prefs->values[QStringLiteral("pref_auto_lock_min")] = QString::number(*minutes);
        h.start();
        window = std::make_unique<QWidget>();
        page = new QLineEdit;
        gate = showGate(*window, page);
        // The lock state and the answer whether a PIN exists are separate reads, so both are
        // awaited; a test going on sooner could still meet the loading cover.
        ASSERT_TRUE(settled([&] {
            auto state = h.container->read(lockControllerProvider)->state();
            return state.hasValue() && h.container->read(pinExistsProvider)->state().hasValue();
        }));
        testing::drainEvents();
    }
    LockController& lock() { return *h.container->read(lockControllerProvider); }
    // Submits by a direct call, without needing keyboard focus. The PIN is checked asynchronously,
    // so callers await the outcome with settled.
    void typePin(const QString& pin) {
        ASSERT_NE(gate->lockScreen(), nullptr);
        gate->lockScreen()->pinField()->lineEdit()->setText(pin);
        gate->lockScreen()->submit();
        testing::drainEvents();
    }
};

TEST_F(LockTest, startsLockedExactlyWhenAPinIsStoredAndTheRightPinUnlocks) {
    startGate(QStringLiteral("2468"));
    EXPECT_TRUE(gate->isLocked());
    ASSERT_NE(gate->lockScreen(), nullptr);
    EXPECT_TRUE(gate->lockScreen()->isVisible());
    EXPECT_FALSE(gate->idlePollRunning());  // no idle poll while locked
    typePin(QStringLiteral(" 2468 "));      // the lock screen trims
    ASSERT_TRUE(settled([&] { return !gate->isLocked(); }));
    testing::drainEvents();
    // The lock screen is gone after the unlock, not merely hidden, so a pointer to it must not be
    // kept across one.
    EXPECT_EQ(gate->lockScreen(), nullptr);
    EXPECT_TRUE(page->isVisible());
    EXPECT_TRUE(gate->idlePollRunning());
}

// Only the lock screen takes keys while locked: Tab never reaches the page's
// fields, and the page's shortcuts wait for the unlock.
TEST_F(LockTest, whileLockedNothingBehindTheLockTakesFocusOrKeys) {
    startGate(QStringLiteral("2468"));
    int fired = 0;
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_N), page);
    // With this context the shortcut answers from any focused widget of the window, the PIN field
    // included, so only the gate can hold it back.
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, [&] { ++fired; });
    window->activateWindow();
    // Qt gives keyboard focus only within an active window, so the focus checks below mean nothing
    // before this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QLineEdit* pin = gate->lockScreen()->pinField()->lineEdit();
    EXPECT_EQ(window->focusWidget(), pin) << "the PIN field waits for the PIN";
    pin->setFocus();
    for (int i = 0; i < 8; ++i) {
        // Each press goes to whatever has the focus by then, so the eight presses walk along the
        // tab chain instead of repeating its first step.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_NE(QApplication::focusWidget(), page) << i;
    }
    // Asking for the focus directly has to fail as well, not only reaching the page by Tab.
    page->setFocus();
    EXPECT_FALSE(page->hasFocus());
    QTest::keyClick(pin, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(fired, 0);

    typePin(QStringLiteral("2468"));
    ASSERT_TRUE(settled([&] { return !gate->isLocked(); }));
    testing::drainEvents();
    page->setFocus();
    EXPECT_TRUE(page->hasFocus());
    QTest::keyClick(page, Qt::Key_N, Qt::ControlModifier);
    // The same key now fires once, which shows that the shortcut was held back before and not
    // simply broken.
    EXPECT_EQ(fired, 1);
}

// At start the lock can be decided before the stored session has been read;
// the screen then names the user as soon as it has been.
TEST_F(LockTest, theLockScreenNamesTheUserOnceTheSessionIsRead) {
    h.storePin(QStringLiteral("2468"));
    auto auth = std::make_shared<AsyncController<std::optional<Session>>>();  // still reading
    // Built by hand because h.start() fixes a session from the beginning, while this auth holder
    // has no value until setValue below.
    h.container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
        overrideWithValue<SecureKeyValueStore>(secureKeyValueStoreProvider, h.secrets),
        overrideWithValue<PreferenceStorage>(preferenceStorageProvider, h.prefs),
        overrideWith(authControllerProvider, [auth](Ref&) { return auth; })});
    window = std::make_unique<QWidget>();
    gate = showGate(*window, new QLineEdit);
    ASSERT_TRUE(settled([&] { return gate->lockScreen() != nullptr; }));
    auto* name = gate->lockScreen()->findChild<QLabel*>(QStringLiteral("lockUserName"));
    ASSERT_NE(name, nullptr);
    // With no user known yet, the label shows the product name instead of staying empty.
    EXPECT_EQ(name->text(), texts::security::productName());

    const Session session = testing::sessionAs(UserRole::owner);
    auth->setValue(session);
    EXPECT_TRUE(settled([&] { return name->text() == session.user.fullName; }));
}

TEST_F(LockTest, whileTheLockStateLoadsAPlainCoverHidesThePageAndTheLockScreenWaits) {
    for (const bool withPin : {true, false}) {
        SCOPED_TRACE(withPin);
        h.reset();
        if (withPin) h.storePin(QStringLiteral("2468"));
        // reset() replaces the store, so the flag is set on the new one. Reads then hang until
        // releaseReads, which keeps the loading state for as long as the checks need it.
        h.secrets->holdReads = true;
        h.start();
        // Local to the pass, so this window and its gate are gone before the next reset destroys
        // their container.
        QWidget window;
        auto* loading = showGate(window, new QLineEdit);
        ASSERT_TRUE(h.container->read(lockControllerProvider)->state().isLoading());
        ASSERT_NE(loading->loadingCover(), nullptr);
        // The cover has to span the whole gate; a smaller one would leave part of the page in
        // view.
        EXPECT_EQ(loading->loadingCover()->geometry(), loading->rect());
        testing::drainEvents();
        EXPECT_NE(loading->loadingCover(), nullptr);  // still reading
        EXPECT_EQ(loading->lockScreen(), nullptr);
        h.secrets->releaseReads();
        ASSERT_TRUE(settled([&] { return !h.container->read(lockControllerProvider)->state().isLoading(); }));
        testing::drainEvents();
        EXPECT_EQ(loading->loadingCover(), nullptr);
        // One check for both passes: the lock screen must be there with a PIN and must not be
        // there without one.
        EXPECT_EQ(loading->lockScreen() != nullptr, withPin);
    }
}

// A page that paints every pixel of itself in one colour.
class SolidPage : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::red); }
};

TEST_F(LockTest, nothingOfThePageShowsThroughTheCoverWhileTheLockStateLoads) {
    h.secrets->holdReads = true;
    h.start();
    QWidget window;
    auto* loading = showGate(window, new SolidPage);
    testing::drainEvents();
    ASSERT_NE(loading->loadingCover(), nullptr);
    const QImage covered = loading->grab().toImage();
    // A grab at a device pixel ratio above 1 would be larger, and (450, 350) would no longer be
    // the centre.
    ASSERT_EQ(covered.size(), QSize(900, 700));
    EXPECT_NE(covered.pixelColor(450, 350), QColor(Qt::red));
    // A translucent cover could also turn red into another colour, so the pixel has to be opaque
    // as well as not red.
    EXPECT_EQ(covered.pixelColor(450, 350).alpha(), 255);
    int pagePixels = 0;
    // Every seventh pixel each way gives 129 columns and 100 rows, 12,900 samples instead of all
    // 630,000.
    for (int y = 0; y < covered.height(); y += 7) {
        for (int x = 0; x < covered.width(); x += 7) {
            pagePixels += covered.pixelColor(x, y) == QColor(Qt::red) ? 1 : 0;
        }
    }
    EXPECT_EQ(pagePixels, 0);

    h.secrets->releaseReads();
    ASSERT_TRUE(settled([&] { return loading->loadingCover() == nullptr; }));
    EXPECT_EQ(loading->grab().toImage().pixelColor(450, 350), QColor(Qt::red)) << "no PIN: the page shows";
}

TEST_F(LockTest, withoutAPinTheProgramNeverLocks) {
    startGate({}, 1);
    EXPECT_FALSE(gate->isLocked());
    EXPECT_FALSE(gate->idlePollRunning());
    // An hour idle against a chosen minute, then a lock asked for outright: neither way may lock,
    // as there is no PIN to open it with.
    h.advanceSecs(3600);
    gate->pollIdle();
    lock().lockNow();
    testing::drainEvents();
    EXPECT_FALSE(gate->isLocked());
}

TEST_F(LockTest, unreadablePinStateAtStartKeepsTheProgramLocked) {
    // Set before the start, so the very first read fails. A failed read must not pass for "no
    // PIN", which would open the program.
    h.secrets->failReads = true;
    h.start();
    EXPECT_TRUE(h.container->read(lockControllerProvider)->isLocked());  // loading counts as locked
    testing::drainEvents();
    EXPECT_TRUE(h.container->read(lockControllerProvider)->isLocked());  // retrying or failed: still locked
}

TEST_F(LockTest, fiveWrongPinsShowTheAttemptsThenACountdownThatReleasesTheField) {
    startGate(QStringLiteral("2468"));
    LockScreen* screen = gate->lockScreen();
    ASSERT_NE(screen, nullptr);
    // Five attempts are allowed: the first four wrong PINs leave 4, 3, 2 and 1, and the fifth,
    // further down, starts the countdown.
    for (int left = 4; left >= 1; --left) {
        typePin(QStringLiteral("1111"));
        ASSERT_TRUE(settled([&] { return screen->errorText().contains(QString::number(left)); })) << left;
        EXPECT_TRUE(screen->pinField()->text().isEmpty());
    }
    // A stray Enter on the empty field is no attempt: the last one stays.
    typePin(QString());
    typePin(QStringLiteral("   "));
    EXPECT_EQ(screen->errorText(), texts::security::wrongPin(1));
    // The store counts failures, not what is left: four wrong PINs make it 4 while the screen says
    // 1.
    EXPECT_EQ(h.secrets->values.value(QStringLiteral("pin_fails")), QStringLiteral("4"));
    typePin(QStringLiteral("1111"));
    ASSERT_TRUE(settled([&] { return screen->secondsLeft() == 30; }));
    EXPECT_EQ(screen->errorText(), texts::security::lockedOut(30));
    EXPECT_FALSE(screen->pinField()->isEnabled());
    EXPECT_FALSE(screen->unlockButton()->isEnabled());
    // The ticks are called by hand: 29 of them take the text from 30 to 1, and the thirtieth
    // clears it and gives the field and button back.
    for (int i = 0; i < 29; ++i) screen->countdownTick();
    EXPECT_EQ(screen->errorText(), texts::security::lockedOut(1));
    screen->countdownTick();
    EXPECT_TRUE(screen->errorText().isEmpty());
    EXPECT_TRUE(screen->pinField()->isEnabled());
    EXPECT_TRUE(screen->unlockButton()->isEnabled());
}

// The idle poll, tick by tick: it locks once the idle time reaches the chosen
// minutes, never with auto-lock off, and any key press resets the idle time.
TEST_F(LockTest, idlePollLocksAfterTheChosenMinutesOfNoActivity) {
    struct Case {
        const char* what;
        int minutes;
        int idleSecs;
        bool keyPressAt30s;
        bool locked;
    };
    // 59 and 60 seconds lie on either side of the one-minute limit, and 7200 seconds with 0
    // minutes shows that 0 means off, not an immediate lock.
    const Case cases[] = {
        {"under a minute stays open", 1, 59, false, false},
        {"a minute idle locks", 1, 60, false, true},
        {"five minutes idle locks at 5", 5, 300, false, true},
        {"typing counts as activity", 1, 70, true, false},
        {"auto-lock off never locks", 0, 7200, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The old gate was built on the container that h.reset() destroys, so the window goes
        // first.
        window.reset();
        h.reset();
        startGate(QStringLiteral("2468"), c.minutes);
        typePin(QStringLiteral("2468"));
        ASSERT_TRUE(settled([&] { return !gate->isLocked(); }));
        EXPECT_EQ(gate->idlePollRunning(), c.minutes >= 1);
        if (c.keyPressAt30s) {
            h.advanceSecs(30);
            QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
            // Sent to the page and not to the gate, so the gate has to notice input meant for the
            // widgets inside it.
            QCoreApplication::sendEvent(page, &press);
            // The total stays idleSecs: 70 seconds with a key press at 30 leave 40 idle ones,
            // under the 60 that would lock.
            h.advanceSecs(c.idleSecs - 30);
        } else {
            h.advanceSecs(c.idleSecs);
        }
        // Called by hand even where no poll is running, so the case with auto-lock off tests the
        // decision as well as the timer.
        gate->pollIdle();
        testing::drainEvents();
        EXPECT_EQ(gate->isLocked(), c.locked);
    }
}

// A save dialog open when auto-lock comes goes with the lock, cancelled, and
// nothing is written; until then typing in it was activity like any other.
// A message that opens while locked goes at once.
TEST_F(LockTest, lockingClosesEveryOtherWindowOfTheProgramAndNothingIsWritten) {
    startGate(QStringLiteral("2468"), 1);
    typePin(QStringLiteral("2468"));
    ASSERT_TRUE(settled([&] { return !gate->isLocked(); }));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("ledger.xlsx"));
    const QString target = dir.filePath(QStringLiteral("taken.xlsx"));
    {
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("every customer and debt");
    }
    // The future stays unfinished while the dialog is open; an empty optional as its result means
    // the save was cancelled.
    QFuture<std::optional<QString>> saved = saveCopyAs(page, source, QStringLiteral("ledger.xlsx"));
    testing::drainEvents();
    // The lock may delete the dialog or only hide it. QPointer turns null on deletion, which is
    // why the later checks accept either.
    QPointer<QFileDialog> dialog = window->findChild<QFileDialog*>(QStringLiteral("saveCopyDialog"));
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(dialog->isVisible());
    // With a target chosen, a dialog that was accepted instead of cancelled would write taken.xlsx
    // and fail the last file check.
    dialog->selectFile(target);

    h.advanceSecs(50);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(dialog->focusWidget() ? dialog->focusWidget() : dialog.data(), &press);
    // 80 seconds since the unlock is past the chosen minute, but only 30 of them follow the key
    // press.
    h.advanceSecs(30);
    gate->pollIdle();
    testing::drainEvents();
    EXPECT_FALSE(gate->isLocked()) << "typing in the dialog was activity";
    ASSERT_TRUE(dialog && dialog->isVisible());

    // Now 30 + 60 = 90 seconds have passed since that key press, so the poll locks.
    h.advanceSecs(60);
    gate->pollIdle();
    ASSERT_TRUE(settled([&] { return gate->isLocked(); }));
    // result() blocks on an unfinished future, so the end is awaited before it is read.
    ASSERT_TRUE(settled([&] { return saved.isFinished(); }));
    EXPECT_EQ(saved.result(), std::nullopt);
    EXPECT_TRUE(!dialog || !dialog->isVisible());
    testing::drainEvents();
    EXPECT_FALSE(QFile::exists(target));

    QPointer<QMessageBox> box =
        new QMessageBox(QMessageBox::Information, QStringLiteral("Sync"), QStringLiteral("every debt"), QMessageBox::Ok,
                        window.get());
    box->show();
    ASSERT_TRUE(settled([&] { return !box || !box->isVisible(); }));
    EXPECT_TRUE(gate->lockScreen() && gate->lockScreen()->isVisible());
    // Frees a box that was only closed; if it is already deleted, the pointer is null and delete
    // does nothing.
    delete box.data();
}

TEST_F(LockTest, unlockingWithTheKeyboardCountsAsActivity) {
    startGate(QStringLiteral("2468"), 1);
    h.advanceSecs(600);  // the last mouse press was long ago
    typePin(QStringLiteral("2468"));
    ASSERT_TRUE(settled([&] { return !gate->isLocked(); }));
    // Counted from the unlock this is 20 seconds, within the minute; counted from the start it
    // would be 620 and lock.
    h.advanceSecs(20);
    gate->pollIdle();
    testing::drainEvents();
    EXPECT_FALSE(gate->isLocked());
}

TEST_F(LockTest, returnFromTheBackgroundLocksOnlyAfterTheIdleTime) {
    struct Case {
        const char* what;
        int awaySecs;
        bool twiceHidden;
        bool locked;
    };
    const Case cases[] = {
        {"short absence stays open", 299, false, false},
        {"five minutes away locks", 300, false, true},
        {"time counts from the first hide", 200, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window.reset();
        h.reset();
        startGate(QStringLiteral("2468"), 5);
        typePin(QStringLiteral("2468"));
        ASSERT_TRUE(settled([&] { return !gate->isLocked(); }));
        gate->onLifecycle(LockGate::Lifecycle::hidden);
        if (c.twiceHidden) {
            h.advanceSecs(150);
            // A second event while away must not restart the count: 150 + 200 = 350 seconds since
            // the first passes the limit of 300, while 200 since this one would not.
            gate->onLifecycle(LockGate::Lifecycle::paused);
        }
        h.advanceSecs(c.awaySecs);
        // No pollIdle here: coming back has to compare the time away with the limit by itself.
        gate->onLifecycle(LockGate::Lifecycle::resumed);
        testing::drainEvents();
        EXPECT_EQ(gate->isLocked(), c.locked);
    }
}

}  // namespace
}  // namespace borvik
