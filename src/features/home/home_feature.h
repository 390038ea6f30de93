#pragma once

namespace borvik {

class FeatureRegistry;

// The dashboard: the first destination of the shell, where a session starts.
void registerHome(FeatureRegistry& features);

}  // namespace borvik
