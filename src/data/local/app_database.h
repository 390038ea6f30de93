#pragma once

#include "data/local/connection.h"
#include "data/local/tables.h"

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QSet>
#include <QStringList>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace borvik {

/// How to reach a database file; nothing is opened until the first statement.
class DeferredConnection {
public:
    using Opener = std::function<std::unique_ptr<Connection>()>;
    explicit DeferredConnection(Opener opener) : m_opener(std::move(opener)) {}
    std::unique_ptr<Connection> open() const { return m_opener(); }

private:
    Opener m_opener;
};

/// The app's own database: "borvik.sqlite" in the user's Documents folder.
/// Returns at once; the folder look-up and the open run on the worker.
DeferredConnection openAppDatabase();
/// The path of that file (a backup restore replaces it); empty when the
/// platform names no Documents folder.
QString appDatabaseFile();
/// How the app's own file is opened: write-ahead log and a page cache large
/// enough to keep the customer and day indices of a big ledger in memory.
ConnectionOptions appConnectionOptions();
/// A database at any path (":memory:" for a private in-memory one); for tests.
DeferredConnection openDatabaseAt(const QString& path, ConnectionOptions options = {});

class AppDatabase;

/// The UI-thread side of a watched query: signals and the latest result.
class WatchBase : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    /// A new result is ready (value() holds it).
    void updated();
    /// The query failed this time; the watch keeps running.
    void failed(const QString& message);
};

namespace internal {

class Job {
public:
    virtual ~Job() = default;
    /// connection is null when the database could not be opened or is closed;
    /// failure then says why.
    virtual void run(Connection* connection, const std::exception_ptr& failure) = 0;
};

template <class R, class Body>
class PromiseJob final : public Job {
public:
    explicit PromiseJob(Body body) : m_body(std::move(body)) { m_promise.start(); }
    QFuture<R> future() { return m_promise.future(); }
    void run(Connection* connection, const std::exception_ptr& failure) override {
        try {
            if (!connection) std::rethrow_exception(failure);
            if constexpr (std::is_void_v<R>) m_body(*connection);
            else m_promise.addResult(m_body(*connection));
        } catch (...) {
            m_promise.setException(std::current_exception());
        }
        m_promise.finish();
    }

private:
    QPromise<R> m_promise;
    Body m_body;
};

class WatchCore : public std::enable_shared_from_this<WatchCore> {
public:
    explicit WatchCore(QSet<QString> tables) : tables(std::move(tables)) {}
    virtual ~WatchCore() = default;
    /// Runs the query on the worker and posts the outcome to the UI thread.
    virtual void run(Connection* connection, const std::exception_ptr& failure, QObject* uiContext) = 0;

    const QSet<QString> tables;
    std::atomic<bool> queued{false};
    std::atomic<bool> cancelled{false};
};

void logCallbackFailure(const char* where);
QString describeException(const std::exception_ptr& error);

} // namespace internal

template <class T>
class Watch;

namespace internal {

template <class T>
class TypedWatchCore final : public WatchCore {
public:
    TypedWatchCore(QSet<QString> tables, std::function<T(Connection&)> query)
        : WatchCore(std::move(tables)), m_query(std::move(query)) {}

    void run(Connection* connection, const std::exception_ptr& failure, QObject* uiContext) override {
        auto outcome = std::make_shared<std::optional<T>>();
        std::exception_ptr error;
        try {
            if (!connection) std::rethrow_exception(failure);
            outcome->emplace(m_query(*connection));
        } catch (...) {
            error = std::current_exception();
        }
        auto self = std::static_pointer_cast<TypedWatchCore<T>>(shared_from_this());
        QMetaObject::invokeMethod(
            uiContext,
            [self, outcome, error]() {
                if (self->cancelled || !self->owner) return;
                if (error) self->owner->deliverError(error);
                else self->owner->deliver(std::move(**outcome));
            },
            Qt::QueuedConnection);
    }

    Watch<T>* owner = nullptr; // read and written on the UI thread only

private:
    std::function<T(Connection&)> m_query;
};

} // namespace internal

/// A watched query. It delivers a first result, then a new one after every
/// committed transaction that wrote one of its tables; results arrive on the
/// UI thread, re-runs requested while one is waiting are merged into it, and
/// destroying the watch cancels it.
template <class T>
class Watch final : public WatchBase {
public:
    ~Watch() override {
        m_core->cancelled = true;
        m_core->owner = nullptr;
    }

    bool hasValue() const { return m_value.has_value(); }
    /// The latest result; only valid once hasValue().
    const T& value() const { return *m_value; }
    /// The failure of the latest run, or null when it succeeded.
    std::exception_ptr error() const { return m_error; }

    /// Called with each new result (after value() is updated).
    void onValue(std::function<void(const T&)> callback) { m_onValue = std::move(callback); }
    /// Called with each failed run.
    void onError(std::function<void(const std::exception_ptr&)> callback) { m_onError = std::move(callback); }

private:
    friend class AppDatabase;
    friend class internal::TypedWatchCore<T>;
    explicit Watch(std::shared_ptr<internal::TypedWatchCore<T>> core) : m_core(std::move(core)) {
        m_core->owner = this;
    }

    void deliver(T value) {
        m_value = std::move(value);
        m_error = nullptr;
        try {
            if (m_onValue) m_onValue(*m_value);
        } catch (...) {
            internal::logCallbackFailure("watch value callback");
        }
        Q_EMIT updated();
    }
    void deliverError(const std::exception_ptr& error) {
        m_error = error;
        try {
            if (m_onError) m_onError(error);
        } catch (...) {
            internal::logCallbackFailure("watch error callback");
        }
        Q_EMIT failed(internal::describeException(error));
    }

    std::shared_ptr<internal::TypedWatchCore<T>> m_core;
    std::optional<T> m_value;
    std::exception_ptr m_error;
    std::function<void(const T&)> m_onValue;
    std::function<void(const std::exception_ptr&)> m_onError;
};

/// The one database of the app. It lives on the UI thread; a worker thread
/// owns the SQLite connection and runs every job in the order issued. The
/// file is opened, created or upgraded to the current schema on the first
/// job; if that fails, that job and every later one fail with the same error.
/// A call made from inside a running job (a DAO's asynchronous read called in
/// a transaction) runs at once on the same connection and belongs to that job.
///
/// @code
/// QFuture<int> n = db.transaction([](Connection& c) {
///     db.customers().insert(c, CustomersCompanion::insert(id, shop, now, now, "Ali"));
///     return 1;
/// });
/// auto watch = db.watch({"debts"}, [&db](Connection& c) { return db.debts().select(c); });
/// watch->onValue([](const std::vector<DebtRow>& rows) { ... });
/// @endcode
class AppDatabase : public QObject {
    Q_OBJECT
public:
    static constexpr int schemaVersion = kSchemaVersion;

    explicit AppDatabase(DeferredConnection connection, QObject* parent = nullptr);
    ~AppDatabase() override;

    /// Runs fn(Connection&) on the worker, outside any transaction.
    template <class F>
    auto read(F fn) -> QFuture<std::invoke_result_t<F&, Connection&>> {
        using R = std::invoke_result_t<F&, Connection&>;
        return submit<R>(std::move(fn));
    }

    /// Runs fn(Connection&) on the worker in one transaction: it commits when
    /// fn returns and rolls back when fn throws (the exception reaches the
    /// future). Watches over the tables written re-run after the commit.
    template <class F>
    auto transaction(F fn) -> QFuture<std::invoke_result_t<F&, Connection&>> {
        using R = std::invoke_result_t<F&, Connection&>;
        return submit<R>([fn = std::move(fn)](Connection& connection) mutable -> R {
            Transaction transaction(connection);
            if constexpr (std::is_void_v<R>) {
                fn(connection);
                transaction.commit();
            } else {
                R result = fn(connection);
                transaction.commit();
                return result;
            }
        });
    }

    /// A custom select with parameters ?1..?n, read once.
    QFuture<QueryResult> customSelect(const QString& sql, SqlParams params = {});
    /// A custom statement with parameters ?1..?n; returns the rows changed.
    /// Watches re-run for the tables it writes and for the tables named.
    QFuture<int> customStatement(const QString& sql, SqlParams params = {}, QStringList announce = {});

    /// Watches query(Connection&) over the given tables. The query runs on the
    /// worker, also after its screen is gone: capture values (ids, a DAO copy),
    /// never pointers to widgets.
    template <class F>
    auto watch(const QStringList& tables, F query) -> std::unique_ptr<Watch<std::invoke_result_t<F&, Connection&>>> {
        using T = std::invoke_result_t<F&, Connection&>;
        auto core = std::make_shared<internal::TypedWatchCore<T>>(QSet<QString>(tables.begin(), tables.end()),
                                                                  std::function<T(Connection&)>(std::move(query)));
        std::unique_ptr<Watch<T>> handle(new Watch<T>(core));
        startWatch(core);
        return handle;
    }

    /// A watch whose conditions depend on the clock: the instant is taken once
    /// by the caller when the watch starts and passed to every re-run.
    template <class F>
    auto watchAt(const QDateTime& startedAt, const QStringList& tables, F query) {
        return watch(tables, [startedAt, query = std::move(query)](Connection& connection) mutable {
            return query(connection, startedAt);
        });
    }

    /// Empties every table in one transaction (shops first, sync_meta last).
    QFuture<void> wipeAll();
    /// Closes the connection after the jobs issued before; later jobs fail.
    /// Closing twice is harmless.
    QFuture<void> close();

    // Table descriptions, one per table, the same object on every call.
    const ShopsTable& shops() const { return tables().shops; }
    const UsersTable& users() const { return tables().users; }
    const CustomersTable& customers() const { return tables().customers; }
    const DebtsTable& debts() const { return tables().debts; }
    const DebtItemsTable& debtItems() const { return tables().debtItems; }
    const DebtInstallmentsTable& debtInstallments() const { return tables().debtInstallments; }
    const PaymentsTable& payments() const { return tables().payments; }
    const PaymentAllocationsTable& paymentAllocations() const { return tables().paymentAllocations; }
    const AuditLogsTable& auditLogs() const { return tables().auditLogs; }
    const CashAccountsTable& cashAccounts() const { return tables().cashAccounts; }
    const CashCategoriesTable& cashCategories() const { return tables().cashCategories; }
    const CashOrdersTable& cashOrders() const { return tables().cashOrders; }
    const CashEntriesTable& cashEntries() const { return tables().cashEntries; }
    const CashScheduledTable& cashScheduled() const { return tables().cashScheduled; }
    const BorrowingsTable& borrowings() const { return tables().borrowings; }
    const BorrowingRepaymentsTable& borrowingRepayments() const { return tables().borrowingRepayments; }
    const PersonalItemsTable& personalItems() const { return tables().personalItems; }
    const MessageLogsTable& messageLogs() const { return tables().messageLogs; }
    const SyncQueueTable& syncQueue() const { return tables().syncQueue; }
    const SyncMetaTable& syncMeta() const { return tables().syncMeta; }
    /// The 20 tables in their fixed order.
    const std::vector<const TableInfo*>& allTables() const { return tables().all; }

private:
    class Worker;

    template <class R, class Body>
    QFuture<R> submit(Body body) {
        auto job = std::make_unique<internal::PromiseJob<R, Body>>(std::move(body));
        QFuture<R> future = job->future();
        enqueue(std::move(job));
        return future;
    }
    void enqueue(std::unique_ptr<internal::Job> job);
    void startWatch(const std::shared_ptr<internal::WatchCore>& core);

    std::unique_ptr<Worker> m_worker;
};

} // namespace borvik
