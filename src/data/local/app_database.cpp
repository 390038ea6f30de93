#include "data/local/app_database.h"

#include "data/local/database_worker.h"
#include "data/local/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCoreApplication>
#include <QPointer>
#include <QStandardPaths>
#include <QtDebug>

#include <sqlite3.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <condition_variable>
#include <mutex>
#include <set>

namespace borvik {

namespace {

// Every database worker that has been made and not yet destroyed, and those
// of them whose loop has ended. Made once and never destroyed: a worker may
// still end while the process's statics go.
struct WorkerRegistry {
    std::mutex mutex;
    std::condition_variable ended;
    std::set<const void*> live;
    std::set<const void*> finished;
};

WorkerRegistry& workerRegistry() {
    static auto* registry = new WorkerRegistry;
    return *registry;
}

void useSystemTemporaryFolderOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        const QString temp = QDir::tempPath();
        if (temp.isEmpty()) return;
        // SQLite keeps its own copy; it must be set before any file is opened.
        sqlite3_temp_directory = sqlite3_mprintf("%s", QDir::toNativeSeparators(temp).toUtf8().constData());
    });
}

// SQLite makes a new database with the mode 0644 less the umask, and its
// -wal and -shm with the database's own mode: a ledger made empty at 0600
// first keeps all three to its user. One from before, made readable to
// others, is narrowed with whatever lies beside it.
void keepLedgerToItsUser(const QString& file) {
    const QFileDevice::Permissions userOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (!QFileInfo::exists(file)) {
        QFile made(file);
        // Another start may make it first: only a failure that left no file counts.
        if (!made.open(QIODevice::WriteOnly | QIODevice::NewOnly, userOnly) && !QFileInfo::exists(file)) {
            throw DatabaseError(SQLITE_CANTOPEN, QStringLiteral("Cannot create %1: %2").arg(file, made.errorString()));
        }
    }
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        const QString path = file + QLatin1String(suffix);
        if (QFileInfo::exists(path)) QFile::setPermissions(path, userOnly);
    }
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
        keepLedgerToItsUser(file);
        return Connection::open(file, appConnectionOptions());
    });
}

QString appDatabaseFile() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() ? QString() : QDir(documents).filePath(QStringLiteral("borvik.sqlite"));
}

bool isAppDatabaseFile(const QString& path) {
    const QString ledger = appDatabaseFile();
    const QFileInfo chosen(path);
    if (ledger.isEmpty() || path.isEmpty() || !chosen.exists()) return false;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        const QFileInfo file(ledger + QLatin1String(suffix));
        if (file.exists() && file.canonicalFilePath() == chosen.canonicalFilePath()) return true;
    }
    return false;
}

ConnectionOptions appConnectionOptions() {
    ConnectionOptions options;
    options.writeAheadLog = true;
    // The indices that balances, the customers list and a year's report walk
    // come to about 40 MB on a ledger of 300 000 debts and payments; with
    // less, every report reads them again from the file. SQLite takes pages
    // only as it reads them, so a small ledger costs no more memory.
    // 14 Dec 2026, reports_bench's year report: 93 ms with 32 MB, 73 ms with
    // 64 MB; a 256 MB memory map over a 32 MB cache gave 84 ms, so no map.
    // Once the screens read the kept totals, a 1 GB cache left the 50 000
    // customer dashboard where it was (dashboard_bench: 101.9 against 99.3 ms).
    options.cacheSizeKiB = 64 * 1024;
    // The worker thread is the connection's only user.
    options.ownedByOneThread = true;
    return options;
}

DeferredConnection openDatabaseAt(const QString& path, ConnectionOptions options) {
    return DeferredConnection([path, options] { return Connection::open(path, options); });
}

// ---- Watches ---------------------------------------------------------------

namespace internal {

void WatchCore::run(Connection* connection, const std::exception_ptr& failure, QObject* uiContext) {
    StoreResult store;
    std::exception_ptr error;
    try {
        if (!connection) std::rethrow_exception(failure);
        store = m_query(*connection);
    } catch (...) {
        error = std::current_exception();
    }
    // The result waits in the event queue holding the watch weakly: a watch
    // let go meanwhile is not kept, nor the database its query holds. Were
    // the queue its last holder, the database would end inside Qt's clean-up
    // of that queue at exit, which then waits for its own lock for ever.
    QMetaObject::invokeMethod(
        uiContext,
        [weak = weak_from_this(), store = std::move(store), error] {
            if (const auto self = weak.lock()) self->deliver(store, error);
        },
        Qt::QueuedConnection);
}

void WatchCore::deliver(const StoreResult& store, const std::exception_ptr& error) {
    if (cancelled || !owner) return;
    WatchBase& watch = *owner;
    // A slot that throws must not take the event loop down with it.
    try {
        if (error) {
            watch.m_error = error;
            Q_EMIT watch.failed();
        } else {
            store(watch);
            watch.m_error = nullptr;
            Q_EMIT watch.updated();
        }
    } catch (...) {
        qWarning("borvik: an exception left a watch's slot and was dropped");
    }
}

}  // namespace internal

WatchBase::~WatchBase() {
    if (m_core) {
        m_core->cancelled = true;
        m_core->owner = nullptr;
    }
}

// ---- Worker ----------------------------------------------------------------

AppDatabase::Worker::Worker(AppDatabase* database, DeferredConnection connection)
    : m_database(database), m_deferred(std::move(connection)) {
    setObjectName(QStringLiteral("borvik-database"));
    WorkerRegistry& registry = workerRegistry();
    const std::lock_guard lock(registry.mutex);
    registry.live.insert(this);
}

AppDatabase::Worker::~Worker() {
    WorkerRegistry& registry = workerRegistry();
    const std::lock_guard lock(registry.mutex);
    registry.live.erase(this);
    registry.finished.erase(this);
}

namespace {

std::exception_ptr databaseClosed() {
    return std::make_exception_ptr(DatabaseError(SQLITE_MISUSE, QStringLiteral("The database is closed")));
}

}  // namespace

void AppDatabase::Worker::push(Job job) {
    QMutexLocker lock(&m_mutex);
    if (m_ended) {
        // No thread is left to run it: it fails here, at once, rather than
        // leaving its caller waiting for ever.
        lock.unlock();
        job(nullptr, databaseClosed());
        return;
    }
    m_queue.push_back({std::move(job), false});
    m_wake.wakeOne();
}

void AppDatabase::Worker::pushIdle(std::function<void(Connection&)> work) {
    QMutexLocker lock(&m_mutex);
    if (m_ended) return;  // dropped, as idle work left at close is
    m_idle.push_back(std::move(work));
    m_wake.wakeOne();
}

QFuture<void> AppDatabase::Worker::pushClose() {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    Job finish = [promise](Connection*, const std::exception_ptr&) { promise->finish(); };
    QMutexLocker lock(&m_mutex);
    if (m_ended) {
        lock.unlock();
        finish(nullptr, nullptr);  // closed already
        return future;
    }
    m_queue.push_back({std::move(finish), true});
    m_wake.wakeOne();
    return future;
}

void AppDatabase::Worker::addWatch(const std::shared_ptr<internal::WatchCore>& core) {
    QMutexLocker lock(&m_watchMutex);
    m_watches.push_back(core);
}

void AppDatabase::Worker::requestRun(const std::shared_ptr<internal::WatchCore>& core) {
    if (core->queued.exchange(true)) return;
    // The database may go while the run waits (its last holder let go inside
    // a job): the run then has nowhere to deliver to.
    push([core, ui = QPointer<QObject>(m_database)](Connection* connection, const std::exception_ptr& failure) {
        core->queued = false;
        if (core->cancelled || !ui) return;
        core->run(connection, failure, ui.data());
    });
}

void AppDatabase::Worker::stop() {
    requestStop();
    wait();
}

void AppDatabase::Worker::requestStop() {
    QMutexLocker lock(&m_mutex);
    m_stopping = true;
    m_wake.wakeOne();
}

void AppDatabase::Worker::run() {
#ifdef __GLIBC__
    // glibc hands freed heap back to the system as soon as 128 KiB lie free
    // at its top, and serves every block over 128 KiB (a list of a few
    // thousand rows) from a mapping of its own that it unmaps when freed; a
    // job frees that much and the next one takes it again, each time paying
    // for the pages (munmap, madvise, page faults). Up to 64 MiB stay with
    // the process instead, and blocks under 32 MiB come from the heap. Set
    // once for the process, by the first worker.
    // Both are needed: setting the trim threshold fixes glibc's mmap threshold
    // at 128 KiB. 14 Dec 2026, customers_bench at 10 000 customers: 89 ms a
    // load with the trim threshold alone (the list's 10 000 candidates mapped
    // and unmapped on every load), 15 ms with both.
    static std::once_flag heapKept;
    std::call_once(heapKept, [] {
        mallopt(M_TRIM_THRESHOLD, 64 << 20);
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
    });
#endif
    for (;;) {
        Queued next;
        std::function<void(Connection&)> idleWork;
        bool release = false;
        {
            QMutexLocker lock(&m_mutex);
            // Idle work waits for the connection that the first job opens.
            const auto idleReady = [this] { return m_opened && !m_idle.empty(); };
            while (m_queue.empty() && !idleReady() && !m_stopping) {
                const int releaseAfter = m_releaseAfterIdleMs;
                if (!m_holding || releaseAfter <= 0) {
                    m_wake.wait(&m_mutex);
                } else if (!m_wake.wait(&m_mutex, QDeadlineTimer(releaseAfter))) {
                    release = m_queue.empty() && !idleReady() && !m_stopping;
                    if (release) break;
                }
            }
            if (release) {
                // Nothing asked for a while: see below.
            } else if (!m_queue.empty()) {
                next = std::move(m_queue.front());
                m_queue.pop_front();
            } else if (m_stopping) {
                break;  // idle work still waiting is dropped
            } else {
                idleWork = std::move(m_idle.front());
                m_idle.pop_front();
            }
        }
        if (release) {
            releaseMemory();
            continue;
        }
        m_holding = true;
        if (idleWork) {
            runIdle(idleWork);
            continue;
        }
        if (next.closes) {
            closeConnection();
            next.job(nullptr, nullptr);
            continue;
        }
        ensureOpen();
        next.job(m_connection.get(), m_failure);
        next.job = nullptr;  // what the job holds goes before the watches wake
        announceCommits();
    }
    closeConnection();
    QMutexLocker lock(&m_mutex);
    m_ended = true;
    // Jobs that came in after the loop's last look fail now, as later ones will.
    std::deque<Queued> left;
    left.swap(m_queue);
    // Idle work still waiting is dropped; like the jobs, it is let go of
    // outside the lock: its closure may hold the database's last reference,
    // whose end asks this worker to stop under the same lock.
    std::deque<std::function<void(Connection&)>> dropped;
    dropped.swap(m_idle);
    lock.unlock();
    for (Queued& queued : left) queued.job(nullptr, databaseClosed());
    left.clear();
    dropped.clear();
    WorkerRegistry& registry = workerRegistry();
    const std::lock_guard ended(registry.mutex);
    registry.finished.insert(this);
    registry.ended.notify_all();
}

void AppDatabase::Worker::ensureOpen() {
    if (m_opened || m_failure) return;
    m_opened = true;
    try {
        auto connection = m_deferred.open();
        openSchema(*connection);
        connection->takeCommittedWrites();  // creating the schema is not a change to watch
        m_connection = std::move(connection);
    } catch (...) {
        m_failure = std::current_exception();
    }
}

void AppDatabase::Worker::runIdle(const std::function<void(Connection&)>& work) {
    if (!m_connection) return;  // closed, or the open failed: the next job reports it
    try {
        work(*m_connection);
    } catch (...) {
        // Only a head start was lost: the job that needs the work does it
        // again and reports its own failure.
    }
}

void AppDatabase::releaseMemoryAfterIdle(int ms) { m_worker->setReleaseAfterIdle(ms); }

void AppDatabase::Worker::releaseMemory() {
    m_holding = false;
    // What the last screens read stays in SQLite's page cache (up to its
    // 64 MB), and what the jobs freed stays with the heaps (the thresholds
    // above): at a 50 000-customer home screen about 30 MB of pages and 9 MB
    // of free heap, a third of the app's resident memory. Kept while the
    // user works, they are given back once nothing has asked for a while;
    // the next read takes its pages from the system's file cache again.
    // 16 Dec 2026, the app idle on its home screen at 50 000 customers:
    // resident 98 MB before, see bench/README.md for after.
    if (m_connection) sqlite3_db_release_memory(m_connection->handle());
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

void AppDatabase::Worker::closeConnection() {
    m_connection.reset();
    m_failure = databaseClosed();
    m_opened = true;
}

void AppDatabase::Worker::announceCommits() {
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

// ---- AppDatabase -----------------------------------------------------------

AppDatabase::AppDatabase(DeferredConnection connection, QObject* parent)
    : QObject(parent), m_worker(std::make_unique<Worker>(this, std::move(connection))) {
    // A program's end (its QApplication's destructor, before main returns)
    // waits for every worker: a job still running while exit destroys the
    // statics it reads (the table descriptions) crashes the process, and a
    // write the user saw issued must reach the file.
    static std::once_flag atEnd;
    std::call_once(atEnd, [] { qAddPostRoutine(&AppDatabase::finishAll); });
    m_worker->start();
}

AppDatabase::~AppDatabase() {
    if (m_worker->isCurrent()) {
        // The last holder let go inside one of this database's own jobs (a
        // job's closure held it): the worker cannot wait for itself. It runs
        // the jobs issued so far, closes the connection and ends on its own,
        // and its thread object goes once it has.
        Worker* worker = m_worker.release();
        QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
        worker->requestStop();
        return;
    }
    // Every job issued so far still runs; then the connection closes.
    m_worker->stop();
}

void AppDatabase::enqueue(Job job) {
    if (m_worker->isCurrent()) m_worker->runNested(job);
    else m_worker->push(std::move(job));
}

void AppDatabase::startWatch(WatchBase& watch, const QStringList& tables, WatchQuery query) {
    auto core = std::make_shared<internal::WatchCore>(QSet<QString>(tables.begin(), tables.end()), std::move(query));
    core->owner = &watch;
    watch.m_core = core;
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

void AppDatabase::whenIdle(std::function<void(Connection&)> fn) {
    m_worker->pushIdle(std::move(fn));
}

QFuture<void> AppDatabase::close() {
    return m_worker->pushClose();
}

void AppDatabase::finishAll() {
    WorkerRegistry& registry = workerRegistry();
    std::unique_lock lock(registry.mutex);
    // Asked under the lock, so none of them is destroyed meanwhile; a worker
    // destroyed later leaves the set, and one that ended stays in `finished`
    // until it is.
    for (const void* entry : registry.live) {
        if (!registry.finished.contains(entry)) static_cast<Worker*>(const_cast<void*>(entry))->requestStop();
    }
    registry.ended.wait(lock, [&registry] {
        for (const void* entry : registry.live) {
            if (!registry.finished.contains(entry)) return false;
        }
        return true;
    });
}

void AppDatabase::shutdown() {
    if (m_worker->isCurrent()) {
        m_worker->requestStop();
        return;
    }
    m_worker->stop();
}

} // namespace borvik

#include "moc_app_database.cpp"
