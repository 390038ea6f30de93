/*
 * Checks how platform services are registered under a name and found again by interface type. The
 * first three tests fill a new registry through registerPlugins and the default registrations,
 * then look at the names, the concrete classes and the answers of services the desktop lacks. The
 * last two use registrarFor instead, which gives a registrar tied to one name, to show which
 * registrations are refused. Lookup has two forms: get may return null, while require throws
 * std::logic_error.
 */
#include "host_test_support.h"
#include "plugins/plugin_registrations.h"
#include "plugins/qt_connectivity.h"
#include "plugins/qt_printing.h"

#include "platform/biometric_prompt.h"
#include "platform/connectivity.h"
#include "platform/desktop_notifier.h"
#include "platform/in_memory_secure_storage.h"
#include "platform/printing.h"
#include "platform/screen_information.h"
#include "platform/share.h"
#include "platform/speech_recognition.h"
#include "platform/system_tray.h"
#include "platform/time_zone.h"
#include "platform/url_launcher.h"
#include "platform/window_manager.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <stdexcept>

namespace borvik {
namespace {

// Compared as a whole list, so a swapped pair fails just like a missing or renamed plugin. A
// change to the default registrations has to be repeated here.
const QStringList kOrder = {"connectivity",       "secure_storage", "time_zone",       "biometric_prompt",
                            "printing",           "screen_information", "share",       "speech_recognition",
                            "system_tray",        "url_launcher",   "window_manager",  "desktop_notifier"};

TEST(PluginRegistryTest, theTwelvePluginsAreRegisteredInTheirFixedOrder) {
    // Declared before the registry: locals are destroyed in reverse, so the registry goes while
    // the window it was given still exists.
    QWidget window;
    PluginRegistry registry;
    registerPlugins(registry, &window, defaultPluginRegistrations());

    EXPECT_EQ(registry.names(), kOrder);
    EXPECT_NE(registry.get<Connectivity>(), nullptr);
    EXPECT_NE(registry.get<SecureStorage>(), nullptr);
    EXPECT_NE(registry.get<TimeZone>(), nullptr);
    EXPECT_NE(registry.get<BiometricPrompt>(), nullptr);
    EXPECT_NE(registry.get<Printing>(), nullptr);
    EXPECT_NE(registry.get<ScreenInformation>(), nullptr);
    EXPECT_NE(registry.get<Share>(), nullptr);
    EXPECT_NE(registry.get<SpeechRecognition>(), nullptr);
    EXPECT_NE(registry.get<SystemTray>(), nullptr);
    EXPECT_NE(registry.get<UrlLauncher>(), nullptr);
    EXPECT_NE(registry.get<WindowManager>(), nullptr);
    EXPECT_NE(registry.get<DesktopNotifier>(), nullptr);
}

// Connectivity and printing are the host's own Qt implementations, not
// stand-ins for a file that may be missing: a print never depends on one.
TEST(PluginRegistryTest, connectivityAndPrintingAreTheHostsOwn) {
    QWidget window;
    PluginRegistry registry;
    registerPlugins(registry, &window, defaultPluginRegistrations());

    // The cast gives null for any other implementation of the interface, so this pins the concrete
    // class and not only that something is registered.
    EXPECT_NE(dynamic_cast<QtConnectivity*>(registry.get<Connectivity>()), nullptr);
    EXPECT_NE(dynamic_cast<QtPrinting*>(registry.get<Printing>()), nullptr);
    EXPECT_FALSE(registry.require<Connectivity>().current().isEmpty());
}

TEST(PluginRegistryTest, theServicesTheDesktopLacksSayUnavailable) {
    QWidget window;
    PluginRegistry registry;
    registerPlugins(registry, &window, defaultPluginRegistrations());

    EXPECT_FALSE(registry.require<BiometricPrompt>().isAvailable());
    // No event loop runs in this test, so result() can only return if the future is completed
    // without one.
    EXPECT_FALSE(registry.require<BiometricPrompt>().authenticate(QStringLiteral("unlock")).result());
    EXPECT_FALSE(registry.require<SpeechRecognition>().initialize().result());
    EXPECT_TRUE(registry.require<SpeechRecognition>().locales().result().isEmpty());
    EXPECT_FALSE(registry.require<SpeechRecognition>().isListening());
}

TEST(PluginRegistryTest, aPluginMustBeOfTheKindItIsRegisteredAsAndOnlyOnce) {
    PluginRegistry registry;
    // The storage is a valid plugin, but not of the kind this name stands for. The null after it
    // is refused with the same exception.
    PluginRegistrar asTray = registry.registrarFor(QStringLiteral("system_tray"));
    EXPECT_THROW(asTray.registerPlugin(std::make_unique<InMemorySecureStorage>()), std::logic_error);
    EXPECT_THROW(asTray.registerPlugin(nullptr), std::logic_error);

    PluginRegistrar asStorage = registry.registrarFor(QStringLiteral("secure_storage"));
    asStorage.registerPlugin(std::make_unique<InMemorySecureStorage>());
    EXPECT_THROW(asStorage.registerPlugin(std::make_unique<InMemorySecureStorage>()), std::logic_error);
    // The three refused attempts left no trace: system_tray is not listed and secure_storage
    // appears once.
    EXPECT_EQ(registry.names(), QStringList{"secure_storage"});
}

TEST(PluginRegistryTest, aMissingPluginIsNullForGetAndAnErrorForRequire) {
    PluginRegistry registry;
    PluginRegistrar registrar = registry.registrarFor(QStringLiteral("window_manager"));
    registrar.registerPlugin(std::make_unique<testing::FakeWindowManager>());

    EXPECT_NE(registry.get<WindowManager>(), nullptr);
    EXPECT_EQ(registry.get<SystemTray>(), nullptr);
    EXPECT_THROW(registry.require<SystemTray>(), std::logic_error);
}

} // namespace
} // namespace borvik
