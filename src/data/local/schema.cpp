#include "data/local/schema.h"

#include "data/local/day_totals.h"
#include "data/local/allocation_marks.h"
#include "data/local/ledger_totals.h"
#include "data/local/tables.h"
#include "data/sync/pulled_spreads.h"
#include "data/sync/sync_payloads.h"

#include <QHash>

namespace borvik {

namespace {

struct IndexSpec {
    const char* name;
    const char* table;
    const char* columns;
    bool unique;
    const char* where = nullptr;  // a partial index's condition
};

// Seven indices carry trailing columns beyond their leading ones so that the
// big reads are answered from the index alone, without a table row per entry:
// the shop's customers with what picks and orders them (customer scans of
// the list, the dashboard and the debtors), the shop's open debts by due day
// with what remains (overdue figures), each customer's sums with last
// activity, last days and oldest due day (balances, the customers list,
// debtors), and the shop's debts and payments by day with what the day and
// month figures, cash flow and method totals add up; and each wallet's cash
// entries with what its balance sums (the cash book's head figures, re-run
// after every entry written). A customer's debts by
// day and the same customer's sums share one index: every debt written
// pays for each index, and the day second still leads a statement's reads
// in day order while the sums read every entry of the customer anyway.
//
// 14 Dec 2026, customers_bench, dashboard_bench and reports_bench on the
// generated ledger of 10 000 customers: the customers list by balance
// 1040 -> 61 ms, the dashboard 267 -> 51 ms, the year report 646 -> 76 ms
// with the covering columns, the 64 MB page cache and that day's list query
// together. One customer index instead of two: import_bench 2150 and 2047 ->
// 1959 and 1871 ms; the screens' figures stayed within their noise.
constexpr IndexSpec kIndexes[] = {
    {"ix_customers_shop_name", "customers", "shop_id, full_name, deleted_at, is_archived, created_at, id", false},
    {"ix_customers_deleted", "customers", "deleted_at", false},
    {"ix_debts_customer", "debts", "customer_id, debt_date, deleted_at, status, amount, created_at, due_date", false},
    {"ix_debts_status", "debts", "shop_id, status, due_date, deleted_at, remaining", false},
    {"ix_debts_due", "debts", "shop_id, due_date", false},
    {"ix_payments_customer", "payments", "customer_id, payment_date", false},
    {"ix_allocations_debt", "payment_allocations", "debt_id", false},
    {"ix_allocations_payment", "payment_allocations", "payment_id", false},
    {"ix_customers_synced", "customers", "is_synced, updated_at", false},
    {"ix_debts_synced", "debts", "is_synced, updated_at", false},
    {"ix_payments_synced", "payments", "is_synced, updated_at", false},
    {"uq_sync_queue_entity", "sync_queue", "table_name, entity_id", true},
    {"ix_payments_customer_totals", "payments", "customer_id, deleted_at, amount, created_at, payment_date", false},
    {"ix_debts_shop_date", "debts", "shop_id, debt_date, deleted_at, status, amount", false},
    {"ix_payments_shop_date", "payments", "shop_id, payment_date, method, deleted_at, amount", false},
    {"ix_cash_entries_time", "cash_entries", "shop_id, occurred_at", false},
    {"ix_cash_entries_account", "cash_entries", "account_id, occurred_at, deleted_at, direction, amount, rate_to_uzs, counted_basis, uzs_value",
     false},
    {"ix_cash_entries_order", "cash_entries", "order_id", false},
    {"ix_cash_scheduled_due", "cash_scheduled", "shop_id, due_date", false},
    {"ix_borrowings_shop", "borrowings", "shop_id, due_date", false},
    {"ix_borrowing_repayments_borrowing", "borrowing_repayments", "borrowing_id", false},
    {"ix_personal_items_kind", "personal_items", "shop_id, kind", false},
    {"ix_installments_debt", "debt_installments", "debt_id, due_date", false},
    {"ix_installments_shop_due", "debt_installments", "shop_id, due_date", false},
    {"ix_message_logs_customer", "message_logs", "customer_id, sent_at", false},
};
static_assert(std::size(kIndexes) == 25);

// Indices that came after the current schema version: a file already at that
// version runs no upgrade step, so each open makes these when missing.
//
// The outbox in push order: each push pass takes the oldest entries, and
// without it every pass read and sorted the whole outbox, so a large backlog
// (after an import) cost time in the square of its size. 15 Dec 2026,
// sync_bench BM_PushWindowOfBacklog: 12.6 -> 2.9 ms a pass with 10 000
// entries queued, 53.5 -> 2.2 ms with 50 000.
constexpr IndexSpec kLateIndexes[] = {
    // Its attempts beside: an entry past its attempts (left for the user to
    // retry) is passed over on the index, without reading its row. 18 Dec
    // 2026, lost_edits_bench, 10 000 such entries: 1.0 ms of the database
    // worker's time per 1 000 entries a sync.
    {"ix_sync_queue_order", "sync_queue", "created_at, id, attempts", false},
    // The counts of a drawer made from one balance, found among a wallet's
    // adjustments by what they were made from, as every balance sums.
    {"ix_cash_entries_counted", "cash_entries", "counted_basis", false},
    // A wallet's counts by their moment: every balance starts from the latest
    // one, and every listed entry looks for the counts made after it.
    {"ix_cash_entries_counts", "cash_entries", "account_id, occurred_at", false, "counted_ids IS NOT NULL"},
    // A user's newest sync notes, which the bell lists.
    {"ix_sync_lost_edits_reader", "sync_lost_edits", "shop_id, user_id, noted_at", false},
    // The notes of one record: a pull page and a push pass settle those of
    // the records they wrote.
    {"ix_sync_lost_edits_entity", "sync_lost_edits", "entity_id", false},
    // The entries queued before anyone signed in, which each sync gives to
    // its user (SyncQueueDao::claimUnattributed): nearly none, where the
    // claim's two updates read the whole outbox before every sync. 18 Dec
    // 2026, lost_edits_bench, 10 000 parked changes: 3.9 ms of the database
    // worker's time per 1 000 entries a sync.
    {"ix_sync_queue_unclaimed", "sync_queue", "author_id", false, "author_id IS NULL OR author_role IS NULL"},
};

// Indices an earlier release made that no read needs any more: dropped from
// any file that still has them, since each costs every write of its table.
constexpr const char* kDroppedIndexes[] = {"ix_debts_customer_totals"};

void createMissingTables(Connection& c) {
    for (const TableInfo* table : tables().all) c.exec(table->createStatement());
}

/// Adds a column that a later schema brought, but only where the table exists
/// and lacks it: a table made whole by this upgrade, or an upgrade that was
/// cut short and runs again, already has it. Returns whether it was added.
bool addColumnIfMissing(Connection& c, const TableInfo& table, const char* column) {
    if (!c.tableExists(table.actualTableName())) return false;
    const QString name = QString::fromLatin1(column);
    if (c.columnNames(table.actualTableName()).contains(name)) return false;
    c.exec(QStringLiteral("ALTER TABLE \"%1\" ADD COLUMN ").arg(table.actualTableName()) +
           table.column(name)->definition());
    return true;
}

/// Adds a column the typed table does not describe (this device's own
/// bookkeeping beside it); returns whether it was added.
bool addOwnColumnIfMissing(Connection& c, const QString& table, const QString& column, const QString& definition) {
    if (!c.tableExists(table) || c.columnNames(table).contains(column)) return false;
    c.exec(QStringLiteral("ALTER TABLE \"%1\" ADD COLUMN \"%2\" %3").arg(table, column, definition));
    return true;
}

/// Debts that have goods lines are sales on credit.
void markGoodsDebts(Connection& c) {
    c.exec(QStringLiteral("UPDATE debts SET kind = 'qemdo' WHERE id IN (SELECT DISTINCT debt_id FROM debt_items)"));
}

/// The row as the service last gave it, kept at the moment this device
/// first changes it: the outbox entry that change queues takes it as the
/// row its change was made from (SyncQueueDao::enqueueRow), so what the user
/// changed is the entry's row against it. A change moves the row's version,
/// whichever writer makes it, so a trigger on the version catches each one;
/// the payment spread's remaining and status move no version and queue
/// nothing, and keep nothing either. The first change since the row's entry
/// left is the one kept, and the entry takes it out again in the same
/// transaction: a kept row lives only until its entry is written.
///
/// The triggers follow the tables' columns, so they are compared with what
/// the file holds on every open and remade only when they differ, all in one
/// transaction, after every late column is in place.
QString baseRowTrigger(Connection& c, const QString& table) {
    // The names are our own tables' and columns', never outside input.
    QStringList pairs;
    for (const QString& column : c.columnNames(table)) {
        pairs << QStringLiteral("'%1', OLD.\"%1\"").arg(column);
    }
    return QStringLiteral("CREATE TRIGGER \"sync_base_%1\" BEFORE UPDATE OF version ON \"%1\" "
                          "WHEN NEW.is_synced = 0 AND NOT EXISTS (SELECT 1 FROM sync_queue q WHERE "
                          "q.table_name = '%1' AND q.entity_id = OLD.id) BEGIN "
                          "INSERT OR IGNORE INTO sync_base_rows (table_name, entity_id, shop_id, row) "
                          "VALUES ('%1', OLD.id, OLD.shop_id, json_object(%2)); END")
        .arg(table, pairs.join(QStringLiteral(", ")));
}

void keepSyncBaseRows(Connection& c) {
    c.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS sync_base_rows (table_name TEXT NOT NULL, entity_id TEXT NOT NULL, "
                          "row TEXT NOT NULL, shop_id TEXT, PRIMARY KEY (table_name, entity_id)) WITHOUT ROWID"));
    // Forgotten with its shop (data/backup/shop_rows.h finds it by this
    // column). What the triggers of older versions kept past their
    // transaction (the payment spread's rows) is no entry's: it goes.
    if (addOwnColumnIfMissing(c, QStringLiteral("sync_base_rows"), QStringLiteral("shop_id"), QStringLiteral("TEXT"))) {
        c.exec(QStringLiteral("DELETE FROM sync_base_rows"));
    }
    QHash<QString, QString> stored;
    c.forEachRow(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'sync\\_base\\_%' "
                                "ESCAPE '\\'"),
                 {}, [&](const RowView& row) { stored.insert(row.text(0), row.text(1)); });
    QList<QPair<QString, QString>> changed;
    for (const QString& table : SyncTables::pushOrder()) {
        if (!c.tableExists(table)) continue;
        const QString wanted = baseRowTrigger(c, table);
        const QString name = QStringLiteral("sync_base_%1").arg(table);
        if (stored.value(name) != wanted) changed.append({name, wanted});
    }
    if (changed.isEmpty()) return;
    Transaction transaction(c);
    for (const auto& [name, wanted] : changed) {
        c.exec(QStringLiteral("DROP TRIGGER IF EXISTS \"%1\"").arg(name));
        c.exec(wanted);
    }
    transaction.commit();
}

/// Entries queued before an entry carried its author are the work of whoever
/// wrote their row last, as the activity log names them (its sync notes
/// aside): the ledger's writes each leave an entry there. One the log does
/// not name is taken by the first session of its shop that syncs (after an
/// upgrade, the restored session of the user who was signed in); see
/// SyncQueueDao::claimUnattributed.
void attributeQueuedChanges(Connection& c) {
    if (!c.tableExists(QStringLiteral("audit_logs"))) return;
    c.exec(QStringLiteral(
        "UPDATE sync_queue SET author_id = (SELECT a.user_id FROM audit_logs a WHERE a.entity_id = "
        "sync_queue.entity_id AND a.user_id IS NOT NULL AND NOT (json_valid(a.new_data) AND "
        "json_type(a.new_data, '$.sync') IS NOT NULL) ORDER BY a.created_at DESC, a.rowid DESC LIMIT 1) "
        "WHERE author_id IS NULL"));
}

/// The columns that upgrade steps add, for a file whose version does not tell
/// the truth about its tables (an old file without a version, or a step that
/// never ran): every table ends with all of its columns.
void addLateColumns(Connection& c) {
    const AllTables& t = tables();
    addColumnIfMissing(c, t.debts, "number");
    if (addColumnIfMissing(c, t.debts, "kind") && c.tableExists(t.debtItems.actualTableName())) markGoodsDebts(c);
    addColumnIfMissing(c, t.cashScheduled, "due_time");
    addColumnIfMissing(c, t.cashScheduled, "remind_hours_before");
    // A monthly bill's own day of the month; rows from before it (or from an
    // older peer) have none and fall back on their due day.
    addColumnIfMissing(c, t.cashScheduled, "anchor_day");
    // Entries queued before a change carried its base and its own id are
    // pushed without them, and judged by their version.
    for (const char* column : {"base_version", "change_id", "earlier_change_ids", "held_row"}) {
        addColumnIfMissing(c, t.syncQueue, column);
    }
    // The service's row an entry's change was made from; entries queued
    // before it was kept have none, and count every value as their own.
    addColumnIfMissing(c, t.syncQueue, "base_row");
    // Whose change an entry is (the user, and the role the change was made
    // in): only that user's session sends it, and is told what became of
    // it. Kept beside the typed columns, as SyncQueueDao reads them.
    const QString outbox = t.syncQueue.actualTableName();
    if (addOwnColumnIfMissing(c, outbox, QStringLiteral("author_id"), QStringLiteral("TEXT"))) {
        attributeQueuedChanges(c);
    }
    addOwnColumnIfMissing(c, outbox, QStringLiteral("author_role"), QStringLiteral("TEXT"));
    // The edits of this device's user that the sync could not keep, until
    // the user has seen them (data/sync/lost_edits.h).
    c.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS sync_lost_edits (id TEXT NOT NULL PRIMARY KEY, shop_id TEXT NOT NULL, "
                          "table_name TEXT NOT NULL, entity_id TEXT NOT NULL, lost TEXT NOT NULL, "
                          "noted_at INTEGER NOT NULL, user_id TEXT, refusal TEXT)"));
    // The records this device's user deleted, so that a screen can tell
    // "you deleted it" from "another device did" (kept on this device alone).
    c.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS deleted_here (table_name TEXT NOT NULL, entity_id TEXT NOT NULL, "
                          "shop_id TEXT NOT NULL, PRIMARY KEY (table_name, entity_id))"));
    // Borrowings deleted here that came back for a repayment recorded on
    // another device, until the user has seen it (data/sync/revived_parents.h).
    c.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS sync_revived_borrowings (id TEXT NOT NULL PRIMARY KEY, "
                          "shop_id TEXT NOT NULL, borrowing_id TEXT NOT NULL, amount INTEGER NOT NULL, "
                          "currency TEXT NOT NULL, noted_at INTEGER NOT NULL)"));
    // The customers a pull has yet to spread again (data/sync/pulled_spreads.h).
    c.exec(pulledSpreads::tableDefinition());
    // Each note is its author's: notes from before have none, and are the owner's to read.
    if (!c.columnNames(QStringLiteral("sync_lost_edits")).contains(QStringLiteral("user_id"))) {
        c.exec(QStringLiteral("ALTER TABLE sync_lost_edits ADD COLUMN user_id TEXT"));
    }
    // A note of a change the service refused for its author's role says
    // why; notes from before are of changes another computer outran.
    addOwnColumnIfMissing(c, QStringLiteral("sync_lost_edits"), QStringLiteral("refusal"), QStringLiteral("TEXT"));
    // A balance adjustment's count and what it was made from, the bill an
    // expense paid and the so'm figure it keeps, the bill a monthly copy was
    // made from: rows from before them (or from an older peer) have none and
    // count as they always did. A count that names the entries it saw and
    // keeps its so'm figure fixes the wallet's balance at its moment.
    for (const char* column :
         {"counted", "counted_from", "counted_basis", "bill_id", "uzs_value", "counted_ids", "counted_uzs"}) {
        addColumnIfMissing(c, t.cashEntries, column);
    }
    addColumnIfMissing(c, t.cashScheduled, "source_id");
    // Last: the triggers copy every column of their tables.
    keepSyncBaseRows(c);
}

/// The creation statement; without IF NOT EXISTS it reads exactly as SQLite
/// keeps it in sqlite_master.
QString definitionOf(const IndexSpec& index, bool ifNotExists = false) {
    return QStringLiteral("CREATE %1INDEX %2%3 ON %4 (%5)%6")
        .arg(index.unique ? QStringLiteral("UNIQUE ") : QString(),
             ifNotExists ? QStringLiteral("IF NOT EXISTS ") : QString(), QString::fromLatin1(index.name),
             QString::fromLatin1(index.table), QString::fromLatin1(index.columns),
             index.where ? QStringLiteral(" WHERE ") + QString::fromLatin1(index.where) : QString());
}

/// The stored statement of every index, by its name in lower case (SQL names
/// are case-blind).
QHash<QString, QString> storedIndexes(Connection& c) {
    QHash<QString, QString> out;
    c.forEachRow(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL"), {},
                 [&](const RowView& row) { out.insert(row.text(0).toLower(), row.text(1)); });
    return out;
}

/// Keywords and names are case-blind and spacing between tokens means
/// nothing, so a statement written differently but meaning the same index
/// is kept as it is.
QString normalised(const QString& statement) {
    QString out = statement.simplified().toLower();
    for (const QChar mark : {QLatin1Char('('), QLatin1Char(')'), QLatin1Char(',')}) {
        out.replace(QString(QLatin1Char(' ')) + mark, QString(mark));
        out.replace(QString(mark) + QLatin1Char(' '), QString(mark));
    }
    return out;
}

bool sameDefinition(const QString& stored, const QString& wanted) {
    return normalised(stored) == normalised(wanted);
}

/// Remakes an index that exists under this name with another definition (an
/// older file's narrower index). Dropping and creating commit together, so a
/// failure keeps the old index and the next open tries again.
void redefine(Connection& c, const IndexSpec& index) {
    Transaction transaction(c);
    c.exec(QStringLiteral("DROP INDEX \"%1\"").arg(QString::fromLatin1(index.name)));
    c.exec(definitionOf(index));
    transaction.commit();
}

void dropRetiredIndexes(Connection& c, const QHash<QString, QString>& stored) {
    for (const char* name : kDroppedIndexes) {
        if (stored.contains(QString::fromLatin1(name).toLower())) {
            c.exec(QStringLiteral("DROP INDEX \"%1\"").arg(QString::fromLatin1(name)));
        }
    }
}

} // namespace

namespace {

void createOrRedefine(Connection& c, const QHash<QString, QString>& stored, const IndexSpec& index) {
    const auto it = stored.find(QString::fromLatin1(index.name).toLower());
    if (it == stored.end()) {
        c.exec(definitionOf(index, true));
    } else if (!sameDefinition(*it, definitionOf(index))) {
        redefine(c, index);
    }
}

} // namespace

void createIndexes(Connection& c) {
    const QHash<QString, QString> stored = storedIndexes(c);
    dropRetiredIndexes(c, stored);
    for (const IndexSpec& index : kIndexes) createOrRedefine(c, stored, index);
    for (const IndexSpec& index : kLateIndexes) createOrRedefine(c, stored, index);
}

void updateIndexDefinitions(Connection& c) {
    const QHash<QString, QString> stored = storedIndexes(c);
    dropRetiredIndexes(c, stored);
    for (const IndexSpec& index : kIndexes) {
        const auto it = stored.find(QString::fromLatin1(index.name).toLower());
        if (it != stored.end() && !sameDefinition(*it, definitionOf(index))) redefine(c, index);
    }
    for (const IndexSpec& index : kLateIndexes) createOrRedefine(c, stored, index);
}

void createSchema(Connection& c) {
    createMissingTables(c);
    addLateColumns(c);
    createIndexes(c);
    ledgerTotals::ensure(c);
    dayTotals::ensure(c);
    allocationMarks::ensure(c);
}

void upgradeSchema(Connection& c, int from) {
    const AllTables& t = tables();
    if (from < 4) {
        createMissingTables(c);
        addColumnIfMissing(c, t.debts, "number");
    }
    if (from < 5) createMissingTables(c);
    if (from < 7) {
        createMissingTables(c);
        addColumnIfMissing(c, t.debts, "kind");
        markGoodsDebts(c);
    }
    if (from < 8) {
        addColumnIfMissing(c, t.cashScheduled, "due_time");
        addColumnIfMissing(c, t.cashScheduled, "remind_hours_before");
    }
    if (from < 9) createMissingTables(c);
    // Also for a file of a newer program: what came after the current
    // version is looked for on every open.
    addLateColumns(c);
    createIndexes(c);
    ledgerTotals::ensure(c);
    dayTotals::ensure(c);
    allocationMarks::ensure(c);
}

void openSchema(Connection& c) {
    const int stored = c.userVersion();
    if (stored == 0) createSchema(c);
    else if (stored != kSchemaVersion) upgradeSchema(c, stored);
    else {
        // A column that came after the current version: cheap to look for.
        addLateColumns(c);
        updateIndexDefinitions(c);
        // Before anything reads balances: made or rebuilt when missing or
        // made by another definition.
        ledgerTotals::ensure(c);
        dayTotals::ensure(c);
        allocationMarks::ensure(c);
    }
    c.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    // Never lower the version: a file written by a newer program is opened
    // like any other, but keeps its number, so that program does not take
    // its own file for an old one and run its upgrade steps over it again.
    if (stored < kSchemaVersion) c.setUserVersion(kSchemaVersion);
}

void wipeAllTables(Connection& c) {
    // Emptied first: with no totals row, removing a customer's rows has
    // nothing to keep up to date.
    c.execute(QStringLiteral("DELETE FROM customer_totals"));
    c.execute(QStringLiteral("DELETE FROM day_totals"));
    allocationMarks::clear(c);
    c.execute(QStringLiteral("DELETE FROM sync_lost_edits"));
    c.execute(QStringLiteral("DELETE FROM sync_base_rows"));
    pulledSpreads::clear(c);
    for (const TableInfo* table : tables().all) {
        c.execute(QStringLiteral("DELETE FROM \"%1\"").arg(table->actualTableName()));
    }
}

} // namespace borvik
