#include "data/sync/lost_edits.h"

#include "core/utils/clock.h"
#include "core/utils/ids.h"
#include "core/errors/app_exception.h"
#include "data/local/ledger_dao.h"
#include "data/repositories/local_customer_repository.h"
#include "data/repositories/local_debt_repository.h"
#include "data/sync/sync_payloads.h"
#include "data/sync/sync_queue_dao.h"

#include <QSet>

namespace borvik {

namespace {

using json = nlohmann::json;

const QString kTable = QStringLiteral("sync_lost_edits");

// The fields the author changed since `since`, as the activity log's entries
// of the record's edits name them (their keys are the data's own).
QSet<QString> changedFields(Connection& c, const QString& entityId, const QDateTime& since) {
    QSet<QString> fields;
    c.forEachRow(QStringLiteral("SELECT new_data FROM audit_logs WHERE entity_id = ?1 AND created_at >= ?2 AND "
                                "action = 'update' AND new_data IS NOT NULL"),
                 {entityId, since}, [&](const RowView& row) {
                     const json after = json::parse(row.text(0).toStdString(), nullptr, false);
                     if (!after.is_object() || after.contains("sync")) return;
                     for (auto it = after.begin(); it != after.end(); ++it) fields.insert(QString::fromStdString(it.key()));
                 });
    return fields;
}

// The notes a reader sees, with the shop as ?1, the user as ?2 and whether
// the user is the owner as ?3: the user's own; for an owner also those
// without an author. A seller's session leaves out the owner's tables, as
// its rows do. The table names are our own, never outside input.
QString readerCondition(bool owner) {
    static const QString sellers = [] {
        QStringList quoted;
        for (const QString& table : SyncTables::ownerOnly()) quoted << QStringLiteral("'%1'").arg(table);
        return QStringLiteral("shop_id = ?1 AND user_id = ?2 AND ?3 = 0 AND table_name NOT IN (%1)")
            .arg(quoted.join(QStringLiteral(", ")));
    }();
    static const QString owners = QStringLiteral("shop_id = ?1 AND (user_id = ?2 OR user_id IS NULL) AND ?3 = 1");
    return owner ? owners : sellers;
}

LostEdit decodeRow(const RowView& row) {
    LostEdit edit;
    edit.id = row.text(0);
    edit.table = row.text(1);
    edit.entityId = row.text(2);
    edit.notedAt = instantFromSeconds(row.integer(4));
    const json values = json::parse(row.text(3).toStdString(), nullptr, false);
    if (values.is_array()) {
        for (const json& v : values) {
            if (!v.is_object() || !v.contains("field") || !v["field"].is_string()) continue;
            edit.values.append({QString::fromStdString(v["field"].get<std::string>()), v.value("mine", json()),
                                v.value("kept", json())});
        }
    }
    return edit;
}

// A value as its column keeps it, for the plain kinds alone: texts (days
// among them), whole numbers, true and false, and none.
std::optional<SqlValue> columnValue(const json& value) {
    if (value.is_null()) return SqlValue();
    if (value.is_string()) return SqlValue(QString::fromStdString(value.get<std::string>()));
    if (value.is_boolean()) return SqlValue(qint64(value.get<bool>() ? 1 : 0));
    if (value.is_number_integer()) return SqlValue(qint64(value.get<std::int64_t>()));
    return std::nullopt;
}


std::optional<QString> textOrNone(const json& value) {
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    return std::nullopt;
}

// A debt's lost values go through the debt's own update (or cancel), so they
// meet every check a new edit meets: a debt gone or cancelled, an amount a
// payment has locked, an amount of nothing.
void reapplyToDebt(const LedgerDao& ledger, Connection& c, const LostEdit& edit) {
    if (!ledger.findDebt(c, edit.entityId)) throw RecordNotFoundException();
    DebtRepository::DebtChanges changes;
    bool changed = false;
    bool cancel = false;
    for (const LostValue& value : edit.values) {
        if (value.field == QLatin1String("amount") && value.mine.is_number_integer()) {
            changes.amount = value.mine.get<qint64>();
        } else if (value.field == QLatin1String("description") && (value.mine.is_string() || value.mine.is_null())) {
            changes.description = textOrNone(value.mine).value_or(QString());
        } else if (value.field == QLatin1String("due_date") && (value.mine.is_string() || value.mine.is_null())) {
            const std::optional<QString> day = textOrNone(value.mine);
            if (day) changes.dueDate = QDate::fromString(*day, Qt::ISODate);
            if (changes.dueDate && !changes.dueDate->isValid()) continue;
            changes.clearDueDate = !day;
        } else if (value.field == QLatin1String("status") && value.mine == json(toName(DebtStatus::cancelled).toStdString())) {
            cancel = true;
            continue;
        } else {
            continue;
        }
        changed = true;
    }
    if (changed) LocalDebtRepository::update(ledger, c, edit.entityId, changes);
    if (cancel) LocalDebtRepository::cancel(ledger, c, edit.entityId);
}

// A customer's through the customer's own update: a customer gone, a phone
// another customer has.
void reapplyToCustomer(const LedgerDao& ledger, Connection& c, const LostEdit& edit) {
    std::optional<Customer> customer = ledger.findCustomer(c, edit.entityId);
    if (!customer) throw RecordNotFoundException();
    bool changed = false;
    for (const LostValue& value : edit.values) {
        const bool text = value.mine.is_string() || value.mine.is_null();
        if (value.field == QLatin1String("full_name") && value.mine.is_string()) {
            customer->fullName = *textOrNone(value.mine);
        } else if (value.field == QLatin1String("phone") && text) {
            customer->phone = textOrNone(value.mine);
        } else if (value.field == QLatin1String("address") && text) {
            customer->address = textOrNone(value.mine);
        } else if (value.field == QLatin1String("note") && text) {
            customer->note = textOrNone(value.mine);
        } else if (value.field == QLatin1String("is_archived") && (value.mine.is_boolean() || value.mine.is_number_integer())) {
            customer->isArchived = value.mine.is_boolean() ? value.mine.get<bool>() : value.mine.get<qint64>() != 0;
        } else if (value.field == QLatin1String("credit_limit") && (value.mine.is_number_integer() || value.mine.is_null())) {
            customer->creditLimit = value.mine.is_null() ? std::nullopt : std::optional<qint64>(value.mine.get<qint64>());
        } else {
            continue;
        }
        changed = true;
    }
    if (changed) LocalCustomerRepository::update(ledger, c, *customer, false);
}

// Any other record's values are written back as they are, as a new edit of
// the row as it stands; a row that is gone takes none.
void reapplyColumns(AppDatabase& db, const LedgerDao& ledger, Connection& c, const LostEdit& edit,
                    const QString& shopId) {
    // The table name is checked against our own list before it reaches a statement.
    if (!SyncTables::isPushed(edit.table)) return;
    const QStringList columns = c.columnNames(edit.table);
    QStringList sets;
    SqlParams params{edit.entityId, shopId, Clock::nowUtc()};
    LedgerDao::Map before = LedgerDao::Map::object();
    LedgerDao::Map after = LedgerDao::Map::object();
    for (const LostValue& value : edit.values) {
        const std::optional<SqlValue> stored = columnValue(value.mine);
        if (!columns.contains(value.field) || !stored || value.field == QLatin1String("id") ||
            value.field == QLatin1String("shop_id")) {
            continue;
        }
        params.push_back(*stored);
        sets << QStringLiteral("\"%1\" = ?%2").arg(value.field).arg(params.size());
        before[value.field.toStdString()] = LedgerDao::Map::parse(value.kept.dump());
        after[value.field.toStdString()] = LedgerDao::Map::parse(value.mine.dump());
    }
    if (sets.isEmpty()) return;
    const QString live = columns.contains(QStringLiteral("deleted_at")) ? QStringLiteral(" AND deleted_at IS NULL")
                                                                        : QString();
    // A new edit of the row as it stands: its version one up, so the
    // change goes out from the service's version this device holds.
    const int changed = c.execute(
        QStringLiteral("UPDATE \"%1\" SET %2, updated_at = ?3, version = version + 1, is_synced = 0 "
                       "WHERE id = ?1 AND shop_id = ?2%3")
            .arg(edit.table, sets.join(QStringLiteral(", ")), live),
        params);
    if (changed == 0) throw RecordNotFoundException();
    if (edit.table == QLatin1String("payments")) {
        const std::optional<SqlValue> customer =
            c.scalar(QStringLiteral("SELECT customer_id FROM payments WHERE id = ?1"), {edit.entityId});
        if (customer && !customer->isNull()) ledger.recomputeAllocations(c, customer->toText());
    }
    ledger.writeAudit(c, edit.table, edit.entityId, QStringLiteral("update"), before, after);
    SyncQueueDao(db).enqueueRow(c, edit.entityId, QStringLiteral("update"), edit.table);
}

}  // namespace

void LostEdits::note(Connection& c, const QString& shopId, const QString& authorId, const QString& table,
                     const QString& entityId, const nlohmann::ordered_json& mine, const json& kept,
                     const QDateTime& since) {
    if (!kept.is_object() || !mine.is_object()) return;
    const QSet<QString> changed = changedFields(c, entityId, since);
    json values = json::array();
    for (auto it = mine.begin(); it != mine.end(); ++it) {
        const QString field = QString::fromStdString(it.key());
        if (!changed.isEmpty() && !changed.contains(field)) continue;
        const auto keptValue = kept.find(it.key());
        if (keptValue == kept.end()) continue;
        const json value = json::parse(it.value().dump());
        if (value == *keptValue) continue;
        values.push_back({{"field", it.key()}, {"mine", value}, {"kept", *keptValue}});
    }
    if (values.empty()) return;
    c.execute(QStringLiteral("INSERT INTO sync_lost_edits (id, shop_id, table_name, entity_id, lost, noted_at, "
                             "user_id) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"),
              {newId(), shopId, table, entityId, QString::fromStdString(values.dump()), Clock::nowUtc(), authorId});
}

QList<LostEdit> LostEdits::read(Connection& c, const NoteReader& reader, const QString& entityId, int limit) {
    QList<LostEdit> out;
    // SQLite takes a negative limit for none.
    c.forEachRow(QStringLiteral("SELECT id, table_name, entity_id, lost, noted_at FROM sync_lost_edits WHERE %1 "
                                "AND (?4 = '' OR entity_id = ?4) ORDER BY noted_at DESC, rowid DESC LIMIT ?5")
                     .arg(readerCondition(reader.owner)),
                 {reader.shopId, reader.userId, reader.owner, entityId, limit},
                 [&](const RowView& row) { out.append(decodeRow(row)); });
    for (LostEdit& edit : out) {
        std::optional<SqlValue> name;
        if (edit.table == QLatin1String("customers")) {
            name = c.scalar(QStringLiteral("SELECT full_name FROM customers WHERE id = ?1"), {edit.entityId});
        } else if (edit.table == QLatin1String("debts") || edit.table == QLatin1String("payments")) {
            // The table name is one of the two above, never outside input.
            name = c.scalar(QStringLiteral("SELECT cu.full_name FROM \"%1\" x JOIN customers cu ON cu.id = x.customer_id "
                                           "WHERE x.id = ?1")
                                .arg(edit.table),
                            {edit.entityId});
        }
        if (name && !name->isNull()) edit.owner = name->toText();
    }
    return out;
}

LostEditPage LostEdits::readPage(Connection& c, const NoteReader& reader, int limit) {
    LostEditPage page;
    page.edits = read(c, reader, {}, limit);
    page.total = page.edits.size();
    if (limit >= 0 && page.total == limit) {
        const std::optional<SqlValue> total =
            c.scalar(QStringLiteral("SELECT COUNT(*) FROM sync_lost_edits WHERE %1 AND ?4 = ''")
                         .arg(readerCondition(reader.owner)),
                     {reader.shopId, reader.userId, reader.owner, QString()});
        if (total && !total->isNull()) page.total = total->toInteger();
    }
    return page;
}

WatchPtr<LostEditPage> LostEdits::watchPage(const NoteReader& reader, int limit) const {
    // The customers too: a note names whose record it is.
    return m_db->watch({kTable, QStringLiteral("customers")},
                       [reader, limit](Connection& c) { return readPage(c, reader, limit); });
}

WatchPtr<QList<LostEdit>> LostEdits::watchRecord(const NoteReader& reader, const QString& entityId) const {
    return m_db->watch({kTable}, [reader, entityId](Connection& c) { return read(c, reader, entityId); });
}

QFuture<void> LostEdits::dismiss(const QString& id, const NoteReader& reader) const {
    return m_db->transaction([id, reader](Connection& c) {
        c.execute(QStringLiteral("DELETE FROM sync_lost_edits WHERE id = ?4 AND %1").arg(readerCondition(reader.owner)),
                  {reader.shopId, reader.userId, reader.owner, id});
    });
}

QFuture<void> LostEdits::reapply(const QString& id, const QString& shopId, const QString& userId, bool owner) const {
    AppDatabase* db = m_db;
    return m_db->transaction([db, id, shopId, userId, owner](Connection& c) {
        std::optional<LostEdit> edit;
        c.forEachRow(QStringLiteral("SELECT id, table_name, entity_id, lost, noted_at FROM sync_lost_edits WHERE id = ?4 "
                                    "AND %1")
                         .arg(readerCondition(owner)),
                     {shopId, userId, owner, id}, [&](const RowView& row) { edit = decodeRow(row); });
        if (!edit) return;
        // A check that fails throws and rolls back: the note stays for the
        // user to read why, and to dismiss.
        const LedgerDao ledger(*db, shopId, userId);
        if (edit->table == QLatin1String("debts")) {
            reapplyToDebt(ledger, c, *edit);
        } else if (edit->table == QLatin1String("customers")) {
            reapplyToCustomer(ledger, c, *edit);
        } else {
            reapplyColumns(*db, ledger, c, *edit, shopId);
        }
        c.execute(QStringLiteral("DELETE FROM sync_lost_edits WHERE id = ?1"), {id});
    });
}

}  // namespace borvik
