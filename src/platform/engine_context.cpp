#include "platform/engine_context.h"

namespace borvik {

// Defined here so the class's type information lives once, in this library.
EngineContext::~EngineContext() = default;

}  // namespace borvik
