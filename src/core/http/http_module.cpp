#include "core/http/http_module.h"

#include "platform/module_entry.h"

#include <QMetaObject>
#include <QObject>

namespace borvik {

HttpModule::HttpModule(QString path) : m_path(std::move(path)) {}

QString HttpModule::fileIn(const QString& dataDir) { return dataDir + QStringLiteral("/network.so"); }

HttpTransport* HttpModule::transport() {
    if (m_tried) return m_transport;
    m_tried = true;
    // Never unloaded: the replies in flight and their managers run its code.
    const ModuleEntry module = loadModuleEntry(m_path, BORVIK_HTTP_TRANSPORT_SYMBOL, QStringLiteral("network"));
    if (!module.entry) {
        m_problem = module.problem;
        qWarning("%s", qUtf8Printable(m_problem));
        return nullptr;
    }
    m_transport = reinterpret_cast<BorvikHttpTransportFunction>(module.entry)();
    return m_transport;
}

void HttpModule::send(const HttpCall& call, QObject* owner, Done done) {
    if (HttpTransport* loaded = transport()) {
        loaded->send(call, owner, std::move(done));
        return;
    }
    // Later, as a failed connection would come, and not at all once the owner is gone.
    HttpAnswer answer;
    answer.failure = HttpTransportFailure::connectionError;
    answer.error = m_problem;
    QMetaObject::invokeMethod(
        owner, [done = std::move(done), answer = std::move(answer)]() mutable { done(std::move(answer)); },
        Qt::QueuedConnection);
}

}  // namespace borvik
