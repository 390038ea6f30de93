/*
 * Exercises the security section of Settings: setting, changing and removing the PIN, and choosing
 * the auto-lock time. A test starts one of the section's runs, which returns a future and opens
 * its dialogs as overlay routes on the window. The test finds each dialog by the type of its
 * content, fills it in and waits for the future before it reads the snackbar, the tiles and the
 * stores; read sooner, they could still show the state from before the run ended.
 */
#include "features/security/presentation/pin_dialogs.h"
#include "features/security/presentation/security_section.h"
#include "features/security/security_test_support.h"
#include "l10n/texts/security_texts.h"
#include "shared/widgets/app_button.h"
#include "shared/widgets/app_text_field.h"
#include "shared/widgets/app_snackbar.h"
#include "shared/widgets/frame_tile.h"
#include "shared/widgets/overlay_route.h"

#include <QComboBox>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace borvik {
namespace {

using testing::SecurityHarness;

using testing::settled;

class SecuritySectionTest : public ::testing::Test {
protected:
    SecurityHarness h;
    // Declared after the harness, so the section inside is destroyed before the container it
    // refers to.
    std::unique_ptr<QWidget> window;
    SecuritySection* section = nullptr;

    void start(const QString& pin = {}) {
        if (!pin.isEmpty()) h.storePin(pin);
        h.start();
        window = std::make_unique<QWidget>();
        window->resize(600, 800);
        section = new SecuritySection(*h.container, window.get());
        section->resize(600, 400);
        window->show();
        ASSERT_TRUE(settled([&] { return h.container->read(pinExistsProvider)->state().hasValue(); }));
        // isLocked() answers true while the lock state loads, so that state is awaited before a
        // test relies on it.
        h.container->read(lockControllerProvider);
        ASSERT_TRUE(settled([&] { return h.container->read(lockControllerProvider)->state().hasValue(); }));
        testing::drainEvents();
    }
    template <class D>
    D* openDialog() {
        // Looks through the open routes again and again until one holds a D, the last such route
        // winning. After three seconds without one the result is null, which callers assert.
        D* dialog = nullptr;
        settled([&] {
            for (OverlayRoute* route : OverlayRoute::openOn(window.get())) {
                if (auto* d = qobject_cast<D*>(route->content())) dialog = d;
            }
            return dialog != nullptr;
        });
        return dialog;
    }
    // Empty text also stands for no snackbar at all, which matters wherever a test checks for
    // inequality.
    QString snackbar() {
        AppSnackbar* bar = AppSnackbar::visibleOn(window.get());
        return bar ? bar->text() : QString();
    }
    bool pinSet() { return h.container->read(pinExistsProvider)->state().valueOr(false); }
    // Input the dialog refuses leaves it open, so a test can call this again to fill in the same
    // dialog.
    void enterNewPin(const QString& first, const QString& second) {
        auto* dialog = openDialog<NewPinDialog>();
        ASSERT_NE(dialog, nullptr);
        dialog->firstField()->lineEdit()->setText(first);
        dialog->secondField()->lineEdit()->setText(second);
        dialog->save();
        testing::drainEvents();
    }
    void enterCurrentPin(const QString& pin) {
        auto* dialog = openDialog<AskPinDialog>();
        ASSERT_NE(dialog, nullptr);
        dialog->field()->lineEdit()->setText(pin);
        dialog->confirmButton()->click();
        testing::drainEvents();
    }
};

TEST_F(SecuritySectionTest, setPinKeepsTheProgramUnlockedAndSwitchesTheRows) {
    start();
    // isVisibleTo asks about the tile's own state up to the window, so it does not depend on the
    // window being shown.
    EXPECT_TRUE(section->setTile()->isVisibleTo(window.get()));
    EXPECT_FALSE(section->autoLockTile()->isVisibleTo(window.get()));
    auto done = section->runSet();
    // 123 twice agrees but is too short, so the error stands at the first field. 1234 against 1243
    // is long enough but differs, so it stands at the second.
    enterNewPin(QStringLiteral("123"), QStringLiteral("123"));
    auto* dialog = openDialog<NewPinDialog>();
    ASSERT_NE(dialog, nullptr) << "a three-digit PIN keeps the dialog open";
    EXPECT_EQ(dialog->firstField()->errorText(), texts::security::enterDigits());
    enterNewPin(QStringLiteral("1234"), QStringLiteral("1243"));
    ASSERT_NE(openDialog<NewPinDialog>(), nullptr);
    EXPECT_EQ(openDialog<NewPinDialog>()->secondField()->errorText(), texts::security::pinsDontMatch());
    enterNewPin(QStringLiteral("1234"), QStringLiteral("1234"));
    ASSERT_TRUE(settled([&] { return done.isFinished(); }));
    ASSERT_TRUE(settled([&] { return pinSet(); }));
    EXPECT_FALSE(h.container->read(lockControllerProvider)->isLocked());
    EXPECT_EQ(snackbar(), texts::security::pinSet());
    EXPECT_TRUE(section->changeTile()->isVisibleTo(window.get()));
    EXPECT_TRUE(section->removeTile()->isVisibleTo(window.get()));
    EXPECT_TRUE(section->autoLockTile()->isVisibleTo(window.get()));
    EXPECT_FALSE(section->setTile()->isVisibleTo(window.get()));
}

TEST_F(SecuritySectionTest, wrongOrEmptyCurrentPinChangesNothingAndShowsTheAttemptsLeft) {
    start(QStringLiteral("2468"));
    struct Case {
        const char* what;
        QString pin;
        int attemptsLeft;
    };
    // The empty text is no attempt: the count stays where the wrong PIN left it.
    const Case cases[] = {{"wrong PIN", QStringLiteral("1111"), 4}, {"empty PIN", QString(), 4}};
    for (const Case& c : cases) {
        // A wrong or empty PIN ends the run instead of asking again, so each case starts its own.
        // The failure count carries over from one to the next.
        auto done = section->runRemove();
        enterCurrentPin(c.pin);
        ASSERT_TRUE(settled([&] { return done.isFinished(); })) << c.what;
        EXPECT_EQ(snackbar(), texts::security::wrongPin(c.attemptsLeft)) << c.what;
        EXPECT_TRUE(pinSet()) << c.what;
    }
}

TEST_F(SecuritySectionTest, removeWithTheRightPinRemovesAtOnce) {
    start(QStringLiteral("2468"));
    auto done = section->runRemove();
    enterCurrentPin(QStringLiteral("2468"));
    ASSERT_TRUE(settled([&] { return done.isFinished(); }));
    // pinSet() reads a state without a value as false, so a reload would look like a removal;
    // hasValue rules that out.
    ASSERT_TRUE(settled([&] { return !pinSet() && h.container->read(pinExistsProvider)->state().hasValue(); }));
    EXPECT_EQ(snackbar(), texts::security::pinRemoved());
    // Nothing stored along with the PIN may stay behind, not only its hash.
    EXPECT_TRUE(h.secrets->values.isEmpty());
}

TEST_F(SecuritySectionTest, aChangeTheStoreRefusesIsReportedAsAFailure) {
    start(QStringLiteral("2468"));
    // Only writing pin_hash fails. Reads go on working, so the current PIN is still accepted and
    // the run gets as far as storing the new one.
    h.secrets->failing.insert(QStringLiteral("write:pin_hash"));
    auto done = section->runChange();
    enterCurrentPin(QStringLiteral("2468"));
    enterNewPin(QStringLiteral("5555"), QStringLiteral("5555"));
    ASSERT_TRUE(settled([&] { return done.isFinished(); }));
    testing::drainEvents();
    EXPECT_NE(snackbar(), texts::security::pinSet());
    // The inequality above would also hold with no snackbar at all, so one is demanded here before
    // its tone is read.
    ASSERT_NE(AppSnackbar::visibleOn(window.get()), nullptr);
    EXPECT_EQ(AppSnackbar::visibleOn(window.get())->tone(), AppSnackbar::Tone::error);
    EXPECT_FALSE(h.container->read(lockControllerProvider)->isLocked());
    EXPECT_TRUE(h.secrets->values.contains(QStringLiteral("pin_hash")))
        << "the old PIN stays until a new one is stored";
    EXPECT_TRUE(settled([&] { return pinSet(); }));
}

TEST_F(SecuritySectionTest, autoLockChoiceStoresTheMinutes) {
    start(QStringLiteral("2468"));
    QComboBox* choice = section->autoLockChoice();
    ASSERT_EQ(choice->count(), 4);
    // Nothing is stored yet, so 5 is the default; index 0 is off and index 3, chosen below, stands
    // for 15.
    EXPECT_EQ(choice->currentData().toInt(), 5);
    EXPECT_EQ(choice->itemText(0), texts::security::off());
    choice->setCurrentIndex(3);
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the test
    // sends it itself.
    Q_EMIT choice->activated(3);
    testing::drainEvents();
    EXPECT_EQ(h.container->read(autoLockMinutesProvider)->state(), 15);
    EXPECT_EQ(h.prefs->values.value(QStringLiteral("pref_auto_lock_min")), QStringLiteral("15"));
}

}  // namespace
}  // namespace borvik
