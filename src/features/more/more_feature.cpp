/*
 * Adds the "/more" branch to the registry, with a factory that makes a MoreScreen.
 */
#include "features/more/more_feature.h"

#include "features/more/presentation/more_screen.h"
#include "l10n/texts/shell_texts.h"
#include "shared/registry/feature_registry.h"
#include "shared/widgets/nav_icons.h"

namespace borvik {

void registerMore(FeatureRegistry& features) {
    // The label is passed as a function, not as finished text.
    features.addShellBranch({"/more", "more", 50, NavIcon::person, &texts::shell::profile},
                            [](const PageContext& page) { return new MoreScreen(page.container, page.router); });
}

}  // namespace borvik
