/*
 * Takes an AppRouter through changes of session and introduction state and checks the location it
 * settles on. The router asks for both through callbacks, so a test changes the fixture's fields
 * and nothing moves until the router is called again. The routes come from the app's own features,
 * so the expected paths and branch numbers depend on what those features register.
 */
#include "core/router/app_router.h"
#include "shared/registry/feature_registry.h"
#include "startup/app_composition.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace borvik {
namespace {

class AppRouterTest : public ::testing::Test {
protected:
    AuthGate auth = AuthGate::restoring;
    std::optional<bool> onboardingSeen;
    // The callbacks read auth and onboardingSeen through this, so both fields stay declared above
    // the router: members are built in order and destroyed in reverse.
    AppRouter router{std::make_shared<RouteTable>(appFeatures()->routes()), [this] { return auth; },
                     [this] { return onboardingSeen; }};

    void signIn(AuthGate role) {
        // The role is stored first because refresh() reads it back through the callback.
        auth = role;
        router.refresh();
    }
};

TEST_F(AppRouterTest, firstRunGoesFromSplashToOnboardingOnceTheSessionIsKnown) {
    onboardingSeen = false;
    router.refresh();
    EXPECT_EQ(router.location(), QStringLiteral("/splash"));
    auth = AuthGate::signedOut;
    router.refresh();
    EXPECT_EQ(router.location(), QStringLiteral("/onboarding"));
}

TEST_F(AppRouterTest, aLateOnboardingFlagKeepsTheSplashUntilItArrives) {
    signIn(AuthGate::signedOut);
    EXPECT_EQ(router.location(), QStringLiteral("/splash")) << "a first run never flashes the sign-in page";
    onboardingSeen = false;
    router.refresh();
    EXPECT_EQ(router.location(), QStringLiteral("/onboarding"));
}

TEST_F(AppRouterTest, signingInAndOutMovesBetweenLoginAndHome) {
    onboardingSeen = true;
    signIn(AuthGate::signedOut);
    router.goNamed(QStringLiteral("register"));
    EXPECT_EQ(router.location(), QStringLiteral("/register"));
    // A signed-out user may stay on /register, so the jump to /home can only come from the new
    // session.
    signIn(AuthGate::seller);
    EXPECT_EQ(router.location(), QStringLiteral("/home"));
    EXPECT_EQ(router.currentBranch(), 1);
    router.go(QStringLiteral("/settings"));
    signIn(AuthGate::signedOut);
    EXPECT_EQ(router.location(), QStringLiteral("/login"));
}

TEST_F(AppRouterTest, aSellerTypingAnOwnerPageLandsOnHome) {
    // onboardingSeen stays empty here: once there is a session, a missing flag holds nobody back.
    signIn(AuthGate::seller);
    router.go(QStringLiteral("/customers"));
    // The query does not hide the owner page; /audit, the part before the question mark, decides.
    router.go(QStringLiteral("/audit?from=link"));
    EXPECT_EQ(router.location(), QStringLiteral("/home"));
}

TEST_F(AppRouterTest, branchesRememberWhereTheyWereLeft) {
    signIn(AuthGate::owner);
    router.go(QStringLiteral("/settings"));
    EXPECT_EQ(router.currentBranch(), 5);
    router.goBranch(3);
    EXPECT_EQ(router.location(), QStringLiteral("/debts"));
    router.goBranch(5);
    EXPECT_EQ(router.location(), QStringLiteral("/settings")) << "branch 5 kept its page";
    router.goBranch(5);
    EXPECT_EQ(router.location(), QStringLiteral("/more")) << "selecting the current branch starts it over";
    EXPECT_EQ(router.branchLocation(3), QStringLiteral("/debts"));
}

TEST_F(AppRouterTest, anUnknownPathLeavesTheLocationAlone) {
    signIn(AuthGate::owner);
    // Made after signIn(), whose move to /home would otherwise be counted.
    QSignalSpy spy(&router, &AppRouter::locationChanged);
    router.go(QStringLiteral("/nowhere"));
    router.goNamed(QStringLiteral("nowhere"));
    EXPECT_EQ(router.location(), QStringLiteral("/home"));
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(AppRouterTest, whileTheSessionReloadsWithAValueTheUserStays) {
    // A reload that keeps the previous session reads as signed in, not restoring.
    signIn(AuthGate::owner);
    router.go(QStringLiteral("/reports"));
    router.refresh();
    EXPECT_EQ(router.location(), QStringLiteral("/reports"));
}

}  // namespace
}  // namespace borvik
