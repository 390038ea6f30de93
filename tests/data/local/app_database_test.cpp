#include "db_test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QSemaphore>
#include <QThread>

#include <sqlite3.h>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace borvik {
namespace {

using testing::await;
using testing::settle;
using testing::waitUntil;

qint64 countRows(Connection& c, const QString& table) {
    return c.scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table))->toInteger();
}

void insertMeta(Connection& c, const QString& key) {
    c.execute("INSERT INTO sync_meta (key, value, updated_at) VALUES (?1, 'v', 0)", {key});
}

class AppDatabaseTest : public ::testing::Test {
protected:
    AppDatabase db{openDatabaseAt(QStringLiteral(":memory:"))};
};

TEST_F(AppDatabaseTest, runsJobsInIssueOrderAndPassesFailuresToTheFuture) {
    std::vector<int> order;
    QFuture<void> a = db.read([&](Connection&) { order.push_back(1); });
    QFuture<int> b = db.transaction([&](Connection& c) {
        insertMeta(c, "k");
        order.push_back(2);
        return 2;
    });
    QFuture<int> failing = db.read([&](Connection&) -> int {
        order.push_back(3);
        throw std::runtime_error("boom");
    });
    QFuture<qint64> d = db.read([&](Connection& c) {
        order.push_back(4);
        return countRows(c, "sync_meta");
    });
    await(a);
    EXPECT_EQ(await(b), 2);
    EXPECT_THROW(await(failing), std::runtime_error);
    EXPECT_EQ(await(d), 1);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(AppDatabaseTest, failedTransactionLeavesNothingAndWakesNoWatch) {
    std::atomic<int> runs = 0;
    auto watch = db.watch({"sync_meta", "customers"}, [&](Connection& c) {
        ++runs;
        return countRows(c, "sync_meta");
    });
    ASSERT_TRUE(waitUntil([&] { return watch->hasValue(); }));
    EXPECT_EQ(watch->value(), 0);
    const int runsBefore = runs;

    QFuture<void> failed = db.transaction([](Connection& c) {
        insertMeta(c, "a");
        insertMeta(c, "b");
        insertMeta(c, "a"); // duplicate key fails half-way
    });
    EXPECT_THROW(await(failed), DatabaseError);
    settle(db);
    EXPECT_EQ(runs, runsBefore);
    EXPECT_EQ(await(db.read([](Connection& c) { return countRows(c, "sync_meta"); })), 0);
}

TEST_F(AppDatabaseTest, committedTransactionReRunsOnlyTheWatchesOfTheTablesItWrote) {
    std::atomic<int> metaRuns = 0;
    std::atomic<int> debtRuns = 0;
    auto meta = db.watch({"sync_meta"}, [&](Connection& c) {
        ++metaRuns;
        return countRows(c, "sync_meta");
    });
    auto debts = db.watch({"debts", "payments"}, [&](Connection& c) {
        ++debtRuns;
        return countRows(c, "debts");
    });
    ASSERT_TRUE(waitUntil([&] { return meta->hasValue() && debts->hasValue(); }));
    EXPECT_EQ(metaRuns, 1);
    EXPECT_EQ(debtRuns, 1);

    await(db.transaction([](Connection& c) { insertMeta(c, "x"); }));
    ASSERT_TRUE(waitUntil([&] { return meta->value() == 1; }));
    settle(db);
    EXPECT_EQ(metaRuns, 2);
    EXPECT_EQ(debtRuns, 1);

    // A custom statement announces the tables it writes, and those it names.
    await(db.customStatement("DELETE FROM sync_meta", {}, {"payments"}));
    ASSERT_TRUE(waitUntil([&] { return meta->value() == 0; }));
    settle(db);
    EXPECT_EQ(metaRuns, 3);
    EXPECT_EQ(debtRuns, 2);
}

TEST_F(AppDatabaseTest, callsMadeInsideATransactionBelongToIt) {
    std::atomic<int> runs = 0;
    auto watch = db.watch({"sync_meta"}, [&](Connection& c) {
        ++runs;
        return countRows(c, "sync_meta");
    });
    ASSERT_TRUE(waitUntil([&] { return watch->hasValue(); }));

    QFuture<qint64> failed = db.transaction([&](Connection& c) {
        insertMeta(c, "outer");
        // An asynchronous call waited for inside the job: no deadlock, and it
        // sees the uncommitted row.
        const qint64 seen = await(db.read([](Connection& inner) { return countRows(inner, "sync_meta"); }));
        await(db.transaction([](Connection& inner) { insertMeta(inner, "nested"); }));
        if (seen == 1) throw std::runtime_error("undo everything");
        return seen;
    });
    EXPECT_THROW(await(failed), std::runtime_error);
    settle(db);
    EXPECT_EQ(await(db.read([](Connection& c) { return countRows(c, "sync_meta"); })), 0);
    EXPECT_EQ(runs, 1);
}

TEST_F(AppDatabaseTest, watchRunsAreCoalescedAndStopWhenTheWatchGoes) {
    std::atomic<int> runs = 0;
    auto watch = db.watch({"sync_meta"}, [&](Connection& c) {
        ++runs;
        return countRows(c, "sync_meta");
    });
    // Ten commits issued at once queue behind the first run: the re-runs they
    // ask for merge into one.
    QFuture<void> last;
    for (int i = 0; i < 10; ++i) {
        last = db.transaction([i](Connection& c) { insertMeta(c, QStringLiteral("k%1").arg(i)); });
    }
    await(last);
    ASSERT_TRUE(waitUntil([&] { return watch->hasValue() && watch->value() == 10; }));
    settle(db);
    EXPECT_LE(runs, 2);

    const int runsBefore = runs;
    watch.reset();
    await(db.transaction([](Connection& c) { insertMeta(c, "after"); }));
    settle(db);
    EXPECT_EQ(runs, runsBefore);
}

TEST_F(AppDatabaseTest, watchDeliversFailuresAndKeepsRunning) {
    std::atomic<bool> fail = true;
    auto watch = db.watch({"sync_meta"}, [&](Connection& c) -> qint64 {
        if (fail) throw std::runtime_error("bad stored day");
        return countRows(c, "sync_meta");
    });
    int failures = 0;
    int updates = 0;
    QObject::connect(watch.get(), &WatchBase::failed, [&] { ++failures; });
    QObject::connect(watch.get(), &WatchBase::updated, [&] { ++updates; });
    ASSERT_TRUE(waitUntil([&] { return failures == 1; }));
    EXPECT_FALSE(watch->hasValue());
    EXPECT_THROW(std::rethrow_exception(watch->error()), std::runtime_error);
    fail = false;
    await(db.transaction([](Connection& c) { insertMeta(c, "k"); }));
    ASSERT_TRUE(waitUntil([&] { return updates == 1; }));
    EXPECT_EQ(watch->value(), 1);
    EXPECT_FALSE(watch->error());
    EXPECT_EQ(failures, 1);
}

TEST_F(AppDatabaseTest, aSlotThatThrowsDoesNotStopTheWatch) {
    auto watch = db.watch({"sync_meta"}, [](Connection& c) { return countRows(c, "sync_meta"); });
    int calls = 0;
    QObject::connect(watch.get(), &WatchBase::updated, [&] {
        ++calls;
        throw std::runtime_error("slot");
    });
    ASSERT_TRUE(waitUntil([&] { return calls == 1; }));
    await(db.transaction([](Connection& c) { insertMeta(c, "k"); }));
    ASSERT_TRUE(waitUntil([&] { return calls == 2; }));
    EXPECT_EQ(watch->value(), 1);
}

TEST_F(AppDatabaseTest, wipeAllEmptiesEveryTableAndWakesEveryWatch) {
    await(db.transaction([](Connection& c) {
        insertMeta(c, "pref_locale");
        c.execute("INSERT INTO sync_queue (table_name, op, entity_id, payload, created_at) "
                  "VALUES ('debts', 'insert', 'e', '{}', 0)");
    }));
    std::atomic<int> customerRuns = 0;
    auto watch = db.watch({"customers"}, [&](Connection&) { return ++customerRuns; });
    ASSERT_TRUE(waitUntil([&] { return watch->hasValue(); }));

    await(db.wipeAll());
    ASSERT_TRUE(waitUntil([&] { return customerRuns == 2; }));
    const auto counts = await(db.read([&](Connection& c) {
        qint64 total = 0;
        for (const TableInfo* table : db.allTables()) total += countRows(c, table->actualTableName());
        return std::pair(total, c.userVersion());
    }));
    EXPECT_EQ(counts.first, 0);
    EXPECT_EQ(counts.second, 9);
}

TEST(AppDatabaseLifecycle, openFailureStaysWithTheDatabase) {
    AppDatabase db(openDatabaseAt(QStringLiteral("/nonexistent-folder/for/borvik.sqlite")));
    QString first;
    try {
        await(db.read([](Connection&) { return 1; }));
        FAIL() << "opening should fail";
    } catch (const DatabaseError& e) {
        first = e.message();
    }
    try {
        await(db.transaction([](Connection&) {}));
        FAIL() << "the failure should stick";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.message(), first);
    }
    std::atomic<int> runs = 0;
    auto watch = db.watch({"customers"}, [&](Connection&) { return ++runs; });
    ASSERT_TRUE(waitUntil([&] { return bool(watch->error()); }));
    EXPECT_EQ(runs, 0);
}

TEST(AppDatabaseLifecycle, closeFinishesEarlierJobsAndRefusesLaterOnes) {
    QTemporaryDir dir;
    const QString path = dir.filePath("borvik.sqlite");
    AppDatabase db(openDatabaseAt(path));
    QFuture<void> write = db.transaction([](Connection& c) { insertMeta(c, "kept"); });
    QFuture<void> closed = db.close();
    QFuture<int> late = db.read([](Connection&) { return 1; });
    await(write);
    await(closed);
    EXPECT_THROW(await(late), DatabaseError);
    EXPECT_NO_THROW(await(db.close()));

    AppDatabase reopened(openDatabaseAt(path));
    EXPECT_EQ(await(reopened.read([](Connection& c) { return countRows(c, "sync_meta"); })), 1);
}

// The app's teardown ends the worker even while something still holds the
// database: the job in flight and those queued behind it finish first, and a
// job issued afterwards fails at once instead of waiting for a thread that is
// gone (before, the worker ran on into the process's exit).
TEST(AppDatabaseLifecycle, shutdownFinishesQueuedJobsEndsTheWorkerAndFailsLaterOnesAtOnce) {
    QTemporaryDir dir;
    const QString path = dir.filePath("borvik.sqlite");
    auto db = std::make_shared<AppDatabase>(openDatabaseAt(path));
    std::shared_ptr<AppDatabase> stillHeld = db;
    QSemaphore started;
    QFuture<void> slow = db->transaction([&started](Connection& c) {
        started.release();
        QThread::msleep(50);
        insertMeta(c, "slow");
    });
    QFuture<void> queued = db->transaction([](Connection& c) { insertMeta(c, "queued"); });
    started.acquire();
    db->shutdown();
    EXPECT_TRUE(slow.isFinished());
    EXPECT_TRUE(queued.isFinished());
    EXPECT_NO_THROW(slow.waitForFinished());
    EXPECT_NO_THROW(queued.waitForFinished());

    QFuture<int> late = db->read([](Connection&) { return 1; });
    EXPECT_TRUE(late.isFinished()) << "a job issued after the shutdown was left waiting";
    EXPECT_THROW(late.waitForFinished(), DatabaseError);
    EXPECT_TRUE(db->close().isFinished());
    db->whenIdle([](Connection&) { FAIL() << "idle work ran after the shutdown"; });
    db.reset();
    stillHeld.reset();

    AppDatabase reopened(openDatabaseAt(path));
    EXPECT_EQ(await(reopened.read([](Connection& c) { return countRows(c, "sync_meta"); })), 2);
}

// A job's closure may hold the database's last reference (a repository's
// read that captured it); letting go of it then happens on the worker, which
// must not wait for itself, and the jobs issued before still run.
TEST(AppDatabaseLifecycle, theLastReferenceMayGoInsideOneOfItsOwnJobs) {
    QTemporaryDir dir;
    const QString path = dir.filePath("borvik.sqlite");
    auto db = std::make_shared<AppDatabase>(openDatabaseAt(path));
    QSemaphore ours;
    QFuture<void> holding = db->transaction([held = db, &ours](Connection& c) {
        ours.acquire();  // until the test has let go of its own reference
        insertMeta(c, "first");
    });
    QFuture<void> after = db->transaction([](Connection& c) { insertMeta(c, "second"); });
    db.reset();
    ours.release();
    await(holding);
    await(after);
    // The worker ended and closed the file: another database opens it and sees both rows.
    ASSERT_TRUE(waitUntil([&] {
        AppDatabase reopened(openDatabaseAt(path));
        return await(reopened.read([](Connection& c) { return countRows(c, "sync_meta"); })) == 2;
    }));
}

// The program's end waits for every worker before the statics its jobs read
// go: one whose database went inside its own job, and one still held (a
// holder that outlived the app). Their queued writes reach the file; a job
// issued after it fails as on a closed database.
TEST(AppDatabaseLifecycle, theProgramsEndWaitsForEveryWorkerAndItsQueuedWrites) {
    QTemporaryDir dir;
    const QString orphanPath = dir.filePath("orphan.sqlite");
    const QString heldPath = dir.filePath("held.sqlite");
    auto orphan = std::make_shared<AppDatabase>(openDatabaseAt(orphanPath));
    auto held = std::make_shared<AppDatabase>(openDatabaseAt(heldPath));
    QSemaphore go;
    QFuture<void> slow = orphan->transaction([self = orphan, &go](Connection& c) {
        go.acquire();
        insertMeta(c, "first");
    });
    QFuture<void> queued = orphan->transaction([](Connection& c) { insertMeta(c, "second"); });
    QFuture<void> heldWrite = held->transaction([](Connection& c) { insertMeta(c, "kept"); });
    orphan.reset();
    go.release();
    AppDatabase::finishAll();
    EXPECT_TRUE(slow.isFinished());
    EXPECT_TRUE(queued.isFinished());
    EXPECT_TRUE(heldWrite.isFinished());
    EXPECT_THROW(await(held->transaction([](Connection& c) { insertMeta(c, "late"); })), DatabaseError);
    held.reset();
    AppDatabase orphanAgain(openDatabaseAt(orphanPath));
    EXPECT_EQ(await(orphanAgain.read([](Connection& c) { return countRows(c, "sync_meta"); })), 2);
    AppDatabase heldAgain(openDatabaseAt(heldPath));
    EXPECT_EQ(await(heldAgain.read([](Connection& c) { return countRows(c, "sync_meta"); })), 1);
}

// A watch's result waiting in the event queue keeps neither the watch nor
// the database its query holds: as their last holder, the queue would end the
// database inside Qt's clean-up at exit, which hung the process.
TEST(AppDatabaseLifecycle, aResultWaitingForTheEventLoopKeepsNoDatabaseAlive) {
    auto db = std::make_shared<AppDatabase>(openDatabaseAt(QStringLiteral(":memory:")));
    const std::weak_ptr<AppDatabase> alive = db;
    auto watch = db->watch({"sync_meta"}, [held = db](Connection& c) { return countRows(c, "sync_meta"); });
    // Jobs run in issue order: once this read is done, so is the watch's
    // first run, and its result is queued. No event is processed meanwhile.
    db->read([](Connection&) {}).waitForFinished();
    watch.reset();
    db.reset();
    EXPECT_TRUE(alive.expired());
    QCoreApplication::processEvents();  // the queued result finds no watch
}

TEST(AppDatabaseIdleWork, waitsForTheOpenAndForEveryJobIssuedMeanwhile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("borvik.sqlite");
    AppDatabase db(openDatabaseAt(path));
    std::vector<std::string> order;  // written on the worker only
    std::atomic<bool> idleRan = false;
    db.whenIdle([&](Connection&) {
        order.push_back("idle");
        idleRan = true;
    });
    QTest::qWait(50);
    EXPECT_FALSE(idleRan) << "idle work ran before any job opened the file";
    EXPECT_FALSE(QFile::exists(path)) << "idle work opened the file by itself";

    // The later job is issued while the first one runs: it still goes
    // before the idle work.
    std::atomic<bool> laterIssued = false;
    QFuture<void> first = db.read([&](Connection&) {
        order.push_back("first");
        while (!laterIssued) QThread::msleep(1);
    });
    QFuture<void> later = db.read([&](Connection&) { order.push_back("later"); });
    laterIssued = true;
    await(first);
    await(later);
    ASSERT_TRUE(waitUntil([&] { return idleRan.load(); }));
    EXPECT_EQ(order, (std::vector<std::string>{"first", "later", "idle"}));
}

TEST(AppDatabaseIdleWork, aFailureStaysInsideAndWorkLeftAtCloseIsDropped) {
    AppDatabase db(openDatabaseAt(QStringLiteral(":memory:")));
    await(db.read([](Connection&) {}));
    std::atomic<int> runs = 0;
    db.whenIdle([&](Connection& c) {
        ++runs;
        c.exec(QStringLiteral("SELECT * FROM no_such_table"));
    });
    ASSERT_TRUE(waitUntil([&] { return runs == 1; }));
    EXPECT_EQ(await(db.transaction([](Connection& c) {
                  insertMeta(c, "after");
                  return countRows(c, "sync_meta");
              })),
              1);

    await(db.close());
    db.whenIdle([&](Connection&) { ++runs; });
    QTest::qWait(50);
    EXPECT_EQ(runs, 1);
}

// Idle work dropped at the end may hold the database's last reference (a
// repository's warm-up holds the ledger through a weak pointer, whose control
// block keeps the ledger's database): its end, on the worker, must not wait
// for a lock the worker holds, or the program's end waits for ever.
TEST(AppDatabaseIdleWork, idleWorkDroppedAtTheEndMayHoldTheLastReference) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            alarm(20);  // a hang ends the child, which fails the check
            {
                auto db = std::make_shared<AppDatabase>(openDatabaseAt(QStringLiteral(":memory:")));
                // No job opens the connection: the idle work waits, and is
                // dropped when the program ends.
                db->whenIdle([held = db](Connection&) {});
            }
            AppDatabase::finishAll();
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(AppDatabaseIdleWork, thePageCacheIsKeptWhileJobsComeAndGivenBackOnceNoneHasForAWhile) {
    QTemporaryDir dir;
    AppDatabase db(openDatabaseAt(dir.filePath("borvik.sqlite"), appConnectionOptions()));
    db.releaseMemoryAfterIdle(0);
    await(db.transaction([](Connection& c) {
        for (int i = 0; i < 2000; ++i) {
            c.execute("INSERT INTO sync_meta (key, value, updated_at) VALUES (?1, ?2, 0)",
                      {QStringLiteral("k%1").arg(i), QString(1000, QLatin1Char('v'))});
        }
    }));
    const auto cacheUsed = [&db] {
        return await(db.read([](Connection& c) {
            int used = 0, highest = 0;
            sqlite3_db_status(c.handle(), SQLITE_DBSTATUS_CACHE_USED, &used, &highest, 0);
            return used;
        }));
    };
    await(db.read([](Connection& c) { countRows(c, "sync_meta"); }));
    QTest::qWait(100);
    EXPECT_GT(cacheUsed(), 1'000'000) << "the pages read stay while the worker is told to keep them";

    // A millisecond: the checks below leave the worker longer gaps than that.
    db.releaseMemoryAfterIdle(1);
    ASSERT_TRUE(waitUntil([&] { return cacheUsed() < 200'000; }));
    EXPECT_EQ(await(db.read([](Connection& c) { return countRows(c, "sync_meta"); })), 2000);
}

TEST(AppDatabaseLifecycle, copiesItselfWithVacuumIntoABoundPath) {
    QTemporaryDir dir;
    AppDatabase db(openDatabaseAt(dir.filePath("borvik.sqlite")));
    await(db.transaction([](Connection& c) { insertMeta(c, "kept"); }));
    const QString copy = dir.filePath("it's a copy.sqlite"); // a quote in the path needs no escaping when bound
    await(db.customStatement("VACUUM INTO ?1", {copy}));
    auto restored = Connection::open(copy);
    EXPECT_EQ(countRows(*restored, "sync_meta"), 1);
    EXPECT_EQ(restored->userVersion(), 9);
}

// Points HOME at a folder of its own, with no Documents folder named apart,
// for as long as it lives.
struct HomeAt {
    explicit HomeAt(const QString& home) : oldHome(qgetenv("HOME")), oldDocuments(qgetenv("XDG_DOCUMENTS_DIR")) {
        qputenv("HOME", home.toUtf8());
        qunsetenv("XDG_DOCUMENTS_DIR");
    }
    ~HomeAt() {
        qputenv("HOME", oldHome);
        if (!oldDocuments.isEmpty()) qputenv("XDG_DOCUMENTS_DIR", oldDocuments);
    }
    const QByteArray oldHome;
    const QByteArray oldDocuments;
};

TEST(AppDatabaseLifecycle, appDatabaseLivesInTheDocumentsFolderWithAWriteAheadLog) {
    QTemporaryDir home;
    std::optional<HomeAt> atHome(std::in_place, home.path());
    {
        AppDatabase db(openAppDatabase()); // the folder is looked up on the worker, at the first job
        const QString mode = await(db.read([](Connection& c) { return c.scalar("PRAGMA journal_mode")->toText(); }));
        EXPECT_EQ(mode, "wal");
        EXPECT_EQ(await(db.read([](Connection& c) { return c.path(); })),
                  QDir(home.path()).filePath("Documents/borvik.sqlite"));
    }
    atHome.reset();
    // Closing folds the log back into the file, so the file alone is the database.
    EXPECT_TRUE(QFile::exists(QDir(home.path()).filePath("Documents/borvik.sqlite")));
    EXPECT_FALSE(QFile::exists(QDir(home.path()).filePath("Documents/borvik.sqlite-wal")));
}

// The mode bits of a file, as `ls -l` shows them in octal.
int modeOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    return int(st.st_mode & 0777);
}

// The ledger, its -wal and -shm are the user's alone under the usual umask,
// whether the file is new or one left readable by an older start.
TEST(AppDatabaseLifecycle, theLedgerAndItsLogsAreTheUsersAloneWhateverTheUmask) {
    const mode_t before = ::umask(022);
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "an existing 0644 ledger" : "a new ledger");
        QTemporaryDir home;
        const HomeAt atHome(home.path());
        const QString ledger = QDir(home.path()).filePath("Documents/borvik.sqlite");
        if (existing) {
            ASSERT_TRUE(QDir(home.path()).mkpath("Documents"));
            for (const char* suffix : {"", "-wal"}) {
                QFile file(ledger + suffix);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.close();
                ASSERT_EQ(modeOf(ledger + suffix), 0644);
            }
        }
        AppDatabase db(openAppDatabase());
        await(db.transaction([](Connection& c) { c.exec("CREATE TABLE IF NOT EXISTS mode_probe(x)"); }));
        for (const char* suffix : {"", "-wal", "-shm"}) {
            EXPECT_EQ(modeOf(ledger + suffix), 0600) << suffix;
        }
    }
    ::umask(before);
}

TEST(AppDatabaseLifecycle, theLedgersOwnFilesAreToldApartFromOthers) {
    QTemporaryDir home;
    const HomeAt atHome(home.path());
    const QDir root(home.path());
    ASSERT_TRUE(root.mkpath("Documents") && root.mkpath("elsewhere"));
    for (const char* name : {"Documents/borvik.sqlite", "Documents/borvik.sqlite-wal", "Documents/sheet.csv",
                             "elsewhere/borvik.sqlite"}) {
        QFile file(root.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::link(root.filePath("Documents/borvik.sqlite"), root.filePath("elsewhere/link.sqlite")));
    const struct {
        const char* path;
        bool ledger;
    } cases[] = {{"Documents/borvik.sqlite", true},  {"Documents/borvik.sqlite-wal", true},
                 {"Documents/../Documents/borvik.sqlite", true}, {"elsewhere/link.sqlite", true},
                 {"Documents/borvik.sqlite-shm", false},  // not there
                 {"Documents/sheet.csv", false},          {"elsewhere/borvik.sqlite", false}};
    for (const auto& c : cases) EXPECT_EQ(isAppDatabaseFile(root.filePath(c.path)), c.ledger) << c.path;
}

} // namespace
} // namespace borvik
