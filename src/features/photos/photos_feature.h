#pragma once

namespace borvik {

class FeatureRegistry;

// The app background (its More row and the layer behind every page) and the
// profile photo of the Profile page's header.
void registerPhotos(FeatureRegistry& features);

}  // namespace borvik
