#pragma once

namespace borvik {

class FeatureRegistry;

// Account deletion, the last row of Settings, and the update banner at the
// top of the Profile page.
void registerAccount(FeatureRegistry& features);

}  // namespace borvik
