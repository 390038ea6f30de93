#include "data/sync/lost_edits.h"

#include "core/utils/clock.h"
#include "core/utils/ids.h"
#include "core/errors/app_exception.h"
#include "data/local/cash_dao.h"
#include "data/local/ledger_dao.h"
#include "l10n/texts/cash_texts.h"
#include "l10n/texts/personal_texts.h"
#include "data/repositories/local_customer_repository.h"
#include "data/repositories/local_debt_repository.h"
#include "data/sync/sync_payloads.h"
#include "data/sync/sync_queue_dao.h"

#include <QSet>

namespace borvik {

// Named, so a unity build that joins this file with its neighbours keeps
// these helpers apart from theirs.
namespace lost_edits_detail {

using json = nlohmann::json;

const QString kTable = QStringLiteral("sync_lost_edits");

// Two values of one field as the wire carries them: instants compare as
// instants whatever form their fraction takes, numbers as numbers.
bool sameValue(const json& a, const json& b) {
    if (a == b) return true;
    if (a.is_number() && b.is_number()) return a.get<double>() == b.get<double>();
    if (a.is_string() && b.is_string()) {
        const QString x = QString::fromStdString(a.get<std::string>());
        const QString y = QString::fromStdString(b.get<std::string>());
        if (!x.contains(QLatin1Char('T')) || !y.contains(QLatin1Char('T'))) return false;
        const QDateTime tx = QDateTime::fromString(x, Qt::ISODateWithMs);
        const QDateTime ty = QDateTime::fromString(y, Qt::ISODateWithMs);
        return tx.isValid() && ty.isValid() && tx == ty;
    }
    return false;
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

// The columns every synced row has, which a note never sets.
bool isRowColumn(const QString& field) {
    static const QStringList names{QStringLiteral("id"),         QStringLiteral("shop_id"),
                                   QStringLiteral("created_at"), QStringLiteral("updated_at"),
                                   QStringLiteral("deleted_at"), QStringLiteral("version"),
                                   QStringLiteral("is_synced")};
    return names.contains(field);
}

// The shop's row as the wire carries it, its synced columns too; none for a
// row of another shop or none at all. The table is one of the pushed ones.
std::optional<json> wireRow(Connection& c, const QString& table, const QString& id, const QString& shopId) {
    Statement statement = c.prepare(QStringLiteral("SELECT * FROM \"%1\" WHERE id = ?1 AND shop_id = ?2").arg(table));
    statement.bind(1, id).bind(2, shopId);
    if (!statement.step()) return std::nullopt;
    const RowView& row = statement.row();
    json data = json::parse(pushPayload(table, row).dump());
    const auto instant = [&](const char* column) -> json {
        if (row.isNull(column)) return nullptr;
        return isoInstant(instantFromSeconds(row.integer(column))).toStdString();
    };
    data["id"] = id.toStdString();
    data["shop_id"] = shopId.toStdString();
    data["created_at"] = instant("created_at");
    data["updated_at"] = instant("updated_at");
    data["deleted_at"] = instant("deleted_at");
    data["version"] = row.integer("version");
    return data;
}

// The record a link of a row names: the field, and the table of the rows it
// may name. A value the note sets there must name a live row of the shop.
struct Link {
    const char* field;
    const char* table;
};
constexpr Link kLinks[] = {
    {"account_id", "cash_accounts"}, {"category_id", "cash_categories"}, {"paid_entry_id", "cash_entries"},
    {"order_id", "cash_orders"},     {"bill_id", "cash_scheduled"},      {"source_id", "cash_scheduled"},
    {"customer_id", "customers"},    {"debt_id", "debts"},               {"borrowing_id", "borrowings"},
};

void refuseGoneLinks(Connection& c, const LostEdit& edit, const QString& shopId) {
    for (const LostValue& value : edit.values) {
        if (!value.mine.is_string()) continue;
        for (const Link& link : kLinks) {
            if (value.field != QLatin1String(link.field)) continue;
            // The table is one of ours, never outside input.
            const std::optional<SqlValue> live = c.scalar(
                QStringLiteral("SELECT 1 FROM \"%1\" WHERE id = ?1 AND shop_id = ?2 AND deleted_at IS NULL")
                    .arg(QLatin1String(link.table)),
                {QString::fromStdString(value.mine.get<std::string>()), shopId});
            if (!live) throw RecordNotFoundException();
        }
    }
}

// The rules a borrowing and its repayments keep, as their own edits keep
// them: no more repaid than was borrowed, no repay-by day before the day it
// was borrowed.
void refuseBrokenBorrowing(Connection& c, const QString& table, const QString& id) {
    QString borrowing = id;
    if (table == QLatin1String("borrowing_repayments")) {
        const std::optional<SqlValue> parent =
            c.scalar(QStringLiteral("SELECT borrowing_id FROM borrowing_repayments WHERE id = ?1"), {id});
        if (!parent || parent->isNull()) return;
        borrowing = parent->toText();
    } else if (table != QLatin1String("borrowings")) {
        return;
    }
    const std::optional<SqlValue> over = c.scalar(
        QStringLiteral("SELECT b.amount < (SELECT ifnull(sum(r.amount), 0) FROM borrowing_repayments r "
                       "WHERE r.borrowing_id = b.id AND r.deleted_at IS NULL) FROM borrowings b WHERE b.id = ?1"),
        {borrowing});
    if (over && !over->isNull() && over->toInteger() != 0) {
        if (table == QLatin1String("borrowings")) {
            throw ValidationException(QStringLiteral("borrowing_below_repaid"), nullptr,
                                      {{QStringLiteral("amount"), texts::personal::notBelowRepaid()}});
        }
        throw ValidationException(QStringLiteral("repayment_above_left"), nullptr,
                                  {{QStringLiteral("amount"), texts::personal::notAboveLeft()}});
    }
    const std::optional<SqlValue> early = c.scalar(
        QStringLiteral("SELECT due_date IS NOT NULL AND due_date < borrowed_date FROM borrowings WHERE id = ?1"),
        {borrowing});
    if (early && !early->isNull() && early->toInteger() != 0) {
        throw ValidationException(QStringLiteral("due_before_borrowed"), nullptr,
                                  {{QStringLiteral("due_date"), texts::personal::dueBeforeBorrowed()}});
    }
}

// A payment's or a debt's customer has its payments spread again after it
// changes.
void spreadAgain(const LedgerDao& ledger, Connection& c, const QString& table, const QString& id) {
    if (table != QLatin1String("payments") && table != QLatin1String("debts")) return;
    // The table is one of the two above.
    const std::optional<SqlValue> customer =
        c.scalar(QStringLiteral("SELECT customer_id FROM \"%1\" WHERE id = ?1").arg(table), {id});
    if (customer && !customer->isNull()) ledger.recomputeAllocations(c, customer->toText());
}

// A lost deletion made again, as the record's own delete makes it: a cash
// entry unpays the bill it paid and moves the counts that held it, a bill is
// deleted here (its unpaid next months with it), a borrowing takes its
// repayments with it.
void deleteAgain(AppDatabase& db, const LedgerDao& ledger, Connection& c, const LostEdit& edit,
                 const QString& shopId) {
    if (!SyncTables::isPushed(edit.table)) return;
    const auto softDelete = [&](const QString& table, const QString& id) {
        // The table is one of the pushed ones, never outside input.
        const int changed = c.execute(QStringLiteral("UPDATE \"%1\" SET deleted_at = ?2, updated_at = ?2, version = "
                                                     "version + 1, is_synced = 0 WHERE id = ?1 AND shop_id = ?3 AND "
                                                     "deleted_at IS NULL")
                                          .arg(table),
                                      {id, Clock::nowUtc(), shopId});
        if (changed == 0) throw RecordNotFoundException();
        SyncQueueDao(db).enqueueRow(c, id, QStringLiteral("delete"), table);
    };
    if (edit.table == QLatin1String("cash_entries")) {
        CashDao(db, shopId, ledger.userId()).removeEntry(c, edit.entityId);
        return;
    }
    if (edit.table == QLatin1String("cash_scheduled")) {
        CashDao(db, shopId, ledger.userId()).removeScheduled(c, edit.entityId);
        return;
    }
    if (edit.table == QLatin1String("borrowings")) {
        QStringList repayments;
        c.forEachRow(QStringLiteral("SELECT id FROM borrowing_repayments WHERE borrowing_id = ?1 AND shop_id = ?2 AND "
                                    "deleted_at IS NULL"),
                     {edit.entityId, shopId}, [&](const RowView& row) { repayments << row.text(0); });
        for (const QString& repayment : repayments) softDelete(QStringLiteral("borrowing_repayments"), repayment);
    }
    softDelete(edit.table, edit.entityId);
    spreadAgain(ledger, c, edit.table, edit.entityId);
}

// Any other record's lost values, as a new edit of the row as it stands that
// sets those fields alone. The values are decoded as a pulled row's are, so
// each column keeps its kind (a time its seconds, a quantity its thousandths),
// and checked as a pulled row is; the links they name must be live and the
// record's own rules must hold after.
void reapplyToRow(AppDatabase& db, const LedgerDao& ledger, Connection& c, const LostEdit& edit,
                  const QString& shopId) {
    // The table name is checked against our own list before it reaches a statement.
    if (!SyncTables::isPushed(edit.table)) return;
    const std::optional<json> current = wireRow(c, edit.table, edit.entityId, shopId);
    if (!current || !(*current)["deleted_at"].is_null()) throw RecordNotFoundException();
    json merged = *current;
    LedgerDao::Map before = LedgerDao::Map::object();
    LedgerDao::Map after = LedgerDao::Map::object();
    for (const LostValue& value : edit.values) {
        const std::string key = value.field.toStdString();
        if (isRowColumn(value.field) || !merged.contains(key)) continue;
        before[key] = LedgerDao::Map::parse(merged[key].dump());
        after[key] = LedgerDao::Map::parse(value.mine.dump());
        merged[key] = value.mine;
    }
    if (after.empty()) return;
    refuseGoneLinks(c, edit, shopId);
    // A paid bill is history, as its own edit holds: only its paid mark may
    // come back, and only to an unpaid bill.
    if (edit.table == QLatin1String("cash_scheduled") && !(*current)["paid_entry_id"].is_null()) {
        throw ValidationException(std::nullopt, nullptr,
                                  {{QStringLiteral("bill"), texts::cash::billChangedMeanwhile()}});
    }
    merged["updated_at"] = isoInstant(Clock::nowUtc()).toStdString();
    merged["version"] = merged["version"].get<qint64>() + 1;
    std::optional<PulledRow> row;
    try {
        row = pulledRow(edit.table, merged);
    } catch (const PulledDataError&) {
        throw ValidationException();
    }
    if (!row) throw RecordNotFoundException();
    // Written unsynced: the row as the service gave it is kept as the base
    // of the change, as for any local write.
    row->values[size_t(row->columns.indexOf(QStringLiteral("is_synced")))] = false;
    upsertPulledRow(c, *row);
    refuseBrokenBorrowing(c, edit.table, edit.entityId);
    spreadAgain(ledger, c, edit.table, edit.entityId);
    ledger.writeAudit(c, edit.table, edit.entityId, QStringLiteral("update"), before, after);
    SyncQueueDao(db).enqueueRow(c, edit.entityId, QStringLiteral("update"), edit.table);
}

// The record's title, amount, currency and day, as its screen shows them,
// each table read by its own statement; the tables are ours.
struct RecordQuery {
    const char* table;
    const char* sql;  // ?1 the id; columns: title, amount, currency, day key, instant, direction
};
constexpr RecordQuery kRecordQueries[] = {
    {"cash_entries",
     "SELECT coalesce(nullif(e.note, ''), k.name, ''), e.amount, ifnull(a.currency, 'UZS'), NULL, e.occurred_at, "
     "e.direction FROM cash_entries e LEFT JOIN cash_accounts a ON a.id = e.account_id LEFT JOIN cash_categories k "
     "ON k.id = e.category_id WHERE e.id = ?1"},
    {"cash_scheduled", "SELECT title, amount, currency, due_date, NULL, NULL FROM cash_scheduled WHERE id = ?1"},
    {"borrowings", "SELECT lender_name, amount, currency, borrowed_date, NULL, NULL FROM borrowings WHERE id = ?1"},
    {"borrowing_repayments",
     "SELECT b.lender_name, r.amount, b.currency, r.paid_date, NULL, NULL FROM borrowing_repayments r "
     "LEFT JOIN borrowings b ON b.id = r.borrowing_id WHERE r.id = ?1"},
    {"personal_items", "SELECT title, amount, 'UZS', item_date, NULL, NULL FROM personal_items WHERE id = ?1"},
    {"customers", "SELECT full_name, NULL, 'UZS', NULL, NULL, NULL FROM customers WHERE id = ?1"},
    {"debts", "SELECT ifnull(description, ''), amount, 'UZS', debt_date, NULL, NULL FROM debts WHERE id = ?1"},
    {"payments", "SELECT ifnull(note, ''), amount, 'UZS', payment_date, NULL, NULL FROM payments WHERE id = ?1"},
    {"debt_items",
     "SELECT i.name, i.total, 'UZS', d.debt_date, NULL, NULL FROM debt_items i LEFT JOIN debts d ON d.id = i.debt_id "
     "WHERE i.id = ?1"},
    {"debt_installments", "SELECT '', amount, 'UZS', due_date, NULL, NULL FROM debt_installments WHERE id = ?1"},
    {"cash_accounts", "SELECT name, NULL, currency, NULL, NULL, NULL FROM cash_accounts WHERE id = ?1"},
    {"cash_categories", "SELECT name, NULL, 'UZS', NULL, NULL, NULL FROM cash_categories WHERE id = ?1"},
    {"cash_orders", "SELECT title, NULL, currency, NULL, NULL, NULL FROM cash_orders WHERE id = ?1"},
};

// The names the screens give the records a note's values name.
struct NameQuery {
    const char* field;
    const char* sql;  // ?1 the id
};
constexpr NameQuery kNameQueries[] = {
    {"account_id", "SELECT name FROM cash_accounts WHERE id = ?1"},
    {"category_id", "SELECT name FROM cash_categories WHERE id = ?1"},
    {"customer_id", "SELECT full_name FROM customers WHERE id = ?1"},
    {"order_id", "SELECT title FROM cash_orders WHERE id = ?1"},
    {"borrowing_id", "SELECT lender_name FROM borrowings WHERE id = ?1"},
    {"bill_id", "SELECT title FROM cash_scheduled WHERE id = ?1"},
    {"source_id", "SELECT title FROM cash_scheduled WHERE id = ?1"},
};

// The notes and every table a note's words are read from: a note shows a
// record's title and the names of what its values name as they are now, so a
// renamed customer, bill or lender is read again. A page is at most the
// bell's newest few, and a watch tells its holder only of a changed result.
QStringList describedTables() {
    QStringList tables{kTable};
    for (const RecordQuery& query : kRecordQueries) tables << QString::fromLatin1(query.table);
    tables << QStringLiteral("cash_accounts") << QStringLiteral("cash_categories");
    tables.removeDuplicates();
    return tables;
}

void describe(Connection& c, LostEdit& edit) {
    for (const RecordQuery& query : kRecordQueries) {
        if (edit.table != QLatin1String(query.table)) continue;
        c.forEachRow(QString::fromLatin1(query.sql), {edit.entityId}, [&](const RowView& row) {
            LostRecord& record = edit.record;
            record.title = row.isNull(0) ? QString() : row.text(0);
            if (!row.isNull(1)) record.amount = row.integer(1);
            if (!row.isNull(2)) record.currency = row.text(2);
            if (!row.isNull(3)) record.day = QDate::fromString(row.text(3), Qt::ISODate);
            if (!row.isNull(4)) record.day = instantFromSeconds(row.integer(4)).toLocalTime().date();
            record.income = !row.isNull(5) && row.text(5) == QLatin1String("in");
        });
        // The table is one of the list above, never the note's own text.
        const std::optional<SqlValue> gone = c.scalar(
            QStringLiteral("SELECT deleted_at IS NOT NULL FROM \"%1\" WHERE id = ?1").arg(QLatin1String(query.table)),
            {edit.entityId});
        edit.record.gone = gone && !gone->isNull() && gone->toInteger() != 0;
    }
    if (edit.table == QLatin1String("cash_scheduled")) {
        const std::optional<SqlValue> paid =
            c.scalar(QStringLiteral("SELECT paid_entry_id FROM cash_scheduled WHERE id = ?1"), {edit.entityId});
        if (paid && !paid->isNull()) edit.record.paidEntryId = paid->toText();
    }
    for (const LostValue& value : edit.values) {
        for (const json* side : {&value.mine, &value.kept}) {
            if (!side->is_string()) continue;
            const QString id = QString::fromStdString(side->get<std::string>());
            if (value.field == QLatin1String("paid_entry_id")) {
                c.forEachRow(QStringLiteral("SELECT e.occurred_at, ifnull(a.name, '') FROM cash_entries e LEFT JOIN "
                                            "cash_accounts a ON a.id = e.account_id WHERE e.id = ?1"),
                             {id}, [&](const RowView& row) {
                                 edit.paidMarks.insert(
                                     id, {instantFromSeconds(row.integer(0)).toLocalTime().date(), row.text(1)});
                             });
                continue;
            }
            for (const NameQuery& query : kNameQueries) {
                if (value.field != QLatin1String(query.field)) continue;
                const std::optional<SqlValue> name = c.scalar(QString::fromLatin1(query.sql), {id});
                if (name && !name->isNull()) edit.names.insert(id, name->toText());
            }
        }
    }
}

}  // namespace lost_edits_detail


void LostEdits::note(Connection& c, const QString& shopId, const QString& authorId, const PendingChange& change,
                     const nlohmann::json& kept) {
    if (!kept.is_object()) return;
    const auto keptDeleted = kept.find("deleted_at");
    const bool goneThere = keptDeleted != kept.end() && !keptDeleted->is_null();
    nlohmann::json values = nlohmann::json::array();
    if (change.op == QLatin1String("delete")) {
        if (goneThere) return;  // deleted there too: nothing was lost
        values.push_back({{"field", LostEdit::kDeleted.toStdString()},
                          {"mine", isoInstant(change.updatedAt).toStdString()},
                          {"kept", nullptr}});
    } else {
        // What the author changed is the change against the row it was made
        // from; an entry that kept none counts every value as its author's.
        const nlohmann::json mine = nlohmann::json::parse(change.data.dump());
        const std::optional<nlohmann::json> baseRow = SyncQueueDao::baseRowOf(c, change);
        for (auto it = mine.begin(); it != mine.end(); ++it) {
            if (baseRow) {
                const auto base = baseRow->find(it.key());
                if (base != baseRow->end() && lost_edits_detail::sameValue(*base, it.value())) continue;
            }
            const auto keptValue = kept.find(it.key());
            if (keptValue == kept.end() || lost_edits_detail::sameValue(it.value(), *keptValue)) continue;
            values.push_back({{"field", it.key()}, {"mine", it.value()}, {"kept", *keptValue}});
        }
    }
    if (values.empty()) return;
    c.execute(QStringLiteral("INSERT INTO sync_lost_edits (id, shop_id, table_name, entity_id, lost, noted_at, "
                             "user_id) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"),
              {newId(), shopId, change.table, change.id, QString::fromStdString(values.dump()), Clock::nowUtc(),
               authorId});
}

QList<LostEdit> LostEdits::read(Connection& c, const NoteReader& reader, const QString& entityId, int limit) {
    QList<LostEdit> out;
    // SQLite takes a negative limit for none.
    c.forEachRow(QStringLiteral("SELECT id, table_name, entity_id, lost, noted_at FROM sync_lost_edits WHERE %1 "
                                "AND (?4 = '' OR entity_id = ?4) ORDER BY noted_at DESC, rowid DESC LIMIT ?5")
                     .arg(lost_edits_detail::readerCondition(reader.owner)),
                 {reader.shopId, reader.userId, reader.owner, entityId, limit},
                 [&](const RowView& row) { out.append(lost_edits_detail::decodeRow(row)); });
    for (LostEdit& edit : out) {
        lost_edits_detail::describe(c, edit);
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
                         .arg(lost_edits_detail::readerCondition(reader.owner)),
                     {reader.shopId, reader.userId, reader.owner, QString()});
        if (total && !total->isNull()) page.total = total->toInteger();
    }
    return page;
}

WatchPtr<LostEditPage> LostEdits::watchPage(const NoteReader& reader, int limit) const {
    return m_db->watch(lost_edits_detail::describedTables(),
                       [reader, limit](Connection& c) { return readPage(c, reader, limit); });
}

WatchPtr<QList<LostEdit>> LostEdits::watchRecord(const NoteReader& reader, const QString& entityId) const {
    return m_db->watch(lost_edits_detail::describedTables(),
                       [reader, entityId](Connection& c) { return read(c, reader, entityId); });
}

QFuture<void> LostEdits::dismiss(const QString& id, const NoteReader& reader) const {
    return m_db->transaction([id, reader](Connection& c) {
        c.execute(QStringLiteral("DELETE FROM sync_lost_edits WHERE id = ?4 AND %1").arg(lost_edits_detail::readerCondition(reader.owner)),
                  {reader.shopId, reader.userId, reader.owner, id});
    });
}

QFuture<void> LostEdits::reapply(const QString& id, const QString& shopId, const QString& userId, bool owner) const {
    AppDatabase* db = m_db;
    return m_db->transaction([db, id, shopId, userId, owner](Connection& c) {
        std::optional<LostEdit> edit;
        c.forEachRow(QStringLiteral("SELECT id, table_name, entity_id, lost, noted_at FROM sync_lost_edits WHERE id = ?4 "
                                    "AND %1")
                         .arg(lost_edits_detail::readerCondition(owner)),
                     {shopId, userId, owner, id}, [&](const RowView& row) { edit = lost_edits_detail::decodeRow(row); });
        if (!edit) return;
        // A check that fails throws and rolls back: the note stays for the
        // user to read why, and to dismiss.
        const LedgerDao ledger(*db, shopId, userId);
        if (edit->isDeletion()) {
            lost_edits_detail::deleteAgain(*db, ledger, c, *edit, shopId);
        } else if (edit->table == QLatin1String("debts")) {
            lost_edits_detail::reapplyToDebt(ledger, c, *edit);
        } else if (edit->table == QLatin1String("customers")) {
            lost_edits_detail::reapplyToCustomer(ledger, c, *edit);
        } else {
            lost_edits_detail::reapplyToRow(*db, ledger, c, *edit, shopId);
        }
        c.execute(QStringLiteral("DELETE FROM sync_lost_edits WHERE id = ?1"), {id});
    });
}

}  // namespace borvik
