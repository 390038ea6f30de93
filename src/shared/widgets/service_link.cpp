/*
 * Turns a link into a launchable URL and passes it to the launcher plugin of the engine context; a
 * link refused at the first step is the one failure shown to the user.
 */
#include "shared/widgets/service_link.h"

#include "core/state/engine_context_provider.h"
#include "core/utils/service_links.h"
#include "l10n/texts/shared_texts.h"
#include "platform/engine_context.h"
#include "platform/plugin_registry.h"
#include "platform/url_launcher.h"
#include "shared/widgets/app_snackbar.h"

namespace borvik {

bool openServiceLink(QWidget* anchor, ProviderContainer& container, const QString& link) {
    const std::optional<QUrl> url = launchableServiceLink(link);
    if (!url) {
        AppSnackbar::info(anchor, texts::shared::unsafeLink());
        return false;
    }
    try {
        EngineContext* context = container.read(engineContextProvider).get();
        UrlLauncher* launcher = context ? context->plugins().get<UrlLauncher>() : nullptr;
        if (!launcher) return false;
        launcher->openUrl(*url);
        return true;
    } catch (...) {
        // A throw from the provider, the plugin lookup or the launcher becomes false.
        return false;
    }
}

}  // namespace borvik
