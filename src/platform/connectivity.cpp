/*
 * Turns a connection kind into its fixed lower-case word, with one shared return for what the
 * switch leaves over.
 */
#include "platform/connectivity.h"

namespace borvik {

QString connectionKindName(ConnectionKind kind) {
    switch (kind) {
    case ConnectionKind::None: return QStringLiteral("none");
    case ConnectionKind::Wifi: return QStringLiteral("wifi");
    case ConnectionKind::Ethernet: return QStringLiteral("ethernet");
    case ConnectionKind::Mobile: return QStringLiteral("mobile");
    case ConnectionKind::Bluetooth: return QStringLiteral("bluetooth");
    case ConnectionKind::Vpn: return QStringLiteral("vpn");
    case ConnectionKind::Other: break;
    }
    // Other lands here, as does a value outside the enum, so the result is never empty.
    return QStringLiteral("other");
}

} // namespace borvik

#include "moc_connectivity.cpp"
