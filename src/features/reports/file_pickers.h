#pragma once

#include "core/state/provider.h"

#include <QFuture>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace borvik {

// How a produced file reaches the user and which file an import reads.
// Linux has no share sheet: a file made in the private temporary folder is
// handed over by a save dialog that suggests its name. Both dialogs open
// without blocking (no nested event loop); tests replace the holder.
struct FilePickers {
    // The path the copy went to, or none (cancelled, or the copy failed and
    // the failure was shown).
    std::function<QFuture<std::optional<QString>>(QWidget* anchor, const QString& sourcePath,
                                                  const QString& suggestedName)>
        share;
    // The picked file, or none when cancelled.
    std::function<QFuture<std::optional<QString>>(QWidget* anchor)> openPath;
};

extern const Provider<FilePickers> filePickersProvider;

}  // namespace borvik
