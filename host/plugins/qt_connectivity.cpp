/*
 * Translates Qt's network information into connection kinds and announces a change when the
 * translated result differs. The first current() call or the first listener on changed loads the
 * backend; from then on its two signals lead to refresh, which compares with m_last.
 */
#include "plugins/qt_connectivity.h"

#include <QMetaMethod>

namespace borvik {

QList<ConnectionKind> connectionKindsFor(std::optional<QNetworkInformation::Reachability> reachability,
                                         QNetworkInformation::TransportMedium medium) {
    using Reachability = QNetworkInformation::Reachability;
    using Medium = QNetworkInformation::TransportMedium;
    // Without a usable reachability the medium is ignored and a connection is assumed.
    if (!reachability || *reachability == Reachability::Unknown) {
        return {ConnectionKind::Other};
    }
    if (*reachability == Reachability::Disconnected) {
        return {ConnectionKind::None};
    }
    // Any remaining reachability counts as connected, so a local network without internet over
    // WiFi still gives Wifi.
    switch (medium) {
    case Medium::Ethernet: return {ConnectionKind::Ethernet};
    case Medium::WiFi: return {ConnectionKind::Wifi};
    case Medium::Cellular: return {ConnectionKind::Mobile};
    case Medium::Bluetooth: return {ConnectionKind::Bluetooth};
    case Medium::Unknown: break;
    }
    return {ConnectionKind::Other};
}

void QtConnectivity::ensureBackend() const {
    if (m_loaded) {
        return;
    }
    // Set before the work, because current() below calls ensureBackend again and would otherwise
    // recurse. It also means that a failed load is not retried.
    m_loaded = true;
    // Headless machines often have only the glib backend, or none; both are
    // fine because the answer is only a hint.
    if (QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        m_info = QNetworkInformation::instance();
    }
    auto* self = const_cast<QtConnectivity*>(this);
    if (m_info) {
        connect(m_info, &QNetworkInformation::reachabilityChanged, self, &QtConnectivity::refresh);
        connect(m_info, &QNetworkInformation::transportMediumChanged, self, &QtConnectivity::refresh);
    }
    // The starting point for refresh, taken once m_info is set.
    m_last = current();
}

void QtConnectivity::connectNotify(const QMetaMethod& signal) {
    if (signal == QMetaMethod::fromSignal(&Connectivity::changed)) {
        ensureBackend();
    }
}

QList<ConnectionKind> QtConnectivity::current() const {
    ensureBackend();
    if (!m_info) {
        return connectionKindsFor(std::nullopt, QNetworkInformation::TransportMedium::Unknown);
    }
    return connectionKindsFor(m_info->reachability(), m_info->transportMedium());
}

void QtConnectivity::refresh() {
    const QList<ConnectionKind> now = current();
    // Both signals can fire for one change; the second then finds nothing new.
    if (now == m_last) {
        return;
    }
    m_last = now;
    Q_EMIT changed(now);
}

} // namespace borvik

#include "moc_qt_connectivity.cpp"
