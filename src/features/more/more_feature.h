#pragma once

namespace borvik {

class FeatureRegistry;

// The Profile destination: its first page lists the places the features registered.
void registerMore(FeatureRegistry& features);

}  // namespace borvik
