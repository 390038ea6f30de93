#pragma once

#include "core/state/provider.h"

#include <QFuture>
#include <QString>

namespace borvik {

// Whether the first-run introduction was left ("pref_onboarding_seen" is
// "1"): loading until the first read ends; a failed read is retried by the
// container and then held as the error (the router counts that as seen).
// The holder watches the preference storage, so a new database reads the
// flag again.
class OnboardingSeenController : public AsyncController<bool> {
    Q_OBJECT
public:
    static constexpr const char* kKey = "pref_onboarding_seen";

    explicit OnboardingSeenController(Ref ref) : m_ref(std::move(ref)) {}

    // The state turns true at once; the future ends when "1" is written and
    // carries the write's failure.
    QFuture<void> markSeen();

    // A read that ends after markSeen must not undo it.
    bool markedSeen() const { return m_markedSeen; }

private:
    Ref m_ref;
    bool m_markedSeen = false;
};

extern const Provider<OnboardingSeenController> onboardingSeenProvider;

}  // namespace borvik
