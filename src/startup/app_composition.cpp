#include "startup/app_composition.h"

#include "core/desktop/desktop_shell.h"
#include "core/router/router_provider.h"
#include "core/state/engine_context_provider.h"
#include "features/auth/session_providers.h"
#include "features/onboarding/onboarding_providers.h"
#include "features/settings/desktop_providers.h"
#include "features/shell/app_gates.h"
#include "features/shell/shell_actions.h"

namespace borvik {

std::vector<ProviderOverride> appComposition(EngineContext* context) {
    return {
        bindEngineContext(context),
        overrideWith(routerAuthGateProvider,
                     [](Ref& ref) {
                         return std::make_shared<AuthGate>(authGateOf(ref.watch(authControllerProvider)->state()));
                     }),
        overrideWith(routerOnboardingSeenProvider,
                     [](Ref& ref) {
                         // A flag that could not be read lets the user through
                         // rather than showing the introduction on every start.
                         const AsyncValue<bool>& state = ref.watch(onboardingSeenProvider)->state();
                         return std::make_shared<std::optional<bool>>(state.hasError() ? std::optional<bool>(true)
                                                                                       : state.value());
                     }),
        overrideWith(desktopCloseToTrayProvider,
                     [](Ref& ref) { return std::make_shared<bool>(ref.watch(closeToTrayProvider)->state()); }),
        // No feature brings a gate, a shell hook or a shortcut form yet: the
        // lock gate, the opening quote, the reminder scheduler, the sync start
        // and the ledger forms are bound here as they arrive.
        overrideWith(appGatesProvider, [](Ref&) { return std::make_shared<AppGates>(); }),
        overrideWith(shellHooksProvider, [](Ref&) { return std::make_shared<ShellHooks>(); }),
        overrideWith(shellActionsProvider, [](Ref&) { return std::make_shared<ShellActions>(); }),
    };
}

}  // namespace borvik
