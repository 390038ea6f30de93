#pragma once

#include "core/state/provider.h"
#include "domain/entities/customer.h"
#include "domain/entities/debt.h"
#include "domain/entities/reminder.h"
#include "shared/widgets/form_sheet.h"

#include <QFuture>
#include <QMap>
#include <QUrl>

#include <functional>
#include <optional>

class QLabel;
class QPlainTextEdit;

namespace borvik {

class AppButton;

// How a message's link leaves the app: true when a program took it. The
// desktop's URL launcher by default; tests bind their own.
using MessageLinkOpener = std::function<bool(const QUrl&)>;
extern const Provider<MessageLinkOpener> messageLinkOpenerProvider;

/**
 * A reminder message to one customer, filled from the shop's template and
 * editable, sent by Telegram, SMS or WhatsApp, or copied. Every message that
 * leaves is logged once; a link no program opens is reported and not logged.
 *
 * @code
 *   MessageSheet::show(this, container, customer, debt);              // from a reminder
 *   MessageSheet::show(this, container, customer, std::nullopt, owed); // from the customer page
 * @endcode
 */
class MessageSheet : public FormSheet {
    Q_OBJECT
public:
    static QFuture<std::optional<bool>> show(QWidget* anchor, ProviderContainer& container, const Customer& customer,
                                             const std::optional<Debt>& debt = std::nullopt, qint64 balance = 0);

    MessageSheet(ProviderContainer& container, const Customer& customer, const std::optional<Debt>& debt,
                 qint64 balance, QWidget* parent = nullptr);

    QPlainTextEdit* textEdit() const { return m_text; }
    AppButton* button(MessageChannel channel) const { return m_buttons.value(channel); }
    void send(MessageChannel channel);

private:
    void fillOnce();
    void setSending(bool sending);

    ProviderContainer& m_container;
    Customer m_customer;
    std::optional<Debt> m_debt;
    qint64 m_balance;
    QPlainTextEdit* m_text;
    QMap<MessageChannel, AppButton*> m_buttons;
    bool m_filled = false;
    bool m_sending = false;
};

// The shop's message template: edited, reset to the built-in one, saved.
class MessageTemplateSheet : public FormSheet {
    Q_OBJECT
public:
    static QFuture<std::optional<bool>> show(QWidget* anchor, ProviderContainer& container);

    explicit MessageTemplateSheet(ProviderContainer& container, QWidget* parent = nullptr);

    QPlainTextEdit* textEdit() const { return m_text; }
    AppButton* defaultButton() const { return m_default; }
    AppButton* saveButton() const { return m_save; }
    void save();

private:
    void fillOnce();

    ProviderContainer& m_container;
    QPlainTextEdit* m_text;
    AppButton* m_default;
    AppButton* m_save;
    bool m_filled = false;
};

}  // namespace borvik
