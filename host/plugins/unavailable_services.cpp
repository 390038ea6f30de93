/*
 * Answers biometric and speech requests at once with failure or an empty list, through futures
 * that are already finished when returned.
 */
#include "plugins/unavailable_services.h"

namespace borvik {

QFuture<bool> UnavailableBiometricPrompt::authenticate(const QString&) {
    return QtFuture::makeReadyFuture(false);
}

QFuture<bool> UnavailableSpeechRecognition::initialize() {
    return QtFuture::makeReadyFuture(false);
}

QFuture<QList<SpeechLocale>> UnavailableSpeechRecognition::locales() {
    return QtFuture::makeReadyFuture(QList<SpeechLocale>());
}

void UnavailableSpeechRecognition::listen(const SpeechListenOptions&) {
    // Both signals fire before listen() returns, the error first, so receivers must be connected
    // beforehand.
    Q_EMIT errorOccurred(QStringLiteral("speech recognition is not available"));
    Q_EMIT statusChanged(QStringLiteral("notListening"));
}

} // namespace borvik

#include "moc_unavailable_services.cpp"
