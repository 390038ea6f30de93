#include "startup/app_composition.h"

#include "core/desktop/desktop_shell.h"
#include "core/router/router_provider.h"
#include "core/state/engine_context_provider.h"
#include "core/state/uncaught_errors.h"
#include "features/audit/audit_feature.h"
#include "features/auth/auth_feature.h"
#include "features/auth/session_providers.h"
#include "features/backup/backup_actions.h"
#include "features/backup/backup_feature.h"
#include "features/cash/cash_feature.h"
#include "features/home/home_feature.h"
#include "features/ledger/ledger_feature.h"
#include "features/more/more_feature.h"
#include "features/onboarding/onboarding_feature.h"
#include "features/onboarding/onboarding_providers.h"
#include "features/personal/personal_feature.h"
#include "features/quotes/presentation/quote_card.h"
#include "features/reminders/presentation/notifications_bell.h"
#include "features/reminders/presentation/reminder_gates.h"
#include "features/reminders/reminders_feature.h"
#include "features/reports/reports_feature.h"
#include "features/security/presentation/lock_gate.h"
#include "features/security/security_feature.h"
#include "features/settings/desktop_providers.h"
#include "features/settings/settings_feature.h"
#include "features/shell/app_gates.h"
#include "features/shell/shell_actions.h"
#include "features/shell/shell_feature.h"
#include "features/sync/presentation/sync_widgets.h"
#include "features/sync/sync_feature.h"
#include "features/sync/sync_providers.h"
#include "features/upcoming/upcoming_feature.h"
#include "features/voice/presentation/voice_entry.h"
#include "features/voice/voice_feature.h"
#include "shared/registry/feature_registry.h"

namespace borvik {

namespace {

// A restore keeps the sync engine away from the database it replaces, and
// pulls everything again once the new file is in place.
class SyncControllerHold final : public RestoreSyncHold {
public:
    explicit SyncControllerHold(std::shared_ptr<SyncController> sync) : m_sync(std::move(sync)) {}
    QFuture<void> hold() override { return m_sync->hold(); }
    void release() override { m_sync->release(); }
    QFuture<void> fullReload() override {
        // The run ends in an outcome that the sync status shows; only a
        // fault of the run itself arrives here.
        return m_sync->fullReload().then([](QFuture<SyncOutcome> run) {
            try {
                run.waitForFinished();
            } catch (...) {
                reportUncaughtAt(std::current_exception(), QStringLiteral("reload after restore"));
            }
        });
    }

private:
    std::shared_ptr<SyncController> m_sync;
};

}  // namespace

std::shared_ptr<FeatureRegistry> appFeatures() {
    auto features = std::make_shared<FeatureRegistry>();
    // Pages outside the shell keep this order in the router's table; the
    // shell's destinations and the rows take the places they ask for.
    registerShell(*features);
    registerOnboarding(*features);
    registerAuth(*features);
    registerHome(*features);
    registerLedger(*features);
    registerCash(*features);
    registerUpcoming(*features);
    registerPersonal(*features);
    registerReminders(*features);
    registerVoice(*features);
    registerMore(*features);
    registerReports(*features);
    registerSettings(*features);
    registerAudit(*features);
    registerSync(*features);
    registerSecurity(*features);
    registerBackup(*features);
    return features;
}

std::vector<ProviderOverride> bindFeatures(std::shared_ptr<FeatureRegistry> features) {
    std::vector<ProviderOverride> overrides = features->bindings();
    overrides.push_back(overrideWithValue(featureRegistryProvider, std::move(features)));
    overrides.push_back(overrideWith(routeTableProvider, [](Ref& ref) {
        return std::make_shared<RouteTable>(ref.watch(featureRegistryProvider)->routes());
    }));
    return overrides;
}

std::vector<ProviderOverride> appComposition(EngineContext* context) {
    std::vector<ProviderOverride> overrides = bindFeatures(appFeatures());
    overrides.insert(overrides.end(), {
        bindEngineContext(context),
        overrideWith(routerAuthGateProvider,
                     [](Ref& ref) {
                         return std::make_shared<AuthGate>(authGateOf(ref.watch(authControllerProvider)->state()));
                     }),
        overrideWith(routerOnboardingSeenProvider,
                     [](Ref& ref) {
                         // A flag that could not be read lets the user through
                         // rather than showing the introduction on every start.
                         const AsyncValue<bool>& state = ref.watch(onboardingSeenProvider)->state();
                         return std::make_shared<std::optional<bool>>(state.hasError() ? std::optional<bool>(true)
                                                                                       : state.value());
                     }),
        overrideWith(desktopCloseToTrayProvider,
                     [](Ref& ref) { return std::make_shared<bool>(ref.watch(closeToTrayProvider)->state()); }),
        overrideWith(appGatesProvider,
                     [](Ref&) {
                         auto gates = std::make_shared<AppGates>();
                         gates->quoteSplash = [](ProviderContainer& container, QWidget* child) {
                             return new QuoteSplashGate(container, child);
                         };
                         gates->reminderBoot = [](ProviderContainer& container, QWidget* child) {
                             return new ReminderBoot(container, child);
                         };
                         gates->lock = [](ProviderContainer& container, QWidget* child) {
                             return new LockGate(container, child);
                         };
                         return gates;
                     }),
        overrideWith(shellHooksProvider,
                     [](Ref&) {
                         auto hooks = std::make_shared<ShellHooks>();
                         // The sync controller starts with the shell, which starts
                         // the automatic sync; its badge sits in the shell's header,
                         // before the bell.
                         hooks->onFirstBuild = [](ProviderContainer& container) {
                             container.read(syncControllerProvider);
                         };
                         hooks->headerBadges = {
                             [](ProviderContainer& container) -> QWidget* { return new SyncIndicator(container); },
                             [](ProviderContainer& container) -> QWidget* { return new NotificationsBell(container); },
                         };
                         // Reminders kept current, and today's shown once, while the shell lives.
                         hooks->reminderScheduler = [](ProviderContainer& container, QWidget* child) {
                             return new ReminderScheduler(container, child);
                         };
                         return hooks;
                     }),
        overrideWith(restoreSyncHoldProvider,
                     [](Ref& ref) -> std::shared_ptr<RestoreSyncHold> {
                         return std::make_shared<SyncControllerHold>(ref.watch(syncControllerProvider));
                     }),
        overrideWith(shellActionsProvider,
                     [](Ref&) {
                         auto actions = std::make_shared<ShellActions>(ledgerShellActions());
                         actions->voiceEntry = [](QWidget* anchor, ProviderContainer& container) {
                             startVoiceEntry(anchor, container);
                         };
                         return actions;
                     }),
    });
    return overrides;
}

}  // namespace borvik
