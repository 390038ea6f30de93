#pragma once

#include <QFuture>
#include <QTime>

#include <optional>

class QWidget;

namespace borvik {

// The time picker of the forms, beside the date picker: hours and minutes in
// a dialog.
// Enter or "OK" picks the time, Escape or "Cancel" gives nothing.
// @code
//   thenOn(pickTime(this, QTime(18, 0)), this, [this](std::optional<QTime> picked) { ... });
// @endcode
QFuture<std::optional<QTime>> pickTime(QWidget* anchor, const QTime& initial);

}  // namespace borvik
