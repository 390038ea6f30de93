#pragma once

#include "platform/platform_plugin.h"

#include <QList>
#include <QString>

namespace borvik {

enum class ConnectionKind { None, Wifi, Ethernet, Mobile, Bluetooth, Vpn, Other };

// "none", "wifi", "ethernet", "mobile", "bluetooth", "vpn", "other".
BORVIK_PLATFORM_EXPORT QString connectionKindName(ConnectionKind kind);

// The connectivity monitor. Its answers are a hint: where the platform cannot
// tell, it reports a connection (Other) rather than none, so nothing waits for
// a network that may well be there.
class BORVIK_PLATFORM_EXPORT Connectivity : public PlatformPlugin {
    Q_OBJECT
public:
    static constexpr char kName[] = "connectivity";
    using PlatformPlugin::PlatformPlugin;
    const char* kind() const final { return kName; }

    // The current connections; [None] when offline. Never empty.
    virtual QList<ConnectionKind> current() const = 0;

Q_SIGNALS:
    // Emitted only when the list differs from the one reported before.
    void changed(const QList<ConnectionKind>& kinds);
};

} // namespace borvik
