/*
 * Checks the redirect rules and the route table they work on, without a router. The guard cases
 * are rows of data: session, introduction flag and location go into guardRedirect() together with
 * the app's table, and the answer is either a new path or nothing, which means stay. The table
 * tests then pin the names, branches and special places that the guard and the router look up, so
 * adding or moving a page in a feature shows up here as a changed count or path.
 */
#include "core/router/app_routes.h"
#include "core/router/route_guard.h"
#include "shared/registry/feature_registry.h"
#include "startup/app_composition.h"

#include <gtest/gtest.h>

namespace borvik {
namespace {

// The pages as the app's features register them.
const RouteTable& appRoutes() {
    // Built once and kept for the whole run, so the returned reference, and pointers into the
    // table, stay valid across tests.
    static const RouteTable routes = appFeatures()->routes();
    return routes;
}

// One row of the rule table: the first three inputs after the label are what the guard sees, and
// the label is printed when the row fails.
struct GuardCase {
    const char* what;
    AuthGate auth;
    // Three states: true, false, and empty while the flag is still loading. The guard treats empty
    // differently from false, as the rows for /login show: false redirects, empty stays.
    std::optional<bool> onboardingSeen;
    const char* location;
    const char* expected;  // nullptr: stay
};

constexpr auto restoring = AuthGate::restoring;
constexpr auto signedOut = AuthGate::signedOut;
constexpr auto owner = AuthGate::owner;
constexpr auto seller = AuthGate::seller;
constexpr std::optional<bool> seen = true;
constexpr std::optional<bool> notSeen = false;
constexpr std::optional<bool> unknown = std::nullopt;

// Earlier rules win over later ones. A signed-out user on /cash goes to /login rather than /home,
// because the missing session is judged before the owner-only check. /cashbook is no route of the
// app, yet a seller is sent away from it, since it begins with /cash; a new page whose path starts
// like an owner page would be closed to sellers too.
const GuardCase cases[] = {
    // 1. Session still being restored: the splash, and only the splash.
    {"restoring stays on splash", restoring, notSeen, "/splash", nullptr},
    {"restoring sends home to splash", restoring, seen, "/home", "/splash"},
    {"restoring sends login to splash", restoring, seen, "/login", "/splash"},
    {"restoring sends onboarding to splash", restoring, notSeen, "/onboarding", "/splash"},
    // 3. No session, introduction not seen.
    {"first run leaves splash for onboarding", signedOut, notSeen, "/splash", "/onboarding"},
    {"first run stays on onboarding", signedOut, notSeen, "/onboarding", nullptr},
    {"first run cannot skip to login", signedOut, notSeen, "/login", "/onboarding"},
    {"first run cannot open register", signedOut, notSeen, "/register", "/onboarding"},
    {"first run cannot open a shell page", signedOut, notSeen, "/customers", "/onboarding"},
    // No session, introduction flag still loading: wait, never the sign-in page.
    {"loading flag waits on splash", signedOut, unknown, "/splash", nullptr},
    {"loading flag sends a shell page to splash", signedOut, unknown, "/debts", "/splash"},
    {"loading flag keeps an open login", signedOut, unknown, "/login", nullptr},
    {"loading flag does not lock into onboarding", signedOut, unknown, "/register", nullptr},
    // 4. No session, introduction seen.
    {"signed out leaves splash for login", signedOut, seen, "/splash", "/login"},
    {"signed out shell page goes to login", signedOut, seen, "/debts", "/login"},
    {"signed out owner page goes to login", signedOut, seen, "/cash", "/login"},
    {"signed out stays on login", signedOut, seen, "/login", nullptr},
    {"signed out stays on register", signedOut, seen, "/register", nullptr},
    {"signed out may reopen onboarding", signedOut, seen, "/onboarding", nullptr},
    // 5. Signed in on a public page: the dashboard.
    {"signed in leaves splash", seller, seen, "/splash", "/home"},
    {"signed in leaves login", owner, seen, "/login", "/home"},
    {"signed in leaves register", owner, seen, "/register", "/home"},
    {"signed in leaves onboarding", seller, notSeen, "/onboarding", "/home"},
    // 6. Owner-only pages.
    {"seller sent from cash", seller, seen, "/cash", "/home"},
    {"seller sent from staff", seller, seen, "/staff", "/home"},
    {"seller sent from audit", seller, seen, "/audit", "/home"},
    {"owner opens cash", owner, seen, "/cash", nullptr},
    {"owner opens staff", owner, seen, "/staff", nullptr},
    {"owner opens audit", owner, seen, "/audit", nullptr},
    {"prefix test is textual", seller, seen, "/cashbook", "/home"},
    // 7. Everything else stays.
    {"seller opens customers", seller, seen, "/customers", nullptr},
    {"seller opens settings", seller, seen, "/settings", nullptr},
    {"owner opens reports", owner, seen, "/reports", nullptr},
};

TEST(RouteGuardTest, followsTheRulesInOrder) {
    for (const auto& c : cases) {
        const auto result = guardRedirect({c.auth, c.onboardingSeen, QString::fromLatin1(c.location)}, appRoutes());
        // A null expectation needs its own branch: fromLatin1(nullptr) gives a null string, and an
        // optional holding that is not equal to std::nullopt.
        if (c.expected) {
            EXPECT_EQ(result, QString::fromLatin1(c.expected)) << c.what;
        } else {
            EXPECT_EQ(result, std::nullopt) << c.what;
        }
    }
}

TEST(AppRoutesTest, tableNamesEveryPathWithoutItsSlash) {
    const RouteTable& routes = appRoutes();
    int shellPages = 0;
    QStringList ownerOnly;
    for (const auto& route : routes.all()) {
        EXPECT_EQ(route.pathText(), QLatin1Char('/') + route.nameText());
        // Compares addresses, so a lookup has to return the table's own entry, and two routes
        // sharing a name would fail for one of them.
        EXPECT_EQ(routes.byName(route.nameText()), &route);
        shellPages += route.shellBranch > 0 ? 1 : 0;
        // Branch 0 stands for pages outside the shell, and exactly those are public.
        EXPECT_EQ(route.isPublic, route.shellBranch == 0) << route.path;
        if (route.ownerOnly) ownerOnly << route.pathText();
    }
    // 4 public pages and 11 in the shell make 15.
    EXPECT_EQ(routes.all().size(), 15u);
    EXPECT_EQ(shellPages, 11);
    // The list is compared in table order, so registering the features in another order can break
    // this line without changing any rule.
    EXPECT_EQ(ownerOnly, (QStringList{QStringLiteral("/cash"), QStringLiteral("/audit"), QStringLiteral("/staff")}));
    EXPECT_EQ(routes.branchCount(), 5);
    EXPECT_EQ(routes.place(RoutePlace::waiting), QStringLiteral("/splash"));
    EXPECT_EQ(routes.place(RoutePlace::introduction), QStringLiteral("/onboarding"));
    EXPECT_EQ(routes.place(RoutePlace::signIn), QStringLiteral("/login"));
    EXPECT_EQ(routes.place(RoutePlace::start), QStringLiteral("/home"));
    const char* starts[] = {"/home", "/customers", "/debts", "/cash", "/more"};
    for (int branch = 1; branch <= 5; ++branch) {
        // Branches count from 1 and the array from 0: branch 4 reads starts[3], which is /cash.
        EXPECT_EQ(routes.branchStart(branch), QString::fromLatin1(starts[branch - 1]));
    }
    const char* inProfile[] = {"/payments", "/reminders", "/reports", "/settings", "/staff", "/audit"};
    for (const char* path : inProfile) {
        // Must be an ASSERT, as the next line dereferences the same lookup.
        ASSERT_NE(routes.byPath(QString::fromLatin1(path)), nullptr) << path;
        EXPECT_EQ(routes.byPath(QString::fromLatin1(path))->shellBranch, 5) << path;
    }
}

TEST(AppRoutesTest, matchesThePathWithoutQuery) {
    EXPECT_EQ(AppRoutes::matchedPath(QStringLiteral("/customers?q=ali")), QStringLiteral("/customers"));
    EXPECT_EQ(AppRoutes::matchedPath(QStringLiteral("/home#top")), QStringLiteral("/home"));
    EXPECT_EQ(AppRoutes::matchedPath(QStringLiteral("/home")), QStringLiteral("/home"));
    EXPECT_EQ(AppRoutes::matchedPath(QStringLiteral("/debts/7#part?x")), QStringLiteral("/debts/7"));  // the first of either
    // With nothing before the query the result is empty, not a slash.
    EXPECT_EQ(AppRoutes::matchedPath(QStringLiteral("?q=1")), QString());
}

}  // namespace
}  // namespace borvik
