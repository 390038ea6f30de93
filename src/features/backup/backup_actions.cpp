#include "features/backup/backup_actions.h"

#include "core/desktop/end_holds.h"
#include "core/files/private_temp.h"
#include "core/utils/async_step.h"
#include "core/utils/clock.h"
#include "core/utils/program_end.h"
#include "data/local/app_database.h"
#include "features/auth/session_providers.h"
#include "features/root/root_providers.h"
#include "l10n/texts/backup_texts.h"
#include "l10n/texts/dialogs_texts.h"
#include "shared/widgets/name_only_file_icons.h"
#include "shared/widgets/save_copy_dialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QException>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QPromise>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtConcurrent>

namespace borvik {

namespace {

class WithoutSyncEngine final : public RestoreSyncHold {
public:
    QFuture<void> hold() override { return QtFuture::makeReadyFuture(); }
    void release() override {}
    QFuture<void> fullReload() override { return QtFuture::makeReadyFuture(); }
};

template <class T>
QFuture<T> failedFuture(std::exception_ptr error) {
    QPromise<T> promise;
    promise.start();
    promise.setException(error);
    promise.finish();
    return promise.future();
}

std::optional<QString> signedInShop(ProviderContainer& container) {
    const auto session = container.read(currentSessionProvider);
    if (!session || !*session) return std::nullopt;
    return (*session)->shop.id;
}

QFuture<std::optional<QByteArray>> pickWithDialog(QWidget* anchor) {
    auto promise = std::make_shared<QPromise<std::optional<QByteArray>>>();
    promise->start();
    // open() instead of exec(): the dialog is window-modal without a nested loop.
    auto* dialog = new QFileDialog(anchor ? anchor->window() : nullptr);
    dialog->setFileMode(QFileDialog::ExistingFile);
    // Backups first: the ledger's own files (and their -wal, -shm) sit in
    // the same folder and are no backups.
    dialog->setNameFilters({texts::backup::backupFiles(), texts::dialogs::allFilesLower()});
    showNamesOnly(dialog);
    // Backups are offered for saving in the documents folder: look there first.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QDir(documents).exists()) dialog->setDirectory(documents);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto answered = std::make_shared<bool>(false);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [promise, answered](const QString& path) {
        *answered = true;
        andThen(QtConcurrent::run([path] {
                    if (isAppDatabaseFile(path)) {
                        throw std::runtime_error(
                            QStringLiteral("%1 is the ledger in use, not a backup").arg(path).toStdString());
                    }
                    QFile file(path);
                    if (!file.open(QIODevice::ReadOnly)) {
                        throw std::runtime_error(
                            QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()).toStdString());
                    }
                    return std::optional<QByteArray>(file.readAll());
                }),
                [promise](QFuture<std::optional<QByteArray>> read) {
                    try {
                        promise->addResult(read.result());
                    } catch (...) {
                        promise->setException(std::current_exception());
                    }
                    promise->finish();
                });
    });
    QObject::connect(dialog, &QFileDialog::finished, dialog, [promise, answered](int) {
        if (*answered) return;
        promise->addResult(std::nullopt);
        promise->finish();
    });
    dialog->open();
    return promise->future();
}

}  // namespace

const Provider<BackupService> backupServiceProvider("backupService",
                                                    [](Ref&) { return std::make_shared<BackupService>(); });

const Provider<RestoreSyncHold> restoreSyncHoldProvider("restoreSyncHold", [](Ref&) {
    return std::static_pointer_cast<RestoreSyncHold>(std::make_shared<WithoutSyncEngine>());
});

const Provider<BackupFilePicker> backupFilePickerProvider("backupFilePicker",
                                                          [](Ref&) { return std::make_shared<BackupFilePicker>(pickWithDialog); });

const Provider<BackupFileSharer> backupFileSharerProvider("backupFileSharer", [](Ref&) {
    return std::make_shared<BackupFileSharer>([](QWidget* anchor, const QString& path) {
        return saveCopyAs(anchor, path, QFileInfo(path).fileName());
    });
});

std::optional<BackupProblem> backupProblemOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const BackupException& e) {
        return e.problem();
    } catch (const QUnhandledException& e) {
        if (e.exception()) return backupProblemOf(e.exception());
    } catch (...) {
    }
    return std::nullopt;
}

QString liveDatabaseFile() { return appDatabaseFile(); }

QString backupFileName(const QDate& localDay) {
    return QStringLiteral("borvik-%1.bvk").arg(localDay.toString(QStringLiteral("yyyy-MM-dd")));
}

QFuture<std::optional<QString>> exportBackup(ProviderContainer& container, const QString& password,
                                             QWidget* anchor, std::function<void()> archiveReady) {
    const std::optional<QString> shop = signedInShop(container);
    if (!shop) return QtFuture::makeReadyFuture(std::optional<QString>());
    try {
        auto service = container.read(backupServiceProvider);
        auto database = container.read(databaseProvider);
        auto sharer = container.read(backupFileSharerProvider);
        // The copy is made in this process's private folder, so nobody else
        // can read it or plant a file under its name before it is handed on.
        const QString folder = PrivateTempFolder::path();
        QPointer<QWidget> guard = anchor;
        QFuture<QFuture<std::optional<QString>>> shared =
            // Quitting while the archive is written drops it: nobody could save it.
            thenOn(service->exportArchive(QCoreApplication::applicationVersion(), *database, password, *shop, folder,
                                          cancelledAtProgramEnd()),
                   &container, [database, sharer, guard, archiveReady](const QByteArray& bytes) {
                       if (archiveReady) archiveReady();
                       const QString path =
                           PrivateTempFolder::write(backupFileName(Clock::nowUtc().toLocalTime().date()), bytes);
                       return andThen((*sharer)(guard.data(), path), [path](std::optional<QString> saved) {
                           PrivateTempFolder::discard(path);
                           return saved;
                       });
                   });
        return unwrapOn(shared, &container);
    } catch (...) {
        return failedFuture<std::optional<QString>>(std::current_exception());
    }
}

QFuture<BackupInfo> inspectBackup(ProviderContainer& container, const QByteArray& bytes, const QString& password) {
    const std::optional<QString> shop = signedInShop(container);
    if (!shop) return failedFuture<BackupInfo>(std::make_exception_ptr(BackupException(BackupProblem::differentShop)));
    auto service = container.read(backupServiceProvider);
    // Decrypting a large ledger takes a moment: off the UI thread.
    return runOnPool([service, bytes, shop = *shop, password] { return service->inspect(bytes, shop, password); });
}

QFuture<void> restoreBackup(ProviderContainer& container, const QByteArray& bytes, const QString& password) {
    const std::optional<QString> shop = signedInShop(container);
    if (!shop) return failedFuture<void>(std::make_exception_ptr(BackupException(BackupProblem::differentShop)));
    auto service = container.read(backupServiceProvider);
    auto hold = container.read(restoreSyncHoldProvider);
    auto endHolds = container.read(endHoldsProvider);
    const QString live = liveDatabaseFile();
    // The working copy of the restored ledger is as private as a backup's.
    QString folder;
    try {
        folder = PrivateTempFolder::path();
    } catch (...) {
        return failedFuture<void>(std::current_exception());
    }
    QPointer<ProviderContainer> guard(&container);

    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    // Runs once, after the replacement or after any step before it failed.
    auto finish = [guard, hold, promise, endHolds](std::exception_ptr failure) {
        // The service is recreated over whatever file is there now, and the
        // sync engine may run again, whether the replacement worked or not.
        try {
            if (guard) guard->invalidate(databaseProvider);
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
        hold->release();
        if (failure) {
            promise->setException(failure);
            promise->finish();
            return;
        }
        // The window was closed during the swap and goes now: the reload
        // would only be cut off. The restored ledger pulls from the start at
        // the next run anyway.
        if (endHolds->endRequested()) {
            promise->finish();
            return;
        }
        QFuture<void> reload = hold->fullReload();
        andThen(reload, [promise](QFuture<void> done) {
            // The reload reports its outcome on the sync status; it does not
            // fail the restore.
            Q_UNUSED(done);
            promise->finish();
        });
    };

    QFuture<void> closed = unwrapOn(thenOn(hold->hold(), &container,
                                           [guard]() -> QFuture<void> {
                                               if (!guard) throw std::runtime_error("the app is shutting down");
                                               return guard->read(databaseProvider)->close();
                                           }),
                                    &container);
    // The swap starts on the pool only once the ledger is closed, from this
    // thread: a pool step waiting there for `closed` (which only the
    // container's watchers can end) would hold the application's end, which
    // waits for the pool's steps before it deletes the container, for ever.
    // Quitting before then leaves the ledger as it was; once the swap has
    // begun, the end waits for it, and the window stays and says so until
    // the swap is done.
    auto swapping = std::make_shared<EndHolds::Token>();
    QFuture<void> restored =
        unwrapOn(thenOn(closed, &container,
                        [service, bytes, password, live, folder, shop = *shop, endHolds, swapping] {
                            *swapping = endHolds->hold([] { return texts::backup::finishingRestore(); });
                            return runOnPool([service, bytes, password, live, folder, shop] {
                                service->restoreInto(bytes, password, live, folder, shop);
                            });
                        }),
                 &container);
    thenOn(restored, &container, [finish, swapping](QFuture<void> done) {
        std::exception_ptr failure;
        try {
            done.waitForFinished();  // finished already; rethrows a failure
        } catch (...) {
            failure = std::current_exception();
        }
        finish(failure);
        // Only now, with the new ledger in place: a closed window goes.
        swapping->reset();
    });
    return promise->future();
}

}  // namespace borvik
