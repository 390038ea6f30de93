/*
 * Adds one row to the protection section of the settings list; its builder makes a new
 * SecuritySection from the container it is handed.
 */
#include "features/security/security_feature.h"

#include "features/security/presentation/security_section.h"
#include "shared/registry/feature_registry.h"

namespace borvik {

void registerSecurity(FeatureRegistry& features) {
    features.addSettingsRow({"security", SettingsSection::protection, 10,
                             [](ProviderContainer& container) { return new SecuritySection(container); }});
}

}  // namespace borvik
