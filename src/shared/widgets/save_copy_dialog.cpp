#include "shared/widgets/save_copy_dialog.h"

#include "core/utils/async_step.h"
#include "data/local/app_database.h"
#include "data/local/own_files.h"
#include "l10n/texts/backup_texts.h"
#include "l10n/texts/dialogs_texts.h"
#include "l10n/texts/shared_texts.h"
#include "shared/widgets/app_snackbar.h"
#include "shared/widgets/name_only_file_icons.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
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

// The refusal of a target that is one of the app's own files, or none.
std::optional<QString> ownFileRefusal(const QString& target) {
    if (!isOwnFile(target, OwnFiles::ofApp(appDatabaseFile()))) return std::nullopt;
    return texts::shared::saveOverOwnFile().arg(QFileInfo(target).fileName());
}

void showRefusal(QWidget* over, const QString& refusal) {
    auto* box = new QMessageBox(QMessageBox::Warning, texts::shared::saveCopyTitle(), refusal, QMessageBox::Ok, over);
    box->setObjectName(QStringLiteral("ownFileRefusal"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(over ? Qt::WindowModal : Qt::ApplicationModal);
    box->open();
}

// The file kinds the app saves, by the suggested name's extension: the
// dialog lists that kind first, and a name typed without an extension gets
// it.
QStringList filtersFor(const QString& suffix) {
    QString kind;
    if (suffix == u"bvk") kind = texts::backup::backupFiles();
    else if (suffix == u"xlsx") kind = texts::shared::excelFiles();
    else if (suffix == u"pdf") kind = texts::shared::pdfFiles();
    if (kind.isEmpty()) return {texts::dialogs::allFilesLower()};
    return {kind, texts::dialogs::allFilesLower()};
}

// Keeps itself open over a target that is one of the app's own files: the
// user sees why and picks another name where they were.
class OwnFileGuardedDialog final : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void accept() override {
        if (const auto refusal = ownFileRefusal(selectedFiles().value(0))) return showRefusal(this, *refusal);
        QFileDialog::accept();
    }
};

struct SaveCopyRequest {
    QPointer<QWidget> anchor;
    QString sourcePath;
    QString suggestedPath;
    std::shared_ptr<QPromise<std::optional<QString>>> promise;
};

void openSaveDialog(const std::shared_ptr<SaveCopyRequest>& request);

}  // namespace

void copyFileReplacing(const QString& sourcePath, const QString& targetPath) {
    if (const auto refusal = ownFileRefusal(targetPath)) fail(*refusal);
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

namespace {

void openSaveDialog(const std::shared_ptr<SaveCopyRequest>& request) {
    auto finish = [promise = request->promise](std::optional<QString> chosen) {
        promise->addResult(std::move(chosen));
        promise->finish();
    };
    auto* dialog = new OwnFileGuardedDialog(request->anchor ? request->anchor->window() : nullptr, texts::shared::saveCopyTitle(), request->suggestedPath);
    dialog->setObjectName(QStringLiteral("saveCopyDialog"));
    showNamesOnly(dialog);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    const QString suffix = QFileInfo(request->suggestedPath).suffix().toLower();
    dialog->setNameFilters(filtersFor(suffix));
    if (!suffix.isEmpty()) dialog->setDefaultSuffix(suffix);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(request->anchor ? Qt::WindowModal : Qt::ApplicationModal);
    const QString sourcePath = request->sourcePath;
    QPointer<QWidget> guard = request->anchor;
    // Exactly one of the two ends the future: accepted gives a path, or the
    // dialog finishes without one.
    auto done = std::make_shared<bool>(false);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [=](const QString& target) {
        if (*done) return;
        *done = true;
        // A dialog of the platform's own accepts without asking this one:
        // the refusal is shown and the dialog opened again at once.
        if (const auto refusal = ownFileRefusal(target)) {
            showRefusal(guard ? guard->window() : nullptr, *refusal);
            openSaveDialog(request);
            return;
        }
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
}

}  // namespace

QFuture<std::optional<QString>> saveCopyAs(QWidget* anchor, const QString& sourcePath, const QString& suggestedName) {
    auto request = std::make_shared<SaveCopyRequest>();
    request->anchor = anchor;
    request->sourcePath = sourcePath;
    request->suggestedPath = QDir(startFolder()).filePath(suggestedName);
    request->promise = std::make_shared<QPromise<std::optional<QString>>>();
    request->promise->start();
    openSaveDialog(request);
    return request->promise->future();
}

}  // namespace borvik
