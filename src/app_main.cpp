#include "startup/app_startup.h"
#include "platform/engine_context.h"

// The app library's one exported entry point; the host loads data/app.so and
// calls it once the platform plug-ins are registered. The arguments are not used.
extern "C" BORVIK_APP_EXPORT int borvik_app_main(borvik::EngineContext* ctx, int, const char* const*) {
    try {
        return borvik::startBorvik(ctx);
    } catch (...) {
        return 1;
    }
}
