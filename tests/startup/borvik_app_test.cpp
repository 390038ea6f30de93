/*
 * Runs the app as composed at start-up over a temporary database, fake preferences and a signed-in
 * owner, and changes it through its providers, the system brightness and the router. The results
 * are read from the active language, theme and money format and from the widgets on show. Stored
 * preferences and extra overrides have to be in place before start(), which builds the container
 * and then the app on it. Language and money format are shared by the whole process, so TearDown
 * puts them back.
 */
#include "startup/borvik_app.h"

#include "core/desktop/fake_platform.h"
#include "core/router/app_navigator.h"
#include "core/router/guarded_build.h"
#include "core/router/router_provider.h"
#include "core/state/state_test_support.h"
#include "core/theme/app_theme.h"
#include "core/theme/system_brightness.h"
#include "core/utils/money.h"
#include "features/root/fake_preference_storage.h"
#include "features/root/root_providers.h"
#include "features/settings/settings_providers.h"
#include "features/shell/app_gates.h"
#include "features/shell/app_shell.h"
#include "features/shell/nav_button.h"
#include "features/shell/shell_test_support.h"
#include "l10n/app_l10n.h"
#include "shared/widgets/app_snackbar.h"
#include "shared/widgets/overlay_route.h"
#include "startup/app_composition.h"

#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace borvik {
namespace {

using testing::drainEvents;

class BorvikAppTest : public ::testing::Test {
protected:
    testing::FakeEngineContext engine;
    std::shared_ptr<testing::FakePreferenceStorage> storage = std::make_shared<testing::FakePreferenceStorage>();
    QTemporaryDir dir;
    // Needs dir declared above it. Members end in reverse order, so the fixture lets go of the
    // database before the folder is removed.
    std::shared_ptr<AppDatabase> database =
        std::make_shared<AppDatabase>(openDatabaseAt(dir.filePath(QStringLiteral("borvik.sqlite"))));
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<BorvikApp> app;

    // Marks the introduction as seen, so that a start or a sign-out does not lead there.
    void SetUp() override { storage->values[QStringLiteral("pref_onboarding_seen")] = QStringLiteral("1"); }
    // The app as composed at start-up, over the test's database, preferences and session.
    void start(std::vector<ProviderOverride> extra = {}) {
        std::vector<ProviderOverride> overrides = appComposition(&engine);
        overrides.push_back(overrideWithValue(databaseProvider, database));
        overrides.push_back(overrideWithValue<PreferenceStorage>(preferenceStorageProvider, storage));
        overrides.push_back(testing::authAs(testing::sessionAs(UserRole::owner)));
        for (ProviderOverride& o : extra) overrides.push_back(std::move(o));
        container = std::make_unique<ProviderContainer>(std::move(overrides));
        app = std::make_unique<BorvikApp>(*container);
        app->resize(1280, 800);
        app->show();
        // Lets the work queued by the start run, so the tests see the restored preferences and the
        // first page.
        drainEvents();
    }
    void TearDown() override {
        // The app was built on a reference to the container, so it has to go first.
        app.reset();
        container.reset();
        Money::setShowTiyin(false);
        AppL10n::setActive(L10nKind::uz);
    }
};

TEST_F(BorvikAppTest, storedLanguageAndThemeApplyOnceRestored) {
    // Stored before start(), since the values are to be picked up while the app starts.
    storage->values[QStringLiteral("pref_locale")] = QStringLiteral("ru");
    storage->values[QStringLiteral("pref_theme_mode")] = QStringLiteral("dark");
    start();
    EXPECT_EQ(AppL10n::of().kind(), L10nKind::ru);
    EXPECT_TRUE(AppTheme::current().isDark());
    EXPECT_EQ(container->read(routerProvider)->location(), QStringLiteral("/home"));
}

// Qt's locale speaks the app's language from the start, whichever it is:
// also Uzbek, the one the text catalogue starts with, on a system that
// speaks another. File dialogs write their sizes and dates in it.
TEST_F(BorvikAppTest, qtsLocaleSpeaksTheAppsLanguageFromTheStart) {
    const struct {
        const char* stored;
        L10nKind kind;
    } cases[] = {{"uz", L10nKind::uz}, {"ru", L10nKind::ru}, {"en", L10nKind::en}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // start() replaces the container before the app. Without these two resets the second round
        // would destroy the old container while the old app still refers to it.
        app.reset();
        container.reset();
        // Each round begins from Uzbek texts and the C locale, so the round before cannot satisfy
        // the checks. In the "uz" round the text language does not change at all, yet Qt's locale
        // must still move from C to Uzbek.
        AppL10n::setActive(L10nKind::uz);
        QLocale::setDefault(QLocale::c());  // the system's, as on a machine set to another language
        storage->values[QStringLiteral("pref_locale")] = QString::fromLatin1(c.stored);
        start();
        ASSERT_EQ(AppL10n::of().kind(), c.kind);
        EXPECT_EQ(QLocale(), QLocale(AppL10n::of().localeName())) << QLocale().name().toStdString();
    }
}

TEST_F(BorvikAppTest, languageThemeAndMoneyFormatChangeLiveWithoutRebuildingPages) {
    start();
    AppNavigator* navigator = app->navigator();
    QWidget* page = navigator->currentPage();
    // A marker inside the page: a page built again would have neither this field nor its text.
    auto* field = new QLineEdit(page);
    field->setText(QStringLiteral("typed before"));
    auto* shell = qobject_cast<AppShell*>(navigator->shell());
    ASSERT_NE(shell, nullptr);
    int moneyChanges = 0;
    // The notifier outlives the test: the connection ends with the counter it writes to.
    QObject counting;
    QObject::connect(AppTheme::notifier(), &AppearanceNotifier::moneyFormatChanged, &counting, [&] { ++moneyChanges; });

    // No events are drained between these calls and the checks, so each change has to take effect
    // within set() itself.
    container->read(localeProvider)->set(QStringLiteral("en"));
    container->read(themeModeProvider)->set(ThemeMode::dark);
    container->read(moneyTiyinProvider)->set(true);

    EXPECT_EQ(AppL10n::of().kind(), L10nKind::en);
    EXPECT_EQ(shell->navButtons()[1]->text(), QStringLiteral("Customers"));
    EXPECT_TRUE(AppTheme::current().isDark());
    // Three settings changed but one signal: language and theme must not announce a new money
    // format.
    EXPECT_EQ(moneyChanges, 1);
    // The amount is in tiyin, its last two digits being the fraction: 125000000 is written as 1
    // 250 000,00.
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

    // The reports that follow end on light, so a theme that is still dark can only come from the
    // chosen mode.
    container->read(themeModeProvider)->set(ThemeMode::dark);
    system.report(Brightness::dark);
    system.report(Brightness::light);
    EXPECT_TRUE(AppTheme::current().isDark()) << "a chosen mode stays whatever the system does";
    // Back in system mode, the last report, light, applies at once without a new one.
    container->read(themeModeProvider)->set(ThemeMode::system);
    EXPECT_FALSE(AppTheme::current().isDark());
    // The instance is shared by the process; the reported brightness is withdrawn so that it does
    // not reach later tests.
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
    // pages() gives a const registry, hence the cast. The throwing builder has to be registered
    // before the router goes to its page.
    const_cast<PageRegistry&>(app->pages()).add(QStringLiteral("reports"), [](const PageContext&) -> QWidget* {
        throw std::runtime_error("chart failed");
    });
    container->read(routerProvider)->go(QStringLiteral("/reports"));
    EXPECT_EQ(app->navigator()->currentPage()->objectName(), QStringLiteral("crash"));
    EXPECT_EQ(crashViews, 1);
    // One failed build gives one crash view and one report, which names the page.
    ASSERT_EQ(framework.size(), 1u);
    EXPECT_EQ(framework[0], QStringLiteral("page reports"));
    // Leaving for another page must replace the crash view, which shows that the navigator still
    // works after the throw.
    container->read(routerProvider)->go(QStringLiteral("/debts"));
    EXPECT_NE(app->navigator()->currentPage()->objectName(), QStringLiteral("crash"));
    // Both hooks write to locals of this test by reference, and TearDown still has the app to
    // close, so they are removed before the locals end.
    ErrorHooks::setFrameworkHandler(nullptr);
    installCrashViewFactory(nullptr);
}

TEST_F(BorvikAppTest, sheetsAndMessageBarsOpenInsideTheGatesSoALockCoversThem) {
    QPointer<QWidget> locked;
    auto gates = std::make_shared<AppGates>();
    // Stands in for the real lock: it remembers the widget it is given, wraps it in a gate of its
    // own and returns the gate. Whatever lies inside the remembered widget is therefore behind the
    // gate.
    gates->lock = [&locked](ProviderContainer&, QWidget* child) {
        locked = child;
        auto* gate = new QWidget;
        gate->setObjectName(QStringLiteral("lockGate"));
        (new QVBoxLayout(gate))->addWidget(child);
        return gate;
    };
    start({overrideWithValue(appGatesProvider, gates)});
    ASSERT_NE(locked, nullptr);
    ASSERT_NE(app->findChild<QWidget*>(QStringLiteral("lockGate")), nullptr);

    QWidget* page = app->navigator()->currentPage();
    // Both are opened from the page, yet have to land inside the wrapped child. Placed on the
    // window instead, they would be beside the gate and could lie over it.
    OverlayRoute* sheet = OverlayRoute::open(page, new QWidget, OverlayRoute::Kind::sheet);
    AppSnackbar* bar = AppSnackbar::info(page, QStringLiteral("saved"));
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(locked->isAncestorOf(sheet));
    EXPECT_TRUE(locked->isAncestorOf(bar));
    sheet->dismiss();
}

TEST_F(BorvikAppTest, signingOutRemovesTheShellAndShowsTheSignInPage) {
    start();
    ASSERT_NE(app->navigator()->shell(), nullptr);
    // An empty session is what signing out leaves. The router and the navigator react to it, so
    // events are drained before the location and the missing shell are checked.
    container->read(authControllerProvider)->setValue(std::nullopt);
    drainEvents();
    EXPECT_EQ(container->read(routerProvider)->location(), QStringLiteral("/login"));
    EXPECT_EQ(app->navigator()->shell(), nullptr);
}

}  // namespace
}  // namespace borvik
