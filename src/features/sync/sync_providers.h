#pragma once

#include "core/state/provider.h"
#include "data/sync/sync_service.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace borvik {

class Connectivity;

// The sync engine of the signed-in session, or none while nobody is signed in.
struct SyncServiceRef {
    std::shared_ptr<SyncService> service;
};
extern const Provider<SyncServiceRef> syncServiceProvider;

// The heartbeat interval (120 s); none stops every automatic trigger.
struct SyncHeartbeat {
    std::optional<std::chrono::milliseconds> interval;
};
extern const Provider<SyncHeartbeat> syncHeartbeatProvider;

// The number of the signed-in user's queued changes; 0 without a session.
extern const Provider<AsyncController<qint64>> pendingChangesProvider;
// The number of the shop's queued changes that wait for another user of this
// computer to sign in; 0 without a session.
extern const Provider<AsyncController<qint64>> waitingChangesProvider;
// The engine's status with the latest pending count; idle without a session.
extern const Provider<AsyncController<SyncStatus>> syncStatusProvider;

/**
 * Decides when the engine runs while a user is signed in: after the shell's
 * first frame (and after every change of session or database), on every
 * connectivity change that names a connection, every heartbeat, and 5 s
 * after the count of queued changes rises (a further rise restarts the wait).
 * Offers the user's three actions, and a hold that keeps every run away from
 * the database while a restore replaces it.
 */
class SyncController : public QObject {
    Q_OBJECT
public:
    static constexpr int kDebounceMs = 5000;

    // afterNextFrame: calls its argument once the next frame is drawn.
    SyncController(ProviderContainer& container, Connectivity* connectivity,
                   std::function<void(std::function<void()>)> afterNextFrame, QObject* parent = nullptr);

    // The empty outcome without a session or while held.
    QFuture<SyncOutcome> syncNow();
    QFuture<SyncOutcome> retryFailures();
    QFuture<SyncOutcome> fullReload();

    // Completes once no run is in progress; from then on until release() no
    // run starts and triggers are dropped.
    QFuture<void> hold();
    void release();
    bool isHeld() const { return m_held; }

    bool isArmed() const { return m_armed; }
    void setDebounceMs(int ms) { m_debounce.setInterval(ms); }
    // Automatic runs started so far (tests and diagnostics).
    int triggeredRuns() const { return m_triggered; }

private:
    void arm();
    void disarm();
    void syncQuietly();
    void pendingChanged();
    std::shared_ptr<SyncService> service() const;

    ProviderContainer& m_container;
    QPointer<Connectivity> m_connectivity;
    std::function<void(std::function<void()>)> m_afterNextFrame;
    QTimer m_heartbeat;
    QTimer m_debounce;
    QMetaObject::Connection m_connectivitySubscription;
    qint64 m_lastSeenPending = 0;
    quint64 m_generation = 0;
    bool m_armed = false;
    bool m_held = false;
    int m_triggered = 0;
};

extern const Provider<SyncController> syncControllerProvider;

// Opens the screen where the owner fixes a record the service refused (a
// customer's page for a customer, debt or payment); bound by the app's
// composition. Without it the failures list opens nothing.
struct SyncRecordOpener {
    std::function<void(QWidget* anchor, ProviderContainer& container, const SyncQueueRow& entry)> open;
};
extern const Provider<SyncRecordOpener> syncRecordOpenerProvider;

}  // namespace borvik
