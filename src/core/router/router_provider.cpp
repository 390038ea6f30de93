#include "core/router/router_provider.h"

#include "core/state/session_providers.h"
#include "core/state/uncaught_errors.h"

namespace borvik {

namespace {

OnboardingFlagSource& onboardingSlot() {
    static OnboardingFlagSource source;
    return source;
}

// The latest auth state as the guard sees it; a failed read counts as signed out.
AuthGate currentAuthGate(ProviderContainer& container) {
    try {
        return authGateOf(container.read(authControllerProvider)->state());
    } catch (...) {
        return AuthGate::signedOut;
    }
}

}  // namespace

void setOnboardingFlagSource(OnboardingFlagSource source) { onboardingSlot() = std::move(source); }

const Provider<AppRouter> routerProvider("router", [](Ref& ref) {
    ProviderContainer* container = &ref.container();
    const OnboardingFlagSource onboarding = onboardingSlot();
    // Read the flag first: its statement then runs before the session
    // restore's, so the flag is known when the restore ends.
    if (onboarding.read) {
        try {
            onboarding.read(*container);
        } catch (...) {
        }
    }
    auto gate = std::make_shared<AuthGate>(currentAuthGate(*container));
    auto router = std::make_shared<AppRouter>([gate] { return *gate; },
                                              [container, onboarding]() -> std::optional<bool> {
                                                  if (!onboarding.read) {
                                                      return true;  // no introduction to show
                                                  }
                                                  try {
                                                      return onboarding.read(*container);
                                                  } catch (...) {
                                                      return std::nullopt;
                                                  }
                                              });
    AppRouter* raw = router.get();
    container->listen(authControllerProvider, raw, [container, gate, raw] {
        *gate = currentAuthGate(*container);
        raw->refresh();
    });
    if (onboarding.holder) {
        container->listen(*onboarding.holder, raw, [raw] { raw->refresh(); });
    }
    raw->refresh();
    return router;
});

}  // namespace borvik
