#include "data/sync/lost_edits.h"

#include "core/utils/clock.h"
#include "core/utils/ids.h"
#include "core/errors/app_exception.h"
#include "data/local/cash_dao.h"
#include "data/local/cash_rows.h"
#include "data/local/ledger_dao.h"
#include "data/local/personal_dao.h"
#include "data/repositories/local_customer_repository.h"
#include "data/repositories/local_debt_repository.h"
#include "data/repositories/local_payment_repository.h"
#include "l10n/texts/cash_texts.h"
#include "l10n/texts/sync_texts.h"
#include "data/sync/debt_schedule.h"
#include "data/sync/sync_payloads.h"
#include "data/sync/sync_queue_dao.h"

#include <QSet>

#include <algorithm>
#include <cctype>
#include <map>

namespace borvik {

// Named, so a unity build that joins this file with its neighbours keeps
// these helpers apart from theirs.
namespace lost_edits_detail {

using json = nlohmann::json;

const QString kTable = QStringLiteral("sync_lost_edits");

bool sameValue(const json& a, const json& b) {
    if (a == b) return true;
    if (a.is_array() && b.is_array()) return debt_schedule::same(a, b);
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

// The columns decodeRow reads, in its order.
const QString kNoteColumns = QStringLiteral("id, table_name, entity_id, lost, noted_at, refusal");

// A note's values as it stores them (its `lost` column).
QList<LostValue> valuesOf(const json& values) {
    QList<LostValue> out;
    if (!values.is_array()) return out;
    for (const json& v : values) {
        if (!v.is_object() || !v.contains("field") || !v["field"].is_string()) continue;
        LostValue value{QString::fromStdString(v["field"].get<std::string>()), v.value("mine", json()),
                        v.value("kept", json())};
        if (const auto wallet = v.find("mine_wallet"); wallet != v.end() && wallet->is_string()) {
            value.mineWallet = QString::fromStdString(wallet->get<std::string>());
        }
        out.append(std::move(value));
    }
    return out;
}

LostEdit decodeRow(const RowView& row) {
    LostEdit edit;
    edit.id = row.text(0);
    edit.table = row.text(1);
    edit.entityId = row.text(2);
    edit.notedAt = instantFromSeconds(row.integer(4));
    if (!row.isNull(5)) edit.refusal = row.text(5);
    edit.values = valuesOf(json::parse(row.text(3).toStdString(), nullptr, false));
    return edit;
}

std::optional<QString> textOrNone(const json& value) {
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    return std::nullopt;
}

// A schedule as the debt form saves it: its parts' days and amounts.
QList<InstallmentDraft> scheduleDrafts(const json& parts) {
    QList<InstallmentDraft> drafts;
    for (const json& part : parts) {
        if (!part.is_object()) continue;
        const auto day = textOrNone(part.value("due_date", json()));
        const auto amount = part.find("amount");
        if (!day || amount == part.end() || !amount->is_number_integer()) continue;
        const QDate due = QDate::fromString(*day, Qt::ISODate);
        if (due.isValid()) drafts.append({due, amount->get<qint64>()});
    }
    return drafts;
}

// What only the shop's owner may do, as the forms allow it: delete a
// record, cancel a debt, touch the cash book or personal finance.
bool needsOwner(const LostEdit& edit) {
    if (edit.isDeletion() || SyncTables::isOwnerOnly(edit.table)) return true;
    return edit.table == QLatin1String("debts") &&
           std::any_of(edit.values.begin(), edit.values.end(), [](const LostValue& value) {
               return value.field == QLatin1String("status") &&
                      value.mine == json(toName(DebtStatus::cancelled).toStdString());
           });
}

// Values a record holds that its user never sets, which a note never names:
// a debt open, partly paid or closed (its payments set that; only a cancel
// is the user's), a bill's day of the month (its due day sets it), a goods
// line's total (its quantity and price do).
bool isDerivedValue(const QString& table, const QString& field, const json& mine) {
    if (isSyncedColumn(field)) return true;
    if (table == QLatin1String("debts")) {
        return field == QLatin1String("status") && mine != json(toName(DebtStatus::cancelled).toStdString());
    }
    if (table == QLatin1String("cash_scheduled")) return field == QLatin1String("anchor_day");
    if (table == QLatin1String("debt_items")) return field == QLatin1String("total");
    return false;
}

// The refusal of a value no record's own edit takes again.
[[noreturn]] void refuseValue(const QString& field) {
    throw ValidationException(QStringLiteral("not_applicable"), nullptr, {{field, texts::sync::notApplicable()}});
}

// A debt's lost values go through the debt's own update (or cancel), so they
// meet every check a new edit meets: a debt gone or cancelled, an amount a
// payment has locked, an amount of nothing. A value the debt's form does not
// set is refused, never dropped.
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
            if (changes.dueDate && !changes.dueDate->isValid()) refuseValue(value.field);
            changes.clearDueDate = !day;
        } else if (value.field == QLatin1String(debt_schedule::kKey) && value.mine.is_array()) {
            changes.installments = scheduleDrafts(value.mine);
        } else if (value.field == QLatin1String("status") && value.mine == json(toName(DebtStatus::cancelled).toStdString())) {
            cancel = true;
            continue;
        } else {
            refuseValue(value.field);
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
            refuseValue(value.field);
        }
        changed = true;
    }
    if (changed) LocalCustomerRepository::update(ledger, c, *customer, false);
}

// The shop's row as the wire carries it, its synced columns too; none for a
// row of another shop or none at all. The table is one of the pushed ones.
std::optional<json> wireRow(Connection& c, const QString& table, const QString& id, const QString& shopId) {
    if (!SyncTables::isPushed(table)) return std::nullopt;
    Statement statement = c.prepare(QStringLiteral("SELECT * FROM \"%1\" WHERE id = ?1 AND shop_id = ?2").arg(table));
    statement.bind(1, id).bind(2, shopId);
    if (!statement.step()) return std::nullopt;
    const RowView& row = statement.row();
    // Converted in memory: text written and parsed again cost every note a
    // sync settles as much as the rest of its reading.
    json data(pushPayload(table, row));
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
    // A debt's schedule is part of it: a note of the schedule follows the
    // parts the debt holds now, and "Apply again" sees a later schedule.
    if (table == QLatin1String("debts")) data[debt_schedule::kKey] = json::parse(debt_schedule::live(c, id).dump());
    return data;
}

bool isDeleted(const json& row) {
    return !row["deleted_at"].is_null();
}

bool isDeleted(const PulledRow& row) {
    const qsizetype deletedAt = row.columns.indexOf(QLatin1String("deleted_at"));
    return deletedAt >= 0 && !row.values[size_t(deletedAt)].isNull();
}

// A deletion this computer made and has not yet handed to the service (or
// that it keeps the mark of): its user's own, never another computer's.
bool deletedHere(Connection& c, const QString& table, const QString& id) {
    // The table is one of the pushed ones, never outside input.
    return c.scalar(QStringLiteral("SELECT 1 FROM \"%1\" WHERE id = ?1 AND deleted_at IS NOT NULL AND is_synced = 0 "
                                   "UNION ALL SELECT 1 FROM sync_queue WHERE table_name = ?2 AND entity_id = ?1 AND "
                                   "op = 'delete' UNION ALL SELECT 1 FROM deleted_here WHERE table_name = ?2 AND "
                                   "entity_id = ?1")
                        .arg(table),
                    {id, table})
        .has_value();
}

// What the activity log says the author changed of a debt or a customer
// since the record's change was first queued; none for the records the log
// does not follow.
std::optional<QSet<QString>> loggedFields(Connection& c, const QString& shopId, const QString& authorId,
                                          const StoredChange& change) {
    QString type;
    if (change.table == QLatin1String("debts")) type = QStringLiteral("debt");
    else if (change.table == QLatin1String("customers")) type = QStringLiteral("customer");
    else return std::nullopt;
    QSet<QString> fields;
    c.forEachRow(QStringLiteral("SELECT old_data, new_data FROM audit_logs WHERE shop_id = ?1 AND entity_type = ?2 AND "
                                "entity_id = ?3 AND user_id IS ?4 AND created_at >= (SELECT created_at FROM sync_queue "
                                "WHERE id = ?5)"),
                 {shopId, type, change.id, authorId.isEmpty() ? SqlValue() : SqlValue(authorId), change.queueId},
                 [&](const RowView& row) {
                     const json before = row.isNull(0) ? json::object() : json::parse(row.text(0).toStdString(), nullptr, false);
                     const json after = row.isNull(1) ? json() : json::parse(row.text(1).toStdString(), nullptr, false);
                     if (!after.is_object()) return;
                     for (auto it = after.begin(); it != after.end(); ++it) {
                         const auto old = before.is_object() ? before.find(it.key()) : before.end();
                         if (before.is_object() && old != before.end() && *old == it.value()) continue;
                         fields.insert(QString::fromStdString(it.key()));
                     }
                 });
    return fields;
}

// What the note still says of its record as the record now stands: a value
// the record holds again is left out, and each kept value is the record's
// value now. False when the record has answered it all: its values agree
// again, the deletion was made since, or this computer deleted the record
// since (its user's own deletion outranks an edit the user made before it).
// `deleted`: whether the record is deleted now; `now(key)`: its value of a
// field now, none when it has no such field.
template <class Now>
bool followValues(Connection& c, LostEdit& edit, bool deleted, Now&& now) {
    if (edit.isDeletion()) return !deleted;
    if (deleted) return !deletedHere(c, edit.table, edit.entityId);
    if (edit.isNotKept()) return true;
    QList<LostValue> still;
    for (LostValue value : edit.values) {
        if (std::optional<json> held = now(value.field.toStdString())) {
            if (sameValue(value.mine, *held)) continue;
            value.kept = *std::move(held);
        }
        still.append(std::move(value));
    }
    edit.values = std::move(still);
    return !edit.values.isEmpty();
}

bool followRecord(Connection& c, LostEdit& edit, const QString& shopId) {
    const std::optional<json> current = wireRow(c, edit.table, edit.entityId, shopId);
    if (!current) return true;
    return followValues(c, edit, isDeleted(*current), [&](const std::string& key) -> std::optional<json> {
        const auto found = current->find(key);
        if (found == current->end()) return std::nullopt;
        return *found;
    });
}

// The record as the note's values make it: the row as it stands with the
// author's values in place, decoded once, as a pulled row is (a time its
// seconds, a day its key), and handed to `use` as a row of its table, with
// `extra` columns beside for a reader that wants more than the table holds.
template <class F>
void withEditedRow(Connection& c, const LostEdit& edit, const json& current,
                   const QList<QPair<QString, SqlValue>>& extra, F&& use) {
    json merged = current;
    for (const LostValue& value : edit.values) {
        const std::string key = value.field.toStdString();
        if (isSyncedColumn(value.field) || !merged.contains(key)) continue;
        merged[key] = value.mine;
    }
    std::optional<PulledRow> row;
    try {
        row = pulledRow(edit.table, merged);
    } catch (const PulledDataError&) {
        throw ValidationException();
    }
    if (!row) throw RecordNotFoundException();
    QStringList columns;
    SqlParams params = row->values;
    for (qsizetype i = 0; i < row->columns.size(); ++i) {
        // The column names are the table layer's own.
        columns << QStringLiteral("?%1 AS \"%2\"").arg(i + 1).arg(row->columns[i]);
    }
    for (const auto& [name, value] : extra) {
        params.push_back(value);
        columns << QStringLiteral("?%1 AS \"%2\"").arg(params.size()).arg(name);
    }
    c.forEachRow(QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")), params, use);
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

const LostValue* valueOf(const LostEdit& edit, const char* field) {
    for (const LostValue& value : edit.values) {
        if (value.field == QLatin1String(field)) return &value;
    }
    return nullptr;
}

// A bill's values through the bill form's save (a paid bill is history), its
// paid mark through what paying it writes (the next month's copy with it),
// or what taking the payment back does.
void reapplyToBill(const CashDao& cash, Connection& c, const LostEdit& edit, const json& current) {
    LostEdit form = edit;
    form.values.removeIf([](const LostValue& value) { return value.field == QLatin1String("paid_entry_id"); });
    if (!form.values.isEmpty()) {
        withEditedRow(c, form, current, {}, [&](const RowView& row) {
            cash.writeScheduled(c, CashRows::scheduledFrom(row));
        });
    }
    const LostValue* paid = valueOf(edit, "paid_entry_id");
    if (!paid) return;
    if (paid->mine.is_null()) {
        cash.undoScheduledPayment(c, edit.entityId);
        return;
    }
    const std::optional<ScheduledPayment> stored = cash.findScheduled(c, edit.entityId);
    if (!stored) throw RecordNotFoundException();
    if (stored->isPaid()) {
        throw ValidationException(std::nullopt, nullptr, {{QStringLiteral("bill"), texts::cash::billChangedMeanwhile()}});
    }
    cash.markScheduledPaidBy(c, *stored, QString::fromStdString(paid->mine.get<std::string>()));
}

// An order's status through its status buttons, its other values through
// the order form's save.
void reapplyToOrder(const CashDao& cash, Connection& c, const LostEdit& edit, const json& current) {
    LostEdit form = edit;
    form.values.removeIf([](const LostValue& value) { return value.field == QLatin1String("status"); });
    if (!form.values.isEmpty()) {
        withEditedRow(c, form, current, {}, [&](const RowView& row) { cash.updateOrder(c, CashRows::orderFrom(row)); });
    }
    if (const LostValue* status = valueOf(edit, "status"); status && status->mine.is_string()) {
        cash.setOrderStatus(c, edit.entityId, parseOrderStatus(QString::fromStdString(status->mine.get<std::string>())));
    }
}

// Any other record's lost values, as a new edit of the row as it stands that
// sets those fields alone: the records whose screens have no edit of their
// own (a payment's, a goods line's, an instalment's, a wallet's...). The
// values are decoded as a pulled row's are, so each column keeps its kind,
// and checked as a pulled row is; the links they name must be live.
void reapplyToRow(AppDatabase& db, const LedgerDao& ledger, Connection& c, const LostEdit& edit, const json& current) {
    LedgerDao::Map before = LedgerDao::Map::object();
    LedgerDao::Map after = LedgerDao::Map::object();
    for (const LostValue& value : edit.values) {
        const std::string key = value.field.toStdString();
        if (isSyncedColumn(value.field) || !current.contains(key)) refuseValue(value.field);
        before[key] = LedgerDao::Map::parse(current[key].dump());
        after[key] = LedgerDao::Map::parse(value.mine.dump());
    }
    if (after.empty()) return;
    json merged = current;
    for (auto it = after.begin(); it != after.end(); ++it) merged[it.key()] = json::parse(it.value().dump());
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
    if (edit.table == QLatin1String("payments") || edit.table == QLatin1String("debts")) {
        // The table is one of the two above.
        const std::optional<SqlValue> customer =
            c.scalar(QStringLiteral("SELECT customer_id FROM \"%1\" WHERE id = ?1").arg(edit.table), {edit.entityId});
        if (customer && !customer->isNull()) ledger.recomputeAllocations(c, customer->toText());
    }
    ledger.writeAudit(c, edit.table, edit.entityId, QStringLiteral("update"), before, after);
    SyncQueueDao(db).enqueueRow(c, edit.entityId, QStringLiteral("update"), edit.table);
}

// The lost values written again through the record's own edit, the one its
// form saves with: its checks, its marks and its outbox entry.
void applyValues(AppDatabase& db, const LedgerDao& ledger, Connection& c, const LostEdit& edit, const json& current,
                 const QString& shopId) {
    refuseGoneLinks(c, edit, shopId);
    const CashDao cash(db, shopId, ledger.userId());
    const PersonalDao personal(db, shopId);
    if (edit.table == QLatin1String("debts")) {
        reapplyToDebt(ledger, c, edit);
    } else if (edit.table == QLatin1String("customers")) {
        reapplyToCustomer(ledger, c, edit);
    } else if (edit.table == QLatin1String("cash_entries")) {
        withEditedRow(c, edit, current, {}, [&](const RowView& row) { cash.updateEntry(c, CashRows::entryFrom(row)); });
    } else if (edit.table == QLatin1String("cash_scheduled")) {
        reapplyToBill(cash, c, edit, current);
    } else if (edit.table == QLatin1String("cash_orders")) {
        reapplyToOrder(cash, c, edit, current);
    } else if (edit.table == QLatin1String("personal_items")) {
        const std::optional<PersonalItem> before = personal.findItem(c, edit.entityId);
        if (!before) throw RecordNotFoundException();
        withEditedRow(c, edit, current, {}, [&](const RowView& row) {
            personal.updateItem(c, PersonalDao::itemOf(row), *before);
        });
    } else if (edit.table == QLatin1String("borrowings")) {
        const std::optional<Borrowing> before = personal.findBorrowing(c, edit.entityId);
        if (!before) throw RecordNotFoundException();
        const QList<QPair<QString, SqlValue>> figures{{QStringLiteral("repaid"), SqlValue(before->repaid)},
                                                       {QStringLiteral("came_back_for"), SqlValue()}};
        withEditedRow(c, edit, current, figures, [&](const RowView& row) {
            personal.updateBorrowing(c, PersonalDao::borrowingOf(row), *before);
        });
    } else {
        reapplyToRow(db, ledger, c, edit, current);
    }
}

// A lost deletion made again by the record's own delete: a cash entry
// unpays the bill it paid, a bill and a borrowing keep the mark that tells
// this computer when another revives them, a borrowing takes its repayments
// with it, a payment is spread out of its customer's debts and logged.
void deleteAgain(AppDatabase& db, const LedgerDao& ledger, Connection& c, const LostEdit& edit,
                 const QString& shopId) {
    const CashDao cash(db, shopId, ledger.userId());
    const PersonalDao personal(db, shopId);
    const QString& id = edit.entityId;
    if (edit.table == QLatin1String("cash_entries")) {
        cash.deleteEntry(c, id);
    } else if (edit.table == QLatin1String("cash_scheduled")) {
        cash.deleteScheduled(c, id);
    } else if (edit.table == QLatin1String("borrowings")) {
        personal.deleteBorrowing(c, id);
    } else if (edit.table == QLatin1String("borrowing_repayments")) {
        personal.deleteRepayment(c, id);
    } else if (edit.table == QLatin1String("personal_items")) {
        personal.deleteItem(c, id);
    } else if (edit.table == QLatin1String("payments")) {
        LocalPaymentRepository::softDelete(ledger, c, id);
    } else {
        // Records without a delete of their own here (a wallet, a category, a
        // goods line...): marked deleted and queued as the others' are.
        cash.softDelete(c, edit.table, id);
    }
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
    // A goods line by its name and total; its credit, with the credit's day, is named apart.
    {"debt_items", "SELECT name, total, 'UZS', NULL, NULL, NULL FROM debt_items WHERE id = ?1"},
    // A schedule payment by its amount and day; its credit is named apart.
    {"debt_installments", "SELECT '', amount, 'UZS', due_date, NULL, NULL FROM debt_installments WHERE id = ?1"},
    {"cash_accounts", "SELECT name, NULL, currency, NULL, NULL, NULL FROM cash_accounts WHERE id = ?1"},
    {"cash_categories", "SELECT name, NULL, 'UZS', NULL, NULL, NULL FROM cash_categories WHERE id = ?1"},
    {"cash_orders", "SELECT title, NULL, currency, NULL, NULL, NULL FROM cash_orders WHERE id = ?1"},
};

// The credits a part of a credit belongs to, and those a payment paid, each
// with ?1 the record's id; columns: kind, number, description, day key.
struct CreditQuery {
    const char* table;
    const char* sql;
};
constexpr CreditQuery kCreditQueries[] = {
    {"debt_installments",
     "SELECT d.kind, d.number, d.description, d.debt_date FROM debt_installments x JOIN debts d ON d.id = x.debt_id "
     "WHERE x.id = ?1"},
    {"debt_items",
     "SELECT d.kind, d.number, d.description, d.debt_date FROM debt_items x JOIN debts d ON d.id = x.debt_id "
     "WHERE x.id = ?1"},
    {"payments",
     "SELECT d.kind, d.number, d.description, d.debt_date FROM debts d WHERE d.id IN (SELECT debt_id FROM "
     "payment_allocations WHERE payment_id = ?1 AND deleted_at IS NULL) ORDER BY d.debt_date, d.created_at"},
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
    tables << QStringLiteral("cash_accounts") << QStringLiteral("cash_categories")
           << QStringLiteral("payment_allocations");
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
    for (const CreditQuery& query : kCreditQueries) {
        if (edit.table != QLatin1String(query.table)) continue;
        c.forEachRow(QString::fromLatin1(query.sql), {edit.entityId}, [&](const RowView& row) {
            CreditName credit;
            credit.kind = row.isNull(0) ? QString() : row.text(0);
            if (!row.isNull(1)) credit.number = row.integer(1);
            credit.description = row.isNull(2) ? QString() : row.text(2).trimmed();
            if (!row.isNull(3)) credit.day = QDate::fromString(row.text(3), Qt::ISODate);
            edit.record.credits.append(std::move(credit));
        });
    }
    if (edit.table == QLatin1String("cash_scheduled")) {
        const std::optional<SqlValue> paid =
            c.scalar(QStringLiteral("SELECT paid_entry_id FROM cash_scheduled WHERE id = ?1"), {edit.entityId});
        if (paid && !paid->isNull()) edit.record.paidEntryId = paid->toText();
    }
    for (const LostValue& value : edit.values) {
        if (!value.mineWallet.isEmpty()) {
            const std::optional<SqlValue> currency =
                c.scalar(QStringLiteral("SELECT currency FROM cash_accounts WHERE id = ?1"), {value.mineWallet});
            if (currency && !currency->isNull()) edit.currencies.insert(value.mineWallet, currency->toText());
        }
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
            if (value.field == QLatin1String("account_id")) {
                const std::optional<SqlValue> currency =
                    c.scalar(QStringLiteral("SELECT currency FROM cash_accounts WHERE id = ?1"), {id});
                if (currency && !currency->isNull()) edit.currencies.insert(id, currency->toText());
            }
        }
    }
}

}  // namespace lost_edits_detail


namespace lost_edits_detail {

// An amount the author wrote in one wallet while the record kept another,
// and the note does not name the wallet: each of the note's amounts keeps
// the author's wallet, so it is told, and applied, in that wallet's money.
void markAuthorsWallet(const StoredChange& change, const json& kept, json& values) {
    const std::optional<std::string_view> stored = change.data.find("account_id");
    const auto theirs = kept.find("account_id");
    if (!stored || theirs == kept.end()) return;
    const json mine = JsonMembers::parse(*stored);
    if (!mine.is_string()) return;
    const std::string wallet = mine.get<std::string>();
    if (*theirs == json(wallet)) return;
    for (json& value : values) {
        if (value["field"] == "account_id") return;
    }
    for (json& value : values) {
        if (isMoneyColumn(change.table, QString::fromStdString(value["field"].get<std::string>()))) {
            value["mine_wallet"] = wallet;
        }
    }
}

// sameValue's answer for a stored member's text where the text alone tells
// it (most of a change's values are the kept row's own, and parsing each was
// most of working out a note's values); none where the value must be parsed.
std::optional<bool> sameValueAtSight(std::string_view text, const json& other) {
    const bool number = text.front() == '-' || (text.front() >= '0' && text.front() <= '9');
    switch (other.type()) {
    case json::value_t::null:
        return text == "null";
    case json::value_t::boolean:
        return text == (other.get<bool>() ? "true" : "false");
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
        if (!number) return false;  // a number is no other kind's value
        if (text.find('.') == std::string_view::npos) return sameValue(JsonMembers::parse(text), other);
        return std::nullopt;
    case json::value_t::string: {
        if (text.front() != '"') return false;
        if (text.find('\\') != std::string_view::npos) return std::nullopt;
        const std::string_view mine = text.substr(1, text.size() - 2);
        const std::string& theirs = other.get_ref<const std::string&>();
        if (mine == theirs) return true;
        // Instants compare as instants (sameValue), when both can be one:
        // an instant's text starts with its year.
        const auto mayBeInstant = [](std::string_view v) {
            return v.find('T') != std::string_view::npos &&
                   (std::isdigit(static_cast<unsigned char>(v.front())) || v.front() == '+' || v.front() == '-' ||
                    std::isspace(static_cast<unsigned char>(v.front())));
        };
        if (mine.empty() || theirs.empty() || !mayBeInstant(mine) || !mayBeInstant(theirs)) return false;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

bool sameValue(std::string_view text, const json& other) {
    if (const std::optional<bool> atSight = sameValueAtSight(text, other)) return *atSight;
    return sameValue(JsonMembers::parse(text), other);
}

// What the change's author changed that `kept` does not hold, but for
// values the user never sets; a deletion that `kept` does not hold as one.
// What the author changed is the change against the row it was made from.
// An entry of an older version kept none: with `byLog`, what its author
// changed is what the activity log says, where it says anything, and a
// change nobody can name is noted as not kept; without, every value counts.
json lostValues(Connection& c, const QString& shopId, const QString& authorId, const StoredChange& change,
                const json& kept, bool byLog) {
    const auto keptDeleted = kept.find("deleted_at");
    const bool goneThere = keptDeleted != kept.end() && !keptDeleted->is_null();
    json values = json::array();
    if (change.op == QLatin1String("delete")) {
        if (goneThere) return values;  // deleted there too: nothing was lost
        values.push_back({{"field", LostEdit::kDeleted.toStdString()},
                          {"mine", isoInstant(change.updatedAt).toStdString()},
                          {"kept", nullptr}});
        return values;
    }
    const bool olderEntry = byLog && !change.baseRow && !change.baseVersion;
    const std::optional<QSet<QString>> logged =
        olderEntry ? loggedFields(c, shopId, authorId, change) : std::nullopt;
    // Each of the author's values is read only where the service's row
    // holds another (most are the same). The note names them in the order
    // of their fields' names, the order the service's row keeps them in,
    // and a field the row holds is looked for in the change's few members
    // rather than in the row's map.
    bool differs = false;
    for (auto keptValue = kept.begin(); kept.is_object() && keptValue != kept.end(); ++keptValue) {
        const std::string& key = keptValue.key();
        const std::optional<std::string_view> stored = change.data.find(key);
        if (!stored) continue;
        const std::string_view text = *stored;
        const std::optional<bool> atSight = sameValueAtSight(text, *keptValue);
        if (atSight == true) continue;
        const QString field = QString::fromUtf8(key.data(), qsizetype(key.size()));
        // Never the user's whatever it holds (isDerivedValue): an instant
        // written anew with every change is not worth reading as one.
        if (isSyncedColumn(field)) continue;
        json mine = JsonMembers::parse(text);
        if (!atSight && sameValue(mine, *keptValue)) continue;
        if (const std::optional<std::string_view> base = change.baseValue(key)) {
            if (*base == text || sameValue(*base, mine)) continue;
        }
        if (isDerivedValue(change.table, field, mine)) continue;
        differs = true;
        if (olderEntry && (!logged || !logged->contains(field))) continue;
        json value = json::object();
        value["field"] = key;
        value["mine"] = std::move(mine);
        value["kept"] = *keptValue;
        values.push_back(std::move(value));
    }
    if (olderEntry && differs && values.empty()) {
        values.push_back({{"field", LostEdit::kNotKept.toStdString()}, {"mine", nullptr}, {"kept", nullptr}});
    }
    markAuthorsWallet(change, kept, values);
    return values;
}

// Whether a note of values (neither a deletion nor a change nobody can
// name) finds none of them back in `row` as its author had it: following it
// then changes nothing (followValues), and it is read no further.
bool noValueBack(const json& values, const PulledRow& row) {
    for (const json& value : values) {
        const auto field = value.find("field");
        const auto mine = value.find("mine");
        if (field == value.end() || !field->is_string() || mine == value.end()) return false;
        static const std::string deletion = LostEdit::kDeleted.toStdString();
        static const std::string notKept = LostEdit::kNotKept.toStdString();
        const std::string& name = field->get_ref<const std::string&>();
        if (name == deletion || name == notKept) return false;
        const std::optional<json> held = wireValue(row, name);
        if (held && sameValue(*mine, *held)) return false;
    }
    return true;
}

QString insertNote(Connection& c, const QString& shopId, const QString& authorId, const QString& table,
                   const QString& entityId, const json& values, const QString& refusal) {
    const QString id = newTimeOrderedId();
    Statement statement =
        c.prepare(QStringLiteral("INSERT INTO sync_lost_edits (id, shop_id, table_name, entity_id, lost, noted_at, "
                                 "user_id, refusal) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)"));
    statement.bindAll({id, shopId, table, entityId, SqlValue(), Clock::nowUtc(), authorId,
                       refusal.isEmpty() ? SqlValue() : SqlValue(refusal)});
    // The values as written out, without a way through UTF-16.
    const std::string lost = values.dump();
    statement.bindUtf8(5, QByteArrayView(lost.data(), qsizetype(lost.size())));
    statement.run();
    return id;
}

}  // namespace lost_edits_detail

std::optional<LostEdits::Made> LostEdits::note(Connection& c, const QString& shopId, const QString& authorId,
                                               const StoredChange& change, const nlohmann::json& kept) {
    if (!kept.is_object()) return std::nullopt;
    nlohmann::json values = lost_edits_detail::lostValues(c, shopId, authorId, change, kept, true);
    if (values.empty()) return std::nullopt;
    Made made;
    made.id = lost_edits_detail::insertNote(c, shopId, authorId, change.table, change.id, values, {});
    made.rowId = c.lastInsertRowId();
    made.values = std::move(values);
    return made;
}

std::optional<LostEdits::Made> LostEdits::note(Connection& c, const QString& shopId, const QString& authorId,
                                               const PendingChange& change, const nlohmann::json& kept) {
    return note(c, shopId, authorId, SyncQueueDao::stored(c, change), kept);
}

void LostEdits::noteRefusal(Connection& c, const QString& shopId, const QString& authorId,
                            const PendingChange& change, const std::optional<nlohmann::json>& kept,
                            const QString& reason) {
    std::optional<nlohmann::json> row = kept;
    if (!row && SyncTables::isPushed(change.table)) row = lost_edits_detail::wireRow(c, change.table, change.id, shopId);
    const nlohmann::json values =
        row && row->is_object()
            ? lost_edits_detail::lostValues(c, shopId, authorId, SyncQueueDao::stored(c, change), *row, false)
            : nlohmann::json::array();
    lost_edits_detail::insertNote(c, shopId, authorId, change.table, change.id, values, refusalOf(reason));
}

QString LostEdits::refusalOf(const QString& reason) {
    // The service's words after its code (service/src/sync_rules.cpp).
    struct Known {
        const char* words;
        const char* kind;
    };
    static constexpr Known kKnown[] = {
        {"may not delete", "delete"},
        {"may not cancel", "cancel"},
        {"may not restore", "restore"},
        {"belong to the owner", "owner_books"},
    };
    for (const Known& known : kKnown) {
        if (reason.contains(QLatin1String(known.words))) return QString::fromLatin1(known.kind);
    }
    return QStringLiteral("other");
}

namespace lost_edits_detail {

void forgetAnswered(Connection& c, const QString& shopId, QList<LostEdit>& notes) {
    for (LostEdit& edit : notes) {
        if (followRecord(c, edit, shopId)) continue;
        c.execute(QStringLiteral("DELETE FROM sync_lost_edits WHERE id = ?1"), {edit.id});
    }
}

}  // namespace lost_edits_detail

void LostEdits::settle(Connection& c, const QString& shopId) {
    QList<LostEdit> notes;
    c.forEachRow(QStringLiteral("SELECT %1 FROM sync_lost_edits WHERE shop_id = ?1").arg(lost_edits_detail::kNoteColumns),
                 {shopId}, [&](const RowView& row) { notes.append(lost_edits_detail::decodeRow(row)); });
    lost_edits_detail::forgetAnswered(c, shopId, notes);
}

LostEdits::Written LostEdits::madeWith(const QString& shopId, Made note, const PulledRow& row) {
    Written written;
    written.rowId = note.rowId;
    // As wireRow reads it: only the shop's own row of a pushed table.
    const qsizetype shop = row.columns.indexOf(QLatin1String("shop_id"));
    if (!SyncTables::isPushed(row.table) || shop < 0 || row.values[size_t(shop)].toText() != shopId) return written;
    // Most notes: the row holds none of the author's values, and is kept.
    if (!lost_edits_detail::isDeleted(row) && lost_edits_detail::noValueBack(note.values, row)) return written;
    written.follow.emplace(std::move(note), row);
    return written;
}

void LostEdits::settle(Connection& c, const QString& shopId, const QSet<QString>& entityIds,
                       const QHash<QString, Written>& written) {
    if (entityIds.isEmpty()) return;
    // Each record's notes by their place in the file, which the entity index
    // holds: a note made with the row's writing needs nothing more of the
    // file, and only the others are read whole (each statement prepared
    // once, a look up an index a note).
    const QString placesOf = QStringLiteral("SELECT rowid FROM sync_lost_edits WHERE entity_id = ?1");
    QList<qint64> older;
    QList<std::pair<QString, const Written*>> madeHere;
    for (const QString& id : entityIds) {
        const auto fresh = written.find(id);
        c.forEachRow(placesOf, {id}, [&](const RowView& row) {
            if (fresh == written.end() || row.integer(0) != fresh->rowId) older.append(row.integer(0));
            else if (fresh->follow) madeHere.append({id, &*fresh});
        });
    }
    QList<LostEdit> notes;
    const QString noteAt = QStringLiteral("SELECT %1 FROM sync_lost_edits WHERE rowid = ?1 AND shop_id = ?2")
                               .arg(lost_edits_detail::kNoteColumns);
    for (const qint64 place : std::as_const(older)) {
        c.forEachRow(noteAt, {place, shopId}, [&](const RowView& row) { notes.append(lost_edits_detail::decodeRow(row)); });
    }
    // A note made with the row's writing is followed against the row as
    // written, which the file gives back as wireValue reads it: reading each
    // such record again and building its wire form was a fifth of a pulled
    // conflict's cost.
    for (const auto& [entityId, fresh] : std::as_const(madeHere)) {
        const auto& [note, row] = *fresh->follow;
        LostEdit edit;
        edit.id = note.id;
        edit.table = row.table;
        edit.entityId = entityId;
        edit.values = lost_edits_detail::valuesOf(note.values);
        const auto now = [&](const std::string& key) { return wireValue(row, key); };
        if (!lost_edits_detail::followValues(c, edit, lost_edits_detail::isDeleted(row), now)) {
            c.execute(QStringLiteral("DELETE FROM sync_lost_edits WHERE id = ?1"), {edit.id});
        }
    }
    lost_edits_detail::forgetAnswered(c, shopId, notes);
}

QList<LostEdit> LostEdits::read(Connection& c, const NoteReader& reader, const QString& entityId, int limit) {
    QList<LostEdit> out;
    // SQLite takes a negative limit for none.
    c.forEachRow(QStringLiteral("SELECT %2 FROM sync_lost_edits WHERE %1 "
                                "AND (?4 = '' OR entity_id = ?4) ORDER BY noted_at DESC, rowid DESC LIMIT ?5")
                     .arg(lost_edits_detail::readerCondition(reader.owner), lost_edits_detail::kNoteColumns),
                 {reader.shopId, reader.userId, reader.owner, entityId, limit},
                 [&](const RowView& row) { out.append(lost_edits_detail::decodeRow(row)); });
    // A note says what its record holds now, and nothing its record has answered.
    QList<LostEdit> told;
    for (LostEdit& edit : out) {
        if (lost_edits_detail::followRecord(c, edit, reader.shopId)) told.append(std::move(edit));
    }
    out = std::move(told);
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
        } else if (edit.table == QLatin1String("debt_items") || edit.table == QLatin1String("debt_installments")) {
            // A part of a credit is its customer's, as the credit is. The
            // table name is one of the two above.
            name = c.scalar(QStringLiteral("SELECT cu.full_name FROM \"%1\" x JOIN debts d ON d.id = x.debt_id JOIN "
                                           "customers cu ON cu.id = d.customer_id WHERE x.id = ?1")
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

QFuture<void> LostEdits::reapply(const QString& id, const QString& shopId, const QString& userId, bool owner,
                                 const std::optional<QList<LostValue>>& seen) const {
    AppDatabase* db = m_db;
    // True when the record moved on since the note: nothing was written.
    const auto write = [db, id, shopId, userId, owner, seen](Connection& c) {
        std::optional<LostEdit> edit;
        c.forEachRow(QStringLiteral("SELECT %2 FROM sync_lost_edits WHERE id = ?4 AND %1")
                         .arg(lost_edits_detail::readerCondition(owner), lost_edits_detail::kNoteColumns),
                     {shopId, userId, owner, id}, [&](const RowView& row) { edit = lost_edits_detail::decodeRow(row); });
        if (!edit || edit->isNotKept()) return false;
        // What the role may not do is not offered, and a refusal would only
        // be refused again.
        if (!edit->refusal.isEmpty() || (!owner && lost_edits_detail::needsOwner(*edit))) {
            throw ForbiddenException(QStringLiteral("OWNER_ONLY"));
        }
        const auto forget = [&] { c.execute(QStringLiteral("DELETE FROM sync_lost_edits WHERE id = ?1"), {id}); };
        const std::optional<nlohmann::json> current =
            lost_edits_detail::wireRow(c, edit->table, edit->entityId, shopId);
        if (!current) throw RecordNotFoundException();
        // A check that fails throws and rolls back: the note stays for the
        // user to read why, and to dismiss.
        const LedgerDao ledger(*db, shopId, userId);
        if (edit->isDeletion()) {
            // Deleted since, by anyone: nothing is left to do.
            if (!lost_edits_detail::isDeleted(*current)) lost_edits_detail::deleteAgain(*db, ledger, c, *edit, shopId);
            forget();
            return false;
        }
        if (lost_edits_detail::isDeleted(*current)) throw RecordNotFoundException();
        // Only over what the author saw: each kept value must still be the
        // record's. Otherwise the note takes the record's values now and
        // asks again.
        bool movedOn = false;
        nlohmann::json now = nlohmann::json::array();
        LostEdit pending = *edit;
        pending.values.clear();
        for (const LostValue& value : edit->values) {
            nlohmann::json shown = value.kept;
            if (seen) {
                for (const LostValue& s : *seen) {
                    if (s.field == value.field) shown = s.kept;
                }
            }
            const auto held = current->find(value.field.toStdString());
            const nlohmann::json holds = held == current->end() ? shown : *held;
            if (!lost_edits_detail::sameValue(shown, holds)) movedOn = true;
            nlohmann::json told{{"field", value.field.toStdString()}, {"mine", value.mine}, {"kept", holds}};
            if (!value.mineWallet.isEmpty()) told["mine_wallet"] = value.mineWallet.toStdString();
            now.push_back(std::move(told));
            if (!lost_edits_detail::sameValue(value.mine, holds)) pending.values.append(value);
        }
        if (movedOn) {
            c.execute(QStringLiteral("UPDATE sync_lost_edits SET lost = ?2 WHERE id = ?1"),
                      {id, QString::fromStdString(now.dump())});
            return true;
        }
        // An amount of another wallet's money would be another sum here.
        for (const LostValue& value : pending.values) {
            const auto wallet = current->find("account_id");
            if (!value.mineWallet.isEmpty() && wallet != current->end() &&
                *wallet != nlohmann::json(value.mineWallet.toStdString())) {
                lost_edits_detail::refuseValue(value.field);
            }
        }
        // The values the record holds again need no write.
        if (!pending.values.isEmpty()) lost_edits_detail::applyValues(*db, ledger, c, pending, *current, shopId);
        forget();
        return false;
    };
    // The note's new kept values are committed before the failure that
    // asks the author to look again is reported, so the transaction is
    // this job's own rather than one a throw would roll back.
    return m_db->read([write](Connection& c) {
        bool movedOn = false;
        {
            Transaction transaction(c);
            movedOn = write(c);
            transaction.commit();
        }
        if (movedOn) {
            throw ValidationException(QStringLiteral("changed_since_note"), nullptr,
                                      {{QStringLiteral("record"), texts::sync::changedSinceNote()}});
        }
    });
}

}  // namespace borvik
