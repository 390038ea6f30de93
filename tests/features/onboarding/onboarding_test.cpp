/*
 * Checks that the first-run introduction is remembered as seen, and that its screen leads on to
 * registering or signing in. The first fixture drives the seen flag's provider over a fake storage
 * whose reads and writes can be held or made to fail, with a scheduler the test fires by hand. The
 * second drives the real widget with clicks, keys and a drag, and records the routes it asks for
 * and the errors it reports. In both, results arrive asynchronously, so tests set the fake's
 * switches first, act, and then wait for a condition before checking.
 */
#include "core/state/state_test_support.h"
#include "features/onboarding/onboarding_providers.h"
#include "features/onboarding/presentation/onboarding_screen.h"
#include "l10n/app_l10n.h"
#include "shared/widgets/app_button.h"
#include "shared/widgets/enter_presses_button.h"
#include "../../shared/widget_test_support.h"
#include "features/root/fake_preference_storage.h"

#include <QMap>
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

namespace borvik {
namespace {

using testing::FakePreferenceStorage;
using testing::ManualScheduler;
using testing::settle;
using testing::waitUntil;

class OnboardingSeenTest : public ::testing::Test {
protected:
    std::shared_ptr<FakePreferenceStorage> storage = std::make_shared<FakePreferenceStorage>();
    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>();
    std::unique_ptr<ProviderContainer> container;

    // Replaces any earlier container while the storage stays, so each call acts as a new run of
    // the app over the same stored values.
    void start() {
        container = std::make_unique<ProviderContainer>(
            std::vector<ProviderOverride>{overrideWithValue<PreferenceStorage>(preferenceStorageProvider, storage)},
            scheduler);
    }
    const AsyncValue<bool>& state() { return container->read(onboardingSeenProvider)->state(); }
};

TEST_F(OnboardingSeenTest, readsTheStoredFlag) {
    struct Case {
        std::optional<QString> stored;
        bool expected;
    };
    // Only the exact text "1" reads as seen; "true", "0" and a missing key all give false.
    const Case cases[] = {{QStringLiteral("1"), true}, {QStringLiteral("0"), false},
                          {QStringLiteral("true"), false}, {std::nullopt, false}};
    for (const auto& c : cases) {
        storage->values.clear();
        if (c.stored) storage->values.insert(QStringLiteral("pref_onboarding_seen"), *c.stored);
        // Holding the read before the start keeps the loading state in place long enough to be
        // checked. Released, the same read must settle into a value.
        storage->holdReads = true;
        start();
        EXPECT_TRUE(state().isLoading());
        EXPECT_FALSE(state().hasValue());
        storage->releaseReads();
        ASSERT_TRUE(waitUntil([&] { return !state().isLoading(); }));
        EXPECT_EQ(state().value(), std::optional<bool>(c.expected)) << c.stored.value_or("none").toStdString();
    }
}

TEST_F(OnboardingSeenTest, aReadThatKeepsFailingEndsInTheError) {
    storage->failReads = true;
    start();
    // A failed read leaves the state loading with one retry pending. Firing retries until none is
    // left shows that their number is bounded and that the error appears only at the end; without
    // a bound the loop would not finish.
    ASSERT_TRUE(waitUntil([&] { return state().isLoading() && scheduler->pendingCount() == 1; }));
    while (scheduler->fireNext()) settle();
    EXPECT_TRUE(state().hasError());
    EXPECT_FALSE(state().isLoading());
}

TEST_F(OnboardingSeenTest, markSeenIsTrueAtOnceAndALateReadDoesNotUndoIt) {
    storage->holdReads = true;
    storage->holdWrites = true;
    start();
    QFuture<void> written = container->read(onboardingSeenProvider)->markSeen();
    EXPECT_EQ(state().value(), std::optional<bool>(true));
    EXPECT_FALSE(written.isFinished());
    // The storage is still empty because the write is held, so this late read finds no flag, which
    // alone would mean false. The state must stay true.
    storage->releaseReads();
    settle();
    EXPECT_EQ(state().value(), std::optional<bool>(true));
    storage->releaseWrites();
    ASSERT_TRUE(waitUntil([&] { return written.isFinished(); }));
    EXPECT_EQ(storage->writes, std::vector<QString>{QStringLiteral("pref_onboarding_seen=1")});
}

TEST_F(OnboardingSeenTest, aFailedWriteFailsTheFutureButKeepsTheStateForThisRun) {
    storage->failWrites = true;
    start();
    QFuture<void> written = container->read(onboardingSeenProvider)->markSeen();
    ASSERT_TRUE(waitUntil([&] { return written.isFinished(); }));
    // waitForFinished rethrows the exception stored in the future, which is how the caller learns
    // of the failed write.
    EXPECT_THROW(written.waitForFinished(), std::runtime_error);
    EXPECT_EQ(state().value(), std::optional<bool>(true));
    // Nothing was stored, so the true above lives in memory only, and a new start over this
    // storage would read false.
    EXPECT_FALSE(storage->values.contains(QStringLiteral("pref_onboarding_seen")));
}

class OnboardingScreenTest : public ::testing::Test {
protected:
    void SetUp() override { AppL10n::setActive(L10nKind::en); }
    void TearDown() override { AppL10n::setActive(L10nKind::uz); }

    // The screen's callbacks write to the storage and the route list. Members are destroyed in
    // reverse order, so both are declared before the screen to outlive it.
    FakePreferenceStorage storage;
    QStringList routes;
    std::unique_ptr<OnboardingScreen> screen;
    int reported = 0;

    void build() {
        screen = std::make_unique<OnboardingScreen>(
            [this] { return storage.write(QStringLiteral("pref_onboarding_seen"), QStringLiteral("1")); },
            [this](const QString& route) { routes << route; }, [this](const std::exception_ptr&) { ++reported; });
        screen->resize(1000, 700);
        screen->show();
    }
    // Matches the label as shown in the active language, and gives null when no button carries it.
    AppButton* buttonLabelled(const QString& label) {
        for (auto* b : screen->findChildren<AppButton*>()) {
            if (b->label() == label) return b;
        }
        return nullptr;
    }
};

TEST_F(OnboardingScreenTest, nextWalksThePagesAndGetStartedRegisters) {
    build();
    EXPECT_EQ(screen->mainButton()->label(), QStringLiteral("Next"));
    QTest::mouseClick(screen->mainButton(), Qt::LeftButton);
    EXPECT_EQ(screen->currentPage(), 1);
    QTest::mouseClick(screen->mainButton(), Qt::LeftButton);
    EXPECT_EQ(screen->currentPage(), 2);
    EXPECT_EQ(screen->mainButton()->label(), QStringLiteral("Get started"));

    QTest::mouseClick(screen->mainButton(), Qt::LeftButton);
    // The route follows the write of the flag, which finishes later than the click, so it is
    // awaited.
    ASSERT_TRUE(waitUntil([&] { return !routes.isEmpty(); }));
    EXPECT_EQ(routes, QStringList{QStringLiteral("register")});
    EXPECT_EQ(storage.values.value(QStringLiteral("pref_onboarding_seen")), QStringLiteral("1"));
}

// The page given the keyboard (as the navigator gives it to every page it
// shows) has it on its main button, in every language: Enter goes on from
// the first page, as from the next two.
TEST_F(OnboardingScreenTest, theKeyboardStartsOnTheMainButtonAndEnterGoesOn) {
    for (const L10nKind kind : {L10nKind::uz, L10nKind::ru, L10nKind::en}) {
        AppL10n::setActive(kind);
        SCOPED_TRACE(AppL10n::of().localeName().toStdString());
        // A new screen for each language starts again on the first page, so the final check for
        // page 1 holds each time.
        build();
        // Qt reports a focus widget only within the active window, so the window must be active
        // before focus is checked.
        QApplication::setActiveWindow(screen.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
        screen->setFocus(Qt::OtherFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), screen->mainButton());
        pressButtonsOnEnter(screen.get());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_TRUE(waitUntil([&] { return screen->currentPage() == 1; }));
    }
}

TEST_F(OnboardingScreenTest, swipingBackFromTheLastPageTurnsTheButtonBackIntoNext) {
    build();
    screen->showPage(2);
    EXPECT_EQ(screen->mainButton()->label(), QStringLiteral("Get started"));
    // Drag the pager to the right by half its width.
    auto* pagerWidget = screen->findChild<QWidget*>(QStringLiteral("onboardingPager"));
    ASSERT_NE(pagerWidget, nullptr);
    // The drag runs from a quarter to three quarters of the width, staying inside the pager: at
    // 800 wide, from 200 to 600.
    const QPoint from(pagerWidget->width() / 4, pagerWidget->height() / 2);
    QTest::mousePress(pagerWidget, Qt::LeftButton, {}, from);
    // Built by hand so that the move carries the left button as held, which marks it as a drag.
    // The button that caused the event is none, as Qt expects for moves.
    QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(pagerWidget->width() / 2, 0)),
                     pagerWidget->mapToGlobal(QPointF(from + QPoint(pagerWidget->width() / 2, 0))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(pagerWidget, &move);
    QTest::mouseRelease(pagerWidget, Qt::LeftButton, {}, from + QPoint(pagerWidget->width() / 2, 0));
    EXPECT_EQ(screen->currentPage(), 1);
    EXPECT_EQ(screen->mainButton()->label(), QStringLiteral("Next"));
}

TEST_F(OnboardingScreenTest, skipRegistersAndHaveAccountSignsIn) {
    build();
    QTest::mouseClick(buttonLabelled(QStringLiteral("I have an account")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !routes.isEmpty(); }));
    EXPECT_EQ(routes, QStringList{QStringLiteral("login")});

    // The list belongs to the fixture and outlives the rebuilt screen; with "login" still in it,
    // the next wait would end at once.
    routes.clear();
    build();
    screen->showPage(1);
    QTest::mouseClick(buttonLabelled(QStringLiteral("Skip")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !routes.isEmpty(); }));
    EXPECT_EQ(routes, QStringList{QStringLiteral("register")});
}

TEST_F(OnboardingScreenTest, aFailedWriteKeepsTheUserHereAndReportsIt) {
    storage.failWrites = true;
    build();
    screen->skip();
    ASSERT_TRUE(waitUntil([&] { return reported == 1; }));
    EXPECT_TRUE(routes.isEmpty());
    EXPECT_FALSE(storage.values.contains(QStringLiteral("pref_onboarding_seen")));

    // The same screen is used again, so this also shows that a failed attempt does not leave it
    // stuck.
    storage.failWrites = false;
    screen->skip();
    ASSERT_TRUE(waitUntil([&] { return !routes.isEmpty(); })) << "the user can try again";
}

TEST_F(OnboardingScreenTest, theScreenFollowsTheLanguageLive) {
    build();
    screen->showPage(2);
    // The screen is not rebuilt here: the button must change its label on the living widget.
    AppL10n::setActive(L10nKind::ru);
    EXPECT_EQ(screen->mainButton()->label(), QStringLiteral("Начать"));
    EXPECT_EQ(screen->currentPage(), 2) << "switching the language keeps the page";
    AppL10n::setActive(L10nKind::uz);
    EXPECT_EQ(screen->mainButton()->label(), QStringLiteral("Boshlash"));
}

}  // namespace
}  // namespace borvik
