/*
 * Composes the whole program, adds the sample feature through its one register call, and checks
 * that its destination, pages and rows land in the right places and that a seller is kept from the
 * owner's part. SampleApp collects the features, turns them into pages and provider overrides, and
 * shows a navigator over them; the tests then move the router or click buttons and read back names
 * and locations. The sample has to be registered before the pages are taken and the features
 * bound, since both come from the same registry.
 */
#include "features/sample/sample_feature.h"

#include "features/more/presentation/more_screen.h"
#include "features/root/fake_preference_storage.h"
#include "features/root/preference_storage.h"
#include "features/settings/presentation/settings_screen.h"
#include "features/shell/nav_button.h"
#include "features/shell/shell_test_support.h"
#include "features/sync/sync_providers.h"
#include "l10n/app_l10n.h"
#include "shared/registry/feature_registry.h"
#include "shared/widgets/frame_tile.h"

#include <gtest/gtest.h>

namespace borvik {
namespace {

using testing::sessionAs;

// The app as composed, with one feature more that nothing but its own
// register call brings in: no list of the router, the shell, the pages or
// More names it.
struct SampleApp {
    explicit SampleApp(UserRole role) {
        auto features = appFeatures();
        registerSample(*features);
        pages = features->pages();
        std::vector<ProviderOverride> overrides =
            testing::harnessOverrides(sessionAs(role), {}, std::make_shared<ShellActions>());
        // The list is moved into the container below, so every override has to be in it by then.
        for (ProviderOverride& binding : bindFeatures(features)) overrides.push_back(std::move(binding));
        // What Settings shows without a database.
        overrides.push_back(overrideWithValue<PreferenceStorage>(
            preferenceStorageProvider, std::make_shared<testing::FakePreferenceStorage>()));
        overrides.push_back(overrideWithValue(syncServiceProvider, std::make_shared<SyncServiceRef>()));
        container = std::make_unique<ProviderContainer>(std::move(overrides));
        router = container->read(routerProvider);
        // The navigator calls this factory to build the shell around the widget that holds the
        // branches.
        navigator = std::make_unique<AppNavigator>(
            *container, *router, pages,
            [](ProviderContainer& c, AppRouter& r, QWidget* branches) { return new AppShell(c, r, branches); });
        navigator->resize(1280, 800);
        navigator->show();
    }
    // The navigator was built on a reference to the container, so it goes first. The router member
    // still holds its share while the container is torn down.
    ~SampleApp() {
        navigator.reset();
        container.reset();
    }
    // Null when the navigator's shell is no AppShell. buttonNames() uses the result unchecked, so
    // a test asserts it first.
    AppShell* shell() const { return qobject_cast<AppShell*>(navigator->shell()); }
    QStringList buttonNames() const {
        QStringList names;
        for (NavButton* button : shell()->navButtons()) names << button->objectName();
        return names;
    }
    // Moves the router, lets pending events run so that the page can change, and casts what is
    // then shown. The result is null when another type of page is current, as after a redirect.
    template <class Screen>
    Screen* open(const char* location) {
        router->go(QString::fromLatin1(location));
        QCoreApplication::processEvents();
        return qobject_cast<Screen*>(navigator->currentPage());
    }

    PageRegistry pages;
    std::unique_ptr<ProviderContainer> container;
    std::shared_ptr<AppRouter> router;
    std::unique_ptr<AppNavigator> navigator;
};

TEST(SampleFeatureTest, itsDestinationPageAndRowsJoinTheProgram) {
    AppL10n::setActive(L10nKind::en);
    SampleApp app(UserRole::owner);
    ASSERT_NE(app.shell(), nullptr);

    // A sixth destination, after the five, with its own page.
    EXPECT_EQ(app.buttonNames(), (QStringList{"nav_home", "nav_customers", "nav_debts", "nav_cash", "nav_more",
                                             "nav_sample"}));
    EXPECT_EQ(app.shell()->navButtons().last()->text(), QStringLiteral("Sample"));
    app.shell()->navButtons().last()->click();
    EXPECT_EQ(app.router->location(), QStringLiteral("/sample"));
    // The branch number is not the button's index: the sample is at index 5 in navButtons() and
    // has branch 6.
    EXPECT_EQ(app.router->currentBranch(), 6);
    ASSERT_NE(app.navigator->currentPage(), nullptr);
    EXPECT_EQ(app.navigator->currentPage()->objectName(), QStringLiteral("samplePage"));

    // Its More row, in its section and place, opens its page in the Profile destination.
    MoreScreen* more = app.open<MoreScreen>("/more");
    ASSERT_NE(more, nullptr);
    const QStringList rows = more->rowNames();
    ASSERT_TRUE(rows.contains(QStringLiteral("sampleNotes")));
    // indexOf gives -1 for an absent name; the contains check above keeps a missing sample row
    // from being counted as a position.
    EXPECT_EQ(rows.indexOf(QStringLiteral("sampleNotes")), rows.indexOf(QStringLiteral("staff")) + 1);
    EXPECT_EQ(rows.indexOf(QStringLiteral("activityLog")), rows.indexOf(QStringLiteral("sampleNotes")) + 1);
    more->tile(QStringLiteral("sampleNotes"))->activate();
    QCoreApplication::processEvents();
    EXPECT_EQ(app.router->location(), QStringLiteral("/sampleNotes"));
    EXPECT_EQ(app.navigator->currentPage()->objectName(), QStringLiteral("sampleNotesPage"));
    // Index 4 is nav_more in the owner's list checked above.
    EXPECT_TRUE(app.shell()->navButtons()[4]->isSelected()) << "the page belongs to the Profile destination";

    // Its Settings row, beside the desktop switches.
    SettingsScreen* settings = app.open<SettingsScreen>("/settings");
    ASSERT_NE(settings, nullptr);
    const QStringList settingsRows = settings->rowNames();
    // A missing sampleSwitch fails here too: it gives -1, while the right side is never below 0.
    EXPECT_EQ(settingsRows.indexOf(QStringLiteral("sampleSwitch")), settingsRows.indexOf(QStringLiteral("desktop")) + 1);
    AppL10n::setActive(L10nKind::uz);
}

TEST(SampleFeatureTest, itsOwnerOnlyPageAndRowAreTheOwnersAlone) {
    SampleApp app(UserRole::seller);
    ASSERT_NE(app.shell(), nullptr);
    // A seller has no nav_cash, so nav_more stands at index 3 here instead of 4.
    EXPECT_EQ(app.buttonNames(), (QStringList{"nav_home", "nav_customers", "nav_debts", "nav_more", "nav_sample"}));
    app.router->go(QStringLiteral("/sampleNotes"));
    // No events are run between the move and this check: the router itself has already sent the
    // seller to /home.
    EXPECT_EQ(app.router->location(), QStringLiteral("/home"));
    MoreScreen* more = app.open<MoreScreen>("/more");
    ASSERT_NE(more, nullptr);
    EXPECT_FALSE(more->rowNames().contains(QStringLiteral("sampleNotes")));
}

}  // namespace
}  // namespace borvik
