#pragma once

#include "platform/plugin_registry.h"

#include <vector>

class QWidget;

namespace borvik {

// One plug-in library's entry: the name it registers under and its
// registration function, which adds the plug-in through the registrar.
struct PluginRegistration {
    const char* name;
    void (*registerWith)(PluginRegistrar& registrar);
};

void registerConnectivityPlugin(PluginRegistrar& registrar);
void registerSecureStoragePlugin(PluginRegistrar& registrar);
void registerTimeZonePlugin(PluginRegistrar& registrar);
void registerBiometricPromptPlugin(PluginRegistrar& registrar);
void registerPrintingPlugin(PluginRegistrar& registrar);
void registerScreenInformationPlugin(PluginRegistrar& registrar);
void registerSharePlugin(PluginRegistrar& registrar);
void registerSpeechRecognitionPlugin(PluginRegistrar& registrar);
void registerSystemTrayPlugin(PluginRegistrar& registrar);
void registerUrlLauncherPlugin(PluginRegistrar& registrar);
void registerWindowManagerPlugin(PluginRegistrar& registrar);
void registerDesktopNotifierPlugin(PluginRegistrar& registrar);

// The twelve plug-ins in the order the host registers them.
std::vector<PluginRegistration> defaultPluginRegistrations();

// Registers each plug-in, in the given order, through a registrar for its name.
void registerPlugins(PluginRegistry& registry, QWidget* hostWindow,
                     const std::vector<PluginRegistration>& registrations);

} // namespace borvik
