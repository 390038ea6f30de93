#pragma once

#include "platform/plugin_registry.h"

#include <QString>

#include <vector>

class QWidget;

namespace borvik {

// One plug-in library's entry: the name it registers under and its
// registration function, which adds the plug-in through the registrar.
// `dataDir` is the folder of the app library, where the host's service
// modules lie too.
struct PluginRegistration {
    const char* name;
    void (*registerWith)(PluginRegistrar& registrar, const QString& dataDir);
};

void registerConnectivityPlugin(PluginRegistrar& registrar, const QString& dataDir);
void registerSecureStoragePlugin(PluginRegistrar& registrar, const QString& dataDir);
void registerTimeZonePlugin(PluginRegistrar& registrar, const QString& dataDir);
void registerBiometricPromptPlugin(PluginRegistrar& registrar, const QString& dataDir);
void registerPrintingPlugin(PluginRegistrar& registrar, const QString& dataDir);
void registerScreenInformationPlugin(PluginRegistrar& registrar, const QString& dataDir);
void registerSharePlugin(PluginRegistrar& registrar, const QString& dataDir);
void registerSpeechRecognitionPlugin(PluginRegistrar& registrar, const QString& dataDir);
void registerSystemTrayPlugin(PluginRegistrar& registrar, const QString& dataDir);
void registerUrlLauncherPlugin(PluginRegistrar& registrar, const QString& dataDir);
void registerWindowManagerPlugin(PluginRegistrar& registrar, const QString& dataDir);

// The eleven Qt plug-ins in the order the host registers them.
std::vector<PluginRegistration> defaultPluginRegistrations();

// Registers each plug-in, in the given order, through a registrar for its name.
void registerPlugins(PluginRegistry& registry, QWidget* hostWindow, const QString& dataDir,
                     const std::vector<PluginRegistration>& registrations);

} // namespace borvik
