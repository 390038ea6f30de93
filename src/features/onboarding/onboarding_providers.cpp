#include "features/onboarding/onboarding_providers.h"

#include "core/router/app_router.h"
#include "core/router/page_registry.h"
#include "core/state/uncaught_errors.h"
#include "features/onboarding/presentation/onboarding_screen.h"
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
    QFuture<bool> seen = storage->read(QString::fromLatin1(OnboardingSeenController::kKey))
                             .then(raw, [raw](QFuture<std::optional<QString>> done) {
                                 if (raw->markedSeen()) return true;
                                 const std::optional<QString> stored = done.result();  // rethrows a failed read
                                 return stored && *stored == QLatin1String("1");
                             });
    controller->load(ref, seen);
    return controller;
});

void registerOnboarding(PageRegistry& registry) {
    registry.add(QStringLiteral("onboarding"), [](const PageContext& page) -> QWidget* {
        ProviderContainer* container = &page.container;
        AppRouter* router = &page.router;
        return new OnboardingScreen(
            [container] { return container->read(onboardingSeenProvider)->markSeen(); },
            [router](const QString& routeName) { router->goNamed(routeName); },
            [](const std::exception_ptr& error) { reportUncaughtAt(error, QStringLiteral("onboarding finish")); });
    });
}

}  // namespace borvik
