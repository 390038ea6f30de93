/*
 * Checks where readAside runs its callback: for a database file it must use a thread other than
 * the one db.read uses, and for an in-memory database that same thread. In both cases it must
 * count the committed row, and a read started inside an open transaction must also count the row
 * that transaction has just inserted.
 */
#include "data/local/aside_read.h"

#include "data/local/db_test_support.h"

#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace borvik {
namespace {

using testing::await;

qint64 rowsOf(Connection& c) { return c.scalar(QStringLiteral("SELECT count(*) FROM notes"))->toInteger(); }

// A ledger-like file with a write-ahead log, and one in memory.
TEST(AsideReadTest, ReadsBesideTheWorkerOnlyWhereItSeesWhatTheWorkerWould) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const QString& path : {dir.filePath(QStringLiteral("ledger.sqlite")), QStringLiteral(":memory:")}) {
        SCOPED_TRACE(path.toStdString());
        AppDatabase db(openDatabaseAt(path, appConnectionOptions()));
        await(db.transaction([](Connection& c) {
            c.exec(QStringLiteral("CREATE TABLE notes (text TEXT)"));
            c.exec(QStringLiteral("INSERT INTO notes VALUES ('a')"));
        }));
        QThread* worker = await(db.read([](Connection&) { return QThread::currentThread(); }));
        const auto [rows, thread] = await(readAside(db, [](Connection& c) { return std::pair(rowsOf(c), QThread::currentThread()); }));
        EXPECT_EQ(rows, 1);
        // Both comparisons must agree: false and false for the file, true and true for :memory:.
        EXPECT_EQ(thread == worker, path == QLatin1String(":memory:")) << "a file with a log is read beside the worker";

        // Inside a write, the read sees the write's own rows.
        const qint64 inside = await(db.transaction([&db](Connection& c) {
            c.exec(QStringLiteral("INSERT INTO notes VALUES ('b')"));
            // The transaction cannot commit before this await returns, so the read must not wait
            // for the commit.
            return await(readAside(db, [](Connection& aside) { return rowsOf(aside); }));
        }));
        EXPECT_EQ(inside, 2);
        await(db.close());
    }
}

}  // namespace
}  // namespace borvik
