#include "features/shell/shell_feature.h"

#include "features/shell/splash_page.h"
#include "shared/registry/feature_registry.h"

namespace borvik {

void registerShell(FeatureRegistry& features) {
    features.addPage({"/splash", "splash", nullptr, true}, [](const PageContext&) { return new SplashPage; });
    features.setPlace(RoutePlace::waiting, "/splash");
}

}  // namespace borvik
