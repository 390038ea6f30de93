/*
 * Hands the registry a factory instead of a widget, so a BackupSection is built only when that
 * factory gets a container.
 */
#include "features/backup/backup_feature.h"

#include "features/backup/presentation/backup_section.h"
#include "shared/registry/feature_registry.h"

namespace borvik {

void registerBackup(FeatureRegistry& features) {
    features.addSettingsRow({"backup", SettingsSection::protection, 20,
                             [](ProviderContainer& container) { return new BackupSection(container); }});
}

}  // namespace borvik
