#pragma once

namespace borvik {

class FeatureRegistry;

// The first-run introduction, a public page.
void registerOnboarding(FeatureRegistry& features);

}  // namespace borvik
