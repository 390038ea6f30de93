#include "features/shell/app_pages.h"

#include "core/router/page_registry.h"
#include "features/onboarding/onboarding_providers.h"
#include "features/shell/splash_page.h"

namespace borvik {

void registerAppPages(PageRegistry& registry) {
    registry.add(QStringLiteral("splash"), [](const PageContext&) { return new SplashPage; });
    registerOnboarding(registry);
}

}  // namespace borvik
