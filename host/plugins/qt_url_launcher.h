#pragma once

#include "platform/url_launcher.h"

namespace borvik {

// Web, "tel:", "sms:" and "mailto:" links with something to open; a mailto:
// link may carry a subject and a body, nothing else.
bool isLaunchableUrl(const QUrl& url);

class QtUrlLauncher final : public UrlLauncher {
    Q_OBJECT
public:
    bool openUrl(const QUrl& url) override;
};

} // namespace borvik
