#pragma once

#include "core/http/http_transport.h"

#include <QString>

#include <memory>

namespace borvik {

/**
 * The transport of the module at `path`, loaded on the UI thread when the
 * first request goes out, so a start that sends nothing never maps Qt
 * Network. A module that is missing or will not load fails every request as a
 * connection failure naming the module: the app goes on as it does offline
 * (the service client says the service cannot be reached, the error reporter
 * drops its report), which beats refusing to start over a part that only the
 * service calls need.
 *
 * @code
 *   auto http = std::make_shared<HttpModule>(paths.dataDir + "/network.so");
 *   http->send(call, this, [](HttpAnswer answer) { ... });
 * @endcode
 */
class HttpModule final : public HttpTransport {
public:
    explicit HttpModule(QString path);

    void send(const HttpCall& call, QObject* owner, Done done) override;

    // The module's file name in the data folder.
    static QString fileIn(const QString& dataDir);

private:
    HttpTransport* transport();

    QString m_path;
    HttpTransport* m_transport = nullptr;
    bool m_tried = false;
    QString m_problem;
};

}  // namespace borvik
