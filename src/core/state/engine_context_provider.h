#pragma once

#include "core/state/provider.h"
#include "platform/engine_context.h"

namespace borvik {

// The host's engine context (platform plug-ins, paths beside the executable).
// Start-up builds its container with this holder bound to the context the
// entry point received; tests bind a fake one. Read without a binding, it
// fails: there is no context to make up.
extern const Provider<EngineContext> engineContextProvider;

// Binds the holder to `context`, which the host keeps alive for the life of the process.
ProviderOverride bindEngineContext(EngineContext* context);

}  // namespace borvik
