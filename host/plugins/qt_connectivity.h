#pragma once

#include "platform/connectivity.h"

#include <QNetworkInformation>

#include <optional>

namespace borvik {

// The connection kinds for what QNetworkInformation reports. No backend at all
// (nullopt) or an unknown reachability counts as a connection of unknown kind.
QList<ConnectionKind> connectionKindsFor(std::optional<QNetworkInformation::Reachability> reachability,
                                         QNetworkInformation::TransportMedium medium);

// The platform's network backend is loaded on the first question or the
// first listener, not when the plug-in is registered: loading it (a plug-in
// and, on Linux, the GLib network monitor) costs milliseconds that the start
// of the window does not need.
class QtConnectivity final : public Connectivity {
    Q_OBJECT
public:
    QtConnectivity() = default;
    QList<ConnectionKind> current() const override;

protected:
    void connectNotify(const QMetaMethod& signal) override;

private:
    void ensureBackend() const;
    void refresh();

    mutable bool m_loaded = false;
    mutable QNetworkInformation* m_info = nullptr;
    mutable QList<ConnectionKind> m_last;
};

} // namespace borvik
