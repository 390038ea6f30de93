#include "core/router/router_provider.h"

namespace borvik {

namespace {

// A failed read of the session counts as signed out.
AuthGate currentAuthGate(ProviderContainer& container) {
    try {
        return *container.read(routerAuthGateProvider);
    } catch (...) {
        return AuthGate::signedOut;
    }
}

// A failed read of the flag counts as seen, which lets the user through; none
// means still loading, which waits on the splash.
std::optional<bool> currentOnboardingSeen(ProviderContainer& container) {
    try {
        return *container.read(routerOnboardingSeenProvider);
    } catch (...) {
        return true;
    }
}

}  // namespace

const Provider<AuthGate> routerAuthGateProvider("routerAuthGate",
                                                [](Ref&) { return std::make_shared<AuthGate>(AuthGate::signedOut); });

// Unbound, there is no introduction to show.
const Provider<std::optional<bool>> routerOnboardingSeenProvider("routerOnboardingSeen", [](Ref&) {
    return std::make_shared<std::optional<bool>>(true);
});

const Provider<RouteTable> routeTableProvider("routeTable", [](Ref&) { return std::make_shared<RouteTable>(); });

const Provider<AppRouter> routerProvider("router", [](Ref& ref) {
    ProviderContainer* container = &ref.container();
    // Read the flag first: its statement then runs before the session
    // restore's, so the flag is known when the restore ends.
    currentOnboardingSeen(*container);
    auto gate = std::make_shared<AuthGate>(currentAuthGate(*container));
    auto router = std::make_shared<AppRouter>(container->read(routeTableProvider), [gate] { return *gate; },
                                              [container] { return currentOnboardingSeen(*container); });
    AppRouter* raw = router.get();
    container->listen(routerAuthGateProvider, raw, [container, gate, raw] {
        *gate = currentAuthGate(*container);
        raw->refresh();
    });
    container->listen(routerOnboardingSeenProvider, raw, [container, raw] {
        // Read it again even when the guard does not ask: the read keeps the
        // holder built, and so keeps its changes coming.
        currentOnboardingSeen(*container);
        raw->refresh();
    });
    raw->refresh();
    return router;
});

}  // namespace borvik
