#pragma once

namespace borvik {

class FeatureRegistry;

// The splash page, shown while the session is restored: the first location.
void registerShell(FeatureRegistry& features);

}  // namespace borvik
