/*
 * Creates the two default holders, whose functions are unset until a feature binds its own.
 */
#include "features/more/more_extensions.h"

namespace borvik {

const Provider<MoreBanner> moreBannerProvider("moreBanner", [](Ref&) { return std::make_shared<MoreBanner>(); });
const Provider<MoreAvatar> moreAvatarProvider("moreAvatar", [](Ref&) { return std::make_shared<MoreAvatar>(); });

}  // namespace borvik
