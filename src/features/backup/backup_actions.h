#pragma once

#include "core/state/provider.h"
#include "data/backup/backup_service.h"

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

class QWidget;

namespace borvik {

// The one backup service; it holds no state.
extern const Provider<BackupService> backupServiceProvider;

// What a restore needs of the sync engine. hold() resolves once no sync run
// is in progress, and from then until release() none starts; fullReload()
// forgets the pull cursor, synchronises and resolves when the run is over,
// whatever its outcome.
//
// The sync controller offers this; until it is part of the app, the default
// holder knows of no sync engine: nothing runs, so there is nothing to wait
// for, and there is no reload to run.
class RestoreSyncHold {
public:
    virtual ~RestoreSyncHold() = default;
    virtual QFuture<void> hold() = 0;
    virtual void release() = 0;
    virtual QFuture<void> fullReload() = 0;
};
extern const Provider<RestoreSyncHold> restoreSyncHoldProvider;

// The platform's file-open dialog for one file of any type: its bytes, or
// none when cancelled.
using BackupFilePicker = std::function<QFuture<std::optional<QByteArray>>(QWidget* anchor)>;
extern const Provider<BackupFilePicker> backupFilePickerProvider;

// Hands a written backup file to the user (a save dialog on Linux): gives
// where it was saved, or none when the user cancelled.
using BackupFileSharer = std::function<QFuture<std::optional<QString>>(QWidget* anchor, const QString& path)>;
extern const Provider<BackupFileSharer> backupFileSharerProvider;

// The live database file, the one databaseProvider opens.
QString liveDatabaseFile();

// "borvik-2025-03-05.bvk" for a backup made on that local day.
QString backupFileName(const QDate& localDay);

// Writes a backup of the live database to the private temporary folder and
// hands it to the user over `anchor`; gives where it was saved, or none when
// nobody is signed in or the user cancelled. The temporary copy is removed.
// `archiveReady` runs once the file is made, before it is handed over.
QFuture<std::optional<QString>> exportBackup(ProviderContainer& container, const QString& password,
                                             QWidget* anchor = nullptr, std::function<void()> archiveReady = {});

// The backup's manifest when the signed-in shop can restore it; fails with
// BackupException otherwise (differentShop when nobody is signed in).
QFuture<BackupInfo> inspectBackup(ProviderContainer& container, const QByteArray& bytes, const QString& password);

// The backup's own problem in a failure, also when a thread pool wrapped it;
// none for any other failure.
std::optional<BackupProblem> backupProblemOf(const std::exception_ptr& error);

// Holds the sync engine, closes the live database, replaces its file by the
// backup's, recreates the database service and releases the hold, whether
// the replacement worked or not; then, after a replacement, runs the full
// reload. Fails with the replacement's failure.
QFuture<void> restoreBackup(ProviderContainer& container, const QByteArray& bytes, const QString& password);

}  // namespace borvik
