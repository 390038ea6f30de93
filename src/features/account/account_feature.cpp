/*
 * Hooks the account widgets into pages that belong to other features: one row goes into the
 * account section of Settings, and two provider overrides carry builders for the Profile banner
 * and the update check. No widget is made during registration; each lambda creates one when its
 * page calls it with a container.
 */
#include "features/account/account_feature.h"

#include "features/account/presentation/delete_account.h"
#include "features/account/presentation/update_banner.h"
#include "features/account/presentation/update_check_row.h"
#include "features/more/more_extensions.h"
#include "features/settings/about_extensions.h"
#include "shared/registry/feature_registry.h"
#include "shared/widgets/frame_tile.h"

namespace borvik {

void registerAccount(FeatureRegistry& features) {
    features.addSettingsRow({"deleteAccount", SettingsSection::account, 10, [](ProviderContainer& container) -> QWidget* {
                                 return makeDeleteAccountTile(container);
                             }});
    features.bind(overrideWith(moreBannerProvider, [](Ref&) {
        auto banner = std::make_shared<MoreBanner>();
        banner->build = [](ProviderContainer& container) -> QWidget* { return new UpdateBanner(container); };
        return banner;
    }));
    // This builder also receives a parent and passes it on, so the row has an owner from the
    // start.
    features.bind(overrideWith(aboutExtrasProvider, [](Ref&) {
        auto extras = std::make_shared<AboutExtras>();
        extras->build = [](ProviderContainer& container, QWidget* parent) -> QWidget* {
            return makeUpdateCheckRow(container, parent);
        };
        return extras;
    }));
}

}  // namespace borvik
