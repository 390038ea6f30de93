/*
 * Builds the password form in one of two modes and closes its overlay route with the typed text or
 * with no answer. When making a backup there are two fields that must match, and submit() closes
 * at once. When restoring through showForRestore() there is one field, and submit() goes through
 * checkThenClose(), which closes with the password only after m_check has succeeded. A wrong
 * password is kept in m_refusedPassword, which the field's validator reads; another failure closes
 * the dialog and goes to m_refused. m_checking keeps a second check from starting while one runs.
 */
#include "features/backup/presentation/backup_password_dialog.h"

#include "core/theme/app_theme.h"
#include "core/utils/async_step.h"
#include "core/utils/validators.h"
#include "features/backup/backup_actions.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/backup_texts.h"
#include "l10n/texts/shared_texts.h"
#include "shared/widgets/app_button.h"
#include "shared/widgets/app_text_field.h"
#include "shared/widgets/overlay_route.h"
#include "shared/widgets/page_scaffold.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace borvik {

QFuture<std::optional<QString>> BackupPasswordDialog::show(QWidget* anchor, bool create) {
    return OverlayRoute::present<QString>(anchor, new BackupPasswordDialog(create), OverlayRoute::Kind::dialog);
}

QFuture<std::optional<QString>> BackupPasswordDialog::showForRestore(QWidget* anchor, Check check, Refused refused) {
    // Both callbacks are set before the dialog is presented: with m_check empty, submit() would
    // close with a password that was never tried on the file.
    auto* dialog = new BackupPasswordDialog(false);
    dialog->m_check = std::move(check);
    dialog->m_refused = std::move(refused);
    return OverlayRoute::present<QString>(anchor, dialog, OverlayRoute::Kind::dialog);
}

BackupPasswordDialog::BackupPasswordDialog(bool create, QWidget* parent) : QWidget(parent) {
    namespace t = texts::backup;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    // The form scrolls when the window is too low for it, and grows for the
    // error line a refused password brings.
    QScrollArea* scroll = makeFittingScrollBody(nullptr, this);
    auto* body = new QWidget(scroll);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(24, 24, 24, 8);
    column->setSpacing(12);

    auto* title = new QLabel(create ? t::backupTitle() : t::restoreTitle(), body);
    title->setProperty("textStyle", textStyleName(TextStyleRole::headlineSmall));
    column->addWidget(title);

    m_password = new AppTextField(t::passwordLabel(), body);
    m_password->setObscured(true);
    m_password->setAutofocus(true);
    column->addWidget(m_password);

    if (create) {
        m_password->setValidator([](const QString& text) { return Validators::password(text, AppL10n::of().kind()); });
        m_password->setKeyboardAction(AppTextField::KeyboardAction::next);
        m_repeat = new AppTextField(t::repeatPassword(), body);
        m_repeat->setObscured(true);
        // Reads the first field when it runs, so the comparison uses what stands there at submit,
        // not what stood there when the repeat was typed.
        m_repeat->setValidator([this](const QString& text) -> std::optional<QString> {
            if (text != m_password->text()) return t::passwordsDiffer();
            return std::nullopt;
        });
        connect(m_repeat, &AppTextField::submitted, this, [this] { submit(); });
        column->addWidget(m_repeat);
        column->addSpacing(10 - column->spacing());
        auto* warning = new QLabel(t::passwordWarning(), body);
        warning->setWordWrap(true);
        warning->setProperty("textStyle", textStyleName(TextStyleRole::bodySmall));
        column->addWidget(warning);
    } else {
        // The empty text is tested first, then the refused one. After "abc" was refused, "abc"
        // fails here without trying the file again, while "abcd" passes and goes to the check.
        m_password->setValidator([this](const QString& text) -> std::optional<QString> {
            if (text.isEmpty()) return t::enterPassword();
            if (m_refusedPassword && text == *m_refusedPassword) return t::wrongPassword();
            return std::nullopt;
        });
        connect(m_password, &AppTextField::submitted, this, [this] { submit(); });
    }
    scroll->setWidget(body);
    outer->addWidget(scroll);

    // The buttons go into the outer layout, not the scrolled body, so they stay in reach when the
    // form has to scroll.
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(24, 8, 24, 24);
    buttons->addStretch();
    m_cancel = new AppButton(texts::shared::cancel(), this);
    m_cancel->setVariant(AppButton::Variant::text);
    m_cancel->setAction([this] {
        if (auto* route = OverlayRoute::of(this)) route->finish({});
    });
    m_confirm = new AppButton(t::confirm(), this);
    m_confirm->setAction([this] { submit(); });
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    outer->addLayout(buttons);
    setMinimumWidth(360);
}

void BackupPasswordDialog::submit() {
    // Enter in the field also leads here, not just the button, so the button's loading state alone
    // would not stop a second check.
    if (m_checking || !AppTextField::validateAll(this)) return;
    // Exactly as typed: a password may begin or end with a blank.
    if (m_check) return checkThenClose(m_password->text());
    if (auto* route = OverlayRoute::of(this)) route->finish(m_password->text());
}

void BackupPasswordDialog::checkThenClose(const QString& password) {
    m_checking = true;
    m_confirm->setLoading(true);
    QFuture<void> checked;
    // A check that throws before it gives a future becomes a failed future, so the handler below
    // deals with both. Without this m_checking would stay true and submit() would do nothing from
    // then on.
    try {
        checked = m_check(password);
    } catch (...) {
        checked = QtFuture::makeExceptionalFuture<void>(std::current_exception());
    }
    whenDone(checked, this, [this, password](QFuture<void>& done) {
        m_checking = false;
        m_confirm->setLoading(false);
        try {
            // The future is already finished, so this does not block; it is called to rethrow the
            // check's failure.
            done.waitForFinished();
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            if (backupProblemOf(error) == BackupProblem::wrongPassword) {
                // The file stays chosen and the dialog open: the user tries again.
                m_refusedPassword = password;
                // Needs m_refusedPassword set first, because the validator compares the field with
                // it to show the error. Text edited during the check no longer matches and is not
                // called wrong.
                m_password->validate();
                m_password->lineEdit()->selectAll();
                m_password->setFocus(Qt::OtherFocusReason);
                return;
            }
            // Copied to a local because finishing the route may destroy the dialog and its members
            // before the callback is called.
            const Refused refused = m_refused;
            if (auto* route = OverlayRoute::of(this)) route->finish({});
            if (refused) refused(error);
            return;
        }
        // Answers with the password that was checked, not the field's present text, which may have
        // changed meanwhile.
        if (auto* route = OverlayRoute::of(this)) route->finish(password);
    });
}

}  // namespace borvik

#include "moc_backup_password_dialog.cpp"
