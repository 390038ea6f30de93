#pragma once

// File handling around a restore: private temporary copies that never
// outlive their use, and the replacement of the live database file.

#include <QByteArray>
#include <QString>

namespace borvik::backup {

/// Creates `path` (it must not exist) readable and writable by its owner
/// only, with `content`, flushed. Throws std::runtime_error.
void createPrivateFile(const QString& path, const QByteArray& content);

/// Removes a temporary database file and its "-wal", "-shm" and "-journal"
/// companions when destroyed (or at removeNow()).
class TemporaryDatabaseFile {
public:
    explicit TemporaryDatabaseFile(QString path) : m_path(std::move(path)) {}
    ~TemporaryDatabaseFile() { removeNow(); }
    TemporaryDatabaseFile(const TemporaryDatabaseFile&) = delete;
    TemporaryDatabaseFile& operator=(const TemporaryDatabaseFile&) = delete;
    void removeNow() const;

private:
    QString m_path;
};

/// Throws DatabaseError (busy) when the live file still has a log with
/// content beside it ("-wal" or "-journal"): a connection is open, or the
/// last one could not merge its log. Deleting that log would lose data, and
/// leaving it would apply it to the restored file.
void requireLiveFileClosed(const QString& liveFile);

/// Puts the content of `source` in place of `liveFile`: written to a file
/// beside it and synced, the empty companions of the old file removed, then
/// renamed over it, so that a crash leaves one whole ledger or the other.
/// Until the rename the live file is unchanged.
void replaceLiveFile(const QString& source, const QString& liveFile);

} // namespace borvik::backup
