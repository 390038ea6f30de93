#include "core/utils/service_links.h"

namespace borvik {

std::optional<QUrl> launchableServiceLink(const QString& link) {
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https") && !url.host().isEmpty() && url.userInfo().isEmpty()) return url;
    // tg:resolve?domain=... carries no host; it only ever opens Telegram.
    if (scheme == QLatin1String("tg") && !url.path().isEmpty() && !url.path().contains(QLatin1Char('/'))) return url;
    return std::nullopt;
}

}  // namespace borvik
