#pragma once

#include "core/router/app_router.h"
#include "core/state/provider.h"

#include <optional>

namespace borvik {

// What the guard needs to know, as holders the router listens to. Built here
// they say "signed out" and "introduction seen"; start-up binds them to the
// session and the onboarding flag (none while it loads, which waits on the
// splash; a failed read arrives as seen), tests to what they need.
extern const Provider<AuthGate> routerAuthGateProvider;
extern const Provider<std::optional<bool>> routerOnboardingSeenProvider;

// The router's pages. Built here there are none; start-up binds the holder to
// the pages the features registered.
extern const Provider<RouteTable> routeTableProvider;

// The router: made on first read and never rebuilt, over the pages of that
// first read. It listens to (does not
// watch) the two holders above and runs its guard again on every change of either.
extern const Provider<AppRouter> routerProvider;

}  // namespace borvik
