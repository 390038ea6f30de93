/*
 * Builds the sync engine for the current session and decides when it runs. syncServiceProvider
 * makes the engine; the two counts and the status derive from it and settle on 0 or a default
 * status when its service is null. SyncController listens to the engine, the heartbeat interval
 * and the pending count, and turns timers, connection changes and rises of the count into quiet
 * runs. User actions pass the same hold check, so hold() keeps both kinds from starting.
 */
#include "features/sync/sync_providers.h"

#include "core/state/engine_context_provider.h"
#include "core/state/uncaught_errors.h"
#include "data/remote/api_client.h"
#include "core/utils/async_step.h"
#include "data/remote/sync_api.h"
#include "features/auth/session_providers.h"
#include "features/root/root_providers.h"
#include "platform/connectivity.h"
#include "platform/plugin_registry.h"

#include <QCoreApplication>

namespace borvik {

namespace {

QString runningVersion() {
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QStringLiteral("unknown") : version;
}

QFuture<SyncOutcome> emptyOutcome() { return QtFuture::makeReadyFuture(SyncOutcome{}); }

}  // namespace

const Provider<SyncServiceRef> syncServiceProvider("syncService", [](Ref& ref) {
    const std::optional<Session> session = *ref.watch(currentSessionProvider);
    auto ref_ = std::make_shared<SyncServiceRef>();
    if (!session) return ref_;
    std::shared_ptr<AppDatabase> database = ref.watch(databaseProvider);
    std::shared_ptr<ApiClient> api = ref.watch(apiClientProvider);
    auto syncApi = std::make_shared<SyncApi>(api, runningVersion());
    // A run in flight finishes before its engine goes; its statuses stop at once.
    ref_->service = std::shared_ptr<SyncService>(
        new SyncService(syncApi, database, session->shop.id, session->user.id, session->user.role), [](SyncService* service) {
            service->dispose();
            if (std::optional<QFuture<SyncOutcome>> running = service->running()) {
                // The captured raw pointer stays valid because this deleter asks for deletion only
                // once the run has ended.
                thenOn(*running, service, [service](QFuture<SyncOutcome>) { service->deleteLater(); });
            } else {
                service->deleteLater();
            }
        });
    return ref_;
});

const Provider<SyncHeartbeat> syncHeartbeatProvider("syncHeartbeat", [](Ref&) {
    return std::make_shared<SyncHeartbeat>(SyncHeartbeat{std::chrono::seconds(120)});
});

namespace {

// A count the engine watches, as a holder that keeps its last value while
// the next is read.
std::shared_ptr<AsyncController<qint64>> followCount(Ref& ref, WatchPtr<qint64> (SyncService::*watchOf)() const) {
    auto controller = std::make_shared<AsyncController<qint64>>();
    std::shared_ptr<SyncService> service = ref.watch(syncServiceProvider)->service;
    if (!service) {
        controller->setValue(0);
        return controller;
    }
    std::optional<qint64> previous;
    // static_pointer_cast checks nothing at run time, so the snapshot has to be a qint64. With it,
    // a rebuild that last showed 3 is loading with 3 rather than with no value.
    if (auto snap = ref.previousSnapshot()) previous = *std::static_pointer_cast<qint64>(snap);
    controller->setState(AsyncValue<qint64>::loading(previous));
    std::shared_ptr<Watch<qint64>> watch(((*service).*watchOf)().release());
    AsyncController<qint64>* raw = controller.get();
    Watch<qint64>* source = watch.get();
    // A shared_ptr to the watch captured in its own connection would keep the watch alive for
    // good, hence raw pointers. The controller as context ends the connection when it is
    // destroyed.
    QObject::connect(source, &WatchBase::updated, raw, [raw, source] { raw->setValue(source->value()); });
    QObject::connect(source, &WatchBase::failed, raw, [raw, source] {
        // A failure keeps the last count beside the error, so a reader that had 3 can still show
        // 3.
        raw->setState(AsyncValue<qint64>::failure(source->error(), raw->state().value()));
    });
    ref.onDispose([watch] {});  // the watch lives as long as this value
    return controller;
}

}  // namespace

const Provider<AsyncController<qint64>> pendingChangesProvider(
    "pendingChanges", [](Ref& ref) { return followCount(ref, &SyncService::watchPendingCount); });

const Provider<AsyncController<qint64>> waitingChangesProvider(
    "waitingChanges", [](Ref& ref) { return followCount(ref, &SyncService::watchWaitingCount); });

const Provider<AsyncController<SyncStatus>> syncStatusProvider("syncStatus", [](Ref& ref) {
    auto controller = std::make_shared<AsyncController<SyncStatus>>();
    std::shared_ptr<SyncService> service = ref.watch(syncServiceProvider)->service;
    if (!service) {
        controller->setValue(SyncStatus{});
        return controller;
    }
    const AsyncValue<qint64>& pending = ref.watch(pendingChangesProvider)->state();
    SyncStatus first = service->status();
    // Until the count has a value, the pending number the engine itself reports stands. Later
    // statuses go through as the engine sends them, without this correction.
    if (pending.hasValue()) first.pending = *pending.value();
    controller->setValue(first);
    AsyncController<SyncStatus>* raw = controller.get();
    QObject::connect(service.get(), &SyncService::statusChanged, raw,
                     [raw](const SyncStatus& status) { raw->setValue(status); });
    return controller;
});

SyncController::SyncController(ProviderContainer& container, Connectivity* connectivity,
                               std::function<void(std::function<void()>)> afterNextFrame, QObject* parent)
    : QObject(parent), m_container(container), m_connectivity(connectivity), m_afterNextFrame(std::move(afterNextFrame)) {
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(kDebounceMs);
    connect(&m_debounce, &QTimer::timeout, this, [this] { syncQuietly(); });
    connect(&m_heartbeat, &QTimer::timeout, this, [this] { syncQuietly(); });
    auto rearm = [this] {
        try {
            arm();
        } catch (...) {
            reportUncaughtAt(std::current_exception(), QStringLiteral("sync controller"));
        }
    };
    m_container.listen(syncServiceProvider, this, rearm);
    m_container.listen(syncHeartbeatProvider, this, rearm);
    m_container.listen(pendingChangesProvider, this, [this] { pendingChanged(); });
    arm();
}

std::shared_ptr<SyncService> SyncController::service() const {
    return m_container.read(syncServiceProvider)->service;
}

// Stops the triggers and raises the generation, because a first-frame callback already handed out
// cannot be withdrawn, only made stale. m_held is left alone, so a hold survives re-arming when
// the session or database changes.
void SyncController::disarm() {
    m_heartbeat.stop();
    m_debounce.stop();
    QObject::disconnect(m_connectivitySubscription);
    m_armed = false;
    ++m_generation;
}

// Disarms first, so repeated calls never leave two connectivity subscriptions. Without a service
// or an interval it stays disarmed; with a service but no interval the user's actions still work.
void SyncController::arm() {
    disarm();
    if (!service()) return;
    const SyncHeartbeat heartbeat = *m_container.read(syncHeartbeatProvider);
    if (!heartbeat.interval) return;
    m_armed = true;
    const quint64 generation = m_generation;
    QPointer<SyncController> self(this);
    m_afterNextFrame([self, generation] {
        // The first arm() captures generation 1; if a re-arm raises it to 2 before the callback
        // comes, that callback does nothing and only the second one syncs. The QPointer covers a
        // controller destroyed in between.
        if (self && self->m_armed && self->m_generation == generation) self->syncQuietly();
    });
    if (m_connectivity) {
        m_connectivitySubscription =
            connect(m_connectivity, &Connectivity::changed, this, [this](const QList<ConnectionKind>& kinds) {
                for (ConnectionKind kind : kinds) {
                    if (kind != ConnectionKind::None) {
                        syncQuietly();
                        return;
                    }
                }
            });
    }
    m_heartbeat.start(int(heartbeat.interval->count()));
    // Subscribing counts the value now present as seen only if it is no rise.
    pendingChanged();
}

// Starts the debounce only on a rise while armed, but records the count either way. Seen 2, now 5:
// the wait starts and 5 is stored; a drop to 1 is stored without a wait, so a later 2 is a rise
// again. A count without a value, or one that throws when read, is taken as the last seen one.
void SyncController::pendingChanged() {
    qint64 count = m_lastSeenPending;
    try {
        const AsyncValue<qint64>& state = m_container.read(pendingChangesProvider)->state();
        count = state.valueOr(m_lastSeenPending);
    } catch (...) {
    }
    if (m_armed && count > m_lastSeenPending) m_debounce.start();
    m_lastSeenPending = count;
}

void SyncController::syncQuietly() {
    if (m_held) return;
    std::shared_ptr<SyncService> engine = service();
    if (!engine) return;
    ++m_triggered;
    engine->sync();  // the outcome shows through the status
}

QFuture<SyncOutcome> SyncController::syncNow() {
    std::shared_ptr<SyncService> engine = service();
    if (m_held || !engine) return emptyOutcome();
    return engine->sync();
}

QFuture<SyncOutcome> SyncController::retryFailures() {
    std::shared_ptr<SyncService> engine = service();
    if (m_held || !engine) return emptyOutcome();
    return engine->retryFailures();
}

QFuture<SyncOutcome> SyncController::fullReload() {
    std::shared_ptr<SyncService> engine = service();
    if (m_held || !engine) return emptyOutcome();
    return engine->fullReload();
}

// The flag goes up before the running engine is looked up, so no trigger can start a run in
// between. Heartbeat ticks are dropped while held, and release() starts no catch-up run. The flag
// is no counter: one release() ends any number of holds.
QFuture<void> SyncController::hold() {
    m_held = true;
    m_debounce.stop();
    Completer<void> done;
    std::shared_ptr<SyncService> engine = service();
    if (!engine) {
        done.finish();
        return done.future();
    }
    const std::optional<QFuture<SyncOutcome>> running = engine->running();
    if (!running) {
        done.finish();
        return done.future();
    }
    whenDone(*running, this, [done](QFuture<SyncOutcome>&) mutable { done.finish(); });
    return done.future();
}

void SyncController::release() { m_held = false; }

const Provider<SyncController> syncControllerProvider("syncController", [](Ref& ref) {
    Connectivity* connectivity = nullptr;
    try {
        connectivity = ref.read(engineContextProvider)->plugins().get<Connectivity>();
    } catch (...) {
        connectivity = nullptr;  // no platform (tests): no connectivity trigger
    }
    return std::make_shared<SyncController>(ref.container(), connectivity, [](std::function<void()> callback) {
        // A zero timer fires from the event loop, so arm() has returned before the first run
        // begins.
        QTimer::singleShot(0, std::move(callback));
    });
});

// The default opener holds an empty function, and calling that would throw std::bad_function_call,
// so test open first.
const Provider<SyncRecordOpener> syncRecordOpenerProvider(
    "syncRecordOpener", [](Ref&) { return std::make_shared<SyncRecordOpener>(); });

}  // namespace borvik

#include "moc_sync_providers.cpp"
