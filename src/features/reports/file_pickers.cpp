/*
 * Lets the user save a copy of a produced file and pick a file to import, both answered through
 * futures so that the caller is not held up. runDialog turns the signals of an open dialog into a
 * single answer, where no value means cancelled. The provider fills both functions of the holder,
 * and callers reach the dialogs through it.
 */
#include "features/reports/file_pickers.h"

#include "l10n/texts/dialogs_texts.h"
#include "l10n/texts/reports_texts.h"
#include "shared/widgets/name_only_file_icons.h"
#include "shared/widgets/save_copy_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QPromise>
#include <QStandardPaths>

#include <memory>

namespace borvik {

namespace {

using Answer = std::optional<QString>;

// Opens the dialog window-modally and completes the future once it closes.
QFuture<Answer> runDialog(QFileDialog* dialog) {
    // A QPromise cannot be copied, but `finish` is copied into three connections that outlive this
    // function, so the promise is shared.
    auto promise = std::make_shared<QPromise<Answer>>();
    promise->start();
    auto done = std::make_shared<bool>(false);
    // The first signal wins. The dialog is deleted on close, so `destroyed` follows a choice or a
    // rejection and must not add a second answer; the shared flag is seen by all copies.
    auto finish = [promise, done](Answer answer) {
        if (*done) return;
        *done = true;
        promise->addResult(std::move(answer));
        promise->finish();
    };
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [finish](const QString& path) { finish(path); });
    QObject::connect(dialog, &QFileDialog::rejected, dialog, [finish] { finish(std::nullopt); });
    // Covers a dialog destroyed along with its parent window without being closed; the future
    // would otherwise stay unanswered.
    QObject::connect(dialog, &QObject::destroyed, [finish] { finish(std::nullopt); });
    dialog->open();
    return promise->future();
}

QString startFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The location can be empty or name a folder that was never created; the home folder takes its
    // place then.
    if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();
    return folder;
}

}  // namespace

const Provider<FilePickers> filePickersProvider("filePickers", [](Ref&) {
    auto pickers = std::make_shared<FilePickers>();
    pickers->share = [](QWidget* anchor, const QString& sourcePath, const QString& suggestedName) {
        return saveCopyAs(anchor, sourcePath, suggestedName);
    };
    pickers->openPath = [](QWidget* anchor) {
        // The dialog belongs to the anchor's whole window, which is what it blocks while open;
        // without an anchor it has no parent.
        auto* dialog = new QFileDialog(anchor ? anchor->window() : nullptr, QString(), startFolder());
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::ExistingFile);
        // What an import reads first: the ledger's own files, in the same
        // Documents folder, are no sheets.
        dialog->setNameFilters({texts::reports::importFiles(), texts::dialogs::allFilesLower()});
        showNamesOnly(dialog);
        return runDialog(dialog);
    };
    return pickers;
});

}  // namespace borvik
