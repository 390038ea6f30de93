#pragma once

#include "platform/platform_plugin.h"

#include <QFuture>
#include <QString>

namespace borvik {

// Fingerprint or face confirmation. Not offered on the desktop: the host's
// implementation reports it unavailable and never confirms.
class BORVIK_PLATFORM_EXPORT BiometricPrompt : public PlatformPlugin {
    Q_OBJECT
public:
    static constexpr char kName[] = "biometric_prompt";
    using PlatformPlugin::PlatformPlugin;
    const char* kind() const final { return kName; }

    virtual bool isAvailable() const = 0;
    // True only when the user confirmed.
    virtual QFuture<bool> authenticate(const QString& reason) = 0;
};

} // namespace borvik
