/*
 * Creates the host's plug-ins and hands each one, with its ownership, to a registrar.
 * defaultPluginRegistrations pairs every plug-in's name with the function that creates it, and
 * registerPlugins walks such a table, making a registrar for each name and calling the function
 * with it. Plug-ins that need the host window take it from the registrar.
 */
#include "plugins/plugin_registrations.h"

#include "platform/biometric_prompt.h"
#include "platform/connectivity.h"
#include "platform/desktop_notifier.h"
#include "platform/printing.h"
#include "platform/screen_information.h"
#include "platform/secure_storage.h"
#include "platform/share.h"
#include "platform/speech_recognition.h"
#include "platform/system_tray.h"
#include "platform/time_zone.h"
#include "platform/url_launcher.h"
#include "platform/window_manager.h"
#include "plugins/freedesktop_notifier.h"
#include "plugins/keychain_secure_storage.h"
#include "plugins/qt_connectivity.h"
#include "plugins/qt_printing.h"
#include "plugins/qt_screen_information.h"
#include "plugins/qt_share.h"
#include "plugins/qt_system_tray.h"
#include "plugins/qt_time_zone.h"
#include "plugins/qt_url_launcher.h"
#include "plugins/qt_window_manager.h"
#include "plugins/unavailable_services.h"

#include <memory>

namespace borvik {

void registerConnectivityPlugin(PluginRegistrar& registrar) {
    registrar.registerPlugin(std::make_unique<QtConnectivity>());
}

// The storage owns the backend it is given. Both use their defaults here: the service name
// "Borvik" and a limit of 20 s for each keyring call.
void registerSecureStoragePlugin(PluginRegistrar& registrar) {
    registrar.registerPlugin(std::make_unique<SerialSecureStorage>(std::make_unique<KeychainBackend>()));
}

void registerTimeZonePlugin(PluginRegistrar& registrar) {
    registrar.registerPlugin(std::make_unique<QtTimeZone>());
}

// Registers UnavailableBiometricPrompt, so the table has an entry under this name too.
void registerBiometricPromptPlugin(PluginRegistrar& registrar) {
    registrar.registerPlugin(std::make_unique<UnavailableBiometricPrompt>());
}

// The window is the parent for print dialogs whose caller names none.
void registerPrintingPlugin(PluginRegistrar& registrar) {
    registrar.registerPlugin(std::make_unique<QtPrinting>(registrar.hostWindow()));
}

// The constructor connects to qApp, so the application object must exist before this runs.
void registerScreenInformationPlugin(PluginRegistrar& registrar) {
    registrar.registerPlugin(std::make_unique<QtScreenInformation>());
}

void registerSharePlugin(PluginRegistrar& registrar) {
    registrar.registerPlugin(std::make_unique<QtShare>());
}

void registerSpeechRecognitionPlugin(PluginRegistrar& registrar) {
    registrar.registerPlugin(std::make_unique<UnavailableSpeechRecognition>());
}

void registerSystemTrayPlugin(PluginRegistrar& registrar) {
    registrar.registerPlugin(std::make_unique<QtSystemTray>());
}

void registerUrlLauncherPlugin(PluginRegistrar& registrar) {
    registrar.registerPlugin(std::make_unique<QtUrlLauncher>());
}

// The default argument takes the session bus connection at this point, during registration.
void registerDesktopNotifierPlugin(PluginRegistrar& registrar) {
    registrar.registerPlugin(std::make_unique<FreedesktopNotifier>());
}

void registerWindowManagerPlugin(PluginRegistrar& registrar) {
    registrar.registerPlugin(std::make_unique<QtWindowManager>(registrar.hostWindow()));
}

// A new plug-in needs its function above and a row here. Nothing checks that a name and a function
// belong together, so a mismatched row would register a plug-in under another one's name.
std::vector<PluginRegistration> defaultPluginRegistrations() {
    return {
        {Connectivity::kName, &registerConnectivityPlugin},
        {SecureStorage::kName, &registerSecureStoragePlugin},
        {TimeZone::kName, &registerTimeZonePlugin},
        {BiometricPrompt::kName, &registerBiometricPromptPlugin},
        {Printing::kName, &registerPrintingPlugin},
        {ScreenInformation::kName, &registerScreenInformationPlugin},
        {Share::kName, &registerSharePlugin},
        {SpeechRecognition::kName, &registerSpeechRecognitionPlugin},
        {SystemTray::kName, &registerSystemTrayPlugin},
        {UrlLauncher::kName, &registerUrlLauncherPlugin},
        {WindowManager::kName, &registerWindowManagerPlugin},
        {DesktopNotifier::kName, &registerDesktopNotifierPlugin},
    };
}

void registerPlugins(PluginRegistry& registry, QWidget* hostWindow,
                     const std::vector<PluginRegistration>& registrations) {
    for (const PluginRegistration& registration : registrations) {
        // A fresh registrar for each row ties whatever the function registers to that row's name.
        PluginRegistrar registrar = registry.registrarFor(QString::fromLatin1(registration.name), hostWindow);
        // Called without a check, so registerWith must not be null.
        registration.registerWith(registrar);
    }
}

} // namespace borvik
