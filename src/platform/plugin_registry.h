#pragma once

#include "platform/platform_plugin.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

class QWidget;

namespace borvik {

class PluginRegistry;

// What one plug-in library's registration function receives: the name it is
// registered under and the host's top-level window (the window manager and the
// dialogs of the printing plug-in work on it).
class BORVIK_PLATFORM_EXPORT PluginRegistrar {
public:
    PluginRegistrar(PluginRegistry& registry, QString name, QWidget* hostWindow);

    const QString& name() const { return m_name; }
    QWidget* hostWindow() const { return m_hostWindow; }

    // Takes ownership. Throws std::logic_error when the plug-in's kind is not
    // the name this registrar was made for, or when the name is taken.
    void registerPlugin(std::unique_ptr<PlatformPlugin> plugin);

private:
    PluginRegistry* m_registry;
    QString m_name;
    QWidget* m_hostWindow;
};

// The platform services by name, in registration order. Owned by the host's
// engine; the app library reads it through EngineContext::plugins().
//
// @code
// auto* windows = ctx->plugins().get<WindowManager>();
// if (windows) windows->show();
// @endcode
class BORVIK_PLATFORM_EXPORT PluginRegistry {
public:
    PluginRegistry() = default;
    ~PluginRegistry();
    PluginRegistry(const PluginRegistry&) = delete;
    PluginRegistry& operator=(const PluginRegistry&) = delete;

    PluginRegistrar registrarFor(const QString& name, QWidget* hostWindow = nullptr);

    // The plug-in registered under T::kName, or nullptr (also when the object
    // under that name does not implement T).
    template <class T>
    T* get() const {
        return qobject_cast<T*>(find(QString::fromLatin1(T::kName)));
    }

    // Like get(), but a missing plug-in is a fault of the host: throws std::logic_error.
    template <class T>
    T& require() const {
        T* plugin = get<T>();
        if (!plugin) {
            throwMissing(T::kName);
        }
        return *plugin;
    }

    PlatformPlugin* find(const QString& name) const;
    QStringList names() const;

private:
    friend class PluginRegistrar;
    void add(const QString& name, std::unique_ptr<PlatformPlugin> plugin);
    [[noreturn]] static void throwMissing(const char* name);

    std::vector<std::pair<QString, std::unique_ptr<PlatformPlugin>>> m_plugins;
};

} // namespace borvik
