#include "data/backup/shop_rows.h"

#include "data/local/connection.h"
#include "data/local/schema.h"

#include <QStringList>

#include <optional>

namespace borvik::backup {

namespace {

const QString kShops = QStringLiteral("shops");
const QString kOutbox = QStringLiteral("sync_queue");
const QString kSettings = QStringLiteral("sync_meta");

QString quotedSqlName(const QString& name) {
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QStringList tablesOf(Connection& c, const QString& schema) {
    QStringList names;
    c.forEachRow(QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' "
                                "ORDER BY name")
                     .arg(quotedSqlName(schema)),
                 {}, [&](const RowView& row) { names << row.text(0); });
    return names;
}

QStringList columnsOf(Connection& c, const QString& schema, const QString& table) {
    QStringList names;
    c.forEachRow(QStringLiteral("SELECT name FROM pragma_table_info(?1, ?2) ORDER BY cid"), {table, schema},
                 [&](const RowView& row) { names << row.text(0); });
    return names;
}

// The tables of `schema` whose rows carry the shop they belong to, the
// shops themselves included (their shop_id is their own id).
QStringList shopTables(Connection& c, const QString& schema) {
    QStringList out;
    for (const QString& table : tablesOf(c, schema)) {
        if (table == kOutbox || table == kSettings) continue;
        if (columnsOf(c, schema, table).contains(QStringLiteral("shop_id"))) out << table;
    }
    return out;
}

// Those of them whose rows have an id: what outbox entries and settings
// name (not this device's running totals by shop and day).
QStringList rowTables(Connection& c, const QString& schema, const QStringList& tables) {
    QStringList out;
    for (const QString& table : tables) {
        if (columnsOf(c, schema, table).contains(QStringLiteral("id"))) out << table;
    }
    return out;
}

// What marks a row of `table` as shop ?1's, with the row aliased `r`.
QString ownedBy(const QString& table) {
    return table == kShops ? QStringLiteral("r.id IS ?1") : QStringLiteral("r.shop_id IS ?1");
}

// True for an outbox entry `q` that is shop ?1's: its row in `schema` is the
// shop's, or, its row being gone, the payload names the shop. The table
// names come from the file's own list of tables, quoted.
QString outboxEntryOfShop(const QString& schema, const QStringList& tables) {
    QString rowIsShops = QStringLiteral("CASE q.table_name");
    QString rowExists = QStringLiteral("CASE q.table_name");
    for (const QString& table : tables) {
        const QString literal = QLatin1Char('\'') + QString(table).replace(QLatin1Char('\''), QStringLiteral("''")) +
                                QLatin1Char('\'');
        const QString from = quotedSqlName(schema) + QLatin1Char('.') + quotedSqlName(table);
        rowIsShops += QStringLiteral(" WHEN %1 THEN EXISTS (SELECT 1 FROM %2 r WHERE r.id = q.entity_id AND %3)")
                          .arg(literal, from, ownedBy(table));
        rowExists += QStringLiteral(" WHEN %1 THEN EXISTS (SELECT 1 FROM %2 r WHERE r.id = q.entity_id)")
                         .arg(literal, from);
    }
    rowIsShops += QStringLiteral(" ELSE 0 END");
    rowExists += QStringLiteral(" ELSE 0 END");
    return QStringLiteral("((%1) OR (NOT (%2) AND json_valid(q.payload) AND "
                          "json_extract(q.payload, '$.shop_id') IS ?1))")
        .arg(rowIsShops, rowExists);
}

// True for a setting `m` of `schema` that names a row of a shop (a profile
// or item photo), or keeps a shop's pull cursor: of shop ?1 when `ofShop`,
// of any other shop otherwise.
QString settingNamingShop(const QString& schema, const QStringList& tables, bool ofShop) {
    QStringList named;
    for (const QString& table : tables) {
        named << QStringLiteral("SELECT r.id FROM %1.%2 r WHERE %4(%3)")
                     .arg(quotedSqlName(schema), quotedSqlName(table), ownedBy(table),
                          ofShop ? QString() : QStringLiteral("NOT "));
    }
    const QString ids = named.isEmpty() ? QStringLiteral("SELECT NULL WHERE 0") : named.join(QStringLiteral(" UNION "));
    const QString cursorShop =
        QStringLiteral("(SELECT value FROM %1.sync_meta WHERE key = 'sync_cursor_shop')").arg(quotedSqlName(schema));
    const QString cursorIsNamed = ofShop ? QStringLiteral("%1 IS ?1").arg(cursorShop)
                                         : QStringLiteral("%1 IS NOT NULL AND %1 IS NOT ?1").arg(cursorShop);
    // A shop's own settings (its message template, its booked reminders)
    // are kept as "<name>@<shop id>".
    const QString keyShop = QStringLiteral("substr(m.key, instr(m.key, '@') + 1)");
    // What older versions kept once for every shop cannot be told to be any one shop's: never this one's.
    const QString keyIsNamed =
        ofShop ? QStringLiteral("instr(m.key, '@') > 0 AND %1 IS ?1").arg(keyShop)
               : QStringLiteral("(instr(m.key, '@') > 0 AND %1 IS NOT ?1) OR "
                                "m.key IN ('reminder_template', 'reminder_booked', 'reminder_shown')")
                     .arg(keyShop);
    return QStringLiteral("((m.key LIKE 'pref\\_pp\\_%' ESCAPE '\\' AND substr(m.key, 9) IN (%1)) OR "
                          "(m.key LIKE 'pref\\_photo\\_%' ESCAPE '\\' AND substr(m.key, 12) IN (%1)) OR "
                          "(m.key IN ('sync_cursor', 'sync_cursor_shop') AND %2) OR "
                          "(%3))")
        .arg(ids, cursorIsNamed, keyIsNamed);
}

// This device's running totals and marks are kept by customer: those of
// customers no longer there go with them.
void dropRowsOfGoneCustomers(Connection& c) {
    if (!c.tableExists(QStringLiteral("customers"))) return;
    const QString main = QStringLiteral("main");
    for (const QString& table : tablesOf(c, main)) {
        const QStringList columns = columnsOf(c, main, table);
        if (columns.contains(QStringLiteral("shop_id")) || !columns.contains(QStringLiteral("customer_id"))) continue;
        c.execute(QStringLiteral("DELETE FROM %1 WHERE customer_id NOT IN (SELECT id FROM customers)").arg(quotedSqlName(table)));
    }
}

}  // namespace

void keepOnlyShop(Connection& c, const QString& shopId) {
    const QString main = QStringLiteral("main");
    Transaction transaction(c);
    const QStringList tables = shopTables(c, main);
    const QStringList withIds = rowTables(c, main, tables);
    // The outbox and the settings first: what they belong to is read from
    // the rows about to go.
    if (c.tableExists(kOutbox)) {
        c.execute(QStringLiteral("DELETE FROM sync_queue AS q WHERE NOT %1").arg(outboxEntryOfShop(main, withIds)),
                  {shopId});
    }
    if (c.tableExists(kSettings)) {
        c.execute(QStringLiteral("DELETE FROM sync_meta AS m WHERE %1").arg(settingNamingShop(main, withIds, false)),
                  {shopId});
    }
    for (const QString& table : tables) {
        c.execute(QStringLiteral("DELETE FROM %1 AS r WHERE NOT (%2)").arg(quotedSqlName(table), ownedBy(table)), {shopId});
    }
    dropRowsOfGoneCustomers(c);
    transaction.commit();
}

void removeShop(Connection& c, const QString& shopId) {
    const QString main = QStringLiteral("main");
    Transaction transaction(c);
    const QStringList tables = shopTables(c, main);
    const QStringList withIds = rowTables(c, main, tables);
    // As in keepOnlyShop: the outbox and the settings before the rows they name.
    if (c.tableExists(kOutbox)) {
        c.execute(QStringLiteral("DELETE FROM sync_queue AS q WHERE %1").arg(outboxEntryOfShop(main, withIds)), {shopId});
    }
    if (c.tableExists(kSettings)) {
        c.execute(QStringLiteral("DELETE FROM sync_meta AS m WHERE %1").arg(settingNamingShop(main, withIds, true)),
                  {shopId});
    }
    for (const QString& table : tables) {
        c.execute(QStringLiteral("DELETE FROM %1 AS r WHERE %2").arg(quotedSqlName(table), ownedBy(table)), {shopId});
    }
    dropRowsOfGoneCustomers(c);
    transaction.commit();
}

namespace {

bool holdsRowsOf(Connection& c, const QStringList& tables, const std::optional<QString>& shopId) {
    for (const QString& table : tables) {
        const QString sql = shopId ? QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1 AS r WHERE %2)").arg(quotedSqlName(table), ownedBy(table))
                                   : QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1)").arg(quotedSqlName(table));
        if (c.scalar(sql, shopId ? SqlParams{*shopId} : SqlParams{})->toInteger() != 0) return true;
    }
    return false;
}

}  // namespace

void forgetShop(Connection& c, const QString& shopId) {
    Transaction transaction(c);
    const QStringList tables = shopTables(c, QStringLiteral("main"));
    const bool heldIt = holdsRowsOf(c, tables, shopId);
    removeShop(c, shopId);
    // The file was that shop's alone: nothing of this device stays either,
    // its id, cursor and settings included. A shop never here takes nothing.
    if (heldIt && !holdsRowsOf(c, tables, std::nullopt)) wipeAllTables(c);
    transaction.commit();
}

void copyOtherShops(Connection& c, const QString& schema, const QString& shopId) {
    const QString main = QStringLiteral("main");
    Transaction transaction(c);
    const QStringList theirs = shopTables(c, schema);
    const QStringList ours = shopTables(c, main);
    for (const QString& table : theirs) {
        if (!ours.contains(table)) continue;
        const QStringList mainColumns = columnsOf(c, main, table);
        QStringList columns;
        for (const QString& column : columnsOf(c, schema, table)) {
            if (mainColumns.contains(column)) columns << quotedSqlName(column);
        }
        const QString list = columns.join(QStringLiteral(", "));
        c.execute(QStringLiteral("INSERT OR IGNORE INTO main.%1 (%2) SELECT %2 FROM %3.%1 AS r WHERE NOT (%4)")
                      .arg(quotedSqlName(table), list, quotedSqlName(schema), ownedBy(table)),
                  {shopId});
    }
    const QString from = quotedSqlName(schema);
    const QStringList theirRows = rowTables(c, schema, theirs);
    if (c.tableExists(kOutbox) && tablesOf(c, schema).contains(kOutbox)) {
        // New ids, in the order the entries were queued.
        // Each keeps its author: only that user's session sends it.
        c.execute(QStringLiteral("INSERT OR IGNORE INTO main.sync_queue (table_name, op, entity_id, payload, created_at, "
                                 "attempts, last_error, author_id, author_role) SELECT q.table_name, q.op, q.entity_id, "
                                 "q.payload, q.created_at, q.attempts, q.last_error, q.author_id, q.author_role "
                                 "FROM %1.sync_queue AS q WHERE NOT %2 ORDER BY q.id")
                      .arg(from, outboxEntryOfShop(schema, theirRows)),
                  {shopId});
    }
    if (c.tableExists(kSettings) && tablesOf(c, schema).contains(kSettings)) {
        c.execute(QStringLiteral("INSERT OR IGNORE INTO main.sync_meta (key, value, updated_at) "
                                 "SELECT m.key, m.value, m.updated_at FROM %1.sync_meta AS m WHERE %2")
                      .arg(from, settingNamingShop(schema, theirRows, false)),
                  {shopId});
    }
    transaction.commit();
}

}  // namespace borvik::backup
