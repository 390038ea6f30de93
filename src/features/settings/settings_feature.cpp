/*
 * Adds the settings screen as a page at "/settings" below "/more", and a row for it in the app
 * section of More. The screen is built from the container of its page context.
 */
#include "features/settings/settings_feature.h"

#include "features/settings/presentation/settings_screen.h"
#include "l10n/texts/more_texts.h"
#include "shared/registry/feature_registry.h"
#include "shared/widgets/frame_icons.h"

namespace borvik {

void registerSettings(FeatureRegistry& features) {
    features.addPage({"/settings", "settings", "/more"},
                     [](const PageContext& page) { return new SettingsScreen(page.container); });
    features.addMoreRow(
        {"settings", MoreSection::app, 20, FrameIcon::gear, &texts::more::settings, false, "settings"});
}

}  // namespace borvik
