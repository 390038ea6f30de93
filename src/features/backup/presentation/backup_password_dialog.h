#pragma once

#include <QFuture>
#include <QString>
#include <QWidget>

#include <optional>

namespace borvik {

class AppButton;
class AppTextField;

// Asks for a backup's password. Making a backup (create) asks twice and
// wants at least 6 characters; restoring takes any text. A tap outside
// closes it without an answer.
// @code
//   thenOn(BackupPasswordDialog::show(this, true), this, [](std::optional<QString> password) { ... });
// @endcode
class BackupPasswordDialog : public QWidget {
    Q_OBJECT
public:
    // The password exactly as typed, or none when cancelled.
    static QFuture<std::optional<QString>> show(QWidget* anchor, bool create);

    explicit BackupPasswordDialog(bool create, QWidget* parent = nullptr);

    AppTextField* passwordField() const { return m_password; }
    // Null in restore mode.
    AppTextField* repeatField() const { return m_repeat; }
    AppButton* confirmButton() const { return m_confirm; }
    AppButton* cancelButton() const { return m_cancel; }

    // Validates and, when every field passes, closes with the password.
    void submit();

private:
    AppTextField* m_password;
    AppTextField* m_repeat = nullptr;
    AppButton* m_confirm;
    AppButton* m_cancel;
};

}  // namespace borvik
