/*
 * Adds the dashboard to the shell as the "/home" branch, through a factory that takes the page's
 * container and router, and makes that route the start place.
 */
#include "features/home/home_feature.h"

#include "features/home/presentation/home_screen.h"
#include "l10n/texts/shell_texts.h"
#include "shared/registry/feature_registry.h"
#include "shared/widgets/nav_icons.h"

namespace borvik {

void registerHome(FeatureRegistry& features) {
    features.addShellBranch({"/home", "home", 10, NavIcon::house, &texts::shell::home},
                            [](const PageContext& page) { return new HomeScreen(page.container, &page.router); });
    features.setPlace(RoutePlace::start, "/home");
}

}  // namespace borvik
