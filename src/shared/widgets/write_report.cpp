/*
 * Reports writes to the user: failures and successes as snackbars, and the question asked
 * beforehand as a dialog whose answer picks one of two callbacks.
 */
#include "shared/widgets/write_report.h"

#include "core/utils/async_step.h"
#include "shared/widgets/app_snackbar.h"
#include "shared/widgets/confirm_dialog.h"
#include "shared/widgets/overlay_route.h"
#include "shared/widgets/screen_widgets.h"

namespace borvik {

void showWriteFailure(QWidget* anchor, const std::exception_ptr& error) {
    // The anchor may be null, as when runWrite's guarded pointer has lost its widget.
    if (anchor) AppSnackbar::error(anchor, describeFailure(error));
}

void askFirst(QWidget* anchor, const WriteQuestion& question, std::function<void()> confirmed,
              std::function<void()> declined) {
    thenOn(ConfirmDialog::show(anchor, question.title, question.message, question.confirmLabel, question.destructive),
           anchor, [confirmed = std::move(confirmed), declined = std::move(declined)](bool yes) {
               // confirmed is called unchecked, so it must hold a function; declined may be empty.
               if (yes)
                   confirmed();
               else if (declined)
                   declined();
           });
}

void closeSheetAfterWrite(QWidget* sheet, const QString& message) {
    // Found before the route finishes, since the sheet may no longer lead to its host afterwards.
    QWidget* host = OverlayHost::hostFor(sheet);
    if (OverlayRoute* route = OverlayRoute::of(sheet)) route->finish(true);
    AppSnackbar::success(host, message);
}

}  // namespace borvik
