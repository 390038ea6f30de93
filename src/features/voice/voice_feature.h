#pragma once

namespace borvik {

class FeatureRegistry;

// Voice entry's "By voice" button on the debts screen.
void registerVoice(FeatureRegistry& features);

}  // namespace borvik
