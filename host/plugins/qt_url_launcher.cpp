#include "plugins/qt_url_launcher.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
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

bool hasHandlerFor(const QString& scheme) {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // xdg-open starts (and so "succeeds") even when nothing on the machine
    // handles the scheme; ask the desktop's MIME database first. Web links
    // are left to Qt, which finds a browser itself and says when there is none.
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty()) {
        return true;  // no database to ask: Qt's own answer stands
    }
    QProcess query;
    query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/") + scheme});
    if (!query.waitForFinished(3000)) {
        query.kill();
        query.waitForFinished(1000);
        return false;
    }
    return query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0 &&
           !query.readAllStandardOutput().trimmed().isEmpty();
#else
    Q_UNUSED(scheme);
    return true;
#endif
}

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
    if (!isLaunchableUrl(url)) {
        return false;
    }
    const QString scheme = url.scheme().toLower();
    const bool web = scheme == u"http" || scheme == u"https";
    return (web || hasHandlerFor(scheme)) && QDesktopServices::openUrl(url);
}

} // namespace borvik

#include "moc_qt_url_launcher.cpp"
