#pragma once

namespace borvik {

class FeatureRegistry;

// The sign-in and registration pages, both public.
void registerAuth(FeatureRegistry& features);

}  // namespace borvik
