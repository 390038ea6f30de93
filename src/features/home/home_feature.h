#pragma once

namespace borvik {

class FeatureRegistry;

// The dashboard: the first destination of the shell.
void registerHome(FeatureRegistry& features);

}  // namespace borvik
