/*
 * Keeps the platform services in a vector of name and owner pairs, searched from the front, so
 * registration order is preserved. A registrar carries one expected name, checks the plug-in's
 * kind against it and passes ownership on to the registry. Registration faults surface as
 * std::logic_error.
 */
#include "platform/plugin_registry.h"

#include <stdexcept>

namespace borvik {

// Keeps a bare pointer to the registry, which must therefore outlive the registrar.
PluginRegistrar::PluginRegistrar(PluginRegistry& registry, QString name, QWidget* hostWindow)
    : m_registry(&registry), m_name(std::move(name)), m_hostWindow(hostWindow) {}

void PluginRegistrar::registerPlugin(std::unique_ptr<PlatformPlugin> plugin) {
    if (!plugin) {
        throw std::logic_error("null plug-in for " + m_name.toStdString());
    }
    if (QString::fromLatin1(plugin->kind()) != m_name) {
        throw std::logic_error("plug-in of kind " + std::string(plugin->kind()) + " offered as "
                               + m_name.toStdString());
    }
    m_registry->add(m_name, std::move(plugin));
}

PluginRegistry::~PluginRegistry() {
    // Later plug-ins may lean on earlier ones; release them in reverse order.
    while (!m_plugins.empty()) {
        // The standard does not fix the order in which a vector destroys its elements, hence the
        // explicit pops.
        m_plugins.pop_back();
    }
}

PluginRegistrar PluginRegistry::registrarFor(const QString& name, QWidget* hostWindow) {
    return PluginRegistrar(*this, name, hostWindow);
}

PlatformPlugin* PluginRegistry::find(const QString& name) const {
    for (const auto& [pluginName, plugin] : m_plugins) {
        if (pluginName == name) {
            return plugin.get();
        }
    }
    return nullptr;
}

QStringList PluginRegistry::names() const {
    QStringList result;
    result.reserve(static_cast<qsizetype>(m_plugins.size()));
    for (const auto& entry : m_plugins) {
        result.append(entry.first);
    }
    return result;
}

void PluginRegistry::add(const QString& name, std::unique_ptr<PlatformPlugin> plugin) {
    // Runs before the vector changes: on a duplicate the first plug-in stays and the new one is
    // destroyed with `plugin`.
    if (find(name)) {
        throw std::logic_error("plug-in registered twice: " + name.toStdString());
    }
    m_plugins.emplace_back(name, std::move(plugin));
}

void PluginRegistry::throwMissing(const char* name) {
    throw std::logic_error(std::string("platform plug-in not registered: ") + name);
}

} // namespace borvik
