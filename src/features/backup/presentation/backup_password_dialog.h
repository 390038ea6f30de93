#pragma once

#include <QFuture>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>
#include <optional>

namespace borvik {

class AppButton;
class AppTextField;

// Asks for a backup's password. Making a backup (create) asks twice and
// wants at least 6 characters; restoring takes any text but none. A tap
// outside closes it without an answer.
// @code
//   thenOn(BackupPasswordDialog::show(this, true), this, [](std::optional<QString> password) { ... });
// @endcode
class BackupPasswordDialog : public QWidget {
    Q_OBJECT
public:
    // The password exactly as typed, or none when cancelled.
    static QFuture<std::optional<QString>> show(QWidget* anchor, bool create);

    // Opening a backup: `check` tries the typed password on the file before
    // the dialog closes with it. A wrong password is said under the field
    // and the dialog stays for another try; any other failure (the file is
    // no backup, another shop's) closes it without an answer and goes to
    // `refused`.
    using Check = std::function<QFuture<void>(const QString& password)>;
    using Refused = std::function<void(const std::exception_ptr& error)>;
    static QFuture<std::optional<QString>> showForRestore(QWidget* anchor, Check check, Refused refused);

    explicit BackupPasswordDialog(bool create, QWidget* parent = nullptr);

    AppTextField* passwordField() const { return m_password; }
    // Null in restore mode.
    AppTextField* repeatField() const { return m_repeat; }
    AppButton* confirmButton() const { return m_confirm; }
    AppButton* cancelButton() const { return m_cancel; }

    // Validates and, when every field passes, closes with the password.
    void submit();

private:
    void checkThenClose(const QString& password);

    Check m_check;
    Refused m_refused;
    bool m_checking = false;
    // The last password the file refused: the field says so until it changes.
    std::optional<QString> m_refusedPassword;
    AppTextField* m_password;
    AppTextField* m_repeat = nullptr;
    AppButton* m_confirm;
    AppButton* m_cancel;
};

}  // namespace borvik
