/*
 * Runs the connection layer against real SQLite databases and checks what callers rely on: which
 * tables count as written, when a transaction guard rolls back, how values are bound and read, and
 * when a statement stops. Most tests share a fixture that opens a fresh in-memory database with
 * two tables and empties the record of written tables before the body starts. Tests about commit
 * levels open files in a temporary directory instead, as the journal mode matters there. The
 * statement journal test runs in a child process because it changes a process-wide SQLite setting.
 */
#include "data/local/connection.h"

#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <unistd.h>

namespace borvik {
namespace {

class ConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An in-memory database lives and dies with its connection, and googletest builds a new
        // fixture for each test, so no rows pass from one test to another.
        conn = Connection::open(QStringLiteral(":memory:"));
        conn->exec(QStringLiteral("CREATE TABLE a (id INTEGER PRIMARY KEY, name TEXT, n INTEGER);"
                                  "CREATE TABLE b (id INTEGER PRIMARY KEY, note TEXT);"));
        // Empties the record after the schema statements, so that the first comparison in a test
        // sees nothing but that test's own writes.
        conn->takeCommittedWrites();
    }
    // The table name is pasted into the SQL because a parameter cannot stand for a table. COUNT(*)
    // yields one row even for an empty table, so there is a value to dereference.
    qint64 countOf(const char* table) {
        return conn->scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)))->toInteger();
    }
    std::unique_ptr<Connection> conn;
};

// The cases run in order on one connection and their rows stay behind. Taking the record after
// each case empties it, so a name left over from one case would show up as a failure in the next.
TEST_F(ConnectionTest, recordsTablesWrittenByCommittedWork) {
    struct Case {
        const char* name;
        std::function<void(Connection&)> work;
        // A set, so several writes to the same table in one case still count as one entry.
        QSet<QString> expected;
    };
    const std::vector<Case> cases = {
        {"autocommit insert", [](Connection& c) { c.execute("INSERT INTO a (name) VALUES (?1)", {"x"}); }, {"a"}},
        {"update that changes no row",
         [](Connection& c) { c.execute("UPDATE b SET note = 'n' WHERE id = ?1", {42}); },
         {"b"}},
        {"unconditional delete, which the update hook never reports",
         [](Connection& c) {
             c.execute("INSERT INTO b (note) VALUES ('x')");
             // Without a WHERE clause SQLite may clear the table as a whole instead of row by row,
             // and then its update hook is not called.
             c.execute("DELETE FROM b");
         },
         {"b"}},
        {"select only", [](Connection& c) { c.select("SELECT * FROM a"); }, {}},
        {"committed transaction over two tables",
         [](Connection& c) {
             Transaction tx(c);
             c.execute("INSERT INTO a (name) VALUES ('t')");
             c.execute("INSERT INTO b (note) VALUES ('t')");
             tx.commit();
         },
         {"a", "b"}},
        {"rolled-back transaction",
         [](Connection& c) {
             // This guard leaves scope with no commit, so the insert is undone and its table must
             // not be reported.
             Transaction tx(c);
             c.execute("INSERT INTO a (name) VALUES ('t')");
         },
         {}},
        {"statement announced by hand", [](Connection& c) { c.noteWrite("b"); }, {"b"}},
        // One text object run again and again, as the typed layer runs its
        // kept texts: after a rollback its write still counts.
        {"the same statement in a rolled-back and then a committed transaction",
         [insert = QString::fromLatin1("INSERT INTO a (name) VALUES ('again')")](Connection& c) {
             {
                 Transaction tx(c);
                 c.execute(insert);
             }
             Transaction tx(c);
             // The first run in this transaction has to note the table again, although the
             // rolled-back run already passed through the same statement. The second run adds
             // nothing new to the set.
             c.execute(insert);
             c.execute(insert);
             tx.commit();
         },
         {"a"}},
        {"and in the next transaction",
         [insert = QString::fromLatin1("INSERT INTO a (name) VALUES ('again')")](Connection& c) {
             // The text has the same characters as in the case above but is a separate QString,
             // and the record was emptied in between, so the write must be noted afresh.
             Transaction tx(c);
             c.execute(insert);
             tx.commit();
         },
         {"a"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        test.work(*conn);
        EXPECT_EQ(conn->takeCommittedWrites(), test.expected);
    }
}

// The first insert succeeds before the second one throws, so a count of 0 proves that the guard's
// destructor undid it while the exception unwound.
TEST_F(ConnectionTest, transactionGuardRollsBackUnlessCommitted) {
    try {
        Transaction tx(*conn);
        conn->execute("INSERT INTO a (name) VALUES ('first')");
        conn->execute("INSERT INTO nowhere VALUES (1)"); // fails half-way
        tx.commit();
        // FAIL returns from the test at once, so the checks below run only after the expected
        // exception.
        FAIL() << "the second statement should have failed";
    } catch (const DatabaseError&) {
    }
    EXPECT_EQ(countOf("a"), 0);
    EXPECT_FALSE(conn->inTransaction());
    // The insert into a did happen, but it was rolled back, so it must not be reported as a
    // committed write.
    EXPECT_TRUE(conn->takeCommittedWrites().isEmpty());

    // The connection is usable afterwards, and a committed guard keeps its rows.
    {
        Transaction tx(*conn);
        conn->execute("INSERT INTO a (name) VALUES ('kept')");
        tx.commit();
    }
    EXPECT_EQ(countOf("a"), 1);
}

// Both guards are open when the exception is thrown, and they unwind from the inside out. Neither
// row may survive. The second half commits the inner guard and then the outer one, and both rows
// must stay.
TEST_F(ConnectionTest, nestedGuardFailureUndoesTheWholeTransaction) {
    try {
        Transaction outer(*conn);
        conn->execute("INSERT INTO a (name) VALUES ('outer')");
        {
            Transaction inner(*conn);
            conn->execute("INSERT INTO b (note) VALUES ('inner')");
            // A plain runtime_error, not a DatabaseError: the rollback must depend on the missing
            // commit and not on the kind of exception.
            throw std::runtime_error("inner step failed");
        }
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(countOf("a"), 0);
    EXPECT_EQ(countOf("b"), 0);

    {
        Transaction outer(*conn);
        conn->execute("INSERT INTO a (name) VALUES ('outer')");
        {
            Transaction inner(*conn);
            conn->execute("INSERT INTO b (note) VALUES ('inner')");
            inner.commit();
        }
        outer.commit();
    }
    EXPECT_EQ(countOf("a"), 1);
    EXPECT_EQ(countOf("b"), 1);
}

// A refetchable commit does not wait for the disk, and no other commit of
// the connection is ever made at its level: not the next one, not one it
// is nested in, not one of a file without a write-ahead log.
TEST(TransactionDurability, onlyARefetchableOuterTransactionInALoggedFileIsLowered) {
    // Declared before the connections, so it is destroyed after them and the directory is removed
    // once the files are closed.
    QTemporaryDir dir;
    const auto levelOf = [](Connection& c) { return c.scalar(QStringLiteral("PRAGMA synchronous"))->toInteger(); };
    // SQLite reports the synchronous level as a number, 1 for NORMAL and 2 for FULL.
    constexpr qint64 kNormal = 1;
    constexpr qint64 kFull = 2;
    for (const bool logged : {true, false}) {
        SCOPED_TRACE(logged ? "write-ahead log" : "rollback journal");
        ConnectionOptions options;
        options.writeAheadLog = logged;
        // Each mode gets its own file, because write-ahead logging is a lasting property of the
        // database file and would carry over to the next round.
        auto c = Connection::open(dir.filePath(logged ? QStringLiteral("wal.sqlite") : QStringLiteral("journal.sqlite")),
                                  options);
        c->exec(QStringLiteral("CREATE TABLE a (id INTEGER PRIMARY KEY, name TEXT)"));
        // The checks below compare against this starting level, so the test stops here if it is
        // not full.
        ASSERT_EQ(levelOf(*c), kFull);
        // With a write-ahead log, NORMAL can lose the latest commits on a power cut but keeps the
        // file consistent. With a rollback journal the level has to stay full, so there the same
        // checks demand that nothing changes.
        const qint64 lowered = logged ? kNormal : kFull;
        {
            Transaction pulled(*c, Durability::refetchable);
            c->execute("INSERT INTO a (name) VALUES ('pulled')");
            EXPECT_EQ(levelOf(*c), lowered);
            {
                Transaction inner(*c, Durability::full);  // an outer guard's level holds
                EXPECT_EQ(levelOf(*c), lowered);
                inner.commit();
            }
            pulled.commit();
        }
        EXPECT_EQ(levelOf(*c), kFull);
        try {
            // The failing insert skips the commit, so here the level has to be restored on the
            // rollback path.
            Transaction failed(*c, Durability::refetchable);
            EXPECT_EQ(levelOf(*c), lowered);
            c->execute("INSERT INTO nowhere VALUES (1)");
            failed.commit();
        } catch (const DatabaseError&) {
        }
        EXPECT_EQ(levelOf(*c), kFull);
        {
            Transaction own(*c);
            EXPECT_EQ(levelOf(*c), kFull);
            {
                Transaction nested(*c, Durability::refetchable);  // nested: never lowered
                EXPECT_EQ(levelOf(*c), kFull);
                nested.commit();
            }
            own.commit();
        }
        // Just the 'pulled' row is left: the failed transaction stored nothing, and the later
        // guards wrote nothing.
        EXPECT_EQ(c->scalar(QStringLiteral("SELECT COUNT(*) FROM a"))->toInteger(), 1);
    }
}

TEST_F(ConnectionTest, bindsByNumberAndNameAndReadsByColumnName) {
    {
        Statement insert = conn->prepare("INSERT INTO a (name, n) VALUES (:name, :n)");
        // The emoji lies outside the 16-bit range and takes a surrogate pair in a QString, and 1
        // << 40 does not fit 32 bits, so a narrowed value would show.
        insert.bind(":name", QStringLiteral("Oʻgʻil 😀")).bind(":n", qint64(1) << 40);
        insert.run();
    }
    // The list fills parameters by number, not by their place in the SQL: ?1 is 7 and goes to n,
    // ?2 is NULL and goes to name.
    conn->execute("INSERT INTO a (name, n) VALUES (?2, ?1)", {7, SqlValue()});

    std::vector<std::pair<std::optional<QString>, std::optional<qint64>>> rows;
    // Columns are looked up by the result's names, so n is found under its alias "amount", and the
    // order in the SELECT does not matter.
    conn->forEachRow("SELECT n AS amount, name FROM a ORDER BY id", {}, [&](const RowView& row) {
        rows.emplace_back(row.optText("name"), row.optInteger("amount"));
    });
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].first, QStringLiteral("Oʻgʻil 😀"));
    EXPECT_EQ(rows[0].second, qint64(1) << 40);
    EXPECT_EQ(rows[1].first, std::nullopt);
    EXPECT_EQ(rows[1].second, 7);

    // The lookup fails inside the row callback, so the exception also has to pass out through
    // forEachRow. The rows inserted above make sure the callback runs.
    EXPECT_THROW(conn->forEachRow("SELECT name FROM a", {}, [](const RowView& row) { row.text("missing"); }),
                 DatabaseError);
    EXPECT_THROW(conn->prepare("INSERT INTO a (name) VALUES (:x)").bind(":y", 1), DatabaseError);
}

// UTF-8 bound as it is stores the same text as the QString it came from;
// a null view is empty text like a null QString, never NULL.
TEST_F(ConnectionTest, bindsUtf8AsTheSameText) {
    const QString texts[] = {QStringLiteral("Oʻgʻil 😀"), QString(), QStringLiteral("")};
    for (const QString& text : texts) {
        const QByteArray utf8 = text.toUtf8();
        {
            Statement insert = conn->prepare("INSERT INTO b (note) VALUES (?1), (?2)");
            insert.bind(1, text).bindUtf8(2, text.isNull() ? QByteArrayView() : QByteArrayView(utf8));
            insert.run();
        }
        // quote() turns NULL into the word NULL and empty text into '', so a NULL beside an empty
        // text would count as two distinct values. If both were NULL the count would still be 1,
        // but typeof would give "null". Only two equal texts give "1text".
        EXPECT_EQ(conn->scalar("SELECT COUNT(DISTINCT quote(note)) || typeof(MIN(note)) FROM b")->toText(),
                  QStringLiteral("1text"))
            << text.toStdString();
        conn->exec("DELETE FROM b");
    }
}

// Text is stored as the very UTF-8 QString::toUtf8 makes, whatever came
// before it through the same statement: longer or shorter texts, several
// parameters at once, a lone surrogate, and a text too long to keep a
// buffer for.
TEST_F(ConnectionTest, boundTextIsStoredAsItsUtf8) {
    // The two surrogate halves are kept apart by "b", so they cannot join into one character, and
    // toUtf8 has to replace each of them.
    const QString lone = QStringLiteral("a") + QChar(0xD83D) + QStringLiteral("b") + QChar(0xDE00);
    const QString texts[] = {QStringLiteral("00000007-0000-4000-8000-000000000001"),
                             QStringLiteral("Oʻgʻil 😀 Олег"),
                             QStringLiteral("x"),
                             lone,
                             QString(),
                             QString(300, QChar(0x0451)),
                             QStringLiteral("2026-03-01"),
                             QString(257, 'w') + QChar(0xDC00)};
    const QString sql = QStringLiteral("INSERT INTO b (note) VALUES (?1), (?2)");
    QString previous = QStringLiteral("start");
    for (const QString& text : texts) {
        conn->exec("DELETE FROM b");
        // Each text is bound first as ?1 and in the next round as ?2, so both parameters see long
        // and short texts in turn and bytes left from an earlier round would show.
        conn->execute(sql, {text, previous});
        std::vector<QByteArray> stored;
        // Read as a blob, so the stored bytes are compared directly and no decoding can hide a
        // difference.
        conn->forEachRow("SELECT note FROM b ORDER BY id", {},
                         [&](const RowView& row) { stored.push_back(row.blob(0)); });
        ASSERT_EQ(stored.size(), 2u);
        EXPECT_EQ(stored[0], text.toUtf8()) << text.toStdString();
        EXPECT_EQ(stored[1], previous.toUtf8()) << previous.toStdString();
        previous = text;
    }
}

// Text for a parameter the statement lacks, or for a running statement, is
// refused for that reason, the empty text too; and the rows still to come
// read the value bound before.
TEST_F(ConnectionTest, textThatCannotBeBoundIsRefusedForItsReason) {
    for (const QString& text : {QStringLiteral(""), QStringLiteral("x"), QString(300, 'x')}) {
        try {
            // The statement has one parameter, so index 2 is out of range whatever the length of
            // the text.
            conn->prepare("SELECT ?1").bindText(2, text);
            ADD_FAILURE() << "parameter 2 of one";
        } catch (const DatabaseError& e) {
            EXPECT_EQ(e.code(), SQLITE_RANGE) << text.size();
        }
    }

    for (int i = 0; i < 3; ++i) conn->execute("INSERT INTO a (n) VALUES (?1)", {i});
    // The parameter is part of each output row, so the rows show which bound value was in force
    // when they were made.
    Statement select = conn->prepare("SELECT ?1 || n FROM a ORDER BY id");
    select.bindText(1, QStringLiteral("first"));
    QStringList read;
    // Once a step has returned a row the statement is running, and SQLite refuses new bindings
    // until it is reset.
    ASSERT_TRUE(select.step());
    read << select.row().text(0);
    for (const QString& text : {QStringLiteral(""), QStringLiteral("other")}) {
        try {
            select.bindText(1, text);
            ADD_FAILURE() << "bound while running";
        } catch (const DatabaseError& e) {
            EXPECT_EQ(e.code(), SQLITE_MISUSE) << text.size();
        }
    }
    EXPECT_THROW(select.bind(1, QStringLiteral("other")), DatabaseError);
    while (select.step()) read << select.row().text(0);
    // Rows 1 and 2 are stepped after the refused binds and still begin with "first".
    EXPECT_EQ(read, QStringList({"first0", "first1", "first2"}));
}

// The same SQL text is read before and after the table changes. Both a column's name and the
// number of columns change, so names remembered from the first run would give a wrong answer.
TEST_F(ConnectionTest, aCachedStatementsColumnNamesFollowTheTableAfterItChanges) {
    conn->execute("INSERT INTO b (note) VALUES ('x')");
    const QString sql = QStringLiteral("SELECT * FROM b");
    const auto read = [&](const char* column) {
        std::optional<QString> out;
        conn->forEachRow(sql, {}, [&](const RowView& row) { out = row.optText(QString::fromLatin1(column)); });
        return out;
    };
    EXPECT_EQ(read("note"), QStringLiteral("x"));
    conn->exec(QStringLiteral("ALTER TABLE b RENAME COLUMN note TO remark; ALTER TABLE b ADD COLUMN tag TEXT;"
                              "UPDATE b SET tag = 'y'"));
    EXPECT_EQ(read("remark"), QStringLiteral("x"));
    EXPECT_EQ(read("tag"), QStringLiteral("y"));
    // The old name must fail, not quietly return the column that used to have it.
    EXPECT_THROW(read("note"), DatabaseError);
}

// The inner loop uses the same SQL while the outer one is still stepping. Over the values 0, 1 and
// 2 the inner loop yields 3, then 2, then 1 rows. Sharing one running statement would rebind or
// reset the outer loop and break that sum.
TEST_F(ConnectionTest, cachedStatementCanRunNestedInsideItself) {
    for (int i = 0; i < 3; ++i) conn->execute("INSERT INTO a (n) VALUES (?1)", {i});
    const QString sql = QStringLiteral("SELECT n FROM a WHERE n >= ?1 ORDER BY n");
    int pairs = 0;
    conn->forEachRow(sql, {0}, [&](const RowView& outer) {
        conn->forEachRow(sql, {outer.integer(0)}, [&](const RowView&) { ++pairs; });
    });
    EXPECT_EQ(pairs, 3 + 2 + 1);
}

// A statement of many minutes (a count to ten thousand million) stops soon
// after the flag is set from another thread, as interrupted; a flag set
// before it starts stops it at once; after the guard goes, the connection
// runs statements as before. The wait is only a guard against a statement
// that is never stopped.
TEST_F(ConnectionTest, aStatementStopsOnceItsFlagIsSet) {
    const QString endless = QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000000000) SELECT count(*) FROM n");
    for (const bool setBefore : {true, false}) {
        SCOPED_TRACE(setBefore ? "set before the statement" : "set while it runs");
        std::atomic<bool> stop(setBefore);
        std::atomic<int> code(0);
        std::atomic<bool> ended(false);
        std::atomic<bool> started(false);
        std::unique_ptr<QThread> runner(QThread::create([&] {
            // The guard lives inside the thread's function, so it is gone before the thread ends
            // and before the connection is used again below.
            const StopWhenSet guard(*conn, &stop);
            // Set once the guard is in place; the main thread spins on it, so its short sleep is
            // not spent on thread start-up.
            started = true;
            try {
                conn->scalar(endless);
            } catch (const DatabaseError& error) {
                code = error.code();
            }
            ended = true;
        }));
        runner->start();
        while (!started) QThread::yieldCurrentThread();
        if (!setBefore) QThread::msleep(20);  // well into the count
        stop = true;
        if (!runner->wait(30000)) {
            // SQLite allows this call from another thread. It ends the statement, so the second
            // wait can return and the thread is not destroyed while running.
            sqlite3_interrupt(conn->handle());
            runner->wait();
            ADD_FAILURE() << "the statement went on after its flag was set";
        }
        EXPECT_TRUE(ended);
        // The low byte holds SQLite's primary result code, so an extended interrupt code matches
        // too. If nothing was thrown, code stays 0 and the check fails.
        EXPECT_EQ(code.load() & 0xff, SQLITE_INTERRUPT);
    }
    EXPECT_EQ(conn->scalar(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                                          "100000) SELECT count(*) FROM n"))->toInteger(),
              100000);
}

TEST_F(ConnectionTest, refusesSeveralStatementsInOnePrepare) {
    // One prepared statement holds one SQL statement, so a second one must be refused and not
    // silently dropped. Blanks after the semicolon, as below, are no statement.
    EXPECT_THROW(conn->prepare("DELETE FROM a; DELETE FROM b"), DatabaseError);
    EXPECT_NO_THROW(conn->prepare("SELECT 1;  "));
}

TEST_F(ConnectionTest, detachedResultKeepsColumnsAndNulls) {
    conn->execute("INSERT INTO b (note) VALUES (NULL)");
    const QueryResult result = conn->select("SELECT id, note FROM b");
    ASSERT_EQ(result.size(), 1);
    EXPECT_EQ(result.columns(), (QStringList{"id", "note"}));
    EXPECT_TRUE(result.row(0).isNull("note"));
    EXPECT_EQ(result.row(0).integer("id"), 1);
    // No row matches, yet the column names must be there, so they have to come from the statement
    // and not from a first row.
    const QueryResult empty = conn->select("SELECT id, note FROM b WHERE 0");
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty.columns(), (QStringList{"id", "note"}));
}

// With SQLite 3.40.1 a statement journal bound larger than its 64 KiB
// default made DROP TABLE of a large temporary table fail with "database or
// disk is full". The bound is process-wide and taken only before SQLite's
// first use, so the case runs in a process of its own.
TEST(StatementJournal, aLargeTemporaryTableDropsUnderALargerSpillBound) {
    // In this style the child starts the test binary anew, so earlier tests have not yet
    // initialised SQLite there. Exit code 2 means the setting was refused, 1 that the drop failed,
    // 3 that something was left in the temporary schema, and 0 success. The alarm ends a child
    // that hangs.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            alarm(60);
            if (sqlite3_config(SQLITE_CONFIG_STMTJRNL_SPILL, 8 * 1024 * 1024) != SQLITE_OK) std::_Exit(2);
            QTemporaryDir dir;
            auto c = Connection::open(dir.filePath(QStringLiteral("journal.sqlite")));
            c->exec(QStringLiteral("CREATE TEMP TABLE spilled (id INTEGER PRIMARY KEY, note TEXT)"));
            c->exec(QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 50000) "
                                   "INSERT INTO spilled SELECT x, printf('%0200d', x) FROM n"));
            c->exec(QStringLiteral("CREATE INDEX temp.spilled_note ON spilled (note)"));
            try {
                // 50000 notes of 200 characters are about 10 million bytes, more than the bound of
                // 8388608, and the index holds them a second time.
                c->exec(QStringLiteral("DROP TABLE spilled"));
            } catch (const DatabaseError&) {
                std::_Exit(1);
            }
            std::_Exit(c->scalar(QStringLiteral("SELECT COUNT(*) FROM temp.sqlite_master"))->toInteger() == 0 ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(InstantStorage, dropsTheFractionOfASecondTowardsZero) {
    EXPECT_EQ(instantToSeconds(QDateTime::fromMSecsSinceEpoch(1'700'000'000'999, Qt::UTC)), 1'700'000'000);
    // -1500 ms is -1.5 s: dropping the fraction gives -1, where rounding down would give -2.
    EXPECT_EQ(instantToSeconds(QDateTime::fromMSecsSinceEpoch(-1'500, Qt::UTC)), -1);
    EXPECT_EQ(instantFromSeconds(1'700'000'000).toMSecsSinceEpoch(), 1'700'000'000'000);
}

} // namespace
} // namespace borvik
