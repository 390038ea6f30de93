#include "features/upcoming/upcoming_feature.h"

#include "l10n/texts/more_texts.h"
#include "shared/registry/feature_registry.h"
#include "shared/widgets/frame_icons.h"

namespace borvik {

void registerUpcoming(FeatureRegistry& features) {
    features.addPage({"/staff", "staff", "/more", false, true});

    using S = MoreSection;
    const MoreRow rows[] = {
        {"calendar", S::personal, 10, FrameIcon::calendar, &texts::more::calendar},
        // Staff has a route but no screen yet: its row stays disabled rather
        // than open an empty page.
        {"staff", S::business, 60, FrameIcon::people, &texts::more::staff, true},
        {"background", S::app, 10, FrameIcon::wallpaper, &texts::more::background},
    };
    for (const MoreRow& row : rows) {
        features.addMoreRow(row);
    }
}

}  // namespace borvik
