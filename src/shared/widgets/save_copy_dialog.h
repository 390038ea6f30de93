#pragma once

#include <QFuture>
#include <QString>

#include <optional>

class QWidget;

namespace borvik {

// Linux has no share sheet: a file the app made (a backup, an export, a
// statement) is handed to the user by a save dialog that suggests its name.
// The dialog is window-modal over `anchor` and does not block the event loop.
// Gives the chosen path once the copy is there, or none when the user
// cancels or the copy fails (the failure is shown on `anchor`).
QFuture<std::optional<QString>> saveCopyAs(QWidget* anchor, const QString& sourcePath, const QString& suggestedName);

// Copies `sourcePath` over `targetPath` as one step: a reader of the target
// sees the old file or the whole new one, never a part. Throws
// std::runtime_error with the reason when it cannot.
void copyFileReplacing(const QString& sourcePath, const QString& targetPath);

}  // namespace borvik
