#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFuture>
#include <QString>

#include <atomic>
#include <exception>
#include <memory>
#include <string>

namespace borvik {

class AppDatabase;

/// What a backup's manifest says about it.
struct BackupInfo {
    int schemaVersion = 0;
    QString shopId;
    QDateTime createdAt;
};

/// Why a file cannot be restored, in the order the checks find them.
enum class BackupProblem { notABackup, wrongPassword, newerSchema, differentShop };

/// "notABackup", "wrongPassword", ...
QString toName(BackupProblem problem);

class BackupException : public std::exception {
public:
    explicit BackupException(BackupProblem problem);
    BackupProblem problem() const { return m_problem; }
    /// "BackupException(" + the problem's name + ")".
    const char* what() const noexcept override { return m_text.c_str(); }

private:
    BackupProblem m_problem;
    std::string m_text;
};

/// Writes, inspects and restores password-protected backups of the whole
/// database. Stateless; the caller closes and reopens the live database
/// around a restore.
///
/// @code
/// QByteArray file = await(service.exportArchive("1.4.1+8", db, password, shopId, QDir::tempPath()));
/// BackupInfo info = service.inspect(file, shopId, password);          // throws BackupException
/// await(db.close());
/// service.restoreInto(file, password, livePath, QDir::tempPath(), shopId);
/// @endcode
class BackupService {
public:
    static constexpr int kFormat = 1;
    static constexpr const char* kManifestEntry = "meta.json";
    static constexpr const char* kDatabaseEntry = "qemdo.sqlite";

    /// The bytes of a backup of `shopId`'s ledger in `database`: a compacted
    /// copy taken with VACUUM INTO on the live connection (the copy is
    /// private and always removed), stripped of every other shop's rows and
    /// compacted again, then encrypted on a pool thread. The future fails with the
    /// database's or the file system's error, or with ArchiveWriteCancelled
    /// once `cancel` (when given) is set: nothing of the backup is kept.
    QFuture<QByteArray> exportArchive(const QString& appVersion, AppDatabase& database, const QString& password,
                                      const QString& shopId, const QString& temporaryFolder,
                                      std::shared_ptr<const std::atomic<bool>> cancel = {}) const;

    /// The manifest of a backup that this shop can restore; throws
    /// BackupException otherwise. Every entry is decrypted and checked.
    BackupInfo inspect(const QByteArray& bytes, const QString& shopId, const QString& password) const;

    /// Replaces `liveFile` by the backup's database, upgraded to the current
    /// schema and without its sync keys. Only `shopId`'s rows come from the
    /// backup (older backups carry every shop of their device); the other
    /// shops' rows are taken over from the live file as they are. Every connection to the live file
    /// must be closed. Runs the checks of inspect first (throwing
    /// BackupException), refuses a database of a newer schema, and works on a
    /// private copy in `temporaryFolder` that is always removed. Until the
    /// final rename the live file stays byte for byte as it was; the rename
    /// is atomic, so a crash leaves either the old or the new ledger.
    void restoreInto(const QByteArray& bytes, const QString& password, const QString& liveFile,
                     const QString& temporaryFolder, const QString& shopId) const;

    /// The manifest text written for a backup made now.
    static QByteArray manifest(const QString& appVersion, const QString& shopId, qint64 createdAtMicroseconds);
    /// "2025-03-05T10:11:12.345Z", with three more digits when the
    /// microseconds are not zero.
    static QString createdAtText(qint64 microsecondsSinceEpoch);
};

} // namespace borvik
