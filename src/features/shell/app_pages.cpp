#include "features/shell/app_pages.h"

#include "core/router/app_router.h"
#include "core/router/page_registry.h"
#include "core/router/router_provider.h"
#include "core/state/root_providers.h"
#include "core/state/uncaught_errors.h"
#include "features/onboarding/onboarding_providers.h"
#include "features/onboarding/presentation/onboarding_screen.h"
#include "features/shell/splash_page.h"

#include <QPointer>

namespace borvik {

namespace {

// The onboarding flag as a holder: it watches the settings store, so a new
// database (a restored backup) reads the flag again.
class OnboardingSeenHolder : public StateNotifier {
public:
    explicit OnboardingSeenHolder(std::shared_ptr<SettingsStore> store)
        : m_store(std::move(store)),
          m_controller(OnboardingFlagStore{[s = m_store](const QString& key) { return s->read(key); },
                                           [s = m_store](const QString& key, const QString& value) {
                                               return s->write(key, value);
                                           }}) {
        connect(&m_controller, &OnboardingSeenController::changed, this, &StateNotifier::changed);
    }
    OnboardingSeenController* controller() { return &m_controller; }

private:
    std::shared_ptr<SettingsStore> m_store;
    OnboardingSeenController m_controller;
};

const Provider<OnboardingSeenHolder> onboardingSeenProvider("onboardingSeen", [](Ref& ref) {
    return std::make_shared<OnboardingSeenHolder>(ref.watch(settingsStoreProvider));
});

}  // namespace

void registerOnboardingFlag() {
    setOnboardingFlagSource({&onboardingSeenProvider, [](ProviderContainer& container) -> std::optional<bool> {
                                 auto* controller = container.read(onboardingSeenProvider)->controller();
                                 if (controller->error()) {
                                     return std::nullopt;
                                 }
                                 return controller->value();
                             }});
}

void registerAppPages(PageRegistry& registry) {
    registry.add(QStringLiteral("splash"), [](const PageContext&) { return new SplashPage; });
    registry.add(QStringLiteral("onboarding"), [](const PageContext& page) {
        auto holder = page.container.read(onboardingSeenProvider);
        QPointer<AppRouter> router = &page.router;
        auto* screen = new OnboardingScreen(
            holder->controller(),
            [router](const QString& routeName) {
                if (router) {
                    router->goNamed(routeName);
                }
            },
            [](const std::exception_ptr& error) { reportUncaughtAt(error, QStringLiteral("onboarding")); });
        // The screen uses the controller: the connection's copy keeps it alive as long as the screen.
        QObject::connect(screen, &QObject::destroyed, [holder] {});
        return screen;
    });
}

}  // namespace borvik
