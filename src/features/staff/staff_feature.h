#pragma once

namespace borvik {

class FeatureRegistry;

// The owner's staff page with its More row, and the Telegram row of Settings.
void registerStaff(FeatureRegistry& features);

}  // namespace borvik
