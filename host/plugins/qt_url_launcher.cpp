#include "plugins/qt_url_launcher.h"

#include <QDesktopServices>

namespace borvik {

bool isLaunchableUrl(const QUrl& url) {
    if (!url.isValid()) {
        return false;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == u"http" || scheme == u"https") {
        return !url.host().isEmpty();
    }
    if (scheme == u"tel" || scheme == u"sms" || scheme == u"mailto") {
        return !url.path().isEmpty();
    }
    return false;
}

bool QtUrlLauncher::openUrl(const QUrl& url) {
    return isLaunchableUrl(url) && QDesktopServices::openUrl(url);
}

} // namespace borvik
