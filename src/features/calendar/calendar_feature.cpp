/*
 * Puts the calendar into the app from two sides: a row in More that opens the calendar page, and
 * the links the reminder bell uses for special days. The bell gets a photo lookup and an action
 * that opens the same page.
 */
#include "features/calendar/calendar_feature.h"

#include "features/calendar/presentation/calendar_screen.h"
#include "features/photos/photos_providers.h"
#include "features/reminders/bell_links.h"
#include "l10n/texts/more_texts.h"
#include "shared/registry/feature_registry.h"
#include "shared/widgets/frame_icons.h"

namespace borvik {

void registerCalendar(FeatureRegistry& features) {
    features.addMoreRow({"calendar", MoreSection::personal, 10, FrameIcon::calendar, &texts::more::calendar, false,
                         nullptr, [](QWidget* anchor, ProviderContainer& container) {
                             CalendarScreen::open(anchor, container);
                         }});
    // The bell's special days: their photos, and the calendar behind "All".
    features.bind(overrideWith(bellEventLinksProvider, [](Ref&) {
        auto links = std::make_shared<BellEventLinks>();
        links->photo = [](ProviderContainer& container, const QString& itemId, QObject* context,
                          std::function<void()> changed) {
            const auto& holder = itemPhotoProvider(itemId);
            container.listen(holder, context, std::move(changed));
            const auto& stored = container.read(holder)->state();
            // Still loading, loaded without a photo and bytes Qt cannot decode all give a null
            // image. The listener set up first calls `changed` later, so the caller can ask again
            // once the photo arrives.
            return stored.hasValue() && *stored.value() ? QImage::fromData(**stored.value()) : QImage();
        };
        links->openAll = [](QWidget* anchor, ProviderContainer& container) { CalendarScreen::open(anchor, container); };
        return links;
    }));
}

}  // namespace borvik
