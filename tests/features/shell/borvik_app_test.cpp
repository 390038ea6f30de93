/*
 * Runs the whole application widget on a provider container whose database, engine context,
 * preferences and session come from the fixture. Each test calls start(), after adding stored
 * preferences if it needs them, then drives providers, the router or system reports and looks at
 * the resulting theme, language, location and pages. Some of that state is static and outlives a
 * test, so it is put back at the end.
 */
#include "features/shell/borvik_app.h"

#include "core/desktop/fake_platform.h"
#include "core/router/app_navigator.h"
#include "core/router/guarded_build.h"
#include "core/router/router_provider.h"
#include "core/state/root_providers.h"
#include "core/state/state_test_support.h"
#include "core/theme/app_theme.h"
#include "core/theme/system_brightness.h"
#include "core/utils/money.h"
#include "features/settings/fake_preference_storage.h"
#include "features/settings/settings_providers.h"
#include "features/shell/app_shell.h"
#include "features/shell/nav_button.h"
#include "features/shell/shell_test_support.h"
#include "l10n/app_l10n.h"

#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace borvik {
namespace {

using testing::drainEvents;

class BorvikAppTest : public ::testing::Test {
protected:
    testing::FakeEngineContext engine;
    std::shared_ptr<testing::FakePreferenceStorage> storage = std::make_shared<testing::FakePreferenceStorage>();
    // Declared before the database, whose initializer needs the path; members are destroyed in
    // reverse order, so the database member is released before the directory is removed.
    QTemporaryDir dir;
    std::shared_ptr<AppDatabase> database =
        std::make_shared<AppDatabase>(openDatabaseAt(dir.filePath(QStringLiteral("borvik.sqlite"))));
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<BorvikApp> app;

    // Only the storage is filled here, so a test can still add stored values before start() builds
    // the app.
    void SetUp() override { storage->values[QStringLiteral("pref_onboarding_seen")] = QStringLiteral("1"); }
    void start() {
        // The engine is a fixture member, so its shared_ptr gets an empty deleter; a default one
        // would delete an object it doesn't own.
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            overrideWithValue(databaseProvider, database),
            overrideWith(engineContextProvider,
                         [this](Ref&) { return std::shared_ptr<EngineContext>(&engine, [](EngineContext*) {}); }),
            overrideWithValue<PreferenceStorage>(preferenceStorageProvider, storage),
            testing::authAs(testing::sessionAs(UserRole::owner))});
        app = std::make_unique<BorvikApp>(*container);
        app->resize(1280, 800);
        app->show();
        drainEvents();
    }
    void TearDown() override {
        // The app was built on the container, so it goes first. The static settings below would
        // otherwise carry over into the next test.
        app.reset();
        container.reset();
        setOnboardingFlagSource({});
        Money::setShowTiyin(false);
        AppL10n::setActive(L10nKind::uz);
    }
};

TEST_F(BorvikAppTest, storedLanguageAndThemeApplyOnceRestored) {
    storage->values[QStringLiteral("pref_locale")] = QStringLiteral("ru");
    storage->values[QStringLiteral("pref_theme_mode")] = QStringLiteral("dark");
    start();
    EXPECT_EQ(AppL10n::of().kind(), L10nKind::ru);
    EXPECT_TRUE(AppTheme::current().isDark());
    EXPECT_EQ(container->read(routerProvider)->location(), QStringLiteral("/home"));
}

TEST_F(BorvikAppTest, languageThemeAndMoneyFormatChangeLiveWithoutRebuildingPages) {
    start();
    AppNavigator* navigator = app->navigator();
    QWidget* page = navigator->currentPage();
    // Typed text exists only in this widget, so a rebuilt page would lose it even if the new page
    // looked the same.
    auto* field = new QLineEdit(page);
    field->setText(QStringLiteral("typed before"));
    auto* shell = qobject_cast<AppShell*>(navigator->shell());
    ASSERT_NE(shell, nullptr);
    int moneyChanges = 0;
    QObject::connect(AppTheme::notifier(), &AppearanceNotifier::moneyFormatChanged, [&] { ++moneyChanges; });

    // No events are processed between these calls and the checks, so each change must have taken
    // effect by the time set() returns.
    container->read(localeProvider)->set(QStringLiteral("en"));
    container->read(themeModeProvider)->set(ThemeMode::dark);
    container->read(moneyTiyinProvider)->set(true);

    EXPECT_EQ(AppL10n::of().kind(), L10nKind::en);
    EXPECT_EQ(shell->navButtons()[1]->text(), QStringLiteral("Customers"));
    EXPECT_TRUE(AppTheme::current().isDark());
    EXPECT_EQ(moneyChanges, 1);
    // The amount is in hundredths: 125000000 is 1 250 000 whole units and 00, and the two decimals
    // appear because the setting was just turned on.
    EXPECT_EQ(Money::format(1'250'000'00), QStringLiteral("1 250 000,00"));
    EXPECT_EQ(navigator->currentPage(), page);
    EXPECT_EQ(navigator->shell(), shell);
    EXPECT_EQ(field->text(), QStringLiteral("typed before"));
}

TEST_F(BorvikAppTest, theSystemModeFollowsTheOperatingSystemWhileRunning) {
    start();  // no stored mode: follow the system
    SystemBrightness& system = SystemBrightness::instance();
    system.report(Brightness::dark);
    EXPECT_TRUE(AppTheme::current().isDark());
    system.report(Brightness::light);
    EXPECT_FALSE(AppTheme::current().isDark());

    container->read(themeModeProvider)->set(ThemeMode::dark);
    system.report(Brightness::dark);
    system.report(Brightness::light);
    EXPECT_TRUE(AppTheme::current().isDark()) << "a chosen mode stays whatever the system does";
    // The last report was light, so returning to the system mode has to pick that up instead of
    // staying dark.
    container->read(themeModeProvider)->set(ThemeMode::system);
    EXPECT_FALSE(AppTheme::current().isDark());
    // The instance is shared by the whole process, so the reported value is cleared for later
    // tests.
    system.report(std::nullopt);
}

TEST_F(BorvikAppTest, aPageThatThrowsShowsTheCrashViewAndTheAppGoesOn) {
    start();
    int crashViews = 0;
    installCrashViewFactory([&](std::exception_ptr) {
        ++crashViews;
        auto* view = new QWidget;
        view->setObjectName(QStringLiteral("crash"));
        return view;
    });
    std::vector<QString> framework;
    ErrorHooks::setFrameworkHandler([&](const ErrorHooks::FrameworkError& e) { framework.push_back(e.library); });
    // pages() gives a const registry, so the cast is needed to register a builder that throws, and
    // this is done before the route is opened.
    const_cast<PageRegistry&>(app->pages()).add(QStringLiteral("reports"), [](const PageContext&) -> QWidget* {
        throw std::runtime_error("chart failed");
    });
    container->read(routerProvider)->go(QStringLiteral("/reports"));
    EXPECT_EQ(app->navigator()->currentPage()->objectName(), QStringLiteral("crash"));
    EXPECT_EQ(crashViews, 1);
    ASSERT_EQ(framework.size(), 1u);
    EXPECT_EQ(framework[0], QStringLiteral("page reports"));
    // Opening another route shows that the failure stayed with one page and navigation still
    // works.
    container->read(routerProvider)->go(QStringLiteral("/debts"));
    EXPECT_NE(app->navigator()->currentPage()->objectName(), QStringLiteral("crash"));
    // Both callbacks capture this test's locals by reference, so they must not stay installed once
    // those are gone.
    ErrorHooks::setFrameworkHandler(nullptr);
    installCrashViewFactory(nullptr);
}

TEST_F(BorvikAppTest, signingOutRemovesTheShellAndShowsTheSignInPage) {
    start();
    ASSERT_NE(app->navigator()->shell(), nullptr);
    // The session is emptied directly in the controller; the events are then drained so that the
    // router and navigator can react before the checks.
    container->read(authControllerProvider)->setValue(std::nullopt);
    drainEvents();
    EXPECT_EQ(container->read(routerProvider)->location(), QStringLiteral("/login"));
    EXPECT_EQ(app->navigator()->shell(), nullptr);
}

}  // namespace
}  // namespace borvik
