/*
 * Provides an AboutExtras with no build function set.
 */
#include "features/settings/about_extensions.h"

namespace borvik {

const Provider<AboutExtras> aboutExtrasProvider("aboutExtras", [](Ref&) { return std::make_shared<AboutExtras>(); });

}  // namespace borvik
