#pragma once

#include "platform/connectivity.h"

#include <QNetworkInformation>

#include <optional>

namespace borvik {

// The connection kinds for what QNetworkInformation reports. No backend at all
// (nullopt) or an unknown reachability counts as a connection of unknown kind.
QList<ConnectionKind> connectionKindsFor(std::optional<QNetworkInformation::Reachability> reachability,
                                         QNetworkInformation::TransportMedium medium);

class QtConnectivity final : public Connectivity {
    Q_OBJECT
public:
    QtConnectivity();
    QList<ConnectionKind> current() const override;

private:
    void refresh();

    QNetworkInformation* m_info = nullptr;
    QList<ConnectionKind> m_last;
};

} // namespace borvik
