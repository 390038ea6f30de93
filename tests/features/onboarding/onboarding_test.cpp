#include "features/onboarding/onboarding_providers.h"
#include "features/onboarding/presentation/onboarding_screen.h"
#include "l10n/app_l10n.h"
#include "shared/widgets/app_button.h"
#include "../../shared/widget_test_support.h"

#include <QMap>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

namespace borvik {
namespace {

using testing::ManualFuture;
using testing::settle;
using testing::waitUntil;

// A settings store in memory whose reads and writes the test finishes.
struct FakeStore {
    QMap<QString, QString> values;
    std::optional<ManualFuture<std::optional<QString>>> pendingRead;
    bool failReads = false;
    bool failWrites = false;
    QStringList writes;

    OnboardingFlagStore store() {
        return {
            [this](const QString& key) {
                ManualFuture<std::optional<QString>> f;
                if (failReads) {
                    f.fail(std::make_exception_ptr(std::runtime_error("disk gone")));
                } else if (pendingRead) {
                    return pendingRead->future();
                } else {
                    f.promise->addResult(values.contains(key) ? std::optional(values.value(key)) : std::nullopt);
                    f.promise->finish();
                }
                return f.future();
            },
            [this](const QString& key, const QString& value) {
                ManualFuture<void> f;
                if (failWrites) {
                    f.fail(std::make_exception_ptr(std::runtime_error("read-only")));
                } else {
                    values.insert(key, value);
                    writes << key + QLatin1Char('=') + value;
                    f.promise->finish();
                }
                return f.future();
            },
        };
    }
};

TEST(OnboardingSeenController, readsTheStoredFlag) {
    struct Case {
        std::optional<QString> stored;
        bool expected;
    };
    const Case cases[] = {{QStringLiteral("1"), true}, {QStringLiteral("0"), false},
                          {QStringLiteral("true"), false}, {std::nullopt, false}};
    for (const auto& c : cases) {
        FakeStore fake;
        fake.pendingRead.emplace();
        OnboardingSeenController controller(fake.store());
        EXPECT_TRUE(controller.isLoading());
        EXPECT_FALSE(controller.value().has_value());
        fake.pendingRead->promise->addResult(c.stored);
        fake.pendingRead->promise->finish();
        ASSERT_TRUE(waitUntil([&] { return !controller.isLoading(); }));
        EXPECT_EQ(controller.value(), std::optional<bool>(c.expected)) << c.stored.value_or("none").toStdString();
    }
}

TEST(OnboardingSeenController, aFailedReadHoldsTheError) {
    FakeStore fake;
    fake.failReads = true;
    OnboardingSeenController controller(fake.store());
    ASSERT_TRUE(waitUntil([&] { return !controller.isLoading(); }));
    EXPECT_NE(controller.error(), nullptr);
    EXPECT_FALSE(controller.value().has_value());
}

TEST(OnboardingSeenController, markSeenIsTrueAtOnceAndALateReadDoesNotUndoIt) {
    FakeStore fake;
    fake.pendingRead.emplace();
    OnboardingSeenController controller(fake.store());
    QFuture<void> written = controller.markSeen();
    EXPECT_EQ(controller.value(), std::optional<bool>(true));
    EXPECT_FALSE(controller.isLoading());
    fake.pendingRead->promise->addResult(std::nullopt);
    fake.pendingRead->promise->finish();
    settle();
    EXPECT_EQ(controller.value(), std::optional<bool>(true));
    ASSERT_TRUE(waitUntil([&] { return written.isFinished(); }));
    EXPECT_EQ(fake.writes, QStringList{QStringLiteral("pref_onboarding_seen=1")});
}

class OnboardingScreenTest : public ::testing::Test {
protected:
    void SetUp() override { AppL10n::setActive(L10nKind::en); }
    void TearDown() override { AppL10n::setActive(L10nKind::uz); }

    FakeStore fake;
    QStringList routes;
    std::unique_ptr<OnboardingSeenController> controller;
    std::unique_ptr<OnboardingScreen> screen;
    int reported = 0;

    void build() {
        controller = std::make_unique<OnboardingSeenController>(fake.store());
        screen = std::make_unique<OnboardingScreen>(
            controller.get(), [this](const QString& route) { routes << route; },
            [this](const std::exception_ptr&) { ++reported; });
        screen->resize(1000, 700);
        screen->show();
    }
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
    ASSERT_TRUE(waitUntil([&] { return !routes.isEmpty(); }));
    EXPECT_EQ(routes, QStringList{QStringLiteral("register")});
    EXPECT_EQ(fake.values.value(QStringLiteral("pref_onboarding_seen")), QStringLiteral("1"));
}

TEST_F(OnboardingScreenTest, swipingBackFromTheLastPageTurnsTheButtonBackIntoNext) {
    build();
    screen->showPage(2);
    EXPECT_EQ(screen->mainButton()->label(), QStringLiteral("Get started"));
    // Drag the pager to the right by half its width.
    auto* pagerWidget = screen->findChild<QWidget*>(QStringLiteral("onboardingPager"));
    ASSERT_NE(pagerWidget, nullptr);
    const QPoint from(pagerWidget->width() / 4, pagerWidget->height() / 2);
    QTest::mousePress(pagerWidget, Qt::LeftButton, {}, from);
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

    routes.clear();
    build();
    screen->showPage(1);
    QTest::mouseClick(buttonLabelled(QStringLiteral("Skip")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !routes.isEmpty(); }));
    EXPECT_EQ(routes, QStringList{QStringLiteral("register")});
}

TEST_F(OnboardingScreenTest, aFailedWriteKeepsTheUserHereAndReportsIt) {
    fake.failWrites = true;
    build();
    screen->skip();
    ASSERT_TRUE(waitUntil([&] { return reported == 1; }));
    EXPECT_TRUE(routes.isEmpty());
    EXPECT_EQ(controller->value(), std::optional<bool>(true)) << "seen for this run";
    EXPECT_FALSE(fake.values.contains(QStringLiteral("pref_onboarding_seen")));

    fake.failWrites = false;
    screen->skip();
    ASSERT_TRUE(waitUntil([&] { return !routes.isEmpty(); })) << "the user can try again";
}

TEST_F(OnboardingScreenTest, theScreenFollowsTheLanguageLive) {
    build();
    screen->showPage(2);
    AppL10n::setActive(L10nKind::ru);
    EXPECT_EQ(screen->mainButton()->label(), QStringLiteral("Начать"));
    EXPECT_EQ(screen->currentPage(), 2) << "switching the language keeps the page";
    AppL10n::setActive(L10nKind::uz);
    EXPECT_EQ(screen->mainButton()->label(), QStringLiteral("Boshlash"));
}

}  // namespace
}  // namespace borvik
