#pragma once

namespace borvik {

class FeatureRegistry;

// The smallest feature there is, written as a new feature would be and
// registered by nothing but this call: a destination after the others, an
// owner's page in the Profile destination with its More row, and a Settings
// row beside the desktop switches.
void registerSample(FeatureRegistry& features);

}  // namespace borvik
