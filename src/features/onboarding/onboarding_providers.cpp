#include "features/onboarding/onboarding_providers.h"

#include "core/state/uncaught_errors.h"
#include "core/utils/async_step.h"
#include "features/root/preference_storage.h"

namespace borvik {

QFuture<void> OnboardingSeenController::markSeen() {
    m_markedSeen = true;
    setValue(true);
    try {
        return m_ref.container().read(preferenceStorageProvider)->write(QString::fromLatin1(kKey), QStringLiteral("1"));
    } catch (...) {
        return QtFuture::makeExceptionalFuture<void>(std::current_exception());
    }
}

const Provider<OnboardingSeenController> onboardingSeenProvider("onboardingSeen", [](Ref& ref) {
    auto storage = ref.watch(preferenceStorageProvider);
    auto controller = std::make_shared<OnboardingSeenController>(ref);
    OnboardingSeenController* raw = controller.get();
    // Bound to the controller, so this runs on the UI thread just before the
    // controller takes the value; markSeen may have answered in between.
    QFuture<bool> seen = thenOn(storage->read(QString::fromLatin1(OnboardingSeenController::kKey)), raw,
                                [raw](QFuture<std::optional<QString>> done) {
                                    if (raw->markedSeen()) return true;
                                    const std::optional<QString> stored = done.result();  // rethrows a failed read
                                    return stored && *stored == QLatin1String("1");
                                });
    controller->load(ref, seen);
    return controller;
});

}  // namespace borvik

#include "moc_onboarding_providers.cpp"
