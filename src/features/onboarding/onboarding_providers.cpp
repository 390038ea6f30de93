#include "features/onboarding/onboarding_providers.h"

#include <QPromise>

namespace borvik {

OnboardingSeenController::OnboardingSeenController(OnboardingFlagStore store, QObject* parent)
    : QObject(parent), m_store(std::move(store)) {
    QFuture<std::optional<QString>> reading;
    try {
        reading = m_store.read(QString::fromLatin1(kKey));
    } catch (...) {
        m_loading = false;
        m_error = std::current_exception();
        return;
    }
    reading.then(this, [this](QFuture<std::optional<QString>> done) {
        // markSeen may have answered already; the read must not undo it.
        if (!m_loading) return;
        m_loading = false;
        try {
            const std::optional<QString> stored = done.result();
            m_value = stored && *stored == QLatin1String("1");
        } catch (...) {
            m_error = std::current_exception();
        }
        Q_EMIT changed();
    });
}

QFuture<void> OnboardingSeenController::markSeen() {
    const bool wasSeen = m_value == true && !m_loading && !m_error;
    m_loading = false;
    m_error = nullptr;
    m_value = true;
    if (!wasSeen) Q_EMIT changed();
    try {
        return m_store.write(QString::fromLatin1(kKey), QStringLiteral("1"));
    } catch (...) {
        // The caller learns of the failure through the future, like an asynchronous one.
        QPromise<void> failed;
        failed.start();
        failed.setException(std::current_exception());
        failed.finish();
        return failed.future();
    }
}

}  // namespace borvik
