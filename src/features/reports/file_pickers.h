#pragma once

#include "core/state/provider.h"

#include <QFuture>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace borvik {

// Where a produced file goes and which file an import reads. Linux has no
// share sheet: the user saves the file where they like, under the name we
// suggest. Both dialogs open without blocking (no nested event loop); tests
// replace the holder with fixed answers.
struct FilePickers {
    // The chosen path, or none when cancelled. `filter` as QFileDialog takes it.
    std::function<QFuture<std::optional<QString>>(QWidget* anchor, const QString& suggestedName,
                                                  const QString& filter)>
        savePath;
    std::function<QFuture<std::optional<QString>>(QWidget* anchor)> openPath;
};

extern const Provider<FilePickers> filePickersProvider;

}  // namespace borvik
