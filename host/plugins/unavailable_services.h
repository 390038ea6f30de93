#pragma once

#include "platform/biometric_prompt.h"
#include "platform/speech_recognition.h"

namespace borvik {

// The desktop has no biometric prompt the app may use.
class UnavailableBiometricPrompt final : public BiometricPrompt {
    Q_OBJECT
public:
    bool isAvailable() const override { return false; }
    QFuture<bool> authenticate(const QString& reason) override;
};

// No speech recogniser: initialisation fails, so voice entry falls back to typing.
class UnavailableSpeechRecognition final : public SpeechRecognition {
    Q_OBJECT
public:
    QFuture<bool> initialize() override;
    QFuture<QList<SpeechLocale>> locales() override;
    void listen(const SpeechListenOptions& options) override;
    void stop() override {}
    void cancel() override {}
    bool isListening() const override { return false; }
};

} // namespace borvik
