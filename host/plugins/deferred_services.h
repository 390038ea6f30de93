#pragma once

#include "platform/connectivity.h"
#include "platform/printing.h"
#include "plugins/service_module.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace borvik {

// Connectivity from data/connectivity.so, loaded on the first question or
// the first listener to `changed`: Qt Network, which the module links, then
// costs the start of the process nothing. Without the module every answer is
// a connection of unknown kind, as with a platform that cannot tell.
class DeferredConnectivity final : public Connectivity {
    Q_OBJECT
public:
    explicit DeferredConnectivity(QString modulePath);
    ~DeferredConnectivity() override;

    QList<ConnectionKind> current() const override;

protected:
    void connectNotify(const QMetaMethod& signal) override;

private:
    Connectivity* backend() const;

    mutable ServiceModule m_module;
    mutable std::unique_ptr<Connectivity> m_backend;
    mutable bool m_loaded = false;
};

// Printing from data/printing.so, loaded on the first print or preview, so
// Qt PrintSupport is not loaded with the process. Without the module nothing
// is printed: print() reports failure and preview() shows nothing.
class DeferredPrinting final : public Printing {
    Q_OBJECT
public:
    DeferredPrinting(QString modulePath, QWidget* hostWindow);
    ~DeferredPrinting() override;

    bool print(const QString& jobName, const DocumentRenderer& render, QWidget* parent) override;
    void preview(const QString& jobName, const DocumentRenderer& render, QWidget* parent) override;

private:
    Printing* backend();

    ServiceModule m_module;
    QPointer<QWidget> m_hostWindow;
    std::unique_ptr<Printing> m_backend;
    bool m_loaded = false;
};

} // namespace borvik
