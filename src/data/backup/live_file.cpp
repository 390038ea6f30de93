/*
 * Creates and removes owner-only database copies and swaps a finished copy in for the live
 * database. The swap builds the new content in a temporary file next to the live one and renames
 * it as the last write, so a failure before that leaves the live file's content untouched.
 * Connections must be closed first, which is judged from SQLite's log files.
 */
#include "data/backup/live_file.h"

#include "data/local/connection.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sqlite3.h>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

#include <array>
#include <stdexcept>

namespace borvik::backup {

namespace {

// SQLite names its side files by appending these to the full database file name, so "a.sqlite" has
// "a.sqlite-wal".
const std::array<const char*, 3> kCompanions{"-wal", "-shm", "-journal"};

[[noreturn]] void fileFailure(const QString& what, const QString& path, const QString& reason) {
    throw std::runtime_error(QStringLiteral("%1 %2: %3").arg(what, path, reason).toStdString());
}

// The rename is only durable once the folder's entry is on disk.
void syncFolderOf(const QString& path) {
#ifdef Q_OS_UNIX
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY);
    // Not reported as a failure: by now the rename has already happened.
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
#else
    Q_UNUSED(path);
#endif
}

} // namespace

// NewOnly makes the open fail when the path exists, so the removal below can only hit a file
// created by this call.
void createPrivateFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        fileFailure(QStringLiteral("Cannot create"), path, file.errorString());
    }
    if (file.write(content) != content.size() || !file.flush()) {
        // Kept before close(), which can clear the error text.
        const QString reason = file.errorString();
        file.close();
        QFile::remove(path);
        fileFailure(QStringLiteral("Cannot write"), path, reason);
    }
}

// Missing files are no error here, so repeated calls are harmless.
void TemporaryDatabaseFile::removeNow() const {
    QFile::remove(m_path);
    for (const char* suffix : kCompanions) QFile::remove(m_path + QLatin1String(suffix));
}

// An absent or zero-length log passes. "-shm" is not checked because it only indexes the WAL and
// holds no data of its own.
void requireLiveFileClosed(const QString& liveFile) {
    for (const char* suffix : {"-wal", "-journal"}) {
        const QFileInfo log(liveFile + QLatin1String(suffix));
        if (log.exists() && log.size() > 0) {
            throw DatabaseError(SQLITE_BUSY,
                                QStringLiteral("The database %1 is still in use (%2 is not empty)")
                                    .arg(liveFile, log.fileName()));
        }
    }
}

void replaceLiveFile(const QString& source, const QString& liveFile) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) fileFailure(QStringLiteral("Cannot read"), source, in.errorString());
    QSaveFile out(liveFile);
    out.setDirectWriteFallback(false);  // never write into the live file itself
    // Permissions are narrowed while the temporary file is still empty, before ledger data goes
    // in.
    if (!out.open(QIODevice::WriteOnly) || !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        fileFailure(QStringLiteral("Cannot write beside"), liveFile, out.errorString());
    }
    QByteArray chunk;
    while (!(chunk = in.read(1 << 20)).isEmpty()) {
        if (out.write(chunk) != chunk.size()) {
            out.cancelWriting();
            fileFailure(QStringLiteral("Cannot write beside"), liveFile, out.errorString());
        }
    }
    // An empty chunk means either end of file or a read error; without this check a truncated copy
    // would be committed.
    if (in.error() != QFileDevice::NoError) {
        out.cancelWriting();
        fileFailure(QStringLiteral("Cannot read"), source, in.errorString());
    }
    // Checked again right before the swap; the companions are empty, so
    // removing them loses nothing of the old ledger even if we stop here.
    requireLiveFileClosed(liveFile);
    // SQLite finds these files by name, so a leftover would be taken as belonging to the new
    // database.
    for (const char* suffix : kCompanions) {
        const QString companion = liveFile + QLatin1String(suffix);
        if (QFile::exists(companion) && !QFile::remove(companion)) {
            out.cancelWriting();
            fileFailure(QStringLiteral("Cannot remove"), companion, QStringLiteral("permission denied or in use"));
        }
    }
    // commit() syncs the new file and renames it over the live one.
    if (!out.commit()) fileFailure(QStringLiteral("Cannot replace"), liveFile, out.errorString());
    syncFolderOf(liveFile);
}

} // namespace borvik::backup
