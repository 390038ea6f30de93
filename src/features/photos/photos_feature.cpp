/*
 * Connects the photo features to the rest of the app: a More row opens the background sheet, and
 * the avatar provider is bound to the profile photo's widget and its change action.
 */
#include "features/photos/photos_feature.h"

#include "features/more/more_extensions.h"
#include "features/photos/presentation/photo_widgets.h"
#include "l10n/texts/more_texts.h"
#include "shared/registry/feature_registry.h"
#include "shared/widgets/frame_icons.h"

namespace borvik {

void registerPhotos(FeatureRegistry& features) {
    features.addMoreRow({"background", MoreSection::app, 10, FrameIcon::wallpaper, &texts::more::background, false,
                         nullptr, [](QWidget* anchor, ProviderContainer& container) {
                             BackgroundSheet::show(anchor, container);
                         }});
    // Both callbacks deal in plain QWidget pointers, so code that uses the avatar does not depend
    // on ProfileAvatar.
    features.bind(overrideWith(moreAvatarProvider, [](Ref&) {
        auto avatar = std::make_shared<MoreAvatar>();
        avatar->build = [](ProviderContainer& container, int radius) -> QWidget* {
            return new ProfileAvatar(container, radius);
        };
        avatar->change = [](QWidget* anchor, ProviderContainer& container) { changeProfilePhoto(anchor, container); };
        return avatar;
    }));
}

}  // namespace borvik
