#pragma once

namespace borvik {

class FeatureRegistry;

// The sync section of the Settings page.
void registerSync(FeatureRegistry& features);

}  // namespace borvik
