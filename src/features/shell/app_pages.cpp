#include "features/shell/app_pages.h"

#include "core/router/app_router.h"
#include "core/router/page_registry.h"
#include "features/auth/presentation/login_screen.h"
#include "features/ledger/ledger_pages.h"
#include "features/onboarding/onboarding_providers.h"
#include "features/shell/splash_page.h"
#include "features/sync/presentation/sync_widgets.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace borvik {

void registerAppPages(PageRegistry& registry) {
    registry.add(QStringLiteral("splash"), [](const PageContext&) { return new SplashPage; });
    registerOnboarding(registry);
    registerLedgerPages(registry);
    registry.add(QStringLiteral("login"), [](const PageContext& page) -> QWidget* {
        AppRouter* router = &page.router;
        return new LoginScreen(page.container, [router](const QString& name) { router->goNamed(name); });
    });
    registry.add(QStringLiteral("register"), [](const PageContext& page) -> QWidget* {
        AppRouter* router = &page.router;
        return new RegisterScreen(page.container, [router](const QString& name) { router->goNamed(name); });
    });
    // Until the Settings and More screens exist, their routes show the sync
    // block alone, so it can be reached from the shell.
    for (const QString route : {QStringLiteral("settings"), QStringLiteral("more")}) {
        if (registry.has(route)) continue;
        registry.add(route, [](const PageContext& page) -> QWidget* {
            auto* screen = new QWidget;
            screen->setProperty("page", true);
            screen->setAttribute(Qt::WA_StyledBackground, true);
            auto* layout = new QVBoxLayout(screen);
            layout->addWidget(new SyncSettingsSection(page.container));
            layout->addStretch(1);
            return screen;
        });
    }
}

}  // namespace borvik
