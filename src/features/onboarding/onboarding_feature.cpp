/*
 * Adds the introduction page to the registry and makes its path the introduction's place, handing
 * the screen its flag write, navigation and error report as callbacks, so that the screen depends
 * on neither the container nor the router.
 */
#include "features/onboarding/onboarding_feature.h"

#include "core/router/app_router.h"
#include "core/state/uncaught_errors.h"
#include "features/onboarding/onboarding_providers.h"
#include "features/onboarding/presentation/onboarding_screen.h"
#include "shared/registry/feature_registry.h"

namespace borvik {

void registerOnboarding(FeatureRegistry& features) {
    features.addPage({"/onboarding", "onboarding", nullptr, true}, [](const PageContext& page) -> QWidget* {
        // The callbacks run after this builder has returned, so they capture plain pointers and
        // not the page context.
        ProviderContainer* container = &page.container;
        AppRouter* router = &page.router;
        return new OnboardingScreen(
            [container] { return container->read(onboardingSeenProvider)->markSeen(); },
            [router](const QString& routeName) { router->goNamed(routeName); },
            [](const std::exception_ptr& error) { reportUncaughtAt(error, QStringLiteral("onboarding finish")); });
    });
    features.setPlace(RoutePlace::introduction, "/onboarding");
}

}  // namespace borvik
