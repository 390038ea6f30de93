#include "plugins/service_module.h"

#include <QFileInfo>

namespace borvik {

ServiceModule::ServiceModule(QString path, const char* symbol) : m_path(std::move(path)), m_symbol(symbol) {}

QFunctionPointer ServiceModule::entry() {
    if (m_tried) {
        return m_entry;
    }
    m_tried = true;
    if (!QFileInfo(m_path).isFile()) {
        qWarning("the service module %s does not exist", qUtf8Printable(m_path));
        return nullptr;
    }
    m_library = std::make_unique<QLibrary>(m_path);
    // Bound in full now: a module built against something missing fails
    // here, not in the middle of a call.
    m_library->setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!m_library->load()) {
        qWarning("the service module %s can't be loaded: %s", qUtf8Printable(m_path),
                 qUtf8Printable(m_library->errorString()));
        return nullptr;
    }
    m_entry = m_library->resolve(m_symbol);
    if (!m_entry) {
        qWarning("the service module %s has no entry point %s", qUtf8Printable(m_path), m_symbol);
    }
    return m_entry;
}

} // namespace borvik
