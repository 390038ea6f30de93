/*
 * Fills the page registry with a factory for each route name listed here, leaving onboarding and
 * the ledger to their own register functions. A factory takes what its screen needs from the page
 * context: most need the container, some the router too, the splash page neither.
 */
#include "features/shell/app_pages.h"

#include "core/router/app_router.h"
#include "core/router/page_registry.h"
#include "features/audit/presentation/audit_screen.h"
#include "features/auth/presentation/login_screen.h"
#include "features/ledger/ledger_pages.h"
#include "features/more/presentation/more_screen.h"
#include "features/onboarding/onboarding_providers.h"
#include "features/reports/presentation/reports_screen.h"
#include "features/settings/presentation/settings_screen.h"
#include "features/shell/splash_page.h"

namespace borvik {

void registerAppPages(PageRegistry& registry) {
    registry.add(QStringLiteral("splash"), [](const PageContext&) { return new SplashPage; });
    registerOnboarding(registry);
    registry.add(QStringLiteral("more"),
                 [](const PageContext& page) { return new MoreScreen(page.container, page.router); });
    registry.add(QStringLiteral("settings"), [](const PageContext& page) { return new SettingsScreen(page.container); });
    registry.add(QStringLiteral("audit"), [](const PageContext& page) { return new AuditScreen(page.container); });
    registry.add(QStringLiteral("reports"), [](const PageContext& page) { return new ReportsScreen(page.container); });

    registerLedgerPages(registry);
    registry.add(QStringLiteral("login"), [](const PageContext& page) -> QWidget* {
        // The callback runs later, from the screen, so it captures a pointer to the router and not
        // the page context, which is only a parameter of this factory. The router must outlive the
        // screen.
        AppRouter* router = &page.router;
        return new LoginScreen(page.container, [router](const QString& name) { router->goNamed(name); });
    });
    registry.add(QStringLiteral("register"), [](const PageContext& page) -> QWidget* {
        AppRouter* router = &page.router;
        // Like the login screen, this one receives only a way to go to a named route, not the
        // router itself.
        return new RegisterScreen(page.container, [router](const QString& name) { router->goNamed(name); });
    });
}

}  // namespace borvik
