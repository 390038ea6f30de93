#pragma once

#include "data/local/pin_store.h"

#include <QTimer>
#include <QWidget>

class QLabel;

namespace borvik {

class AppButton;
class AppTextField;
class CustomerAvatar;
class ProviderContainer;

/**
 * The PIN entry over the locked program: the signed-in user, the PIN field,
 * "Unlock" and the log-out that is the way out of a forgotten PIN. Five wrong
 * PINs start a countdown during which the field and the button are disabled.
 */
class LockScreen : public QWidget {
    Q_OBJECT
public:
    explicit LockScreen(ProviderContainer& container, QWidget* parent = nullptr);

    AppTextField* pinField() const { return m_pin; }
    AppButton* unlockButton() const { return m_unlock; }
    AppButton* logOutButton() const { return m_logOut; }
    QString errorText() const;
    int secondsLeft() const { return m_secondsLeft; }

    // Unlocks with the field's text, trimmed (the button and Enter).
    void submit();
    // One second of the lock-out countdown (the timer calls it every second).
    void countdownTick();

private:
    void showVerdict(const PinVerdict& verdict);
    void startCountdown(qint64 waitMs);
    void setError(const QString& error);
    void confirmLogOut();
    void retranslate();
    // The signed-in user's avatar and full name, or the product's name.
    void showUser();

    ProviderContainer& m_container;
    CustomerAvatar* m_avatar;
    QLabel* m_name;
    QLabel* m_product;
    AppTextField* m_pin;
    AppButton* m_unlock;
    AppButton* m_logOut;
    QTimer m_countdown;
    int m_secondsLeft = 0;
    int m_attemptsLeft = 0;
    // One check at a time: Enter pressed again while the keyring answers is not a second guess.
    bool m_checking = false;
};

}  // namespace borvik
