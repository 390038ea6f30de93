/*
 * Produces the list of provider overrides that the app's container is made from. One registry is
 * filled by the features, bindFeatures turns it into the first overrides, and appComposition
 * appends those that link one feature to another. Most entries are factories, so building the list
 * creates no gate or page; that happens when a holder is read or a stored function is called. The
 * factories that depend on other holders watch them through ref. Two helpers serve the sync links:
 * one opens the page behind a refused record, the other lets a restore pause syncing.
 */
#include "startup/app_composition.h"

#include <QPointer>

#include <nlohmann/json.hpp>

#include "core/desktop/desktop_shell.h"
#include "core/router/router_provider.h"
#include "core/state/engine_context_provider.h"
#include "core/state/uncaught_errors.h"
#include "core/utils/async_step.h"
#include "features/account/account_feature.h"
#include "features/audit/audit_feature.h"
#include "features/auth/auth_feature.h"
#include "features/auth/session_providers.h"
#include "features/backup/backup_actions.h"
#include "features/backup/backup_feature.h"
#include "features/calendar/calendar_feature.h"
#include "features/cash/cash_feature.h"
#include "features/home/home_feature.h"
#include "features/ledger/ledger_feature.h"
#include "features/ledger/ledger_providers.h"
#include "features/ledger/presentation/customer_detail_view.h"
#include "features/more/more_feature.h"
#include "features/onboarding/onboarding_feature.h"
#include "features/onboarding/onboarding_providers.h"
#include "features/personal/personal_feature.h"
#include "features/photos/photos_feature.h"
#include "features/photos/presentation/photo_widgets.h"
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
#include "features/staff/staff_feature.h"
#include "features/sync/sync_feature.h"
#include "features/sync/sync_providers.h"
#include "features/voice/presentation/voice_entry.h"
#include "features/voice/voice_feature.h"
#include "shared/registry/feature_registry.h"

namespace borvik {

namespace {

// A refused customer, debt, payment, goods line or instalment opens its
// customer's page, where the owner corrects it and saves it again.
SyncRecordOpener refusedRecordOpener() {
    // The payload and the table name decide which customer is meant; the lookups then run
    // asynchronously, so the page opens after this function has returned.
    return {[](QWidget* anchor, ProviderContainer& container, const SyncQueueRow& entry) {
        // With exceptions switched off, malformed text gives a discarded value instead of a throw.
        // That value is not an object, so field() answers with an empty string.
        const nlohmann::json payload = nlohmann::json::parse(entry.payload.toStdString(), nullptr, false);
        // Reads one string from the payload's "data" object: {"data":{"customer_id":"c1"}} gives
        // "c1" for customer_id, and a missing key or a number gives an empty string. It holds
        // payload by reference, so call it before this function returns and not from a
        // continuation.
        const auto field = [&](const char* key) -> QString {
            if (!payload.is_object() || !payload.contains("data") || !payload["data"].is_object()) return {};
            const auto found = payload["data"].find(key);
            return found != payload["data"].end() && found->is_string() ? QString::fromStdString(found->get<std::string>())
                                                                         : QString();
        };
        const QString table = entry.tableName_;
        // The page that asked may close while a lookup runs; the guard then turns null. The
        // container is captured by plain reference and has to outlive the lookups.
        QPointer<QWidget> guard = anchor;
        // Captures its own copies of the guard and the container reference, so the debt lookup
        // below can keep it and call it later.
        const auto openCustomer = [guard, &container](const QString& customerId) {
            // An empty id means the payload named no customer, and no lookup is started.
            if (customerId.isEmpty()) return;
            thenOn(container.read(customerRepositoryProvider)->findById(customerId), guard,
                   [guard, &container, customerId](QFuture<std::optional<Customer>> found) {
                       try {
                           // result() rethrows a failed lookup, which the catch below reports. A
                           // customer that was not found, or an anchor already gone, opens
                           // nothing.
                           if (const std::optional<Customer> customer = found.result(); customer && guard) {
                               openCustomerPage(guard, container, customerId, customer->fullName);
                           }
                       } catch (...) {
                           reportUncaughtAt(std::current_exception(), QStringLiteral("refused record"));
                       }
                   });
        };
        // The table tells how far the record is from its customer: it is the customer, it names
        // the customer, or it names a debt that does. A table outside these three cases opens
        // nothing.
        if (table == QLatin1String("customers")) {
            openCustomer(entry.entityId);
        } else if (table == QLatin1String("debts") || table == QLatin1String("payments")) {
            openCustomer(field("customer_id"));
        } else if (table == QLatin1String("debt_items") || table == QLatin1String("debt_installments")) {
            // Goods lines and instalments carry a debt_id and no customer is read from them, so
            // this takes two lookups: first the debt, then the customer that the debt names.
            thenOn(container.read(debtRepositoryProvider)->findById(field("debt_id")), guard,
                   [openCustomer](QFuture<std::optional<Debt>> found) {
                       try {
                           if (const std::optional<Debt> debt = found.result()) openCustomer(debt->customerId);
                       } catch (...) {
                           // Handled here because the future that thenOn returns is dropped, so no
                           // caller would hear of the failure.
                           reportUncaughtAt(std::current_exception(), QStringLiteral("refused record"));
                       }
                   });
        }
    }};
}

// A restore keeps the sync engine away from the database it replaces, and
// pulls everything again once the new file is in place.
class SyncControllerHold final : public RestoreSyncHold {
public:
    // Shares ownership of the controller, which keeps it alive for as long as a restore may still
    // call release() or fullReload().
    explicit SyncControllerHold(std::shared_ptr<SyncController> sync) : m_sync(std::move(sync)) {}
    QFuture<void> hold() override { return m_sync->hold(); }
    void release() override { m_sync->release(); }
    QFuture<void> fullReload() override {
        // The run ends in an outcome that the sync status shows; only a
        // fault of the run itself arrives here.
        return andThen(m_sync->fullReload(), [](QFuture<SyncOutcome> run) {
            // waitForFinished() does not block here, as the run has already ended; it is called to
            // rethrow a stored exception. Once that is reported, the returned future completes
            // normally, so a failed reload does not surface as a failed restore.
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
    // Each call adds to the same registry, and it is returned after the last one, so bindFeatures
    // sees the complete set.
    registerOnboarding(*features);
    registerAuth(*features);
    registerHome(*features);
    registerLedger(*features);
    registerCash(*features);
    registerCalendar(*features);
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
    registerStaff(*features);
    registerAccount(*features);
    registerPhotos(*features);
    return features;
}

std::vector<ProviderOverride> bindFeatures(std::shared_ptr<FeatureRegistry> features) {
    // Must come before the next line, which moves the pointer away and leaves features null.
    std::vector<ProviderOverride> overrides = features->bindings();
    overrides.push_back(overrideWithValue(featureRegistryProvider, std::move(features)));
    // Takes the registry from its holder instead of capturing it, so the routes come from
    // whichever registry the container is bound to.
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
                         // Reduces the session's state to the gate value the router works with;
                         // watching the controller has it computed anew when the session changes.
                         return std::make_shared<AuthGate>(authGateOf(ref.watch(authControllerProvider)->state()));
                     }),
        overrideWith(routerOnboardingSeenProvider,
                     [](Ref& ref) {
                         // A flag that could not be read lets the user through
                         // rather than showing the introduction on every start.
                         const AsyncValue<bool>& state = ref.watch(onboardingSeenProvider)->state();
                         // A read error gives true, and a flag read as false stays false. Both
                         // branches are optionals, so a state without an error is passed on as it
                         // is.
                         return std::make_shared<std::optional<bool>>(state.hasError() ? std::optional<bool>(true)
                                                                                       : state.value());
                     }),
        overrideWith(desktopCloseToTrayProvider,
                     [](Ref& ref) { return std::make_shared<bool>(ref.watch(closeToTrayProvider)->state()); }),
        overrideWith(appGatesProvider,
                     [](Ref&) {
                         // The gates are stored as functions, because the container and the child
                         // they wrap are known only when the widget tree is built. Each returns a
                         // new widget around the child it is given.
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
                         gates->background = [](ProviderContainer& container, QWidget* child) {
                             return new BackgroundLayer(container, child);
                         };
                         return gates;
                     }),
        overrideWith(shellHooksProvider,
                     [](Ref&) {
                         auto hooks = std::make_shared<ShellHooks>();
                         // The sync controller starts with the shell, which starts
                         // the automatic sync.
                         hooks->onFirstBuild = [](ProviderContainer& container) {
                             // The value is dropped on purpose: reading the holder is what builds
                             // the controller.
                             container.read(syncControllerProvider);
                         };
                         // Unlike the scheduler below, the bell wraps no child; it is a widget of
                         // its own for the shell to place.
                         hooks->notificationsBell = [](ProviderContainer& container) -> QWidget* {
                             return new NotificationsBell(container);
                         };
                         // Reminders kept current, and today's shown once, while the shell lives.
                         hooks->reminderScheduler = [](ProviderContainer& container, QWidget* child) {
                             return new ReminderScheduler(container, child);
                         };
                         return hooks;
                     }),
        overrideWith(syncRecordOpenerProvider, [](Ref&) { return std::make_shared<SyncRecordOpener>(refusedRecordOpener()); }),
        overrideWith(restoreSyncHoldProvider,
                     [](Ref& ref) -> std::shared_ptr<RestoreSyncHold> {
                         // Watches the same holder that onFirstBuild reads, so a restore holds the
                         // controller the shell started and not a second one.
                         return std::make_shared<SyncControllerHold>(ref.watch(syncControllerProvider));
                     }),
        overrideWith(shellActionsProvider,
                     [](Ref&) {
                         // Starts from the ledger's own actions and adds the voice entry to them;
                         // a fresh ShellActions here would lose the ledger's.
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
