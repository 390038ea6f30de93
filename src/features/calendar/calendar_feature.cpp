#include "features/calendar/calendar_feature.h"

#include "features/calendar/presentation/calendar_screen.h"
#include "l10n/texts/more_texts.h"
#include "shared/registry/feature_registry.h"
#include "shared/widgets/frame_icons.h"

namespace borvik {

void registerCalendar(FeatureRegistry& features) {
    features.addMoreRow({"calendar", MoreSection::personal, 10, FrameIcon::calendar, &texts::more::calendar, false,
                         nullptr, [](QWidget* anchor, ProviderContainer& container) {
                             CalendarScreen::open(anchor, container);
                         }});
}

}  // namespace borvik
