/*
 * Turns a file dialog into a future, and that future into one callback for a screen. A chosen path
 * goes to a worker that shrinks the picture, and its result settles the promise; closing without a
 * choice settles it with an empty optional. pickPhotoThen then sorts the outcome into cancelled,
 * refused or usable bytes.
 */
#include "features/photos/presentation/photo_picker.h"

#include "core/utils/async_step.h"
#include "l10n/texts/photos_texts.h"
#include "shared/widgets/app_snackbar.h"
#include "shared/widgets/name_only_file_icons.h"

#include <QApplication>
#include <QFileDialog>
#include <QPointer>
#include <QPromise>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

namespace borvik {

QFuture<std::optional<PhotoResult>> pickPhoto(QWidget* anchor, int width) {
    // Shared because the slots below outlive this function and a QPromise cannot be copied into
    // them.
    auto promise = std::make_shared<QPromise<std::optional<PhotoResult>>>();
    promise->start();
    auto* dialog = new QFileDialog(anchor ? anchor->window() : nullptr, texts::photos::chooseFromGallery(),
                                   QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    dialog->setObjectName(QStringLiteral("photoDialog"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(texts::photos::pictures() + QStringLiteral(" (*.png *.jpg *.jpeg *.webp *.bmp *.gif)"));
    showNamesOnly(dialog);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Window modality blocks the anchor's window only; without an anchor there is no parent window
    // to block, so the whole application is.
    dialog->setWindowModality(anchor ? Qt::WindowModal : Qt::ApplicationModal);
    // Accepting a file gives both fileSelected and finished, and the promise may be settled just
    // once. The code counts on fileSelected coming first: in the other order a pick would pass for
    // a cancel.
    auto answered = std::make_shared<bool>(false);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [promise, answered, width](const QString& path) {
        if (*answered) return;
        *answered = true;
        // Decoding a large picture takes a while: never on the UI thread.
        andThen(QtConcurrent::run([path, width] { return shrinkPhotoFile(path, width); }),
                [promise](PhotoResult result) {
                    promise->addResult(std::optional<PhotoResult>(std::move(result)));
                    promise->finish();
                });
    });
    QObject::connect(dialog, &QDialog::finished, dialog, [promise, answered](int) {
        if (*answered) return;
        *answered = true;
        promise->addResult(std::optional<PhotoResult>());
        promise->finish();
    });
    // Closing the dialog does not always give the keyboard back (a window
    // manager may leave the form's window inactive): the keys typed next
    // would be lost. The control that had it gets it back.
    QPointer<QWidget> window = anchor ? anchor->window() : nullptr;
    // Read before the dialog opens, since afterwards the focus lies inside it.
    QPointer<QWidget> focused = QApplication::focusWidget();
    QObject::connect(dialog, &QDialog::finished, dialog, [window, focused](int) {
        if (window) window->activateWindow();
        if (focused && focused->isVisible()) focused->setFocus(Qt::OtherFocusReason);
    });
    // open() returns at once, so the caller gets the future while the dialog is still up.
    dialog->open();
    return promise->future();
}

void pickPhotoThen(QWidget* anchor, int width, std::function<void(const QByteArray& png)> apply,
                   bool sayWhenCancelled) {
    QPointer<QWidget> guard(anchor);
    thenOn(pickPhoto(anchor, width), anchor,
           [guard, apply, sayWhenCancelled](const std::optional<PhotoResult>& picked) {
               if (!guard) return;
               // The outer optional tells a cancel from an answer; only an answer holds a variant
               // to look into.
               if (!picked) {
                   if (sayWhenCancelled) AppSnackbar::info(guard, texts::photos::couldNotOpen());
                   return;
               }
               if (const auto* refusal = std::get_if<PhotoRefusal>(&*picked)) {
                   AppSnackbar::info(guard, photoRefusalText(*refusal));
                   return;
               }
               // std::get throws on any other alternative, so a further kind of PhotoResult would
               // need its own branch above.
               apply(std::get<QByteArray>(*picked));
           });
}

}  // namespace borvik
