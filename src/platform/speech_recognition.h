#pragma once

#include "platform/platform_plugin.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>

namespace borvik {

struct SpeechLocale {
    QString id;    // e.g. "uz_UZ", "ru-RU"
    QString name;
};

struct SpeechListenOptions {
    QString localeId;                       // empty: the recogniser's default
    QStringList contextualPhrases;          // hints such as customer names
    bool partialResults = true;
    bool onDevice = false;
    std::chrono::milliseconds pauseFor{3000};
    std::chrono::milliseconds listenFor{20000};
};

// Speech to text. The desktop host has no recogniser: initialise() gives false.
class BORVIK_PLATFORM_EXPORT SpeechRecognition : public PlatformPlugin {
    Q_OBJECT
public:
    static constexpr char kName[] = "speech_recognition";
    using PlatformPlugin::PlatformPlugin;
    const char* kind() const final { return kName; }

    // True when the recogniser can be used.
    virtual QFuture<bool> initialize() = 0;
    virtual QFuture<QList<SpeechLocale>> locales() = 0;
    virtual void listen(const SpeechListenOptions& options) = 0;
    virtual void stop() = 0;
    virtual void cancel() = 0;
    virtual bool isListening() const = 0;

Q_SIGNALS:
    // The words recognised so far; `isFinal` on the last result of a session.
    void resultArrived(const QString& words, bool isFinal);
    // "listening", "notListening" or "done".
    void statusChanged(const QString& status);
    void errorOccurred(const QString& message);
};

} // namespace borvik
