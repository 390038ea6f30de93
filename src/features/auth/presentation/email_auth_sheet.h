#pragma once

#include "domain/entities/ledger_enums.h"
#include "shared/widgets/form_sheet.h"

#include <QFuture>

#include <optional>

class QLabel;

namespace borvik {

class AppButton;
class AppTextField;
class ProviderContainer;

/**
 * The email-code sheet: sign in by a code, reset a forgotten password, or
 * attach an email to the signed-in account. Two steps: the email with "Send
 * code", then the code (and for a reset the new password) with "Confirm".
 * Failures stay in the sheet as a line in the error colour.
 *
 * @code
 * EmailAuthSheet::show(this, container, EmailCodePurpose::login);
 * @endcode
 */
class EmailAuthSheet : public FormSheet {
    Q_OBJECT
public:
    // True once the flow was confirmed; none when the sheet was dismissed.
    static QFuture<std::optional<bool>> show(QWidget* anchor, ProviderContainer& container, EmailCodePurpose purpose,
                                             const std::optional<QString>& initialEmail = std::nullopt);

    EmailAuthSheet(ProviderContainer& container, EmailCodePurpose purpose, const std::optional<QString>& initialEmail,
                   QWidget* parent = nullptr);

    bool codeSent() const { return m_codeSent; }
    bool busy() const { return m_busy; }
    QString errorText() const;

    // The main button: "Send code", or "Confirm" once the code is sent.
    void runMain();
    // Back to the email step.
    void changeEmail();

    // The text shown for a failure of the flow.
    static QString explain(const std::exception_ptr& error);

private:
    void run(std::function<QFuture<void>()> action, std::function<void()> onSuccess);
    void refresh();

    ProviderContainer& m_container;
    EmailCodePurpose m_purpose;
    bool m_codeSent = false;
    bool m_busy = false;
    AppTextField* m_email;
    QLabel* m_sentLine;
    AppTextField* m_code;
    AppTextField* m_newPassword;
    QLabel* m_error;
    AppButton* m_main;
    AppButton* m_back;
};

}  // namespace borvik
