#pragma once

#include "platform/platform_plugin.h"

#include <QUrl>

namespace borvik {

// Opens links in the program the desktop chose for them.
class BORVIK_PLATFORM_EXPORT UrlLauncher : public PlatformPlugin {
    Q_OBJECT
public:
    static constexpr char kName[] = "url_launcher";
    using PlatformPlugin::PlatformPlugin;
    const char* kind() const final { return kName; }

    // True when the desktop took the link. Only web, "tel:", "sms:" and
    // "mailto:" links are opened; anything else (file:, custom schemes) is
    // refused with false, since link texts may come from outside.
    virtual bool openUrl(const QUrl& url) = 0;
};

} // namespace borvik
