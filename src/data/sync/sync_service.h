#pragma once

#include "data/local/app_database.h"
#include "data/sync/sync_queue_dao.h"
#include "domain/entities/ledger_enums.h"
#include "domain/repositories/watch_fwd.h"

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QString>

#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace borvik {

class SyncApi;
struct PullPage;
struct PushResult;

enum class SyncPhase { idle, syncing, offline, error };

struct SyncStatus {
    SyncPhase phase = SyncPhase::idle;
    qint64 pending = 0;
    qint64 failed = 0;
    std::optional<QDateTime> lastSyncAt;  // UTC end of the last completed run of this engine
    std::optional<QString> message;       // what stopped the last failed run
    qint64 pulled = 0;
    // Changes this engine pushed that the service refused for the user's role
    // and that were undone here: the seller sees their entry go back, and why.
    qint64 undone = 0;

    bool operator==(const SyncStatus&) const = default;
};

struct SyncOutcome {
    qint64 applied = 0;
    qint64 conflicts = 0;
    qint64 rejected = 0;
    qint64 forbidden = 0;  // of the rejected: refused for the user's role and undone here
    qint64 pulled = 0;
    std::exception_ptr error;  // null on success
};

/**
 * The push-then-pull engine of one signed-in user on one database. A run
 * pushes the shop's outbox in batches until the service accepts nothing more,
 * pulls the changes made elsewhere page by page from the shop's cursor, then
 * recomputes the allocations of customers whose debts or payments are still
 * queued, and records the time. It never throws: each run ends in a
 * SyncOutcome, and its progress is published as SyncStatus values. One run
 * at a time; concurrent callers share it.
 *
 * The outbox and the cursor are the shop's: another shop's queued rows stay
 * queued for their own shop, and pulled rows of another shop are skipped.
 * An entry is its author's: the engine sends, counts and lists only its own
 * user's, and what becomes of any entry is told to that entry's author.
 */
class SyncService : public QObject {
    Q_OBJECT
public:
    static constexpr int kAttemptLimit = SyncQueueDao::kAttemptLimit;
    static constexpr int kWindow = 400;
    static constexpr int kBatch = 200;
    static constexpr int kRepairWindow = 500;

    // A seller's engine leaves the owner's queued changes of the cash book
    // and personal finance for the owner's own session, and keeps no row of
    // them that the service holds.
    SyncService(std::shared_ptr<SyncApi> api, std::shared_ptr<AppDatabase> database, QString shopId, QString userId,
                UserRole role = UserRole::owner, QObject* parent = nullptr);
    ~SyncService() override;

    QFuture<SyncOutcome> sync();
    // Forgets the pull cursor, then syncs.
    QFuture<SyncOutcome> fullReload();
    // Clears the attempts and last errors of every entry, then syncs.
    QFuture<SyncOutcome> retryFailures();

    // The shop's entries with a last error or held behind a stuck parent,
    // most attempts first.
    QFuture<std::vector<SyncQueueRow>> failures() const;
    // The first `limit` of them and their number: what a list shows.
    QFuture<FailurePage> failurePage(int limit) const;
    // This user's entries: another user's are neither sent nor counted here.
    WatchPtr<qint64> watchPendingCount() const;
    // The shop's entries that wait for another user of this computer.
    WatchPtr<qint64> watchWaitingCount() const;
    const SyncStatus& status() const { return m_status; }
    // This installation's device id, made on first use ("windows-" + 8 characters).
    QFuture<QString> deviceId() const;
    // Statuses stop; a run in flight stops before its next request, and no
    // run starts any more.
    void dispose();

    const QString& shopId() const { return m_shopId; }
    // The outcome of the run in flight, if any (joining it starts nothing);
    // when a reset asked for a further run, of that run.
    std::optional<QFuture<SyncOutcome>> running();

Q_SIGNALS:
    void statusChanged(const SyncStatus& status);

private:
    struct Run;
    QFuture<SyncOutcome> runAfterReset(bool cursor, bool failures);
    // Disposed, or the tokens the engine was made under were cleared since.
    bool sessionEnded() const;
    void startRun(std::shared_ptr<Run> run);
    void pushPass(std::shared_ptr<Run> run);
    void recordPass(std::shared_ptr<Run> run, QList<PendingChange> batch, QList<PushResult> results);
    void pullPage(std::shared_ptr<Run> run);
    void fetchPage(std::shared_ptr<Run> run, std::optional<QString> since);
    // Asks for the next page while fewer than a few wait, and writes the
    // waiting ones when no write is under way.
    void pumpPull(std::shared_ptr<Run> run);
    void applyFetched(std::shared_ptr<Run> run);
    void repair(std::shared_ptr<Run> run);
    void finish(std::shared_ptr<Run> run);
    void fail(std::shared_ptr<Run> run, std::exception_ptr error);
    void endRun(const std::shared_ptr<Run>& run, const SyncOutcome& outcome);
    void emitStatus(SyncStatus status);
    template <class F>
    void onDatabase(QFuture<F> future, std::shared_ptr<Run> run, std::function<void(QFuture<F>&)> next);

    std::shared_ptr<SyncApi> m_api;
    std::shared_ptr<AppDatabase> m_db;
    QString m_shopId;
    QString m_userId;
    UserRole m_role = UserRole::owner;
    bool m_ownerRows = true;  // the session's role sees the owner's tables
    SyncStatus m_status;
    std::shared_ptr<Run> m_run;
    bool m_disposed = false;
    quint64 m_session = 0;  // the api's session mark when the engine was made
};

}  // namespace borvik
