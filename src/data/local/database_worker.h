#pragma once

// The machinery behind AppDatabase: the worker thread that owns the
// connection, its job queue and the watched queries. Only
// app_database.cpp includes this header.

#include "data/local/app_database.h"

#include <QMutex>
#include <QSet>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <deque>
#include <vector>

namespace borvik {

namespace internal {

/// The worker's side of one watched query, shared by the worker and the
/// watch. The watch itself is touched on the UI thread only.
class WatchCore : public std::enable_shared_from_this<WatchCore> {
public:
    using StoreResult = std::function<void(WatchBase&)>;
    using Query = std::function<StoreResult(Connection&)>;

    WatchCore(QSet<QString> tables, Query query) : tables(std::move(tables)), m_query(std::move(query)) {}

    /// Runs the query on the worker and posts the outcome to the UI thread,
    /// where uiContext lives.
    void run(Connection* connection, const std::exception_ptr& failure, QObject* uiContext);

    const QSet<QString> tables;
    std::atomic<bool> queued{false};
    std::atomic<bool> cancelled{false};
    WatchBase* owner = nullptr;  // UI thread only; null once the watch is gone

private:
    /// On the UI thread: stores the result (or the failure) and signals it.
    void deliver(const StoreResult& store, const std::exception_ptr& error);

    Query m_query;
};

}  // namespace internal

/// The thread that owns the connection. Jobs wait in one queue and run in
/// the order they were issued; watch re-runs join the same queue.
class AppDatabase::Worker final : public QThread {
public:
    Worker(AppDatabase* database, DeferredConnection connection);
    ~Worker() override;

    void push(Job job);
    /// Queues work that runs only while no job waits (AppDatabase::whenIdle).
    void pushIdle(std::function<void(Connection&)> work);
    /// Queues the closing of the connection; jobs issued later fail.
    QFuture<void> pushClose();

    /// True on the worker itself, that is inside a job.
    bool isCurrent() const { return QThread::currentThread() == this; }

    /// Runs a job issued from inside another job at once, on the same
    /// connection: its statements belong to the running job (a nested
    /// transaction becomes a savepoint), and a caller that waits for its
    /// result cannot deadlock the worker.
    void runNested(const Job& job) { job(m_connection.get(), m_failure); }

    void addWatch(const std::shared_ptr<internal::WatchCore>& core);
    /// Queues a run of the watch unless one is already waiting.
    void requestRun(const std::shared_ptr<internal::WatchCore>& core);

    /// How long the worker waits without a job before it gives back the
    /// memory its jobs left behind; 0 keeps it.
    void setReleaseAfterIdle(int ms) { m_releaseAfterIdleMs = ms; }

    /// Lets every job issued so far run, then closes the connection.
    void stop();
    /// The same without waiting for it: for the worker itself.
    void requestStop();

protected:
    void run() override;

private:
    struct Queued {
        Job job;
        bool closes = false;
    };

    void ensureOpen();
    void runIdle(const std::function<void(Connection&)>& work);
    void closeConnection();
    void announceCommits();
    void releaseMemory();

    AppDatabase* m_database;
    DeferredConnection m_deferred;
    std::unique_ptr<Connection> m_connection;
    std::exception_ptr m_failure;
    bool m_opened = false;

    QMutex m_mutex;
    QWaitCondition m_wake;
    // Set under the mutex once run() has returned: nothing takes jobs after.
    bool m_ended = false;
    std::deque<Queued> m_queue;
    std::deque<std::function<void(Connection&)>> m_idle;
    bool m_stopping = false;
    // On the worker only: a job ran since the memory was last given back.
    bool m_holding = false;
    std::atomic<int> m_releaseAfterIdleMs{30000};

    QMutex m_watchMutex;
    std::vector<std::weak_ptr<internal::WatchCore>> m_watches;
};

}  // namespace borvik
