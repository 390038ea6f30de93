/*
 * Fills a FeatureRegistry with branches, pages, guard places and rows, and checks what it derives
 * from them. Branches are numbered from 1 in the order of their given places, and 0 marks the
 * pages outside the shell; the route table and the shell's destinations have to agree on these
 * numbers. Contradictory registrations must end in std::logic_error, and rows come back one
 * section at a time, sorted by their order number.
 */
#include "shared/registry/feature_registry.h"

#include "l10n/l10n_text.h"
#include "shared/widgets/nav_icons.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace borvik {
namespace {

// Registrations take its address, so it has to outlive each registry.
const L10nText label{"Label", "Label", "Label"};

// Flattens the table into path:branch in the table's own order, so one comparison checks both the
// order and the numbering: /cash in branch 2 becomes "/cash:2".
QStringList pathsOf(const RouteTable& routes) {
    QStringList paths;
    for (const AppRoute& route : routes.all()) paths << route.pathText() + QLatin1Char(':') + QString::number(route.shellBranch);
    return paths;
}

// Features register in whatever order the composition calls them; the table
// still puts the pages outside the shell first, then each branch in its
// place with its first page first, whatever came first.
TEST(FeatureRegistryTest, routesFollowTheBranchesPlacesNotTheOrderOfRegistration) {
    FeatureRegistry features;
    // The branch /more does not exist yet, so the registry has to accept the page now and find its
    // branch later.
    features.addPage({"/payments", "payments", "/more"});
    features.addShellBranch({"/more", "more", 50, NavIcon::person, &label});
    features.addPage({"/splash", "splash", nullptr, true});
    features.addShellBranch({"/home", "home", 10, NavIcon::house, &label});
    features.addPage({"/audit", "audit", "/more", false, true});
    // Place 40 lies between 10 and 50, so this becomes branch 2 although it is the last branch
    // registered.
    features.addShellBranch({"/cash", "cash", 40, NavIcon::wallet, &label, true});
    features.addPage({"/login", "login", nullptr, true});

    const RouteTable routes = features.routes();
    // Pages of one group keep their order of registration: /splash before /login, and /payments
    // before /audit once /more has opened the branch.
    EXPECT_EQ(pathsOf(routes), (QStringList{"/splash:0", "/login:0", "/home:1", "/cash:2", "/more:3", "/payments:3",
                                            "/audit:3"}));
    EXPECT_EQ(routes.branchStart(3), QStringLiteral("/more"));
    const std::vector<ShellDestination> destinations = features.shellDestinations();
    ASSERT_EQ(destinations.size(), 3u);
    EXPECT_STREQ(destinations[1].path, "/cash");
    // Index 1 carries branch 2, because the list counts from zero while branch 0 is taken by the
    // pages outside the shell.
    EXPECT_EQ(destinations[1].branch, 2);
}

// The owner-only flag of a destination is said once and reaches both the
// shell's destination and the guard's table; the table's test is textual.
TEST(FeatureRegistryTest, anOwnersDestinationIsTheOwnersForTheGuardToo) {
    FeatureRegistry features;
    features.addShellBranch({"/home", "home", 10, NavIcon::house, &label});
    features.addShellBranch({"/cash", "cash", 20, NavIcon::wallet, &label, true});
    // The fourth value puts a page outside the shell and the fifth makes it the owner's, so this
    // one is inside /home's branch and still closed to others.
    features.addPage({"/staff", "staff", "/home", false, true});
    const RouteTable routes = features.routes();
    EXPECT_TRUE(features.shellDestinations()[1].ownerOnly);
    EXPECT_FALSE(features.shellDestinations()[0].ownerOnly);
    const struct {
        const char* path;
        // The match is by leading text: "/cashbook" counts as the owner's because it begins with
        // "/cash", while "/ca" is too short to match.
        bool ownerOnly;
    } cases[] = {{"/cash", true}, {"/cashbook", true}, {"/staff", true}, {"/home", false}, {"/ca", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(routes.isOwnerOnly(QString::fromLatin1(c.path)), c.ownerOnly) << c.path;
    }
}

TEST(FeatureRegistryTest, contradictoryRegistrationsFailLoudly) {
    const struct {
        const char* what;
        std::function<void(FeatureRegistry&)> registerIt;
    } cases[] = {
        {"a page in a branch nobody started",
         [](FeatureRegistry& f) { f.addPage({"/payments", "payments", "/more"}); }},
        {"a path taken twice",
         [](FeatureRegistry& f) {
             f.addPage({"/login", "login", nullptr, true});
             // The names differ, so the shared path is the one clash.
             f.addPage({"/login", "signIn", nullptr, true});
         }},
        {"a name taken twice",
         [](FeatureRegistry& f) {
             f.addPage({"/login", "login", nullptr, true});
             // Here the paths differ: pages and shell branches draw their names from one set.
             f.addShellBranch({"/signin", "login", 10, NavIcon::house, &label});
         }},
        {"a place of the guard given twice",
         [](FeatureRegistry& f) {
             f.addPage({"/login", "login", nullptr, true});
             f.addPage({"/register", "register", nullptr, true});
             // Both pages exist, so the throw has to come from giving signIn a second time.
             f.setPlace(RoutePlace::signIn, "/login");
             f.setPlace(RoutePlace::signIn, "/register");
         }},
        {"a place of the guard at no page", [](FeatureRegistry& f) { f.setPlace(RoutePlace::start, "/home"); }},
        {"two destinations in one place",
         [](FeatureRegistry& f) {
             f.addShellBranch({"/home", "home", 10, NavIcon::house, &label});
             f.addShellBranch({"/cash", "cash", 10, NavIcon::wallet, &label});
         }},
    };
    for (const auto& c : cases) {
        FeatureRegistry features;
        // Registration and routes() run in one block, so a clash may be found at either step. Each
        // case has its own registry, so none sees another's pages.
        EXPECT_THROW(
            {
                c.registerIt(features);
                features.routes();
            },
            std::logic_error)
            << c.what;
    }
}

TEST(FeatureRegistryTest, rowsComeBySectionInTheirOrder) {
    FeatureRegistry features;
    features.addMoreRow({"settings", MoreSection::app, 20, FrameIcon{}, &label});
    features.addMoreRow({"reports", MoreSection::business, 30, FrameIcon{}, &label});
    features.addMoreRow({"background", MoreSection::app, 10, FrameIcon{}, &label});
    features.addMoreRow({"payments", MoreSection::business, 10, FrameIcon{}, &label});
    features.addSettingsRow({"backup", SettingsSection::protection, 20, {}});
    features.addSettingsRow({"sync", SettingsSection::sync, 10, {}});
    features.addSettingsRow({"security", SettingsSection::protection, 10, {}});

    // Generic, since rows of the two lists have different types and share the name member.
    auto namesOf = [](const auto& rows) {
        QStringList names;
        for (const auto& row : rows) names << QString::fromLatin1(row.name);
        return names;
    };
    EXPECT_EQ(namesOf(features.moreRows(MoreSection::business)), (QStringList{"payments", "reports"}));
    EXPECT_EQ(namesOf(features.moreRows(MoreSection::app)), (QStringList{"background", "settings"}));
    // A section without rows gives an empty list, not an error.
    EXPECT_TRUE(features.moreRows(MoreSection::personal).empty());
    EXPECT_EQ(namesOf(features.settingsRows(SettingsSection::protection)), (QStringList{"security", "backup"}));
}

}  // namespace
}  // namespace borvik
