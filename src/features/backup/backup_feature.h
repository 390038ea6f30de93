#pragma once

namespace borvik {

class FeatureRegistry;

// The backup section of the Settings page (it hides itself from a seller).
void registerBackup(FeatureRegistry& features);

}  // namespace borvik
