#pragma once

#include "core/state/provider.h"

#include <functional>

class QWidget;

namespace borvik {

// What other features put on the Profile page besides its rows: the banner
// at its top (the update offer) and the profile header's avatar with its
// photo choice. Built empty here (no banner, the initials avatar, no photo
// choice); the features that bring them bind these holders.
struct MoreBanner {
    std::function<QWidget*(ProviderContainer& container)> build;
};
extern const Provider<MoreBanner> moreBannerProvider;

struct MoreAvatar {
    // The signed-in user's avatar of `radius`.
    std::function<QWidget*(ProviderContainer& container, int radius)> build;
    // The photo choice, run by a tap on the avatar.
    std::function<void(QWidget* anchor, ProviderContainer& container)> change;
};
extern const Provider<MoreAvatar> moreAvatarProvider;

}  // namespace borvik
