#pragma once

namespace borvik {

class FeatureRegistry;

// The PIN lock's section of the Settings page.
void registerSecurity(FeatureRegistry& features);

}  // namespace borvik
