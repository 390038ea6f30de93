#include "data/local/app_database.h"

#include "data/local/schema.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>
#include <QThread>
#include <QWaitCondition>
#include <QtDebug>

#include <sqlite3.h>

#include <deque>
#include <mutex>

namespace borvik {

namespace internal {

void logCallbackFailure(const char* where) {
    qWarning("borvik: an exception left the %s and was dropped", where);
}

QString describeException(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
    return QString();
}

} // namespace internal

namespace {

void useSystemTemporaryFolderOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        const QString temp = QDir::tempPath();
        if (temp.isEmpty()) return;
        // SQLite keeps its own copy; it must be set before any file is opened.
        sqlite3_temp_directory = sqlite3_mprintf("%s", QDir::toNativeSeparators(temp).toUtf8().constData());
    });
}

} // namespace

DeferredConnection openAppDatabase() {
    return DeferredConnection([] {
        useSystemTemporaryFolderOnce();
        const QString file = appDatabaseFile();
        if (file.isEmpty()) {
            throw DatabaseError(SQLITE_CANTOPEN, QStringLiteral("The Documents folder is unknown"));
        }
        const QString documents = QFileInfo(file).absolutePath();
        if (!QDir().mkpath(documents)) {
            throw DatabaseError(SQLITE_CANTOPEN, QStringLiteral("Cannot create the folder %1").arg(documents));
        }
        return Connection::open(file, appConnectionOptions());
    });
}

QString appDatabaseFile() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() ? QString() : QDir(documents).filePath(QStringLiteral("borvik.sqlite"));
}

ConnectionOptions appConnectionOptions() {
    ConnectionOptions options;
    options.writeAheadLog = true;
    // The indices that balances, the customers list and a year's report walk
    // come to about 40 MB on a ledger of 300 000 debts and payments; with
    // less, every report reads them again from the file. SQLite takes pages
    // only as it reads them, so a small ledger costs no more memory.
    options.cacheSizeKiB = 64 * 1024;
    return options;
}

DeferredConnection openDatabaseAt(const QString& path, ConnectionOptions options) {
    return DeferredConnection([path, options] { return Connection::open(path, options); });
}

// ---- Worker ----------------------------------------------------------------

/// The thread that owns the connection. Jobs wait in one queue and run in
/// the order they were issued; watch re-runs join the same queue.
class AppDatabase::Worker final : public QThread {
public:
    Worker(AppDatabase* database, DeferredConnection connection)
        : m_database(database), m_deferred(std::move(connection)) {
        setObjectName(QStringLiteral("borvik-database"));
    }

    void push(std::unique_ptr<internal::Job> job) {
        QMutexLocker lock(&m_mutex);
        m_queue.push_back(std::move(job));
        m_wake.wakeOne();
    }

    /// True on the worker itself, that is inside a job.
    bool isCurrent() const { return QThread::currentThread() == this; }

    /// Runs a job issued from inside another job at once, on the same
    /// connection: its statements belong to the running job (a nested
    /// transaction becomes a savepoint), and a caller that waits for its
    /// result cannot deadlock the worker.
    void runNested(internal::Job& job) { job.run(m_connection.get(), m_failure); }

    void addWatch(const std::shared_ptr<internal::WatchCore>& core) {
        QMutexLocker lock(&m_watchMutex);
        m_watches.push_back(core);
    }

    /// Queues a run of the watch unless one is already waiting.
    void requestRun(const std::shared_ptr<internal::WatchCore>& core) {
        if (core->queued.exchange(true)) return;
        push(std::make_unique<WatchRun>(core, m_database));
    }

    void stop() {
        {
            QMutexLocker lock(&m_mutex);
            m_stopping = true;
            m_wake.wakeOne();
        }
        wait();
    }

    /// Closes the connection when its turn comes; later jobs fail.
    class CloseJob final : public internal::Job {
    public:
        CloseJob() { m_promise.start(); }
        QFuture<void> future() { return m_promise.future(); }
        void run(Connection*, const std::exception_ptr&) override { m_promise.finish(); }

    private:
        QPromise<void> m_promise;
    };

protected:
    void run() override {
        for (;;) {
            std::unique_ptr<internal::Job> job;
            {
                QMutexLocker lock(&m_mutex);
                while (m_queue.empty() && !m_stopping) m_wake.wait(&m_mutex);
                if (m_queue.empty()) break;
                job = std::move(m_queue.front());
                m_queue.pop_front();
            }
            if (dynamic_cast<CloseJob*>(job.get())) {
                closeConnection();
                job->run(nullptr, nullptr);
                continue;
            }
            ensureOpen();
            job->run(m_connection.get(), m_failure);
            job.reset();
            announceCommits();
        }
        closeConnection();
    }

private:
    class WatchRun final : public internal::Job {
    public:
        WatchRun(std::shared_ptr<internal::WatchCore> core, QObject* ui) : m_core(std::move(core)), m_ui(ui) {}
        void run(Connection* connection, const std::exception_ptr& failure) override {
            m_core->queued = false;
            if (m_core->cancelled) return;
            m_core->run(connection, failure, m_ui);
        }

    private:
        std::shared_ptr<internal::WatchCore> m_core;
        QObject* m_ui;
    };

    void ensureOpen() {
        if (m_opened || m_failure) return;
        m_opened = true;
        try {
            auto connection = m_deferred.open();
            openSchema(*connection);
            connection->takeCommittedWrites(); // creating the schema is not a change to watch
            m_connection = std::move(connection);
        } catch (...) {
            m_failure = std::current_exception();
        }
    }

    void closeConnection() {
        m_connection.reset();
        m_failure = std::make_exception_ptr(DatabaseError(SQLITE_MISUSE, QStringLiteral("The database is closed")));
        m_opened = true;
    }

    void announceCommits() {
        if (!m_connection) return;
        const QSet<QString> written = m_connection->takeCommittedWrites();
        if (written.isEmpty()) return;
        std::vector<std::shared_ptr<internal::WatchCore>> due;
        {
            QMutexLocker lock(&m_watchMutex);
            for (auto it = m_watches.begin(); it != m_watches.end();) {
                auto core = it->lock();
                if (!core || core->cancelled) {
                    it = m_watches.erase(it);
                    continue;
                }
                if (core->tables.intersects(written)) due.push_back(std::move(core));
                ++it;
            }
        }
        for (const auto& core : due) requestRun(core);
    }

    AppDatabase* m_database;
    DeferredConnection m_deferred;
    std::unique_ptr<Connection> m_connection;
    std::exception_ptr m_failure;
    bool m_opened = false;

    QMutex m_mutex;
    QWaitCondition m_wake;
    std::deque<std::unique_ptr<internal::Job>> m_queue;
    bool m_stopping = false;

    QMutex m_watchMutex;
    std::vector<std::weak_ptr<internal::WatchCore>> m_watches;
};

// ---- AppDatabase -----------------------------------------------------------

AppDatabase::AppDatabase(DeferredConnection connection, QObject* parent)
    : QObject(parent), m_worker(std::make_unique<Worker>(this, std::move(connection))) {
    m_worker->start();
}

AppDatabase::~AppDatabase() {
    // Every job issued so far still runs; then the connection closes.
    m_worker->stop();
}

void AppDatabase::enqueue(std::unique_ptr<internal::Job> job) {
    if (m_worker->isCurrent()) m_worker->runNested(*job);
    else m_worker->push(std::move(job));
}

void AppDatabase::startWatch(const std::shared_ptr<internal::WatchCore>& core) {
    m_worker->addWatch(core);
    m_worker->requestRun(core);
}

QFuture<QueryResult> AppDatabase::customSelect(const QString& sql, SqlParams params) {
    return read([sql, params = std::move(params)](Connection& c) { return c.select(sql, params); });
}

QFuture<int> AppDatabase::customStatement(const QString& sql, SqlParams params, QStringList announce) {
    return read([sql, params = std::move(params), announce = std::move(announce)](Connection& c) {
        const int changed = c.execute(sql, params);
        for (const QString& table : announce) c.noteWrite(table);
        return changed;
    });
}

QFuture<void> AppDatabase::wipeAll() {
    return transaction([](Connection& c) { wipeAllTables(c); });
}

QFuture<void> AppDatabase::close() {
    auto job = std::make_unique<Worker::CloseJob>();
    QFuture<void> future = job->future();
    m_worker->push(std::move(job));
    return future;
}

} // namespace borvik
