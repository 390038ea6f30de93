/*
 * Stands in for two services whose real implementations sit in modules loaded on first use. Each
 * class asks its module for a factory function, keeps the object that function creates and
 * forwards calls to it. When no object results, the callers here give a fallback answer.
 */
#include "plugins/deferred_services.h"

#include "plugins/service_modules.h"

#include <QMetaMethod>

namespace borvik {

DeferredConnectivity::DeferredConnectivity(QString modulePath)
    : m_module(std::move(modulePath), BORVIK_CONNECTIVITY_SYMBOL) {}

// Members are destroyed in reverse order of declaration, so the backend goes before the m_module
// its factory came from.
DeferredConnectivity::~DeferredConnectivity() = default;

Connectivity* DeferredConnectivity::backend() const {
    if (m_loaded) {
        return m_backend.get();
    }
    // Set before the attempt, so a failed load is remembered as a null backend and not tried
    // again.
    m_loaded = true;
    const auto create = reinterpret_cast<BorvikConnectivityFunction>(m_module.entry());
    if (!create) {
        return nullptr;
    }
    m_backend.reset(create());
    if (m_backend) {
        // Listening is what starts the module's own watch of the network.
        connect(m_backend.get(), &Connectivity::changed, const_cast<DeferredConnectivity*>(this),
                &Connectivity::changed);
    }
    return m_backend.get();
}

// Qt calls this when something connects to a signal of this object; connections to other signals
// don't load the module.
void DeferredConnectivity::connectNotify(const QMetaMethod& signal) {
    if (signal == QMetaMethod::fromSignal(&Connectivity::changed)) {
        backend();
    }
}

QList<ConnectionKind> DeferredConnectivity::current() const {
    if (const Connectivity* loaded = backend()) {
        return loaded->current();
    }
    return {ConnectionKind::Other};
}

DeferredPrinting::DeferredPrinting(QString modulePath, QWidget* hostWindow)
    : m_module(std::move(modulePath), BORVIK_PRINTING_SYMBOL), m_hostWindow(hostWindow) {}

DeferredPrinting::~DeferredPrinting() = default;

Printing* DeferredPrinting::backend() {
    if (!m_loaded) {
        m_loaded = true;
        if (const auto create = reinterpret_cast<BorvikPrintingFunction>(m_module.entry())) {
            // The QPointer gives null here if the host window was destroyed before the first
            // print.
            m_backend.reset(create(m_hostWindow.data()));
        }
    }
    return m_backend.get();
}

bool DeferredPrinting::print(const QString& jobName, const DocumentRenderer& render, QWidget* parent) {
    Printing* loaded = backend();
    return loaded && loaded->print(jobName, render, parent);
}

void DeferredPrinting::preview(const QString& jobName, const DocumentRenderer& render, QWidget* parent) {
    if (Printing* loaded = backend()) {
        loaded->preview(jobName, render, parent);
    }
}

} // namespace borvik
