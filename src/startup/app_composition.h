#pragma once

#include "core/state/provider.h"

#include <memory>
#include <vector>

namespace borvik {

class EngineContext;
class FeatureRegistry;

/**
 * Every feature, registered once, as a plug-in is initialised: each brings
 * its routes and pages, its shell destination, its More and Settings rows
 * through its own register function, called here and nowhere else. The
 * router, the shell, More and Settings name no feature.
 */
std::shared_ptr<FeatureRegistry> appFeatures();

// The holders that read the registry bound to `features`: the registry
// itself, the router's pages, and the holders the features bound.
std::vector<ProviderOverride> bindFeatures(std::shared_ptr<FeatureRegistry> features);

/**
 * How the app is put together: the features' registrations (appFeatures),
 * and the holders whose builds only this level can decide, because they join
 * features that do not know each other. The router hears the session and the
 * onboarding flag, the desktop shell the close-to-tray preference; the gates
 * around the navigator and what the features hang on the shell are listed here.
 *
 * A feature that brings a gate, a shell hook or a shortcut form registers it
 * in app_composition.cpp, nowhere else.
 *
 * @code
 * ProviderContainer container(appComposition(context));
 * // a test: the app as composed, with the database of the test
 * auto overrides = appComposition(&fakeEngine);
 * overrides.push_back(overrideWithValue(databaseProvider, database));
 * @endcode
 */
std::vector<ProviderOverride> appComposition(EngineContext* context);

}  // namespace borvik
