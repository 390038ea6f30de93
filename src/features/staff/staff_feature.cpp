/*
 * Registers the staff page, its More row and the Telegram row of Settings. The page and the
 * Settings row are handed over as builder functions, so the screen and the tile are created only
 * when a builder is called, with the container it receives.
 */
#include "features/staff/staff_feature.h"

#include "features/staff/presentation/staff_screen.h"
#include "features/staff/presentation/telegram_link.h"
#include "l10n/texts/more_texts.h"
#include "shared/registry/feature_registry.h"
#include "shared/widgets/frame_icons.h"
#include "shared/widgets/frame_tile.h"

namespace borvik {

void registerStaff(FeatureRegistry& features) {
    features.addPage({"/staff", "staff", "/more", false, true},
                     [](const PageContext& page) { return new StaffScreen(page.container); });
    features.addMoreRow({"staff", MoreSection::business, 60, FrameIcon::people, &texts::more::staff, true, "staff"});
    features.addSettingsRow({"telegram", SettingsSection::sync, 20, [](ProviderContainer& container) -> QWidget* {
                                 return makeTelegramSettingsTile(container);
                             }});
}

}  // namespace borvik
