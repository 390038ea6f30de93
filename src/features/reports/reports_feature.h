#pragma once

namespace borvik {

class FeatureRegistry;

// The reports page, in the Profile destination, and its More row.
void registerReports(FeatureRegistry& features);

}  // namespace borvik
