/*
 * Adds one row to the Settings registry, with a factory that builds a SyncSettingsSection from the
 * container it receives.
 */
#include "features/sync/sync_feature.h"

#include "features/sync/presentation/sync_widgets.h"
#include "shared/registry/feature_registry.h"

namespace borvik {

void registerSync(FeatureRegistry& features) {
    features.addSettingsRow({"sync", SettingsSection::sync, 10,
                             [](ProviderContainer& container) { return new SyncSettingsSection(container); }});
}

}  // namespace borvik
