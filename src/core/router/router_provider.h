#pragma once

#include "core/router/app_router.h"
#include "core/state/provider.h"

#include <functional>
#include <optional>

namespace borvik {

// How the router learns the onboarding-seen flag: a holder it listens to and
// a read of its current value (none while loading; a failed read gives seen).
// The onboarding feature registers it at start-up; without it the flag counts
// as seen.
struct OnboardingFlagSource {
    const ProviderBase* holder = nullptr;
    std::function<std::optional<bool>(ProviderContainer&)> read;
};
void setOnboardingFlagSource(OnboardingFlagSource source);

// The router: made on first read and never rebuilt. It listens to (does not
// watch) the auth controller and the onboarding flag, and runs its guard again
// on every change of either.
extern const Provider<AppRouter> routerProvider;

}  // namespace borvik
