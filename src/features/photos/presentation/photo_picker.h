#pragma once

#include "features/photos/photo_routines.h"

#include <QFuture>

#include <functional>
#include <optional>

class QWidget;

namespace borvik {

// Opens the picture dialog and shrinks the chosen file to `width` off the UI
// thread. None when the dialog was cancelled; otherwise the PNG or why not.
QFuture<std::optional<PhotoResult>> pickPhoto(QWidget* anchor, int width);

// Runs a pick for a screen: nothing at all when cancelled (or "Couldn't open
// the photo" when `sayWhenCancelled`), the reason in the info snackbar over
// `anchor` when the picture was refused, `apply` with the PNG bytes otherwise
// (while `anchor` lives).
void pickPhotoThen(QWidget* anchor, int width, std::function<void(const QByteArray& png)> apply,
                   bool sayWhenCancelled = false);

}  // namespace borvik
