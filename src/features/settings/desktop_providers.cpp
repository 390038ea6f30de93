/*
 * Provides the close-to-tray preference and the autostart switch. The first is a stored
 * preference; the second has no stored copy and takes its state from the AutoStart entry.
 */
#include "features/settings/desktop_providers.h"

#include "core/desktop/auto_start.h"
#include "core/state/engine_context_provider.h"

namespace borvik {

CloseToTrayController::CloseToTrayController(Ref ref)
    : PreferenceController(std::move(ref), QStringLiteral("pref_close_to_tray"), true, boolFromStored,
                           boolToStored) {}

const Provider<AutoStart> autoStartEntryProvider("autoStartEntry", [](Ref& ref) {
    return std::make_shared<AutoStart>(AutoStart::defaultEntryPath(),
                                       ref.read(engineContextProvider)->paths().executablePath);
});

AutoStartController::AutoStartController(Ref ref) : m_ref(std::move(ref)) {
    // Looked up in the constructor, so a reader of the finished controller already finds a value.
    const bool enabled = m_ref.read(autoStartEntryProvider)->isEnabled();
    setValue(enabled);
}

QFuture<bool> AutoStartController::set(bool value) {
    try {
        auto entry = m_ref.container().read(autoStartEntryProvider);
        const bool done = value ? entry->enable() : entry->disable();
        // When enable() or disable() returns false the state keeps its old value and the future
        // carries false; an unmounted controller also skips the state change.
        if (done && m_ref.mounted()) {
            setValue(value);
        }
        return QtFuture::makeReadyFuture(done);
    } catch (...) {
        // A throw reaches the caller through the future.
        return QtFuture::makeExceptionalFuture<bool>(std::current_exception());
    }
}

const Provider<CloseToTrayController> closeToTrayProvider("closeToTray", [](Ref& ref) {
    auto controller = std::make_shared<CloseToTrayController>(ref);
    controller->restore();
    return controller;
});

const Provider<AutoStartController> autoStartProvider("autoStart", [](Ref& ref) {
    return std::make_shared<AutoStartController>(ref);
});

}  // namespace borvik
