#pragma once

#include "features/settings/presentation/logout_flow.h"

#include <QFuture>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

namespace borvik {

class AppButton;
class AppTextField;
class FrameTile;
class ProviderContainer;

// Asks for the password before the account is deleted, with the explanation
// that fits the role. Gives the password exactly as typed (also empty), or
// none when cancelled.
class DeleteAccountDialog : public QWidget {
    Q_OBJECT
public:
    static QFuture<std::optional<QString>> show(QWidget* anchor, bool owner);
    explicit DeleteAccountDialog(bool owner);

    QString explanation() const;
    AppTextField* passwordField() const { return m_password; }
    AppButton* deleteButton() const { return m_delete; }
    AppButton* cancelButton() const { return m_cancel; }

private:
    QLabel* m_explanation;
    AppTextField* m_password;
    AppButton* m_delete;
    AppButton* m_cancel;
};

/**
 * The whole deletion as the Settings row runs it: unsent changes are counted
 * first and, when there are any, the user is asked whether to lose them;
 * then the password; then the service deletes the account, and only then is
 * the local data wiped and the session ended. The result message shows over
 * the window, since the Settings page goes with the session. Completes with
 * whether the account was deleted.
 */
QFuture<bool> confirmAccountDeletion(QWidget* anchor, ProviderContainer& container,
                                     PendingCountSource pending = countPendingChanges);

// The last row of Settings.
FrameTile* makeDeleteAccountTile(ProviderContainer& container);

}  // namespace borvik
