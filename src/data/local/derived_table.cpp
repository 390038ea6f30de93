/*
 * Compares a derived table and its triggers with the text sqlite_master holds, and on any
 * difference drops, remakes and fills them in one transaction.
 */
#include "data/local/derived_table.h"

#include "data/local/connection.h"

#include <QHash>

namespace borvik {

bool ensureDerivedTable(Connection& c, const DerivedTable& table, const std::function<void()>& fill) {
    QString triggerNames = table.name;
    // An underscore is a wildcard in LIKE, so each is escaped: a_b becomes a\_b\_%, which matches
    // a_b_x but not aXb_x.
    triggerNames.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    triggerNames += QStringLiteral("\\_%");
    QHash<QString, QString> stored;
    c.forEachRow(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE (type = 'table' AND name = ?1) OR "
                                "(type = 'trigger' AND name LIKE ?2 ESCAPE '\\')"),
                 {table.name, triggerNames},
                 [&](const RowView& row) { stored.insert(row.text(0), row.isNull(1) ? QString() : row.text(1)); });
    // The extra one is the table itself. A leftover trigger raises the count even when every
    // listed one matches.
    bool same = stored.size() == table.triggers.size() + 1 && stored.value(table.name) == table.definition;
    for (const DerivedTable::Trigger& trigger : table.triggers) {
        same = same && stored.value(trigger.name) == trigger.definition;
    }
    if (same) return false;
    // Made again as a whole: a table or trigger of another definition, or
    // one that is missing, means the rows cannot be trusted either.
    Transaction transaction(c);
    // By name, because a trigger can sit on another table, and dropping this table would leave it
    // there.
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        if (it.key() != table.name) c.exec(QStringLiteral("DROP TRIGGER \"%1\"").arg(it.key()));
    }
    c.exec(QStringLiteral("DROP TABLE IF EXISTS \"%1\"").arg(table.name));
    c.exec(table.definition);
    for (const DerivedTable::Trigger& trigger : table.triggers) c.exec(trigger.definition);
    fill();
    transaction.commit();
    return true;
}

}  // namespace borvik
