/*
 * Registers the splash page, gives it the waiting place, and adds the row that opens the list of
 * keyboard shortcuts.
 */
#include "features/shell/shell_feature.h"

#include "features/shell/keyboard_shortcuts_dialog.h"
#include "features/shell/splash_page.h"
#include "l10n/texts/shell_texts.h"
#include "shared/registry/feature_registry.h"
#include "shared/widgets/frame_icons.h"

namespace borvik {

void registerShell(FeatureRegistry& features) {
    features.addPage({"/splash", "splash", nullptr, true}, [](const PageContext&) { return new SplashPage; });
    // The path must stay the same as that of the page added above.
    features.setPlace(RoutePlace::waiting, "/splash");
    features.addMoreRow({"keyboardShortcuts", MoreSection::app, 30, FrameIcon::info, &texts::shell::keyboardShortcuts,
                         false, nullptr, [](QWidget* anchor, ProviderContainer&) {
                             // The returned future is dropped, because nothing depends on how the
                             // dialog was closed.
                             KeyboardShortcutsDialog::show(anchor);
                         }});
}

}  // namespace borvik
