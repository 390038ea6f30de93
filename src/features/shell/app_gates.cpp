/*
 * Supplies the default gate holder, with all four gates unset.
 */
#include "features/shell/app_gates.h"

namespace borvik {

const Provider<AppGates> appGatesProvider("appGates", [](Ref&) { return std::make_shared<AppGates>(); });

}  // namespace borvik
