#include "data/local/own_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace borvik {

namespace {

// Where writing to `path` would write: the end of its links, with every
// folder on the way as the file system has it.
QString wherePathLeads(const QString& path) {
    QString leads = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // A chain of links is followed as the system follows it; a loop stops
    // where the system would give up.
    for (int hop = 0; hop < 40; ++hop) {
        const QFileInfo link(leads);
        if (!link.isSymLink()) break;
        leads = QDir::cleanPath(link.symLinkTarget());
    }
    const QFileInfo end(leads);
    if (end.exists()) return end.canonicalFilePath();
    const QString folder = QFileInfo(end.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? leads : QDir(folder).filePath(end.fileName());
}

}  // namespace

OwnFiles OwnFiles::ofApp(const QString& ledgerFile) {
    OwnFiles own;
    if (!ledgerFile.isEmpty()) {
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) own.files.append(ledgerFile + QLatin1String(suffix));
    }
    // Without a name of its own the app's places are the shared ones, which
    // hold the user's files too.
    const bool named = !QCoreApplication::applicationName().isEmpty();
    for (const auto location : {QStandardPaths::AppDataLocation, QStandardPaths::AppLocalDataLocation,
                                QStandardPaths::AppConfigLocation}) {
        const QString folder = QStandardPaths::writableLocation(location);
        if (named && !folder.isEmpty() && !own.folders.contains(folder)) own.folders.append(folder);
    }
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (!config.isEmpty()) own.files.append(config + QStringLiteral("/autostart/borvik.desktop"));
    return own;
}

bool isOwnFile(const QString& target, const OwnFiles& own) {
    if (target.isEmpty()) return false;
    const QString leads = wherePathLeads(target);
    for (const QString& file : own.files) {
        if (leads == wherePathLeads(file)) return true;
    }
    for (const QString& folder : own.folders) {
        const QString inside = wherePathLeads(folder);
        if (leads == inside || leads.startsWith(inside + u'/')) return true;
    }
    return false;
}

}  // namespace borvik
