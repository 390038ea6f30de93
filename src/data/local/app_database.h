#pragma once

#include "data/local/connection.h"
#include "data/local/tables.h"

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QStringList>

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
/// Whether `path` is that file or one of SQLite's files beside it. The app
/// never opens them itself: closing any descriptor of a file drops every
/// lock this process holds on it, SQLite's included.
bool isAppDatabaseFile(const QString& path);
/// How the app's own file is opened: write-ahead log and a page cache large
/// enough to keep the customer and day indices of a big ledger in memory.
ConnectionOptions appConnectionOptions();
/// A database at any path (":memory:" for a private in-memory one); for tests.
DeferredConnection openDatabaseAt(const QString& path, ConnectionOptions options = {});

class AppDatabase;

namespace internal {
class WatchCore;
}

/// The UI-thread side of a watched query. Its one notification channel is
/// its pair of signals: connect them with a context object (the screen), so
/// that nothing runs after the screen is gone.
///
/// @code
///   m_watch = repository.watchDebts(customerId);
///   connect(m_watch.get(), &WatchBase::updated, this, [this] { show(m_watch->value()); });
///   connect(m_watch.get(), &WatchBase::failed, this, [this] { showError(m_watch->error()); });
/// @endcode
class WatchBase : public QObject {
    Q_OBJECT
public:
    /// Destroying the watch cancels it: no result arrives after that.
    ~WatchBase() override;

    /// The failure of the latest run, or null when it succeeded.
    std::exception_ptr error() const { return m_error; }

Q_SIGNALS:
    /// A new result is ready (the typed watch's value() holds it).
    void updated();
    /// The query failed this time (error() holds why); the watch keeps
    /// running and the next committed write runs it again.
    void failed();

protected:
    WatchBase() = default;

private:
    friend class AppDatabase;
    friend class internal::WatchCore;

    std::shared_ptr<internal::WatchCore> m_core;
    std::exception_ptr m_error;
};

/// A watched query. It delivers a first result, then a new one after every
/// committed transaction that wrote one of its tables; results arrive on the
/// UI thread, and re-runs requested while one is waiting are merged into it.
template <class T>
class Watch final : public WatchBase {
public:
    bool hasValue() const { return m_value.has_value(); }
    /// The latest result; only valid once hasValue().
    const T& value() const { return *m_value; }

private:
    friend class AppDatabase;
    Watch() = default;

    std::optional<T> m_value;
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
/// connect(watch.get(), &WatchBase::updated, screen, [&] { show(watch->value()); });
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
        return transaction(Durability::full, std::move(fn));
    }
    /// The same, its commit as durable as asked (connection.h).
    template <class F>
    auto transaction(Durability durability, F fn) -> QFuture<std::invoke_result_t<F&, Connection&>> {
        using R = std::invoke_result_t<F&, Connection&>;
        return submit<R>([durability, fn = std::move(fn)](Connection& connection) mutable -> R {
            Transaction transaction(connection, durability);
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
        std::unique_ptr<Watch<T>> handle(new Watch<T>());
        // Each run gives the step that stores its result in the watch on the
        // UI thread.
        startWatch(*handle, tables, [query = std::move(query)](Connection& connection) mutable -> StoreResult {
            auto value = std::make_shared<T>(query(connection));
            return [value](WatchBase& watch) { static_cast<Watch<T>&>(watch).m_value = std::move(*value); };
        });
        return handle;
    }

    /// Empties every table in one transaction (shops first, sync_meta last).
    QFuture<void> wipeAll();
    /// Runs fn(Connection&) on the worker once the file is open and no job is
    /// waiting, for work that only makes later jobs quicker (preparing the
    /// statements a write will need). A job issued meanwhile goes first, and
    /// it never opens the file by itself. Nothing reports back:
    /// it is dropped when the database closes first, and a failure is
    /// ignored, since the job that needs the work does it again and reports
    /// its own failure.
    void whenIdle(std::function<void(Connection&)> fn);
    /// Once no job has come for `ms` (30 s unless set; 0 never), the worker
    /// empties the connection's page cache and hands the heaps' free memory
    /// back to the system: the next read is a little slower, an idle app
    /// a good deal smaller.
    void releaseMemoryAfterIdle(int ms);
    /// Closes the connection after the jobs issued before; later jobs fail.
    /// Closing twice is harmless.
    QFuture<void> close();
    /// Runs every job issued so far, closes the connection and ends the
    /// worker, waiting for it (inside one of its own jobs it only asks);
    /// jobs issued later fail at once, as on a closed database. The app's
    /// teardown calls it: a holder that outlives the app (a continuation
    /// that never ran, an object whose deferred deletion never came) must
    /// not keep a job running into the process's exit.
    void shutdown();
    /// Lets every database of the process run the jobs issued so far and
    /// end its worker, and returns once all have: also those whose database
    /// went inside one of its own jobs, whose workers finish on their own.
    /// Called at the very end of a program (after its event loop and its
    /// container), before the process's statics go, which the jobs still
    /// read. Databases used after it fail their jobs as closed ones do.
    static void finishAll();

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
    /// One queued job: the connection, or null and the reason when the
    /// database could not be opened or is closed.
    using Job = std::function<void(Connection*, const std::exception_ptr&)>;
    using StoreResult = std::function<void(WatchBase&)>;
    using WatchQuery = std::function<StoreResult(Connection&)>;

    template <class R, class Body>
    QFuture<R> submit(Body body) {
        auto promise = std::make_shared<QPromise<R>>();
        promise->start();
        QFuture<R> future = promise->future();
        enqueue([promise, body = std::move(body)](Connection* connection, const std::exception_ptr& failure) mutable {
            try {
                if (!connection) std::rethrow_exception(failure);
                if constexpr (std::is_void_v<R>) body(*connection);
                else promise->addResult(body(*connection));
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
        return future;
    }
    void enqueue(Job job);
    void startWatch(WatchBase& watch, const QStringList& tables, WatchQuery query);

    std::unique_ptr<Worker> m_worker;
};

} // namespace borvik
