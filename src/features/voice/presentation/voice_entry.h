#pragma once

#include "core/state/provider.h"
#include "features/voice/voice_command.h"
#include "shared/widgets/form_sheet.h"

#include <QFuture>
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

// The preview of what a phrase was understood as: intent · name · amount · phone.
QString understoodText(const VoiceCommand& command);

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

// "By voice": an icon button with its tooltip (compact) or a labelled
// button with the microphone; either runs voice entry.
QWidget* makeVoiceEntryButton(ProviderContainer& container, bool compact, QWidget* parent = nullptr);

}  // namespace borvik
