#include "sync_rules.h"

#include "core/utils/allocation.h"
#include "core/utils/app_date.h"
#include "core/utils/column_bounds.h"
#include "core/utils/ids.h"
#include "data/local/tables.h"
#include "data/sync/debt_schedule.h"
#include "data/sync/sync_payloads.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace borvik::service {

namespace {

using json = nlohmann::json;
using ojson = nlohmann::ordered_json;

const std::set<std::string>& pushedTables() {
    static const std::set<std::string> names = [] {
        std::set<std::string> out;
        for (const QString& t : SyncTables::pushOrder()) out.insert(t.toStdString());
        return out;
    }();
    return names;
}

const TableInfo* tableInfo(const std::string& table) {
    static const std::map<std::string, const TableInfo*, std::less<>> byName = [] {
        std::map<std::string, const TableInfo*, std::less<>> out;
        for (const TableInfo* info : tables().all) out.emplace(info->actualTableName().toStdString(), info);
        return out;
    }();
    const auto it = byName.find(table);
    return it == byName.end() ? nullptr : it->second;
}

bool isSyncedColumn(const std::string& c) {
    return c == "id" || c == "shop_id" || c == "created_at" || c == "updated_at" || c == "deleted_at" ||
           c == "version" || c == "is_synced";
}

bool isDerivedColumn(const std::string& table, const std::string& c) {
    return table == "debts" && (c == "remaining" || c == "number");
}

bool isDayColumn(const std::string& c) {
    return c == "debt_date" || c == "due_date" || c == "payment_date" || c == "started_at" ||
           c == "borrowed_date" || c == "paid_date" || c == "item_date";
}

// Wire key of a column (the quantity travels as a decimal text "qty").
std::string wireKey(const std::string& c) {
    return c == "qty_milli" ? "qty" : c;
}

struct Refusal {
    std::string reason;
};

// At most `bytes` bytes of UTF-8 text, never cut inside a character (the
// answer's JSON writer refuses broken UTF-8).
std::string utf8Prefix(const std::string& text, size_t bytes) {
    if (text.size() <= bytes) return text;
    size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

[[noreturn]] void refuse(const std::string& field, const std::string& message) {
    throw Refusal{"INVALID_DATA: " + field + ": " + message};
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The number of the digits text[from, from + count); the caller checked they are digits.
int digitsAt(const std::string& text, size_t from, size_t count) {
    int n = 0;
    for (size_t i = from; i < from + count; ++i) n = n * 10 + (text[i] - '0');
    return n;
}

// Whether the text has the shape, '9' standing for any digit.
bool hasShape(const std::string& text, std::string_view shape) {
    if (text.size() != shape.size()) return false;
    for (size_t i = 0; i < shape.size(); ++i) {
        if (shape[i] == '9' ? !isDigit(text[i]) : text[i] != shape[i]) return false;
    }
    return true;
}

// ISO-8601 text with a zone (or read as UTC without one), back as UTC with milliseconds.
std::optional<std::string> isoUtc(const std::string& text) {
    // Devices send their times in the very form they are kept in: such a
    // text, if it names a real moment, is its own answer, and Qt's reading and
    // writing (a good part of a push's CPU) is left for the other forms.
    if (hasShape(text, "9999-99-99T99:99:99.999Z") && digitsAt(text, 0, 4) >= 1000 &&
        QDate::isValid(digitsAt(text, 0, 4), digitsAt(text, 5, 2), digitsAt(text, 8, 2)) &&
        digitsAt(text, 11, 2) < 24 && digitsAt(text, 14, 2) < 60 && digitsAt(text, 17, 2) < 60) {
        return text;
    }
    const QString q = QString::fromStdString(text);
    QDateTime t = QDateTime::fromString(q, Qt::ISODateWithMs);
    if (!t.isValid()) t = QDateTime::fromString(q, Qt::ISODate);
    if (!t.isValid()) return std::nullopt;
    if (t.timeSpec() == Qt::LocalTime) t.setTimeZone(QTimeZone::utc());
    return t.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")).toStdString();
}

bool isDayText(const std::string& text) {
    return hasShape(text, "9999-99-99") &&
           QDate::isValid(digitsAt(text, 0, 4), digitsAt(text, 5, 2), digitsAt(text, 8, 2));
}

bool isRowId(const std::string& id) {
    constexpr std::string_view shape = "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx";
    if (id.size() != shape.size()) return false;
    for (size_t i = 0; i < shape.size(); ++i) {
        const char c = id[i];
        const bool hex = isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (shape[i] == '-' ? c != '-' : !hex) return false;
    }
    return true;
}


// A quantity in thousandths, from "1.500" or a number; canonical text back.
std::string readQuantity(const json& v) {
    qint64 milli = -1;
    if (v.is_number_integer()) {
        const qint64 n = v.get<qint64>();
        if (n >= 0 && n <= 1'000'000'000'000) milli = n * 1000;
    } else if (v.is_number_float()) {
        const double x = v.get<double>();
        if (x >= 0 && x <= 1e12) milli = qint64(std::llround(x * 1000.0));
    } else if (v.is_string()) {
        thread_local const QRegularExpression shape(QStringLiteral("^\\d{1,12}(\\.\\d{1,3})?$"));
        const QString q = QString::fromStdString(v.get<std::string>());
        if (shape.match(q).hasMatch()) milli = qtyDecimalToMilli(v);
    }
    if (milli < 0) refuse("qty", "not a quantity");
    if (!bounds::inBounds(bounds::IntegerKind::quantity, milli)) refuse("qty", "out of range");
    return qtyMilliToDecimal(milli).toStdString();
}

// The value of one column as the change carries it, checked against the
// column's kind, nullability and length.
ojson readColumn(const std::string& table, const ColumnInfo& column, const json& data) {
    const std::string name = column.name;
    const std::string key = wireKey(name);
    const auto it = data.find(key);
    const bool absent = it == data.end();
    static const json kAbsent;
    const json& v = absent ? kAbsent : *it;

    if (name == "qty_milli") return readQuantity(v);
    if (table == "customers" && name == "tags") {
        if (v.is_null()) return ojson::array();
        if (!v.is_array()) refuse(key, "must be a list of texts");
        ojson tags = ojson::array();
        for (const json& tag : v) {
            if (!tag.is_string()) refuse(key, "must be a list of texts");
            if (bounds::hasControlCharacters(tag.get_ref<const std::string&>())) {
                refuse(key, "holds a control character");
            }
            tags.push_back(tag.get<std::string>());
        }
        // The app keeps the list as its JSON text, bounded like any text.
        if (column.maxLength >= 0 && utf16Length(tags.dump()) > column.maxLength) {
            refuse(key, "longer than " + std::to_string(column.maxLength) + " characters");
        }
        return tags;
    }
    if (v.is_null()) {
        if (column.nullable) return nullptr;
        if (absent && column.defaultSql) {
            std::string literal = column.defaultSql;
            if (column.kind == ColumnKind::Text) return literal.substr(1, literal.size() - 2);
            if (column.kind == ColumnKind::Boolean) return literal != "0";
            return std::stoll(literal);
        }
        refuse(key, "is required");
    }
    switch (column.kind) {
    case ColumnKind::Text: {
        if (!v.is_string()) refuse(key, "must be a text");
        const std::string& text = v.get_ref<const std::string&>();
        // A NUL would cut the text short on PostgreSQL; the app refuses them all alike.
        if (bounds::hasControlCharacters(text)) refuse(key, "holds a control character");
        if (isDayColumn(name)) {
            if (!isDayText(text)) refuse(key, "must be a day YYYY-MM-DD");
            return text;
        }
        const qsizetype length = utf16Length(text);
        if (column.maxLength >= 0 && length > column.maxLength) {
            refuse(key, "longer than " + std::to_string(column.maxLength) + " characters");
        }
        if (column.minLength >= 0 && length < column.minLength) {
            refuse(key, "shorter than " + std::to_string(column.minLength) + " characters");
        }
        return text;
    }
    case ColumnKind::Integer: {
        if (!v.is_number_integer()) refuse(key, "must be a whole number");
        if (v.is_number_unsigned() && v.get<std::uint64_t>() > std::uint64_t(bounds::kMaxAmount)) {
            refuse(key, "out of range");
        }
        const qint64 n = v.get<qint64>();
        const bounds::IntegerKind kind = column.holds.value_or(bounds::IntegerKind::whole);
        if (bounds::isNonNegative(kind) && n < 0) refuse(key, "must not be negative");
        if (!bounds::inBounds(kind, n)) refuse(key, "out of range");
        return n;
    }
    case ColumnKind::Boolean:
        if (!v.is_boolean()) refuse(key, "must be true or false");
        return v.get<bool>();
    case ColumnKind::Instant: {
        if (!v.is_string()) refuse(key, "must be an ISO-8601 time");
        const auto iso = isoUtc(v.get<std::string>());
        if (!iso) refuse(key, "must be an ISO-8601 time");
        return *iso;
    }
    }
    refuse(key, "unknown column kind");
}

QDateTime secondsOf(const std::string& iso) {
    QDateTime t = QDateTime::fromString(QString::fromStdString(iso), Qt::ISODateWithMs);
    if (!t.isValid()) return {};
    return QDateTime::fromSecsSinceEpoch(t.toSecsSinceEpoch(), QTimeZone::utc());
}

bool isLive(const SyncRow& row) {
    return row.data.value("deleted_at", ojson()).is_null();
}

std::string textOf(const ojson& data, const char* key) {
    const auto it = data.find(key);
    return it != data.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::int64_t intOf(const ojson& data, const char* key) {
    const auto it = data.find(key);
    return it != data.end() && it->is_number_integer() ? it->get<std::int64_t>() : 0;
}

std::string debtStatus(std::int64_t remaining, std::int64_t amount) {
    if (remaining <= 0) return "closed";
    return remaining < amount ? "partial" : "open";
}

// The rows a push writes, held until the push's end: a new debt then gets its
// remaining amount from the re-spread before it is stored, a row changed
// twice in one push is stored once, and a store that talks to a server sends
// them all in one statement.
class PendingRows {
public:
    explicit PendingRows(ShopWriter& w) : m_w(w) {}

    // Looks up the stored rows of these pairs at once; `find` then answers
    // for them without asking the store.
    void fetch(const std::vector<std::pair<std::string, std::string>>& keys) {
        for (const auto& [table, id] : keys) m_fetched.emplace(key(table, id), std::nullopt);
        for (SyncRow& row : m_w.findAll(keys)) {
            const std::string k = key(row.table, row.id);
            m_fetched[k] = std::move(row);
        }
    }

    // The row as this push left it, else as the store holds it.
    std::optional<SyncRow> find(const std::string& table, const std::string& id) {
        if (const SyncRow* row = held(table, id)) return *row;
        const auto fetched = m_fetched.find(key(table, id));
        if (fetched != m_fetched.end()) return fetched->second;
        return m_w.find(table, id);
    }

    const SyncRow* held(const std::string& table, const std::string& id) const {
        const auto it = m_at.find(key(table, id));
        return it == m_at.end() ? nullptr : &m_rows[it->second];
    }

    // Looks up the stored rows of these tables and refs at once; `byRef` then
    // answers for them without asking the store. The store is not written
    // before `flush`, so what it gave stays true for the whole push.
    void fetchByRef(const std::vector<std::string>& tables, const std::vector<std::string>& refs) {
        for (const std::string& table : tables) {
            for (const std::string& ref : refs) m_fetchedByRef.emplace(key(table, ref), std::vector<SyncRow>{});
        }
        for (SyncRow& row : m_w.byRefs(tables, refs)) {
            const auto group = m_fetchedByRef.find(key(row.table, row.ref));
            if (group != m_fetchedByRef.end()) group->second.push_back(std::move(row));
        }
    }

    // The shop's rows of a table with that ref, this push's changes in place
    // of the stored ones, in the order the store would give them.
    std::vector<SyncRow> byRef(const std::string& table, const std::string& ref) {
        std::vector<SyncRow> rows;
        std::unordered_set<std::string> seen;
        const auto fetched = m_fetchedByRef.find(key(table, ref));
        std::vector<SyncRow> stored = fetched != m_fetchedByRef.end() ? fetched->second : m_w.byRef(table, ref);
        for (SyncRow& row : stored) {
            if (const SyncRow* mine = held(table, row.id)) {
                seen.insert(row.id);
                if (mine->ref == ref) rows.push_back(*mine);
                continue;
            }
            rows.push_back(std::move(row));
        }
        for (const SyncRow& mine : m_rows) {
            if (mine.table == table && mine.ref == ref && seen.count(mine.id) == 0) rows.push_back(mine);
        }
        return rows;
    }

    void save(const SyncRow& row) {
        const auto [it, added] = m_at.emplace(key(row.table, row.id), m_rows.size());
        if (added) m_rows.push_back(row);
        else m_rows[it->second] = row;
    }

    std::int64_t nextDebtNumber() { return m_w.nextDebtNumber(); }

    // Stores every held row once, in the order each was first changed.
    void flush() {
        m_w.saveAll(m_rows);
        m_rows.clear();
        m_at.clear();
    }

private:
    static std::string key(const std::string& table, const std::string& id) { return table + '/' + id; }

    ShopWriter& m_w;
    std::vector<SyncRow> m_rows;
    std::unordered_map<std::string, std::size_t> m_at;
    std::unordered_map<std::string, std::optional<SyncRow>> m_fetched;
    std::unordered_map<std::string, std::vector<SyncRow>> m_fetchedByRef;
};

// Spreads the customer's payments over the customer's debts again and writes
// only what changed, as the app's own recompute does: versions stay, new
// sequence numbers make the derived rows reach every device.
void recomputeCustomer(PendingRows& w, const Actor& actor, const std::string& customerId, const std::string& now) {
    std::vector<SyncRow> debts = w.byRef("debts", customerId);
    const std::vector<SyncRow> payments = w.byRef("payments", customerId);
    std::vector<SyncRow> allocations = w.byRef("payment_allocations", customerId);

    QList<AllocatableDebt> liveDebts;
    for (const SyncRow& d : debts) {
        if (!isLive(d) || textOf(d.data, "status") == "cancelled") continue;
        liveDebts.push_back({QString::fromStdString(d.id), intOf(d.data, "amount"),
                             parseDay(QString::fromStdString(textOf(d.data, "debt_date"))),
                             secondsOf(textOf(d.data, "created_at"))});
    }
    QList<AllocatablePayment> livePayments;
    for (const SyncRow& p : payments) {
        if (!isLive(p)) continue;
        livePayments.push_back({QString::fromStdString(p.id), intOf(p.data, "amount"),
                                parseDay(QString::fromStdString(textOf(p.data, "payment_date"))),
                                secondsOf(textOf(p.data, "created_at"))});
    }
    const AllocationResult result = allocateFifo(liveDebts, livePayments);

    QList<ExistingAllocation> existing;
    std::map<std::string, SyncRow*> allocationById;
    for (SyncRow& a : allocations) {
        if (!isLive(a)) continue;
        existing.push_back({QString::fromStdString(textOf(a.data, "payment_id")),
                            QString::fromStdString(textOf(a.data, "debt_id")), QString::fromStdString(a.id),
                            intOf(a.data, "amount")});
        allocationById[a.id] = &a;
    }
    const AllocationDiff diff = diffAllocations(existing, result.lines);

    // A payment's share that comes back to a debt takes the row it had before,
    // so spreading again and again does not pile up deleted rows that every
    // new device pulls.
    std::map<std::pair<std::string, std::string>, SyncRow*> deletedByPair;
    for (SyncRow& a : allocations) {
        if (!isLive(a)) deletedByPair.emplace(std::pair(textOf(a.data, "payment_id"), textOf(a.data, "debt_id")), &a);
    }
    for (const AllocationLine& line : diff.inserts) {
        const auto dead = deletedByPair.find({line.paymentId.toStdString(), line.debtId.toStdString()});
        if (dead != deletedByPair.end()) {
            SyncRow* row = dead->second;
            deletedByPair.erase(dead);
            row->data["deleted_at"] = nullptr;
            row->data["amount"] = line.amount;
            row->data["updated_at"] = now;
            w.save(*row);
            continue;
        }
        SyncRow row;
        row.table = "payment_allocations";
        row.id = newId().toStdString();
        row.shopId = actor.shopId;
        row.version = 1;
        row.ref = customerId;
        row.data = ojson{{"id", row.id},
                         {"shop_id", actor.shopId},
                         {"created_at", now},
                         {"updated_at", now},
                         {"deleted_at", nullptr},
                         {"version", 1},
                         {"payment_id", line.paymentId.toStdString()},
                         {"debt_id", line.debtId.toStdString()},
                         {"amount", line.amount}};
        w.save(row);
    }
    for (const auto& [rowId, amount] : diff.updates) {
        SyncRow* row = allocationById.at(rowId.toStdString());
        row->data["amount"] = amount;
        row->data["updated_at"] = now;
        w.save(*row);
    }
    for (const QString& rowId : diff.deletes) {
        SyncRow* row = allocationById.at(rowId.toStdString());
        row->data["deleted_at"] = now;
        row->data["updated_at"] = now;
        w.save(*row);
    }
    for (SyncRow& d : debts) {
        if (!isLive(d) || textOf(d.data, "status") == "cancelled") continue;
        const std::int64_t amount = intOf(d.data, "amount");
        const std::int64_t rem = result.remaining.value(QString::fromStdString(d.id), amount);
        const std::string status = debtStatus(rem, amount);
        if (rem == intOf(d.data, "remaining") && status == textOf(d.data, "status")) continue;
        d.data["remaining"] = rem;
        d.data["status"] = status;
        d.data["updated_at"] = now;
        w.save(d);
    }
}

// The values of a row that the service sets, not the device.
struct ServiceValues {
    std::string shopId;
    ojson createdAt;
    ojson deletedAt;
    ojson number;           // debts only
    std::int64_t remaining = 0;  // debts only
};

// The full row object as a pull hands it out, in the table's column order
// (with `Json` = ojson; the app's reader takes a plain json). `version` is
// the one stored, which may be lower than the pushed one.
template <class Json>
Json rowObject(const PushChange& change, std::int64_t version, const ServiceValues& v) {
    Json data = Json::object();
    for (const ColumnInfo& column : tableInfo(change.table)->columns()) {
        const std::string_view name = column.name;
        if (name == "id") data["id"] = change.id;
        else if (name == "shop_id") data["shop_id"] = v.shopId;
        else if (name == "created_at") data["created_at"] = v.createdAt;
        else if (name == "updated_at") data["updated_at"] = change.updatedAt;
        else if (name == "deleted_at") data["deleted_at"] = v.deletedAt;
        else if (name == "version") data["version"] = version;
        else if (name == "is_synced") continue;
        else if (name == "number") data["number"] = v.number;
        else if (name == "remaining") data["remaining"] = v.remaining;
        else {
            const std::string key = wireKey(std::string(name));
            data[key] = change.columns.at(key);
        }
    }
    return data;
}

std::optional<std::string> roleRefusal(const Actor& actor, const PushChange& change, const std::optional<SyncRow>& stored) {
    if (actor.owner) return std::nullopt;
    if (!sellerMayWrite(change.table)) return "ROLE_FORBIDDEN: the cash book and personal finance belong to the owner";
    // A row the shop has never held was made and then deleted or cancelled on
    // the seller's device before it was ever sent: it takes nothing from the
    // shop, and it is stored as it came. Refused, the device would bring it
    // back as a row of the shop that the shop never gets.
    if (!stored) return std::nullopt;
    if (change.op == "delete") return "ROLE_FORBIDDEN: sellers may not delete";
    // Any change of a deleted row would bring it back.
    if (!isLive(*stored)) return "ROLE_FORBIDDEN: sellers may not restore a deleted row";
    if (change.table == "debts") {
        const bool wantsCancelled = textOf(change.columns, "status") == "cancelled";
        const bool wasCancelled = stored && textOf(stored->data, "status") == "cancelled";
        if (wantsCancelled != wasCancelled) return "ROLE_FORBIDDEN: sellers may not cancel a debt";
    }
    return std::nullopt;
}

struct ParentLink {
    const char* table;
    const char* column;
    const char* parent;
};
const ParentLink kParentLinks[] = {{"debts", "customer_id", "customers"},
                                   {"payments", "customer_id", "customers"},
                                   {"debt_items", "debt_id", "debts"},
                                   {"debt_installments", "debt_id", "debts"}};

// A debt or payment belongs to a customer, a goods line or instalment to a
// debt. The service takes such a row only once it holds the parent, in the
// same shop: a device pulls nothing it could not join to its parent. Devices
// push parents first, so this meets only a child whose parent was refused.
// A parent this push holds needs no look-up: the usual push brings a
// customer and then its debts.
std::optional<std::string> orphanRefusal(PendingRows& w, const Actor& actor, const PushChange& change) {
    for (const ParentLink& link : kParentLinks) {
        if (change.table != link.table) continue;
        const std::string parentId = textOf(change.columns, link.column);
        const std::optional<SyncRow> parent = w.find(link.parent, parentId);
        if (parent && parent->shopId == actor.shopId) return std::nullopt;
        return std::string("MISSING_PARENT: ") + link.column + ": the shop holds no such row of " + link.parent;
    }
    return std::nullopt;
}

// Whether a change may replace the stored row: it was made from that very
// row (its base is the stored version, or the row was written by one of the
// device's own earlier changes it builds on). A change without a base, from
// an app that sends none, is judged by its version: the higher one wins.
bool madeFromStored(const PushChange& change, const SyncRow& stored) {
    if (!change.baseVersion) return change.version > stored.version;
    if (*change.baseVersion == stored.version) return true;
    return !stored.changeId.empty() && std::find(change.earlierChangeIds.begin(), change.earlierChangeIds.end(),
                                                 stored.changeId) != change.earlierChangeIds.end();
}

const char* const kInstallments = "debt_installments";

// The schedule a debt's change carries, read part by part as a pushed
// instalment row is read: none when the change carries none (an older app,
// or a change that leaves the schedule as it is).
std::optional<std::vector<PushChange::Part>> readSchedule(const PushChange& debt, const json& data) {
    const auto found = data.find(debt_schedule::kKey);
    if (found == data.end() || found->is_null()) return std::nullopt;
    const std::string field = debt_schedule::kKey;
    if (!found->is_array()) refuse(field, "must be a list of parts");
    if (found->size() > kMaxScheduleParts) refuse(field, "more than " + std::to_string(kMaxScheduleParts) + " parts");
    std::vector<PushChange::Part> parts;
    std::unordered_set<std::string> ids;
    for (const json& element : *found) {
        if (!element.is_object()) refuse(field, "a part must be an object");
        const auto id = element.find("id");
        if (id == element.end() || !id->is_string() || !isRowId(id->get<std::string>())) {
            refuse(field, "a part's id must be a row id");
        }
        PushChange::Part part;
        part.id = id->get<std::string>();
        if (!ids.insert(part.id).second) refuse(field, "a part is listed twice");
        json own = element;
        own["debt_id"] = debt.id;
        part.columns = ojson::object();
        try {
            for (const ColumnInfo& column : tableInfo(kInstallments)->columns()) {
                const std::string name = column.name;
                if (isSyncedColumn(name)) continue;
                part.columns[wireKey(name)] = readColumn(kInstallments, column, own);
            }
        } catch (const Refusal& r) {
            throw Refusal{r.reason.substr(0, 14) + field + "." + r.reason.substr(14)};
        }
        parts.push_back(std::move(part));
    }
    return parts;
}

// A part as a pushed instalment change of its own would carry it.
PushChange partChange(const PushChange& debt, const PushChange::Part& part) {
    PushChange change;
    change.table = kInstallments;
    change.op = "update";
    change.id = part.id;
    change.changeId = debt.changeId;
    change.updatedAt = debt.updatedAt;
    change.columns = part.columns;
    return change;
}

// The debt's parts live at the service (this push's writes in place of the
// stored rows), by due day then id.
std::vector<SyncRow> liveParts(PendingRows& w, const std::string& debtId) {
    std::vector<SyncRow> parts;
    for (SyncRow& row : w.byRef(kInstallments, debtId)) {
        if (isLive(row)) parts.push_back(std::move(row));
    }
    std::sort(parts.begin(), parts.end(), [](const SyncRow& a, const SyncRow& b) {
        const std::string da = textOf(a.data, "due_date"), db = textOf(b.data, "due_date");
        return da != db ? da < db : a.id < b.id;
    });
    return parts;
}

// The debt's row as the service hands it out: with the schedule it holds.
ojson withSchedule(PendingRows& w, const SyncRow& debt) {
    ojson data = debt.data;
    ojson parts = ojson::array();
    for (const SyncRow& part : liveParts(w, debt.id)) parts.push_back(part.data);
    data[debt_schedule::kKey] = std::move(parts);
    return data;
}

// Why a change's schedule cannot be taken, if it cannot: a part id another
// shop or another debt holds; for a seller, a live part left out (a
// deletion) or a deleted one listed (a restore).
std::optional<std::string> scheduleRefusal(PendingRows& w, const Actor& actor, const PushChange& change) {
    if (!change.schedule) return std::nullopt;
    std::unordered_set<std::string> listed;
    for (const PushChange::Part& part : *change.schedule) {
        listed.insert(part.id);
        const std::optional<SyncRow> stored = w.find(kInstallments, part.id);
        if (!stored) continue;
        if (stored->shopId != actor.shopId) return "ID_TAKEN: a schedule part's id belongs to another row";
        if (textOf(stored->data, "debt_id") != change.id) {
            return std::string("INVALID_DATA: ") + debt_schedule::kKey + ": a part of another debt";
        }
        if (!actor.owner && !isLive(*stored)) return "ROLE_FORBIDDEN: sellers may not restore a deleted row";
    }
    if (!actor.owner) {
        for (const SyncRow& part : liveParts(w, change.id)) {
            if (listed.count(part.id) == 0) return "ROLE_FORBIDDEN: sellers may not delete a schedule payment";
        }
    }
    return std::nullopt;
}

// Writes the debt's schedule as the change carries it: each listed part
// that differs from the stored one, and the deletion of every live part left
// out. Each written part is one version on.
void writeSchedule(PendingRows& w, const Actor& actor, const PushChange& change) {
    std::unordered_set<std::string> listed;
    for (const PushChange::Part& part : *change.schedule) {
        listed.insert(part.id);
        const std::optional<SyncRow> stored = w.find(kInstallments, part.id);
        const PushChange written = partChange(change, part);
        const std::int64_t version = stored ? stored->version + 1 : 1;
        ServiceValues values{actor.shopId, stored ? stored->data.at("created_at") : ojson(change.updatedAt), nullptr,
                             nullptr, 0};
        if (stored && isLive(*stored)) {
            bool same = true;
            for (auto it = part.columns.begin(); it != part.columns.end() && same; ++it) {
                same = stored->data.value(it.key(), ojson()) == it.value();
            }
            if (same) continue;
        }
        SyncRow row;
        row.table = kInstallments;
        row.id = part.id;
        row.shopId = actor.shopId;
        row.changeId = change.changeId;
        row.version = version;
        row.ref = change.id;
        row.data = rowObject<ojson>(written, version, values);
        w.save(row);
    }
    for (SyncRow part : liveParts(w, change.id)) {
        if (listed.count(part.id) != 0) continue;
        part.version += 1;
        part.changeId = change.changeId;
        part.seenChanges.clear();
        part.data["deleted_at"] = change.updatedAt;
        part.data["updated_at"] = change.updatedAt;
        part.data["version"] = part.version;
        w.save(part);
    }
}

// Keeps the schedule a debt's stored row carries (for devices that must put
// their own aside) the one its parts make. A derived write: no new version.
void refreshSchedule(PendingRows& w, const Actor& actor, const std::string& debtId) {
    std::optional<SyncRow> debt = w.find("debts", debtId);
    if (!debt || debt->shopId != actor.shopId) return;
    ojson data = withSchedule(w, *debt);
    if (data == debt->data) return;
    debt->data = std::move(data);
    w.save(*debt);
}

// The version the change of this id wrote, if the row holds it: its last
// change or one its later writers had seen.
std::optional<std::int64_t> versionWrittenBy(const SyncRow& stored, const std::string& changeId) {
    if (changeId.empty()) return std::nullopt;
    if (stored.changeId == changeId) return stored.version;
    for (const SeenChange& seen : stored.seenChanges) {
        if (seen.changeId == changeId) return seen.version;
    }
    return std::nullopt;
}

// What a change made from the stored row has seen: that row's change and
// what it had seen. A change without a base (from an older app) won by its
// version alone and is taken to have seen nothing.
std::vector<SeenChange> seenAfter(const SyncRow& stored) {
    std::vector<SeenChange> seen;
    seen.reserve(kMaxSeenChanges);
    if (!stored.changeId.empty()) seen.push_back(SeenChange{stored.changeId, stored.version});
    for (const SeenChange& earlier : stored.seenChanges) {
        if (seen.size() == kMaxSeenChanges) break;
        seen.push_back(earlier);
    }
    return seen;
}

}  // namespace

bool isPushedTable(const std::string& table) {
    return pushedTables().count(table) != 0;
}

bool sellerMayWrite(const std::string& table) {
    return isPushedTable(table) && !SyncTables::isOwnerOnly(QString::fromStdString(table));
}

const std::vector<std::string>& ownerOnlyTables() {
    static const std::vector<std::string> tables = [] {
        std::vector<std::string> out;
        for (const QString& t : SyncTables::ownerOnly()) out.push_back(t.toStdString());
        return out;
    }();
    return tables;
}

std::int64_t utf16Length(const std::string& text) {
    // Without making a QString: a four-byte character is two units, any other one.
    std::int64_t units = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80) units += byte >= 0xF0 ? 2 : 1;
    }
    return units;
}

std::string isoNow() {
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")).toStdString();
}

PushChange readChange(const json& element) {
    PushChange change;
    try {
        if (!element.is_object()) throw Refusal{"INVALID_CHANGE: not an object"};
        const auto text = [&](const char* key) -> std::string {
            const auto it = element.find(key);
            if (it == element.end() || !it->is_string()) throw Refusal{std::string("INVALID_CHANGE: ") + key + " must be a text"};
            return it->get<std::string>();
        };
        change.table = text("table");
        change.id = text("id");
        change.op = text("op");
        if (change.table == "payment_allocations") {
            throw Refusal{"READ_ONLY_TABLE: allocations are derived by the service"};
        }
        if (!isPushedTable(change.table)) throw Refusal{"UNKNOWN_TABLE: " + utf8Prefix(change.table, 60)};
        if (!isRowId(change.id)) throw Refusal{"INVALID_CHANGE: id must be a row id"};
        if (change.op != "insert" && change.op != "update" && change.op != "delete") {
            throw Refusal{"INVALID_CHANGE: op must be insert, update or delete"};
        }
        const auto version = element.find("version");
        if (version == element.end() || !version->is_number_integer() || version->get<std::int64_t>() < 1 ||
            version->get<std::int64_t>() > (std::int64_t(1) << 53)) {
            throw Refusal{"INVALID_CHANGE: version must be a whole number from 1"};
        }
        change.version = version->get<std::int64_t>();
        const auto base = element.find("base_version");
        if (base != element.end() && !base->is_null()) {
            if (!base->is_number_integer() || base->get<std::int64_t>() < 0 ||
                base->get<std::int64_t>() > (std::int64_t(1) << 53)) {
                throw Refusal{"INVALID_CHANGE: base_version must be a whole number from 0"};
            }
            change.baseVersion = base->get<std::int64_t>();
        }
        const auto isChangeId = [](const json& v) {
            return v.is_string() && !v.get_ref<const std::string&>().empty() &&
                   v.get_ref<const std::string&>().size() <= kMaxChangeIdBytes &&
                   !bounds::hasControlCharacters(v.get_ref<const std::string&>());
        };
        const auto changeId = element.find("change_id");
        if (changeId != element.end() && !changeId->is_null()) {
            if (!isChangeId(*changeId)) throw Refusal{"INVALID_CHANGE: change_id must be a text of 1 to 64 bytes"};
            change.changeId = changeId->get<std::string>();
        }
        const auto earlier = element.find("earlier_change_ids");
        if (earlier != element.end() && !earlier->is_null()) {
            if (!earlier->is_array() || earlier->size() > kMaxEarlierChangeIds ||
                !std::all_of(earlier->begin(), earlier->end(), isChangeId)) {
                throw Refusal{"INVALID_CHANGE: earlier_change_ids must be a list of at most 16 change ids"};
            }
            for (const json& id : *earlier) change.earlierChangeIds.push_back(id.get<std::string>());
        }
        const auto updated = isoUtc(text("updated_at"));
        if (!updated) throw Refusal{"INVALID_CHANGE: updated_at must be an ISO-8601 time"};
        change.updatedAt = *updated;
        const auto data = element.find("data");
        if (data == element.end() || !data->is_object()) throw Refusal{"INVALID_CHANGE: data must be an object"};

        const TableInfo* info = tableInfo(change.table);
        change.columns = ojson::object();
        for (const ColumnInfo& column : info->columns()) {
            const std::string name = column.name;
            if (isSyncedColumn(name) || isDerivedColumn(change.table, name)) continue;
            change.columns[wireKey(name)] = readColumn(change.table, column, *data);
        }
        if (change.table == "debts") change.schedule = readSchedule(change, *data);
        // The last word: the app's own reader of pulled rows must take the row.
        const json candidate = rowObject<json>(
            change, 1,
            {"shop", change.updatedAt, change.op == "delete" ? ojson(change.updatedAt) : ojson(), 1,
             change.table == "debts" ? change.columns.at("amount").get<std::int64_t>() : 0});
        if (!pulledRow(QString::fromStdString(change.table), candidate)) {
            throw Refusal{"INVALID_DATA: not a row the app can store"};
        }
    } catch (const Refusal& r) {
        change.refusal = r.reason;
    } catch (const PulledDataError& e) {
        change.refusal = std::string("INVALID_DATA: ") + e.what();
    } catch (const std::exception& e) {
        change.refusal = std::string("INVALID_CHANGE: ") + e.what();
    }
    return change;
}

std::vector<PushResult> applyPush(Store& store, const Actor& actor, const std::vector<PushChange>& changes,
                                  const std::string& now) {
    std::vector<PushResult> results;
    store.writeShop(actor.shopId, [&](ShopWriter& writer) {
        results.clear();
        std::vector<std::string> touched;  // customers whose debts or payments changed
        std::vector<std::string> scheduled;  // debts whose row or schedule changed
        PendingRows w(writer);
        {
            // The rows the changes name and the parents they need, in one look-up.
            // A parent the push brings itself is not looked up.
            std::vector<std::pair<std::string, std::string>> keys;
            std::unordered_set<std::string> named;
            const auto add = [&](const std::string& table, const std::string& id) {
                if (named.insert(table + '/' + id).second) keys.emplace_back(table, id);
            };
            for (const PushChange& change : changes) {
                if (change.refusal) continue;
                add(change.table, change.id);
                if (change.schedule) {
                    for (const PushChange::Part& part : *change.schedule) add(kInstallments, part.id);
                }
            }
            for (const PushChange& change : changes) {
                if (change.refusal) continue;
                for (const ParentLink& link : kParentLinks) {
                    if (change.table == link.table) add(link.parent, textOf(change.columns, link.column));
                }
            }
            w.fetch(keys);
        }
        const auto touch = [&](const std::string& customer) {
            if (!customer.empty() && std::find(touched.begin(), touched.end(), customer) == touched.end()) {
                touched.push_back(customer);
            }
        };
        for (const PushChange& change : changes) {
            PushResult result{change.table, change.id, "rejected", std::nullopt, change.refusal};
            if (change.refusal) {
                results.push_back(result);
                continue;
            }
            const std::optional<SyncRow> stored = w.find(change.table, change.id);
            if (stored && stored->shopId != actor.shopId) {
                result.reason = "ID_TAKEN: the id belongs to another row";
                results.push_back(result);
                continue;
            }
            // The row as the device is to take it: a debt with its schedule.
            const auto served = [&] { return change.table == "debts" ? withSchedule(w, *stored) : stored->data; };
            std::optional<std::string> refusal = roleRefusal(actor, change, stored);
            // The schedule is the debt's: a part that cannot be taken refuses
            // the debt with it.
            if (!refusal && change.op != "delete") refusal = scheduleRefusal(w, actor, change);
            if (refusal) {
                result.reason = refusal;
                // A seller is told the row exists, never what the owner's
                // own tables hold: the pull keeps those from sellers too.
                if (stored && sellerMayWrite(change.table) && refusal->rfind("ROLE_FORBIDDEN", 0) == 0) {
                    result.serverVersion = stored->version;
                    result.serverRow = served();
                } else if (stored) {
                    result.serverVersion = stored->version;
                }
                results.push_back(result);
                continue;
            }
            // A change applied before, sent again after its answer was lost:
            // it wrote the stored row, or a row every later writer had seen.
            // It is answered with the version it wrote, so the device's next
            // pull brings the writes that came after it.
            if (const std::optional<std::int64_t> written = stored ? versionWrittenBy(*stored, change.changeId)
                                                                   : std::nullopt) {
                result.status = "applied";
                result.reason.reset();
                result.serverVersion = *written;
                results.push_back(result);
                continue;
            }
            if (stored && !madeFromStored(change, *stored)) {
                result.status = "conflict";
                result.reason = "SERVER_VERSION_KEPT";
                result.serverVersion = stored->version;
                result.serverRow = served();
                results.push_back(result);
                continue;
            }
            if (auto refusal = orphanRefusal(w, actor, change)) {
                result.reason = refusal;
                if (stored) result.serverVersion = stored->version;
                results.push_back(result);
                continue;
            }

            // A version far above the stored one would leave nobody a higher
            // one to push (a seller could freeze a row against the owner):
            // it is taken as at most a bounded step up.
            SyncRow row;
            row.table = change.table;
            row.id = change.id;
            row.shopId = actor.shopId;
            row.changeId = change.changeId;
            if (stored && change.baseVersion) row.seenChanges = seenAfter(*stored);
            row.version = change.baseVersion ? (stored ? stored->version : 0) + 1
                                             : std::min(change.version, (stored ? stored->version : 0) + kMaxVersionStep);
            ServiceValues values{actor.shopId, stored ? stored->data.at("created_at") : ojson(change.updatedAt), nullptr,
                                 nullptr, 0};
            if (change.op == "delete") {
                values.deletedAt = stored && !isLive(*stored) ? stored->data.at("deleted_at") : ojson(change.updatedAt);
            }
            if (change.table == "debts") {
                values.number = stored ? stored->data.at("number") : ojson(w.nextDebtNumber());
                const std::int64_t amount = change.columns.at("amount").get<std::int64_t>();
                // Cancelled debts owe their whole amount; the others get theirs from the recompute below.
                const bool cancelled = textOf(change.columns, "status") == "cancelled";
                values.remaining = cancelled || !stored ? amount : stored->data.at("remaining").get<std::int64_t>();
            }
            row.data = rowObject<ojson>(change, row.version, values);
            if (row.table == "debts" || row.table == "payments") {
                row.ref = textOf(row.data, "customer_id");
                touch(row.ref);
                if (stored) touch(stored->ref);
            }
            if (row.table == kInstallments) row.ref = textOf(row.data, "debt_id");
            if (row.table == "debts" || row.table == kInstallments) {
                const std::string debt = row.table == "debts" ? row.id : row.ref;
                if (std::find(scheduled.begin(), scheduled.end(), debt) == scheduled.end()) scheduled.push_back(debt);
            }
            w.save(row);
            if (change.schedule && change.op != "delete") writeSchedule(w, actor, change);
            result.status = "applied";
            result.reason.reset();
            result.serverVersion = row.version;
            results.push_back(result);
        }
        w.fetchByRef({"debts", "payments", "payment_allocations"}, touched);
        for (const std::string& customer : touched) recomputeCustomer(w, actor, customer, now);
        if (!scheduled.empty()) {
            w.fetchByRef({kInstallments}, scheduled);
            for (const std::string& debt : scheduled) refreshSchedule(w, actor, debt);
        }
        w.flush();
    });
    return results;
}

namespace {

// A JSON string as nlohmann's writer gives it: UTF-8 as it is, the quote,
// the backslash and control characters escaped. Most texts need no escape.
void appendJsonText(std::string& out, const std::string& text) {
    const bool plain = std::none_of(text.begin(), text.end(), [](char c) {
        return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
    });
    if (!plain) {
        out += ojson(text).dump();
        return;
    }
    out += '"';
    out += text;
    out += '"';
}

}  // namespace

void appendPushResult(std::string& out, const PushResult& result) {
    out += R"({"table":)";
    appendJsonText(out, result.table);
    out += R"(,"id":)";
    appendJsonText(out, result.id);
    out += R"(,"status":)";
    appendJsonText(out, result.status);
    if (result.serverVersion) {
        out += R"(,"server_version":)";
        out += std::to_string(*result.serverVersion);
    }
    if (result.reason) {
        out += R"(,"reason":)";
        appendJsonText(out, *result.reason);
    }
    if (result.serverRow) {
        out += R"(,"server_row":)";
        out += result.serverRow->dump();
    }
    out += '}';
}

void appendPulledChange(std::string& out, const PulledEntry& entry) {
    // The stored data is already the JSON a pull hands out: spliced in as it is.
    // 14 Dec 2026, service_bench BM_PullWholeShop: 11 000-18 000 rows/s when each
    // stored row was parsed and written again, about 50 000 rows/s spliced.
    out += R"({"table":)";
    appendJsonText(out, entry.table);
    out += entry.deleted ? R"(,"op":"delete","id":)" : R"(,"op":"update","id":)";
    appendJsonText(out, entry.id);
    out += R"(,"version":)";
    out += std::to_string(entry.version);
    out += R"(,"data":)";
    out += entry.dataJson;
    out += '}';
}

}  // namespace borvik::service
