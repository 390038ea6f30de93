#pragma once

#include "platform/url_launcher.h"

namespace borvik {

// Web, "tel:", "sms:" and "mailto:" links with something to open; a mailto:
// link may carry a subject and a body, nothing else.
bool isLaunchableUrl(const QUrl& url);
// Whether a program on this machine takes links of `scheme` ("sms", "tel").
bool hasHandlerFor(const QString& scheme);

// A link that no program takes ("sms:" on a desktop without a phone app) is
// reported as not opened.
class QtUrlLauncher final : public UrlLauncher {
    Q_OBJECT
public:
    bool openUrl(const QUrl& url) override;
};

} // namespace borvik
