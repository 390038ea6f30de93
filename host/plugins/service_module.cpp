/*
 * Loads a module's entry point on first request and keeps the outcome, found or null, for later
 * calls.
 */
#include "plugins/service_module.h"

#include "platform/module_entry.h"

namespace borvik {

ServiceModule::ServiceModule(QString path, const char* symbol) : m_path(std::move(path)), m_symbol(symbol) {}

QFunctionPointer ServiceModule::entry() {
    if (m_tried) {
        return m_entry;
    }
    // Set before loading, so a failure is neither retried nor logged twice.
    m_tried = true;
    const ModuleEntry module = loadModuleEntry(m_path, m_symbol, QStringLiteral("service"));
    if (!module.entry) {
        qWarning("%s", qUtf8Printable(module.problem));
    }
    m_entry = module.entry;
    return m_entry;
}

} // namespace borvik
