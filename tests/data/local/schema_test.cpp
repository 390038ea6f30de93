/*
 * Checks what openSchema makes of a database: an empty one, files of older and newer versions, and
 * a current one that has lost or changed some of its indices. Most tests reduce a database to a
 * comparable form, either its table, column and index names or the stored index statements, and
 * compare it with a freshly created one. Old files are made from today's table definitions by
 * leaving tables and columns out, then filled with a few rows whose survival is checked after the
 * upgrade.
 */
#include "data/local/schema.h"
#include "data/local/tables.h"

#include "db_test_support.h"

#include <QTemporaryDir>

#include <algorithm>
#include <map>

namespace borvik {
namespace {

using testing::await;

/// Tables with their column names, and the index names: what a schema is.
struct SchemaShape {
    // The column lists are kept sorted, so the order of columns does not count. It can differ
    // rightly, since SQLite's ADD COLUMN puts a new column at the end of an upgraded table.
    std::map<QString, QStringList> columns;
    // Names only: two indices of one name over different columns look equal here.
    // indexStatements() is there for telling those apart.
    QStringList indices;
    bool operator==(const SchemaShape&) const = default;
};

SchemaShape shapeOf(Connection& c) {
    SchemaShape shape;
    // The table names are collected first and the columns read in a second pass, so no other query
    // runs while this one is still giving rows. The filter leaves out SQLite's internal tables.
    c.forEachRow("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'", {},
                 [&](const RowView& row) { shape.columns[row.text(0)] = {}; });
    for (auto& [table, columns] : shape.columns) {
        columns = c.columnNames(table);
        columns.sort();
    }
    // The filter drops the indices SQLite makes by itself for primary keys and unique constraints.
    // Sorting by name makes the lists comparable.
    c.forEachRow("SELECT name FROM sqlite_master WHERE type = 'index' AND name NOT LIKE 'sqlite_%' ORDER BY name", {},
                 [&](const RowView& row) { shape.indices << row.text(0); });
    return shape;
}

SchemaShape freshShape() {
    // Each in-memory connection is a new, empty database, so nothing carries over from one call to
    // the next.
    auto c = Connection::open(":memory:");
    openSchema(*c);
    return shapeOf(*c);
}

/// Creates a table as an older version had it: the current columns without
/// the ones a later step added.
void createOldTable(Connection& c, const TableInfo& table, const QStringList& without) {
    QStringList parts;
    for (const ColumnInfo& column : table.columns()) {
        if (!without.contains(column.sqlName())) parts << column.definition();
    }
    // SQLite allows AUTOINCREMENT only on a column that is itself declared INTEGER PRIMARY KEY,
    // and a table takes one primary key. The separate clause is therefore for the other tables.
    if (!table.hasAutoIncrementKey()) parts << QStringLiteral("PRIMARY KEY (\"%1\")").arg(table.primaryKey());
    c.exec(QStringLiteral("CREATE TABLE \"%1\" (%2)").arg(table.actualTableName(), parts.join(", ")));
}

// Says how an old file differs from the current schema. The missing columns are keyed by table
// name, and the version is what gets written as the file's user version, whether or not the tables
// fit it.
struct OldFile {
    const char* name;
    int version;
    QStringList missingTables;
    std::map<QString, QStringList> missingColumns;
};

// Makes the tables and then the rows, but no indices and none of the tables that lie outside
// tables().all; openSchema has to supply those.
void buildOldFile(Connection& c, const OldFile& file) {
    for (const TableInfo* table : tables().all) {
        if (file.missingTables.contains(table->actualTableName())) continue;
        const auto it = file.missingColumns.find(table->actualTableName());
        createOldTable(c, *table, it == file.missingColumns.end() ? QStringList() : it->second);
    }
    c.setUserVersion(file.version);
    // A sale with goods lines, a loan without, a soft-deleted sale, and a bill.
    c.exec("INSERT INTO customers (id, shop_id, created_at, updated_at, full_name) VALUES ('c', 's', 1, 1, 'Ali')");
    // Only "gone" gets a deletion time; the empty SqlValue stores NULL for the other two.
    for (const char* id : {"sale", "loan", "gone"}) {
        c.execute("INSERT INTO debts (id, shop_id, created_at, updated_at, customer_id, amount, remaining, debt_date, "
                  "deleted_at) VALUES (?1, 's', 1, 1, 'c', 100, 100, '2024-01-01', ?2)",
                  {id, QString(id) == "gone" ? SqlValue(5) : SqlValue()});
    }
    // "sale" is listed twice and so gets two goods lines, while "loan" gets none. An upgrade step
    // that tells sales by their lines thus meets a debt with several lines, one with none and a
    // deleted one.
    for (const char* debt : {"sale", "sale", "gone"}) {
        c.execute("INSERT INTO debt_items (id, shop_id, created_at, updated_at, debt_id, name, qty_milli, price, total) "
                  "VALUES (lower(hex(randomblob(18))), 's', 1, 1, ?1, 'flour', 1000, 100, 100)",
                  {debt});
    }
    // Some of the described files have no bills table, and the insert would fail on them.
    if (c.tableExists("cash_scheduled")) {
        c.exec("INSERT INTO cash_scheduled (id, shop_id, created_at, updated_at, title, amount, due_date) "
               "VALUES ('bill', 's', 1, 1, 'Rent', 100, '2024-02-01')");
    }
    c.takeCommittedWrites();
}

TEST(SchemaTest, missingFileIsCreatedWithEveryTableAndIndex) {
    QTemporaryDir dir;
    AppDatabase db(openDatabaseAt(dir.filePath("borvik.sqlite")));
    // All three values are read in one call on the database's own connection. That matters for
    // foreign_keys, which SQLite keeps per connection and not in the file; a second connection
    // would not show what this one uses.
    const auto [shape, version, foreignKeys] = await(db.read([](Connection& c) {
        return std::tuple(shapeOf(c), c.userVersion(), c.scalar("PRAGMA foreign_keys")->toInteger());
    }));
    EXPECT_EQ(version, 9);
    EXPECT_EQ(foreignKeys, 1);
    // Every table of the layer, the customers' and days' running totals, the
    // marks of current allocations, the edits the sync did not keep, the
    // rows as the service gave them before their first local write, the
    // borrowings brought back by a repayment, what was deleted here and the
    // customers a pull has yet to spread.
    EXPECT_EQ(shape.columns.size(), 28u);
    // The 28 tables are the 20 with typed columns, which the next test lists, and the eight named
    // here, which exist only in the database.
    EXPECT_EQ(shape.columns.count(QStringLiteral("sync_pull_spreads")), 1u);
    EXPECT_EQ(shape.columns.count(QStringLiteral("sync_lost_edits")), 1u);
    EXPECT_EQ(shape.columns.count(QStringLiteral("sync_base_rows")), 1u);
    EXPECT_EQ(shape.columns.count(QStringLiteral("sync_revived_borrowings")), 1u);
    EXPECT_EQ(shape.columns.count(QStringLiteral("deleted_here")), 1u);
    EXPECT_EQ(shape.columns.count(QStringLiteral("customer_totals")), 1u);
    EXPECT_EQ(shape.columns.count(QStringLiteral("day_totals")), 1u);
    EXPECT_EQ(shape.columns.count(QStringLiteral("allocation_marks")), 1u);
    // The file must have exactly the columns the typed tables declare: one too many fails as well
    // as one too few.
    for (const TableInfo* table : tables().all) {
        QStringList expected;
        for (const ColumnInfo& column : table->columns()) expected << column.sqlName();
        // The outbox keeps each entry's author beside its typed columns.
        if (table == &tables().syncQueue) expected << QStringLiteral("author_id") << QStringLiteral("author_role");
        expected.sort();
        EXPECT_EQ(shape.columns.at(table->actualTableName()), expected) << table->actualTableName().toStdString();
    }
    EXPECT_EQ(shape.indices.size(), 34);
    EXPECT_TRUE(shape.indices.contains("ix_cash_entries_counts"));
    EXPECT_TRUE(shape.indices.contains("uq_sync_queue_entity"));
    EXPECT_TRUE(shape.indices.contains("ix_sync_queue_order"));
    EXPECT_TRUE(shape.indices.contains("ix_debts_open_by_day"));
    EXPECT_TRUE(shape.indices.contains("ix_payments_live_by_day"));
    EXPECT_TRUE(shape.indices.contains("ix_allocations_live_by_payment"));
    EXPECT_TRUE(shape.indices.contains("ix_message_logs_customer"));
}

// Looks at the table definitions alone and opens no database. A column that becomes required
// breaks each insert that leaves it out, so a change to these lists should be deliberate.
TEST(SchemaTest, eachTableHasItsColumnsAndRequiredInsertColumns) {
    struct Expected {
        const TableInfo* table;
        int columns;
        QStringList ownRequired; // beyond id, shopId, createdAt, updatedAt for synced tables
    };
    const AllTables& t = tables();
    const std::vector<Expected> cases = {
        {&t.shops, 12, {"name"}},
        {&t.users, 11, {"phone", "fullName", "role"}},
        {&t.customers, 14, {"fullName"}},
        {&t.debts, 17, {"customerId", "amount", "remaining", "debtDate"}},
        {&t.debtItems, 13, {"debtId", "name", "qtyMilli", "price", "total"}},
        {&t.debtInstallments, 11, {"debtId", "dueDate", "amount"}},
        {&t.payments, 13, {"customerId", "amount", "paymentDate"}},
        {&t.paymentAllocations, 10, {"paymentId", "debtId", "amount"}},
        {&t.auditLogs, 13, {"entityType", "entityId", "action"}},
        {&t.cashAccounts, 12, {"name"}},
        {&t.cashCategories, 12, {"name", "direction"}},
        {&t.cashOrders, 16, {"title", "startedAt"}},
        {&t.cashEntries, 25, {"accountId", "direction", "amount", "occurredAt"}},
        {&t.cashScheduled, 21, {"title", "amount", "dueDate"}},
        {&t.borrowings, 14, {"lenderName", "amount", "borrowedDate"}},
        {&t.borrowingRepayments, 11, {"borrowingId", "amount", "paidDate"}},
        {&t.personalItems, 15, {"kind", "title"}},
        {&t.messageLogs, 8, {"id", "shopId", "customerId", "channel", "body", "sentAt"}},
        {&t.syncQueue, 13, {"tableName_", "op", "entityId", "payload", "createdAt"}},
        {&t.syncMeta, 3, {"key", "updatedAt"}},
    };
    for (const Expected& test : cases) {
        SCOPED_TRACE(test.table->actualTableName().toStdString());
        EXPECT_EQ(int(test.table->columns().size()), test.columns);
        QStringList required;
        // Field names are gathered in the order of declaration and not sorted, so the lists above
        // must keep that order too.
        for (const ColumnInfo& column : test.table->columns()) {
            if (column.required()) required << column.fieldName();
        }
        // An is_synced column marks a synced table, whose four common columns are put in front of
        // its own. For payments that gives id, shopId, createdAt, updatedAt, customerId, amount
        // and paymentDate. A table without the column, such as messageLogs, lists all its required
        // columns itself.
        const bool synced = test.table->column("is_synced") != nullptr;
        const QStringList expected =
            synced ? QStringList{"id", "shopId", "createdAt", "updatedAt"} + test.ownRequired : test.ownRequired;
        EXPECT_EQ(required, expected);
    }
}

TEST(SchemaTest, olderFilesReachTheCurrentSchemaWithTheirData) {
    // The cases also cover files whose version and contents disagree: one that already has the
    // kind column although it says 6, and one with tables but version 0, which must not be taken
    // for an empty database.
    const std::vector<OldFile> files = {
        {"version 3: no cash or personal tables, debts without number and kind", 3,
         {"cash_accounts", "cash_categories", "cash_orders", "cash_entries", "cash_scheduled", "borrowings",
          "borrowing_repayments", "personal_items", "message_logs", "debt_installments"},
         {{"debts", {"number", "kind"}}}},
        {"version 6: debts without kind, bills without the version-8 columns", 6, {"message_logs"},
         {{"debts", {"kind"}}, {"cash_scheduled", {"due_time", "remind_hours_before"}}}},
        {"version 7 without the bills table at all", 7, {"cash_scheduled", "message_logs"}, {}},
        {"version 6 cut short after adding kind", 6, {}, {{"cash_scheduled", {"due_time"}}}},
        {"version 0 with old tables and no version", 0, {"message_logs"}, {{"debts", {"kind", "number"}}}},
        {"a newer version than this program knows", 12, {}, {}},
    };
    const SchemaShape expected = freshShape();
    for (const OldFile& file : files) {
        SCOPED_TRACE(file.name);
        auto c = Connection::open(":memory:");
        buildOldFile(*c, file);
        // The lookup with at() throws for a table that is not listed, so the count has to be
        // tested first.
        const bool kindWasThere = !file.missingColumns.count("debts") || !file.missingColumns.at("debts").contains("kind");
        ASSERT_NO_THROW(openSchema(*c));
        // A file of a newer program keeps its version: writing 9 back would
        // make that program take its own file for an old one.
        EXPECT_EQ(c->userVersion(), std::max(file.version, 9));
        // This compares index names and all tables, so it also shows that a file built without
        // indices got every one of them.
        EXPECT_EQ(shapeOf(*c), expected);

        EXPECT_EQ(c->scalar("SELECT COUNT(*) FROM customers")->toInteger(), 1);
        const std::vector<DebtRow> debts = tables().debts.select(*c, {}, {tables().debts.id.asc()});
        ASSERT_EQ(debts.size(), 3u);
        for (const DebtRow& debt : debts) {
            EXPECT_EQ(debt.number, std::nullopt);
            // The deleted sale counts too: the step that marks sales does not pass over
            // soft-deleted debts.
            const bool hasLines = debt.id == "sale" || debt.id == "gone";
            // Below version 7 the step marks sales; a file that already had the
            // column from version 7 on keeps what it holds ('qarz' here).
            const bool marked = hasLines && (file.version < 7 || !kindWasThere);
            // In the version 6 file cut short, kind was there already, yet its sales are marked
            // because 6 is below 7. In the files of version 7 and 12 the same debts stay 'qarz'.
            EXPECT_EQ(debt.kind, QString(marked ? "qemdo" : "qarz")) << debt.id.toStdString();
        }
        // A file that had no bills table has no bill to check. In the others the columns added to
        // an existing row must hold their defaults: NULL for the time, an empty text for the
        // reminder hours.
        const auto bill = tables().cashScheduled.selectOptional(*c);
        if (!file.missingTables.contains("cash_scheduled")) {
            ASSERT_TRUE(bill.has_value());
            EXPECT_EQ(bill->dueTime, std::nullopt);
            EXPECT_EQ(bill->remindHoursBefore, "");
        }
    }
}

// Sync notes from before a note had an author gain the author's column and
// are kept, without one.
TEST(SchemaTest, syncNotesOfAnOlderFileGainTheirAuthorColumn) {
    // The current version (no upgrade step runs) and one before it.
    for (const int version : {9, 8}) {
        SCOPED_TRACE(version);
        auto c = Connection::open(":memory:");
        buildOldFile(*c, {"notes without authors", version, {}, {}});
        // The table is written out by hand because buildOldFile does not make it. It has no
        // user_id, the column that opening the file must add.
        c->exec("CREATE TABLE sync_lost_edits (id TEXT NOT NULL PRIMARY KEY, shop_id TEXT NOT NULL, "
                "table_name TEXT NOT NULL, entity_id TEXT NOT NULL, lost TEXT NOT NULL, noted_at INTEGER NOT NULL)");
        // The values go in by position, six for six columns, so the row has to be written before
        // the table gains another.
        c->exec("INSERT INTO sync_lost_edits VALUES ('n', 's', 'debts', 'loan', '[]', 1)");
        ASSERT_NO_THROW(openSchema(*c));
        EXPECT_EQ(shapeOf(*c).columns.at("sync_lost_edits"), freshShape().columns.at("sync_lost_edits"));
        EXPECT_TRUE(shapeOf(*c).indices.contains("ix_sync_lost_edits_reader"));
        EXPECT_TRUE(shapeOf(*c).indices.contains("ix_sync_lost_edits_entity"));
        // Joining NULL to a text gives NULL in SQL. ifnull turns the missing author into 'none',
        // so the result shows both that the column is empty and that the row was kept.
        EXPECT_EQ(c->scalar("SELECT ifnull(user_id, 'none') || ' ' || entity_id FROM sync_lost_edits")->toText(),
                  QStringLiteral("none loan"));
    }
}

TEST(SchemaTest, upgradeIsSafeToRunAgain) {
    auto c = Connection::open(":memory:");
    buildOldFile(*c, {"v6", 6, {"message_logs"}, {{"debts", {"kind"}}}});
    upgradeSchema(*c, 6);
    const SchemaShape once = shapeOf(*c);
    // Starting again from 3 runs steps over tables and columns that are there already. They must
    // accept that, since a file can hold a step's changes while its version still says otherwise.
    upgradeSchema(*c, 3);
    createIndexes(*c);
    EXPECT_EQ(shapeOf(*c), once);
    // Being unchanged by a second run is not enough: the first run must also have reached the full
    // schema.
    EXPECT_EQ(once, freshShape());
}

TEST(SchemaTest, currentFileRunsNoStep) {
    QTemporaryDir dir;
    const QString path = dir.filePath("borvik.sqlite");
    {
        // The inner block closes this connection before the file is opened again.
        auto c = Connection::open(path);
        openSchema(*c);
        // The file still says version 9 after both drops, so the next open has no reason to run a
        // step. The two indices tell apart what the steps create and what each open creates.
        c->exec("DROP INDEX ix_debts_due");
        c->exec("DROP INDEX ix_sync_queue_order");
    }
    auto c = Connection::open(path);
    openSchema(*c);
    EXPECT_EQ(c->userVersion(), 9);
    const SchemaShape shape = shapeOf(*c);
    // No step ran, so the schema's own index was not remade; one that came
    // after this version is made at every open.
    EXPECT_FALSE(shape.indices.contains("ix_debts_due"));
    EXPECT_TRUE(shape.indices.contains("ix_sync_queue_order"));
    EXPECT_TRUE(shape.indices.contains("ix_sync_lost_edits_reader"));
    EXPECT_TRUE(shape.indices.contains("ix_sync_lost_edits_entity"));
    // 34 less the dropped ix_debts_due. An index that is missing stays missing in a current file,
    // unlike one whose definition differs, which the open replaces.
    EXPECT_EQ(shape.indices.size(), 33);
    EXPECT_EQ(c->scalar("PRAGMA foreign_keys")->toInteger(), 1);
}

/// Every index's stored statement by name.
std::map<QString, QString> indexStatements(Connection& c) {
    std::map<QString, QString> out;
    // SQLite stores no statement for the indices it makes itself, so the NULL test leaves those
    // out.
    c.forEachRow("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL", {},
                 [&](const RowView& row) { out[row.text(0)] = row.text(1); });
    return out;
}

/// Turns the file's indices back into the narrower ones an earlier release
/// wrote, under the same names, and adds the customer's debt sums' own index
/// that a later one folded into ix_debts_customer.
void narrowIndexes(Connection& c) {
    // SQLite cannot alter an index, so each one is dropped and made again. Six keep their names
    // with other columns, and ix_debts_customer_totals is the one extra name.
    c.exec("DROP INDEX ix_customers_shop_name; CREATE INDEX ix_customers_shop_name ON customers (shop_id, full_name);"
           "DROP INDEX ix_debts_status; CREATE INDEX ix_debts_status ON debts (shop_id, status);"
           "DROP INDEX ix_debts_customer; CREATE INDEX ix_debts_customer ON debts (customer_id, debt_date);"
           "CREATE INDEX ix_debts_customer_totals ON debts (customer_id, deleted_at, status, amount);"
           "DROP INDEX ix_payments_customer_totals;"
           "CREATE INDEX ix_payments_customer_totals ON payments (customer_id, deleted_at, amount);"
           "DROP INDEX ix_debts_shop_date; CREATE INDEX ix_debts_shop_date ON debts (shop_id, debt_date);"
           "DROP INDEX ix_payments_shop_date; CREATE INDEX ix_payments_shop_date ON payments (shop_id, payment_date)");
}

TEST(SchemaTest, olderIndexDefinitionsAreBroughtUpToDate) {
    std::map<QString, QString> expected;
    {
        auto fresh = Connection::open(":memory:");
        openSchema(*fresh);
        expected = indexStatements(*fresh);
    }
    // Guards the reference itself: an empty or short map would make the comparisons below prove
    // little.
    ASSERT_EQ(expected.size(), 34u);
    EXPECT_EQ(expected.count("ix_debts_customer_totals"), 0u);
    EXPECT_EQ(expected.at("ix_payments_customer_totals"),
              "CREATE INDEX ix_payments_customer_totals ON payments "
              "(customer_id, deleted_at, amount, created_at, payment_date)");

    struct Case {
        const char* name;
        int version;
    };
    // At version 9 the new definitions can only come from what runs at each open. At version 6 the
    // upgrade steps run as well, over a file whose tables are already complete.
    for (const Case& test : {Case{"a current file runs no step, yet gets the definitions", 9},
                             Case{"an upgraded file", 6}}) {
        SCOPED_TRACE(test.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("borvik.sqlite");
        {
            auto c = Connection::open(path);
            openSchema(*c);
            c->exec("INSERT INTO customers (id, shop_id, created_at, updated_at, full_name) "
                    "VALUES ('c', 's', 1, 1, 'Ali')");
            c->exec("INSERT INTO debts (id, shop_id, created_at, updated_at, customer_id, amount, remaining, debt_date) "
                    "VALUES ('d', 's', 1, 1, 'c', 100, 100, '2024-01-01')");
            narrowIndexes(*c);
            // Set after openSchema, which would have left the version at 9.
            c->setUserVersion(test.version);
            // Makes sure the narrowing took effect; otherwise the test would pass without anything
            // having been replaced.
            ASSERT_NE(indexStatements(*c), expected);
        }
        auto c = Connection::open(path);
        openSchema(*c);
        EXPECT_EQ(indexStatements(*c), expected);
        // The sum shows that the rows are still there and readable, and integrity_check compares
        // the remade indices with their tables.
        EXPECT_EQ(c->scalar("SELECT SUM(amount) FROM debts WHERE customer_id = 'c' AND deleted_at IS NULL")->toInteger(),
                  100);
        EXPECT_EQ(c->scalar("PRAGMA integrity_check")->toText(), "ok");
        // Safe to run again: nothing left to change.
        openSchema(*c);
        createIndexes(*c);
        EXPECT_EQ(indexStatements(*c), expected);
    }
}

TEST(SchemaTest, indexWrittenDifferentlyButAlikeIsKept) {
    auto c = Connection::open(":memory:");
    openSchema(*c);
    // SQLite stores an index statement with its own "CREATE INDEX" in front and the rest as typed.
    // The double space and lower case of the first words are therefore lost, while the capital
    // name, "on" and the inner spaces remain to show that this very index was kept.
    c->exec("DROP INDEX ix_customers_deleted; create  index IX_CUSTOMERS_DELETED on CUSTOMERS ( deleted_at )");
    // The columns are the expected ones and only the WHERE clause differs, so comparing the
    // columns alone would miss it.
    c->exec("DROP INDEX ix_debts_due; CREATE INDEX ix_debts_due ON debts (shop_id, due_date) WHERE deleted_at IS NULL");
    createIndexes(*c);
    const auto statements = indexStatements(*c);
    // Only the spacing and case differ: the index stays as it is.
    EXPECT_EQ(statements.at("IX_CUSTOMERS_DELETED"), "CREATE INDEX IX_CUSTOMERS_DELETED on CUSTOMERS ( deleted_at )");
    // A partial index is another index: it is remade whole.
    EXPECT_EQ(statements.at("ix_debts_due"), "CREATE INDEX ix_debts_due ON debts (shop_id, due_date)");
    // Still 34: the index in capitals stands in for the usual one and no second copy was added
    // beside it. SQLite compares index names without regard to case.
    EXPECT_EQ(statements.size(), 34u);
}

TEST(SchemaTest, outboxAdmitsOneEntryPerEntity) {
    auto c = Connection::open(":memory:");
    openSchema(*c);
    const QDateTime now = testing::at(1);
    tables().syncQueue.insert(*c, SyncQueueCompanion::insert("debts", "insert", "e", "{}", now));
    // The table and the entity together must be unique. Another operation on the same entity does
    // not make a second entry possible, but the same entity id under another table does.
    EXPECT_THROW(tables().syncQueue.insert(*c, SyncQueueCompanion::insert("debts", "update", "e", "{}", now)),
                 DatabaseError);
    EXPECT_NO_THROW(tables().syncQueue.insert(*c, SyncQueueCompanion::insert("payments", "update", "e", "{}", now)));
}


// The triggers that keep a row as the service gave it copy every column,
// the latest ones too, and an open that finds them so changes nothing.
TEST(SchemaTest, baseRowTriggersFollowEveryColumnAndAreMadeOnce) {
    QTemporaryDir dir;
    const QString path = dir.filePath("borvik.sqlite");
    {
        auto c = Connection::open(path);
        // The file says version 9, so no upgrade step applies, and still lacks two columns. The
        // open has to add them before it writes the trigger, or the trigger would copy rows
        // without them.
        buildOldFile(*c, {"cash entries without their latest columns", 9, {},
                          {{"cash_entries", {"counted_ids", "counted_uzs"}}}});
        openSchema(*c);
        const QString trigger =
            c->scalar("SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = 'sync_base_cash_entries'")->toText();
        EXPECT_TRUE(trigger.contains("OLD.\"counted_ids\"")) << trigger.toStdString();
        EXPECT_TRUE(trigger.contains("OLD.\"counted_uzs\"")) << trigger.toStdString();
    }
    auto c = Connection::open(path);
    // SQLite raises schema_version with each change of the schema. Dropping a trigger and making
    // it again with the same text would raise it too, so an equal number shows that nothing was
    // remade.
    const qint64 before = c->scalar("PRAGMA schema_version")->toInteger();
    openSchema(*c);
    EXPECT_EQ(c->scalar("PRAGMA schema_version")->toInteger(), before);
}

} // namespace
} // namespace borvik
