#include "shared/widgets/save_copy_dialog.h"

#include "core/utils/async_step.h"
#include "l10n/texts/shared_texts.h"
#include "shared/widgets/app_snackbar.h"
#include "shared/widgets/name_only_file_icons.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPointer>
#include <QPromise>
#include <QSaveFile>
#include <QStandardPaths>

#include <memory>
#include <stdexcept>

namespace borvik {

namespace {

[[noreturn]] void fail(const QString& reason) { throw std::runtime_error(reason.toStdString()); }

QString startFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QDir(documents).exists()) return documents;
    return QDir::homePath();
}

}  // namespace

void copyFileReplacing(const QString& sourcePath, const QString& targetPath) {
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly)) fail(source.errorString());
    QSaveFile target(targetPath);
    if (!target.open(QIODevice::WriteOnly)) fail(target.errorString());
    // Backups and exports hold the ledger: for the user alone, whatever the
    // umask or the mode of a file replaced.
    if (!target.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) fail(target.errorString());
    // Backups can be hundreds of megabytes: copy in pieces.
    constexpr qint64 kChunk = 1 << 20;
    while (!source.atEnd()) {
        const QByteArray piece = source.read(kChunk);
        if (piece.isEmpty() && source.error() != QFileDevice::NoError) fail(source.errorString());
        if (target.write(piece) != piece.size()) fail(target.errorString());
    }
    if (!target.commit()) fail(target.errorString());
}

QFuture<std::optional<QString>> saveCopyAs(QWidget* anchor, const QString& sourcePath, const QString& suggestedName) {
    auto promise = std::make_shared<QPromise<std::optional<QString>>>();
    promise->start();
    auto finish = [promise](std::optional<QString> chosen) {
        promise->addResult(std::move(chosen));
        promise->finish();
    };
    auto* dialog = new QFileDialog(anchor ? anchor->window() : nullptr, texts::shared::saveCopyTitle(),
                                   QDir(startFolder()).filePath(suggestedName));
    dialog->setObjectName(QStringLiteral("saveCopyDialog"));
    showNamesOnly(dialog);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(anchor ? Qt::WindowModal : Qt::ApplicationModal);
    QPointer<QWidget> guard = anchor;
    // Exactly one of the two ends the future: accepted gives a path, or the
    // dialog finishes without one.
    auto done = std::make_shared<bool>(false);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [=](const QString& target) {
        if (*done) return;
        *done = true;
        // A backup can be hundreds of megabytes: the copy runs on a pool
        // thread, and the window goes on answering meanwhile.
        QFuture<QString> copied = runOnPool([sourcePath, target]() -> QString {
            try {
                copyFileReplacing(sourcePath, target);
                return {};
            } catch (const std::exception& error) {
                return QString::fromStdString(error.what());
            }
        });
        whenDone(std::move(copied), QCoreApplication::instance(), [=](QFuture<QString>& copy) {
            const QString problem = copy.result();
            if (problem.isEmpty()) return finish(target);
            if (guard) AppSnackbar::error(guard, texts::shared::saveCopyFailed().arg(problem));
            finish(std::nullopt);
        });
    });
    QObject::connect(dialog, &QDialog::finished, dialog, [=](int) {
        if (*done) return;
        *done = true;
        finish(std::nullopt);
    });
    dialog->open();
    return promise->future();
}

}  // namespace borvik
