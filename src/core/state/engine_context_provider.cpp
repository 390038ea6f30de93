/*
 * Hands the host's engine context to a container; an unbound holder and a null binding both throw
 * when read.
 */
#include "core/state/engine_context_provider.h"

#include <stdexcept>

namespace borvik {

const Provider<EngineContext> engineContextProvider("engineContext", [](Ref&) -> std::shared_ptr<EngineContext> {
    throw std::logic_error("the engine context is read in a container that was not given one");
});

// The null check runs in the build function, so binding itself does not throw. The empty deleter
// leaves the context alive when the last shared_ptr goes.
ProviderOverride bindEngineContext(EngineContext* context) {
    return overrideWith(engineContextProvider, [context](Ref&) {
        if (!context) {
            throw std::logic_error("the engine context is missing");
        }
        // Not owned: the host keeps it.
        return std::shared_ptr<EngineContext>(context, [](EngineContext*) {});
    });
}

}  // namespace borvik
