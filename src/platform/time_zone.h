#pragma once

#include "platform/platform_plugin.h"

#include <QString>

namespace borvik {

class BORVIK_PLATFORM_EXPORT TimeZone : public PlatformPlugin {
    Q_OBJECT
public:
    static constexpr char kName[] = "time_zone";
    using PlatformPlugin::PlatformPlugin;
    const char* kind() const final { return kName; }

    // The IANA name of the local zone, e.g. "Asia/Tashkent"; "UTC" when unknown.
    virtual QString localTimeZone() const = 0;
};

} // namespace borvik
