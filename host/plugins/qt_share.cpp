/*
 * Opens the folders that hold the given files, each folder once however many of the files it
 * holds.
 */
#include "plugins/qt_share.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QSet>
#include <QUrl>

namespace borvik {

bool QtShare::shareFiles(const QStringList& paths, const QString&, const QString&) {
    if (paths.isEmpty()) {
        return false;
    }
    QSet<QString> folders;
    for (const QString& path : paths) {
        const QFileInfo file(path);
        // One path that is not an existing file refuses the whole request before any folder has
        // opened.
        if (!file.isFile()) {
            return false;
        }
        folders.insert(file.absolutePath());
    }
    bool opened = true;
    for (const QString& folder : folders) {
        // openUrl stands left of && so that one failure does not keep the remaining folders from
        // opening.
        opened = QDesktopServices::openUrl(QUrl::fromLocalFile(folder)) && opened;
    }
    return opened;
}

} // namespace borvik

#include "moc_qt_share.cpp"
