#include "plugins/qt_url_launcher.h"

#include <QDesktopServices>
#include <QUrlQuery>

namespace borvik {

namespace {

// Mail programs honour more than a subject and a body in a mailto: query:
// some attach a named local file ("attach=", "attachment="), others add
// hidden recipients. A link built from outside text may carry only these.
bool hasOnlyMessageFields(const QUrl& url) {
    const auto items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    for (const auto& [key, value] : items) {
        const QString name = key.toLower();
        if (name != u"subject" && name != u"body") {
            return false;
        }
    }
    return true;
}

} // namespace

bool isLaunchableUrl(const QUrl& url) {
    if (!url.isValid()) {
        return false;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == u"http" || scheme == u"https") {
        return !url.host().isEmpty();
    }
    if (scheme == u"mailto") {
        return !url.path().isEmpty() && hasOnlyMessageFields(url);
    }
    if (scheme == u"tel" || scheme == u"sms") {
        return !url.path().isEmpty();
    }
    return false;
}

bool QtUrlLauncher::openUrl(const QUrl& url) {
    return isLaunchableUrl(url) && QDesktopServices::openUrl(url);
}

} // namespace borvik
