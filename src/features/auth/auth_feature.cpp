/*
 * Adds the two pages a signed-out user needs and names /login as the sign-in place. Each builder
 * gives its screen a callback that navigates by route name.
 */
#include "features/auth/auth_feature.h"

#include "core/router/app_router.h"
#include "features/auth/presentation/login_screen.h"
#include "shared/registry/feature_registry.h"

namespace borvik {

void registerAuth(FeatureRegistry& features) {
    features.addPage({"/login", "login", nullptr, true}, [](const PageContext& page) -> QWidget* {
        // The screen keeps the callback after this builder returns, so it holds the router's
        // address.
        AppRouter* router = &page.router;
        return new LoginScreen(page.container, [router](const QString& name) { router->goNamed(name); });
    });
    features.addPage({"/register", "register", nullptr, true}, [](const PageContext& page) -> QWidget* {
        AppRouter* router = &page.router;
        return new RegisterScreen(page.container, [router](const QString& name) { router->goNamed(name); });
    });
    features.setPlace(RoutePlace::signIn, "/login");
}

}  // namespace borvik
