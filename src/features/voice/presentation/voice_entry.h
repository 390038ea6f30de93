#pragma once

#include "core/state/provider.h"
#include "features/voice/voice_command.h"
#include "shared/widgets/form_sheet.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QToolButton>

#include <optional>

class QLabel;

namespace borvik {

class AppButton;
class AppTextField;
class SpeechRecognition;

// The platform's speech recogniser, or none where the platform has none.
extern const Provider<SpeechRecognition> speechRecognitionProvider;

/**
 * One phrase, then the form it asks for: the phrase is heard (or typed,
 * where no recogniser exists), parsed, its name matched against the shop's
 * customers, and the debt, payment or customer form opens prefilled. Voice
 * entry writes nothing itself: the user saves the form.
 *
 * @code
 *   startVoiceEntry(this, container);
 * @endcode
 */
QFuture<void> startVoiceEntry(QWidget* anchor, ProviderContainer& container);
// The flow from a phrase on: what the sheet's "Continue" runs.
QFuture<void> continueVoiceEntry(QWidget* anchor, ProviderContainer& container, const QString& phrase);

// The preview of what a phrase was understood as: intent · for a debt its
// kind · the customer the name fits among `names` (id to full name), or that
// one is to be chosen, or a new one · amount · for a debt its due date · phone.
QString understoodText(const VoiceCommand& command, const QHash<QString, QString>& names);

// The listening sheet: the microphone where a recogniser answers, else a
// plain text field; gives the phrase on "Continue".
class ListenSheet : public FormSheet {
    Q_OBJECT
public:
    enum class Availability { preparing, available, unavailable };

    static QFuture<std::optional<QString>> show(QWidget* anchor, ProviderContainer& container);
    explicit ListenSheet(ProviderContainer& container, QWidget* parent = nullptr);
    ~ListenSheet() override;

    Availability availability() const { return m_available; }
    bool isListening() const { return m_listening; }
    AppTextField* phraseField() const { return m_phrase; }
    AppButton* continueButton() const { return m_continue; }
    QLabel* statusLine() const { return m_status; }
    QLabel* preview() const { return m_preview; }
    QToolButton* microphone() const { return m_mic; }
    void toggle();

private:
    void setAvailability(bool available);
    SheetHandle* m_handle;
    void listen();
    void refresh();

    ProviderContainer& m_container;
    QPointer<SpeechRecognition> m_speech;
    Availability m_available = Availability::preparing;
    bool m_listening = false;
    QToolButton* m_mic;
    QLabel* m_status;
    AppTextField* m_phrase;
    QLabel* m_preview;
    AppButton* m_continue;
};

// What the choice of customers gave: a customer, or none for a new one.
struct CustomerChoice {
    std::optional<QString> customerId;
};

// A name that fits nobody: the shop's nearest names to pick from, or a new
// customer by that name. Dismissed, it gives nothing.
class CustomerChoiceSheet : public FormSheet {
    Q_OBJECT
public:
    // `candidates`: customer id and full name, nearest first.
    static QFuture<std::optional<CustomerChoice>> show(QWidget* anchor, const QString& spokenName,
                                                       const QString& newName,
                                                       const QList<QPair<QString, QString>>& candidates);
    CustomerChoiceSheet(const QString& spokenName, const QString& newName,
                        const QList<QPair<QString, QString>>& candidates, QWidget* parent = nullptr);

    const QList<AppButton*>& customerButtons() const { return m_customers; }
    AppButton* newCustomerButton() const { return m_newCustomer; }

private:
    QList<AppButton*> m_customers;
    AppButton* m_newCustomer;
};

// "By voice": an icon button with its tooltip (compact) or a labelled
// button with the microphone; either runs voice entry. Where the platform
// has no recogniser it is "Type a phrase", without the microphone.
QWidget* makeVoiceEntryButton(ProviderContainer& container, bool compact, QWidget* parent = nullptr);

}  // namespace borvik
