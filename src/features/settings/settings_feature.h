#pragma once

namespace borvik {

class FeatureRegistry;

// The Settings page, in the Profile destination, and its More row.
void registerSettings(FeatureRegistry& features);

}  // namespace borvik
