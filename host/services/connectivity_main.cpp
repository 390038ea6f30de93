/*
 * Exports the entry point that makes the connectivity service; its signature is checked at compile
 * time.
 */
#include "plugins/service_modules.h"
#include "services/qt_connectivity.h"

#include <type_traits>

extern "C" Q_DECL_EXPORT borvik::Connectivity* borvik_connectivity() {
    return new borvik::QtConnectivity();
}

static_assert(std::is_same_v<decltype(&borvik_connectivity), BorvikConnectivityFunction>);
