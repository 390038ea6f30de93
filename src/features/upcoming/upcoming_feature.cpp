#include "features/upcoming/upcoming_feature.h"

#include "l10n/texts/more_texts.h"
#include "shared/registry/feature_registry.h"
#include "shared/widgets/frame_icons.h"

namespace borvik {

void registerUpcoming(FeatureRegistry& features) {
    using S = MoreSection;
    const MoreRow rows[] = {
        {"myPlans", S::personal, 20, FrameIcon::checklist, &texts::more::myPlans, true},
        {"myBooks", S::personal, 30, FrameIcon::openBook, &texts::more::myBooks, true},
        {"myAchievements", S::personal, 40, FrameIcon::trophy, &texts::more::myAchievements, true},
        {"specialDays", S::personal, 50, FrameIcon::cake, &texts::more::specialDays, true},
    };
    for (const MoreRow& row : rows) {
        features.addMoreRow(row);
    }
}

}  // namespace borvik
