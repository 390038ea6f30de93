#pragma once

#include "data/remote/management_api.h"

#include <QFuture>
#include <QWidget>

#include <optional>

class QLabel;

namespace borvik {

class AppButton;
class FrameTile;
class ProviderContainer;

/**
 * Asks the service for a link code for the shop (no customer) or for one
 * customer and shows it in a dialog; completes when the dialog closes, or at
 * once when the request failed (its error shown over `anchor`, no dialog).
 */
QFuture<void> showTelegramLink(QWidget* anchor, ProviderContainer& container,
                               const std::optional<QString>& customerId = std::nullopt);

// The dialog's content: the code, the hint line and the buttons the answer
// allows ("Copy link" with a deep link, "Open bot" with one and no customer, "Close").
class TelegramLinkDialog : public QWidget {
    Q_OBJECT
public:
    TelegramLinkDialog(ProviderContainer& container, TelegramLinkCode code, bool forCustomer);

    AppButton* copyButton() const { return m_copy; }
    AppButton* openButton() const { return m_open; }
    AppButton* closeButton() const { return m_close; }
    QString hint() const;
    // The deep link as shown; empty when the service gave none.
    QString link() const;

private:
    ProviderContainer& m_container;
    TelegramLinkCode m_code;
    AppButton* m_copy = nullptr;
    AppButton* m_open = nullptr;
    AppButton* m_close;
    QLabel* m_hint;
    QLabel* m_link = nullptr;
};

// The Settings row that connects the shop's bot.
FrameTile* makeTelegramSettingsTile(ProviderContainer& container);

}  // namespace borvik
