#include "core/http/http_module.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QObject>

namespace borvik {

HttpModule::HttpModule(QString path) : m_path(std::move(path)) {}

QString HttpModule::fileIn(const QString& dataDir) { return dataDir + QStringLiteral("/network.so"); }

HttpTransport* HttpModule::transport() {
    if (m_tried) return m_transport;
    m_tried = true;
    if (!QFileInfo(m_path).isFile()) {
        m_problem = QStringLiteral("the network module %1 does not exist").arg(m_path);
        qWarning("%s", qUtf8Printable(m_problem));
        return nullptr;
    }
    m_library = std::make_unique<QLibrary>(m_path);
    // Bound in full now, as the app library is: a module built against
    // something missing fails here, not in the middle of a request.
    m_library->setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!m_library->load()) {
        m_problem = QStringLiteral("the network module %1 can't be loaded: %2").arg(m_path, m_library->errorString());
        qWarning("%s", qUtf8Printable(m_problem));
        return nullptr;
    }
    const auto entry = reinterpret_cast<BorvikHttpTransportFunction>(m_library->resolve(BORVIK_HTTP_TRANSPORT_SYMBOL));
    if (!entry) {
        m_problem = QStringLiteral("the network module %1 has no entry point %2")
                        .arg(m_path, QLatin1String(BORVIK_HTTP_TRANSPORT_SYMBOL));
        qWarning("%s", qUtf8Printable(m_problem));
        return nullptr;
    }
    // Never unloaded: the replies in flight and their managers run its code.
    m_transport = entry();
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
