#include "data/sync/sync_queue_dao.h"

#include "core/utils/clock.h"
#include "core/utils/ids.h"
#include "data/sync/debt_schedule.h"
#include "data/sync/sync_payloads.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <set>

namespace borvik {

namespace {

// A write of a queued row keeps the entry's base (the change is still made
// from the row the service had) and gives it a new id. The ids of the
// entry's changes that went out stay with it (kMarkSent): the service may
// hold one of them. An id replaced before it was ever sent is forgotten,
// so any number of edits in a row leaves room for the ones that count.
//
// The entry is the signed-in user's (sync_meta's author, SyncQueueDao::
// setAuthor). A rewrite makes it the new writer's, but an owner's entry
// stays the owner's: it may hold what only an owner may do (a cancel, a
// deletion), which a seller's session would see refused and undone; the
// owner's session sends the seller's part with it, which the owner may do.
const QString kEnqueue = QStringLiteral(
    "INSERT INTO sync_queue (table_name, op, entity_id, payload, created_at, base_version, change_id, base_row, "
    "author_id, author_role) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, "
    "(SELECT value FROM sync_meta WHERE key = 'author_id'), (SELECT value FROM sync_meta WHERE key = 'author_role')) "
    "ON CONFLICT (table_name, entity_id) DO UPDATE SET op = excluded.op, payload = excluded.payload, "
    "base_row = ifnull(excluded.base_row, base_row), attempts = 0, last_error = NULL, change_id = excluded.change_id, "
    "author_id = CASE WHEN author_role = 'owner' AND excluded.author_role IS NOT 'owner' THEN author_id "
    "ELSE ifnull(excluded.author_id, author_id) END, "
    "author_role = CASE WHEN author_role = 'owner' AND excluded.author_role IS NOT 'owner' THEN author_role "
    "ELSE ifnull(excluded.author_role, author_role) END");
const QString kAuthorIdKey = QStringLiteral("author_id");
const QString kAuthorRoleKey = QStringLiteral("author_role");
// The entry's change, about to go out, joins the sent ones (the last 16 ids
// of 36 characters and a space), once, whatever the retries.
const QString kMarkSent = QStringLiteral(
    "UPDATE sync_queue SET earlier_change_ids = "
    "ltrim(substr(ifnull(earlier_change_ids || ' ', '') || change_id, -592)) "
    "WHERE id = ?1 AND change_id = ?2 AND instr(' ' || ifnull(earlier_change_ids, '') || ' ', ' ' || ?2 || ' ') = 0");
const QString kPending = QStringLiteral("SELECT * FROM sync_queue ORDER BY created_at ASC, id ASC LIMIT ?1");
const QString kDeleteIfUnchanged = QStringLiteral("DELETE FROM sync_queue WHERE id = ?1 AND payload = ?2");
const QString kEntryOfEntity = QStringLiteral(
    "SELECT 1 FROM sync_queue WHERE table_name = ?1 AND entity_id = ?2 LIMIT 1");
const QString kQueuedEntry = QStringLiteral("SELECT * FROM sync_queue WHERE table_name = ?1 AND entity_id = ?2");
const QString kHoldsSnapshot = QStringLiteral("SELECT 1 FROM sync_queue WHERE id = ?1 AND payload = ?2");
const QString kRecordFailure = QStringLiteral(
    "UPDATE sync_queue SET attempts = ?2, last_error = ?3 WHERE id = ?1 AND payload = ?4");
const QString kResetFailures = QStringLiteral("UPDATE sync_queue SET attempts = 0, last_error = NULL");
const QString kFailures = QStringLiteral(
    "SELECT * FROM sync_queue WHERE last_error IS NOT NULL ORDER BY attempts DESC");
const QString kCount = QStringLiteral("SELECT COUNT(id) FROM sync_queue");
const QString kReadMeta = QStringLiteral("SELECT value FROM sync_meta WHERE key = ?1");
const QString kWriteMeta = QStringLiteral(
    "INSERT INTO sync_meta (key, value, updated_at) VALUES (?1, ?2, ?3) "
    "ON CONFLICT (key) DO UPDATE SET value = excluded.value, updated_at = excluded.updated_at");

const QString kCursorKey = QStringLiteral("sync_cursor");
const QString kCursorShopKey = QStringLiteral("sync_cursor_shop");
const QString kCursorRowsKey = QStringLiteral("sync_cursor_rows");
const QString kLedgerRowsOnly = QStringLiteral("ledger");

// Without `ownerRows`, a condition (and its AND) that leaves out the entries
// of the owner's tables: a seller's session neither sends nor counts nor
// lists them. The names are our own, never outside input.
QString ownerRowsCondition(bool ownerRows) {
    static const QString leftOut = [] {
        QStringList quoted;
        for (const QString& table : SyncTables::ownerOnly()) quoted << QStringLiteral("'%1'").arg(table);
        return QStringLiteral("q.table_name NOT IN (%1) AND ").arg(quoted.join(QStringLiteral(", ")));
    }();
    return ownerRows ? QString() : leftOut;
}

// True for an entry whose row belongs to shop ?1 (soft-deleted rows too).
// The table names come from our own list, never from outside input.
const QString& ofShopCondition() {
    static const QString condition = [] {
        QString sql = QStringLiteral("CASE q.table_name");
        for (const QString& table : SyncTables::pushOrder()) {
            sql += QStringLiteral(" WHEN '%1' THEN EXISTS (SELECT 1 FROM \"%1\" r WHERE r.id = q.entity_id AND "
                                  "r.shop_id = ?1)")
                       .arg(table);
        }
        return sql + QStringLiteral(" ELSE 0 END");
    }();
    return condition;
}

// The shop's outbox entries, counted table by table: each table's entries
// are a range of the (table_name, entity_id) index, and each is joined to its
// row by the row's key. The same count as the shop condition per entry in
// about half the time: no chain of name comparisons and no subquery per
// entry. CROSS JOIN keeps the outbox outside, so a large ledger with a small
// outbox reads only the outbox's rows. 15 Dec 2026, sync_bench
// BM_PendingCountOfBacklog: 7.83 -> 4.02 ms with 10 000 entries queued,
// 37.5 -> 19.9 ms with 50 000.
// Whose entries a count or list takes: anyone's, one user's (the
// parameter after the shop's), or everyone's but that user's. An entry that
// names no author yet is the session's: its next run claims it
// (claimUnattributed), so it is counted, listed and sent as its own.
enum class Whose { anyone, own, others };

QString whoseCondition(Whose whose, int parameter) {
    switch (whose) {
    case Whose::anyone: return {};
    case Whose::own: return QStringLiteral("(q.author_id IS ?%1 OR q.author_id IS NULL) AND ").arg(parameter);
    case Whose::others: return QStringLiteral("q.author_id IS NOT ?%1 AND q.author_id IS NOT NULL AND ").arg(parameter);
    }
    return {};
}

Whose ownIf(const QString& authorId) { return authorId.isEmpty() ? Whose::anyone : Whose::own; }

const QString& pendingCountSql(bool ownerRows, Whose whose) {
    static const auto countOf = [](bool withOwners, Whose w) {
        QStringList parts;
        for (const QString& table : SyncTables::pushOrder()) {
            if (!withOwners && SyncTables::isOwnerOnly(table)) continue;
            parts << QStringLiteral("(SELECT COUNT(*) FROM sync_queue q CROSS JOIN \"%1\" r ON r.id = q.entity_id "
                                    "WHERE %2q.table_name = '%1' AND r.shop_id = ?1)")
                         .arg(table, whoseCondition(w, 2));
        }
        return QStringLiteral("SELECT ") + parts.join(QStringLiteral(" + "));
    };
    static const QString counts[2][3] = {
        {countOf(false, Whose::anyone), countOf(false, Whose::own), countOf(false, Whose::others)},
        {countOf(true, Whose::anyone), countOf(true, Whose::own), countOf(true, Whose::others)}};
    return counts[ownerRows ? 1 : 0][int(whose)];
}

// Rows that must reach the service after another queued row: the child
// table, its column holding the parent's id, and the parent's table.
struct ParentLink {
    const char* table;
    const char* column;
    const char* parent;
};
constexpr ParentLink kParents[] = {
    {"debt_items", "debt_id", "debts"},
    {"debt_installments", "debt_id", "debts"},
    {"debts", "customer_id", "customers"},
    {"payments", "customer_id", "customers"},
    {"borrowing_repayments", "borrowing_id", "borrowings"},
};

// The queued parent of a change (table, id), when its table has one.
std::optional<std::pair<QString, QString>> parentOf(const PendingChange& change) {
    for (const ParentLink& link : kParents) {
        if (change.table != QLatin1String(link.table)) continue;
        const auto parentId = change.data.find(link.column);
        if (parentId == change.data.end() || !parentId->is_string()) return std::nullopt;
        return std::pair(QString::fromLatin1(link.parent), QString::fromStdString(parentId->get<std::string>()));
    }
    return std::nullopt;
}

// The service's reasons that judge the change itself: the same snapshot is
// refused the same way every time, so it is not offered again until the row
// is written anew or the failures are reset. Other refusals (none given, or
// a parent the service did not hold yet) may pass later.
constexpr const char* kRefusedForGoodCodes[] = {"INVALID_DATA", "INVALID_CHANGE", "UNKNOWN_TABLE", "READ_ONLY_TABLE",
                                                "ID_TAKEN"};

QString refusedForGood(const QString& alias) {
    QStringList codes;
    for (const char* code : kRefusedForGoodCodes) {
        codes << QStringLiteral("'%1'").arg(QLatin1String(code));
    }
    return QStringLiteral("(%1.last_error IS NOT NULL AND substr(%1.last_error, 1, instr(%1.last_error, ':') - 1) "
                          "IN (%2))")
        .arg(alias, codes.join(QStringLiteral(", ")));
}

const QString& refusedForGoodExcluded() {
    static const QString condition = QStringLiteral("NOT ") + refusedForGood(QStringLiteral("q"));
    return condition;
}

// An entry (alias) that no push offers until it is written again or the
// failures are reset: parked, or refused for good.
QString stuck(const QString& alias) {
    return QStringLiteral("(%1.attempts >= %2 OR %3)")
        .arg(alias)
        .arg(SyncQueueDao::kAttemptLimit)
        .arg(refusedForGood(alias));
}

// True for an entry (alias, of `table`, or of any table when empty) whose
// queued parent is stuck or waits itself behind a stuck parent: a debt's
// goods line waits behind the debt's refused customer too. Each step looks
// its parent's entry up by the outbox's (table_name, entity_id) key; a
// payload that is no JSON names no parent (and fails the push on its own).
QString waitsBehindStuckParent(const QString& alias, const QString& table, int depth) {
    QStringList cases;
    for (const ParentLink& link : kParents) {
        if (!table.isEmpty() && table != QLatin1String(link.table)) continue;
        const QString parent = QStringLiteral("parent%1").arg(depth);
        const QString condition =
            QStringLiteral("EXISTS (SELECT 1 FROM sync_queue %1 WHERE %1.table_name = '%2' AND %1.entity_id = "
                           "CASE WHEN json_valid(%3.payload) THEN json_extract(%3.payload, '$.data.%4') END AND (%5 OR %6))")
                .arg(parent, QLatin1String(link.parent), alias, QLatin1String(link.column), stuck(parent),
                     waitsBehindStuckParent(parent, QLatin1String(link.parent), depth + 1));
        if (!table.isEmpty()) return condition;
        cases << QStringLiteral("WHEN '%1' THEN %2").arg(QLatin1String(link.table), condition);
    }
    if (cases.isEmpty()) return QStringLiteral("0");
    return QStringLiteral("CASE %1.table_name %2 ELSE 0 END").arg(alias, cases.join(QLatin1Char(' ')));
}

// The entries the failures list shows: those with an error of their own, and
// those without one that no push will take while a parent of theirs is
// stuck. The second kind is looked for only while some entry is stuck (a
// query SQLite runs once), so a healthy outbox costs no parent look-ups.
const QString& listedFailure() {
    static const QString condition =
        QStringLiteral("(q.last_error IS NOT NULL OR (EXISTS (SELECT 1 FROM sync_queue s WHERE %1) AND %2))")
            .arg(stuck(QStringLiteral("s")), waitsBehindStuckParent(QStringLiteral("q"), QString(), 0));
    return condition;
}

// An entry's base row is kept as what it holds apart from the entry's
// data. A change most often changes a few values of the row it was made
// from: kept whole, the base row made an entry twice the size of its data,
// and a pull that takes the place of thousands of queued changes read and
// removed twice the pages. Its first member ("@absent") lists the data's
// keys the base row lacks and marks the form; then come the base row's
// values that differ from the data's, and its members the data lacks. The
// data is written anew with each change of the row while the base row
// stays, so every write of the data packs the base row again (enqueue,
// settleApplied), and every reading unpacks it against the data stored
// beside it. An entry written before keeps its whole base row and is read
// as it was. 18 Dec 2026, lost_edits_bench: an edited expense's entry about
// 1 050 -> 690 bytes; a pull meeting 10 000 such changes wrote 5 780-5 950
// -> 4 680-4 690 pages, and 551 -> 457-463 at 1 000.
const std::string kBaseAbsent = "@absent";

template <class Json, class Data>
std::string packedBase(const Json& base, const Data& data) {
    nlohmann::ordered_json absent = nlohmann::ordered_json::array();
    for (auto it = data.begin(); it != data.end(); ++it) {
        if (!base.contains(it.key())) absent.push_back(it.key());
    }
    nlohmann::ordered_json packed = nlohmann::ordered_json::object();
    packed[kBaseAbsent] = std::move(absent);
    for (auto it = base.begin(); it != base.end(); ++it) {
        const auto same = data.find(it.key());
        if (same == data.end() || *same != it.value()) packed[it.key()] = it.value();
    }
    return packed.dump();
}

template <class Json>
bool isPackedBase(const Json& base) {
    return base.is_object() && base.contains(kBaseAbsent);
}

std::string_view textOf(QUtf8StringView text) { return std::string_view(text.data(), std::size_t(text.size())); }

// The data object of a stored payload; an empty one for a payload that is
// no JSON object or holds none (a base row packed against it then keeps
// only the values it held apart).
nlohmann::ordered_json storedData(QUtf8StringView payload) {
    const nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(textOf(payload), nullptr, false);
    const auto data = parsed.is_object() ? parsed.find("data") : parsed.end();
    return parsed.is_object() && data != parsed.end() && data->is_object() ? *data : nlohmann::ordered_json::object();
}

// As the packing writes it: its marking member first.
bool isPackedBaseText(QUtf8StringView text) {
    static const QByteArray start = QByteArray("{\"") + QByteArray::fromStdString(kBaseAbsent) + "\":";
    return text.size() >= start.size() && QByteArrayView(text.data(), start.size()) == start;
}

// The whole base row of a packed one, from the data it was packed against.
template <class Json, class Data>
Json unpackedBase(const Json& packed, const Data& data) {
    std::set<std::string> absent;
    const auto lacked = packed.find(kBaseAbsent);
    for (auto it = lacked->begin(); lacked->is_array() && it != lacked->end(); ++it) {
        if (it->is_string()) absent.insert(it->template get<std::string>());
    }
    Json base = Json::object();
    for (auto it = data.begin(); it != data.end(); ++it) {
        if (absent.count(it.key()) > 0) continue;
        const auto own = packed.find(it.key());
        base[it.key()] = own != packed.end() ? Json(*own) : Json(it.value());
    }
    for (auto it = packed.begin(); it != packed.end(); ++it) {
        if (it.key() != kBaseAbsent && !data.contains(it.key())) base[it.key()] = it.value();
    }
    return base;
}

// The whole base row of an entry whose stored base row is packed, against
// the data in its stored payload; none for a whole base row (or none).
std::optional<nlohmann::ordered_json> unpackedStoredBase(QUtf8StringView baseRow, QUtf8StringView payload) {
    if (!isPackedBaseText(baseRow)) return std::nullopt;
    const nlohmann::ordered_json packed = nlohmann::ordered_json::parse(textOf(baseRow), nullptr, false);
    if (!isPackedBase(packed)) return std::nullopt;
    return unpackedBase(packed, storedData(payload));
}

// The row as it stood before its first change since its last entry left
// (kept by the schema's trigger), in the form a push carries, taken out of
// keeping: a kept row lives only until its entry is written. None when the
// outbox already holds the row's entry, which keeps the base it was made
// from, for a row made here (`wanted` false), or when nothing was kept.
std::optional<nlohmann::ordered_json> takeBaseRow(Connection& c, const QString& table, const QString& entityId,
                                                  bool wanted) {
    const SqlParams key{table, entityId};
    const std::optional<SqlValue> kept =
        c.scalar(QStringLiteral("SELECT 1 FROM sync_base_rows WHERE table_name = ?1 AND entity_id = ?2"), key);
    if (!kept) return std::nullopt;
    std::optional<nlohmann::ordered_json> base;
    if (wanted && !c.scalar(kEntryOfEntity, key)) {
        // The names are the pushed table's own columns, never outside input.
        QStringList columns;
        for (const QString& column : c.columnNames(table)) {
            columns << QStringLiteral("json_extract(row, '$.\"%1\"') AS \"%1\"").arg(column);
        }
        Statement statement = c.prepare(QStringLiteral("SELECT %1 FROM sync_base_rows WHERE table_name = ?1 AND "
                                                       "entity_id = ?2")
                                            .arg(columns.join(QStringLiteral(", "))));
        statement.bind(1, table).bind(2, entityId);
        if (statement.step()) base = pushPayload(table, statement.row());
    }
    c.execute(QStringLiteral("DELETE FROM sync_base_rows WHERE table_name = ?1 AND entity_id = ?2"), key);
    return base;
}

// An entry as read with its row: its typed columns, and its author, which
// the outbox keeps beside them (data/local/schema.cpp).
PendingChange decodeEntry(const SyncQueueTable& table, const RowView& row) {
    PendingChange change = SyncQueueDao::decode(table.map(row));
    const int author = row.indexOf("author_id");
    if (author >= 0 && !row.isNull(author)) change.authorId = row.text(author);
    const int role = row.indexOf("author_role");
    if (role >= 0 && !row.isNull(role)) change.authorRole = parseUserRole(row.text(role));
    return change;
}

}  // namespace

void SyncQueueDao::enqueueRow(Connection& c, const QString& entityId, const QString& op, const QString& table) const {
    // Only the pushed tables are read, so the name in the statement is one of
    // ours and never outside input.
    if (!SyncTables::isPushed(table)) return;
    nlohmann::ordered_json data;
    QDateTime updatedAt;
    qint64 version = 0;
    {
        Statement statement = c.prepare(QStringLiteral("SELECT * FROM \"%1\" WHERE id = ?1").arg(table));
        statement.bind(1, entityId);
        if (!statement.step()) return;
        const RowView& row = statement.row();
        data = pushPayload(table, row);
        updatedAt = instantFromSeconds(row.integer(QStringLiteral("updated_at")));
        version = row.integer(QStringLiteral("version"));
    }
    // A debt's schedule is part of the debt: its change goes out, whole, in
    // the debt's entry, for as long as a part of it is unsent.
    if (table == QLatin1String("debts") && debt_schedule::hasUnsentChange(c, entityId)) {
        data[debt_schedule::kKey] = debt_schedule::live(c, entityId);
    }
    const std::optional<nlohmann::ordered_json> base =
        takeBaseRow(c, table, entityId, op != QLatin1String("insert"));
    enqueue(c, table, entityId, op, data, updatedAt, version, base);
}

void SyncQueueDao::enqueue(Connection& c, const QString& table, const QString& entityId, const QString& op,
                           const nlohmann::ordered_json& data, const QDateTime& updatedAt, qint64 version,
                           const std::optional<nlohmann::ordered_json>& baseRow) const {
    nlohmann::ordered_json payload = nlohmann::ordered_json::object();
    payload["op"] = op.toStdString();
    payload["version"] = version;
    payload["updated_at"] = isoInstant(updatedAt).toStdString();
    payload["data"] = data;
    // The row was written just before: the service's copy it was made from
    // is the version before this write, none for a row made here.
    const qint64 base = op == QLatin1String("insert") ? 0 : std::max<qint64>(0, version - 1);
    // A new entry takes `baseRow`; an existing one keeps its own, packed
    // again against the data that replaces its own (a whole one, or none,
    // stays as it is).
    SqlValue row;
    bool queued = false;
    c.forEachRow(QStringLiteral("SELECT payload, base_row FROM sync_queue WHERE table_name = ?1 AND entity_id = ?2"),
                 {table, entityId}, [&](const RowView& entry) {
                     queued = true;
                     if (entry.isNull(1)) return;
                     if (const auto base = unpackedStoredBase(entry.utf8(1), entry.utf8(0))) {
                         row = QString::fromStdString(packedBase(*base, data));
                     }
                 });
    if (!queued && baseRow) row = QString::fromStdString(packedBase(*baseRow, data));
    c.execute(kEnqueue,
              {table, op, entityId, QString::fromStdString(payload.dump()), Clock::nowUtc(), base, newId(), row});
}

namespace {

std::optional<nlohmann::json> parsedBaseRow(const QString& text) {
    nlohmann::json base = nlohmann::json::parse(text.toStdString(), nullptr, false);
    if (!base.is_object()) return std::nullopt;
    return base;
}

// An entry's payload: its op (when it names one), version and instant go
// to `change`; its data object's members are returned, none without data.
// Every reading of an entry goes through here.
std::optional<JsonMembers> readPayload(QueuedChange& change, std::string payload) {
    const std::optional<JsonMembers> members = JsonMembers::read(std::move(payload));
    if (!members) throw OutboxPayloadError("outbox payload is not a JSON object");
    if (const auto op = members->find("op")) {
        const nlohmann::json value = JsonMembers::parse(*op);
        if (value.is_string()) change.op = QString::fromStdString(value.get<std::string>());
    }
    if (const auto version = members->find("version")) {
        const nlohmann::json value = JsonMembers::parse(*version);
        if (value.is_number()) {
            change.version = value.is_number_float() ? qint64(std::trunc(value.get<double>())) : value.get<qint64>();
        }
    }
    const auto updatedAt = members->find("updated_at");
    const nlohmann::json instant = updatedAt ? JsonMembers::parse(*updatedAt) : nlohmann::json();
    if (!instant.is_string()) throw OutboxPayloadError("outbox payload without updated_at");
    const std::string& text = instant.get_ref<const std::string&>();
    if (std::optional<QDateTime> written = wireInstant(text)) {
        change.updatedAt = *std::move(written);
    } else {
        change.updatedAt = QDateTime::fromString(QString::fromStdString(text), Qt::ISODateWithMs);
        if (!change.updatedAt.isValid()) throw OutboxPayloadError("outbox payload with a bad updated_at");
        change.updatedAt = change.updatedAt.toUTC();
    }
    const auto data = members->find("data");
    if (!data) return std::nullopt;
    std::optional<JsonMembers> object = JsonMembers::read(std::string(*data));
    if (!object) throw OutboxPayloadError("outbox payload data is not an object");
    return object;
}

// Every column of an entry but its base row, which the push never sends:
// reading and parsing it for each entry of a window cost a push of edited
// rows a tenth or more of its time.
const QString& windowEntryColumns(const SyncQueueTable& table) {
    static const QString columns = [&] {
        QStringList list;
        for (const ColumnInfo& column : table.columns()) {
            const QString name = column.sqlName();
            list << (name == QLatin1String("base_row") ? QStringLiteral("NULL AS base_row")
                                                       : QStringLiteral("q.\"%1\"").arg(name));
        }
        // The author's columns stand beside the typed ones (decodeEntry).
        list << QStringLiteral("q.author_id") << QStringLiteral("q.author_role");
        return list.join(QStringLiteral(", "));
    }();
    return columns;
}

}  // namespace

PendingChange SyncQueueDao::decode(const SyncQueueRow& row) {
    PendingChange change;
    change.queueId = row.id;
    change.table = row.tableName_;
    change.id = row.entityId;
    change.attempts = row.attempts;
    change.payload = row.payload;
    change.baseVersion = row.baseVersion;
    change.changeId = row.changeId.value_or(QString());
    // The sent ids hold the entry's own once it went out: it is no earlier change of itself.
    if (row.earlierChangeIds) {
        change.earlierChangeIds = row.earlierChangeIds->split(QLatin1Char(' '), Qt::SkipEmptyParts);
        change.earlierChangeIds.removeAll(change.changeId);
    }
    change.op = row.op;
    if (const std::optional<JsonMembers> data = readPayload(change, row.payload.toStdString())) {
        change.data = nlohmann::ordered_json::parse(data->text());
    }
    if (row.baseRow) {
        change.baseRow = parsedBaseRow(*row.baseRow);
        if (change.baseRow && isPackedBase(*change.baseRow)) change.baseRow = unpackedBase(*change.baseRow, change.data);
    }
    return change;
}

QList<PendingChange> SyncQueueDao::pending(Connection& c, int limit) const {
    QList<PendingChange> out;
    const SyncQueueTable& table = m_db->syncQueue();
    c.forEachRow(kPending, {limit}, [&](const RowView& row) { out.append(decodeEntry(table, row)); });
    std::stable_sort(out.begin(), out.end(), [](const PendingChange& a, const PendingChange& b) {
        const int ia = SyncTables::pushIndex(a.table);
        const int ib = SyncTables::pushIndex(b.table);
        if (ia != ib) return ia < ib;
        return a.updatedAt < b.updatedAt;
    });
    return out;
}

QList<PendingChange> SyncQueueDao::pushWindow(Connection& c, const QString& shopId, int window, int attemptLimit,
                                             const QSet<qint64>& passedOver, bool ownerRows,
                                             const QString& authorId) const {
    // Entries are read oldest first until the window is full, so an entry
    // that cannot go now never keeps the ones behind it out. Another user's
    // entry never goes: neither on its own nor as a parent taken along.
    const Whose whose = ownIf(authorId);
    const SyncQueueTable& table = m_db->syncQueue();
    const QString sql = QStringLiteral("SELECT %5 FROM sync_queue q WHERE %3%4q.attempts < ?2 AND %1 AND (%2) "
                                       "ORDER BY q.created_at ASC, q.id ASC")
                            .arg(refusedForGoodExcluded(), ofShopCondition(), ownerRowsCondition(ownerRows),
                                 whoseCondition(whose, 3), windowEntryColumns(table));
    const QString eligibleEntry =
        QStringLiteral("SELECT %4 FROM sync_queue q WHERE %3q.table_name = ?3 AND q.entity_id = ?4 AND q.attempts < ?2 "
                       "AND %1 AND (%2)")
            .arg(refusedForGoodExcluded(), ofShopCondition(), whoseCondition(whose, 5), windowEntryColumns(table));
    const auto windowEntry = [&](const RowView& row) {
        PendingChange change = decodeEntry(table, row);
        change.baseRowUnread = true;
        return change;
    };

    QList<PendingChange> out;
    QSet<QString> taken;
    const auto keyOf = [](const QString& t, const QString& id) { return t + QLatin1Char(':') + id; };
    // Takes the change after its parents; false when a parent is queued but
    // cannot go in this pass (parked, refused for good, passed over), which
    // holds the change back too: the service would take it for an orphan.
    std::function<bool(const PendingChange&)> take = [&](const PendingChange& change) -> bool {
        if (taken.contains(keyOf(change.table, change.id))) return true;
        if (const std::optional<std::pair<QString, QString>> parent = parentOf(change)) {
            const QString parentKey = keyOf(parent->first, parent->second);
            if (!taken.contains(parentKey) && c.scalar(kEntryOfEntity, {parent->first, parent->second})) {
                std::optional<PendingChange> parentChange;
                SqlParams params{shopId, attemptLimit, parent->first, parent->second};
                if (whose != Whose::anyone) params.push_back(authorId);
                c.forEachRow(eligibleEntry, params, [&](const RowView& row) { parentChange = windowEntry(row); });
                if (!parentChange || passedOver.contains(parentChange->queueId) || !take(*parentChange)) return false;
            }
        }
        taken.insert(keyOf(change.table, change.id));
        out.append(change);
        return true;
    };
    Statement statement = c.prepare(sql);
    statement.bind(1, shopId).bind(2, attemptLimit);
    if (whose != Whose::anyone) statement.bind(3, authorId);
    while (out.size() < window && statement.step()) {
        PendingChange change = windowEntry(statement.row());
        if (passedOver.contains(change.queueId)) continue;
        take(change);
    }
    std::stable_sort(out.begin(), out.end(), [](const PendingChange& a, const PendingChange& b) {
        const int ia = SyncTables::pushIndex(a.table);
        const int ib = SyncTables::pushIndex(b.table);
        if (ia != ib) return ia < ib;
        return a.updatedAt < b.updatedAt;
    });
    return out;
}

QList<PendingChange> SyncQueueDao::queued(Connection& c, const QString& shopId, int limit) const {
    QList<PendingChange> out;
    const SyncQueueTable& table = m_db->syncQueue();
    c.forEachRow(QStringLiteral("SELECT q.* FROM sync_queue q WHERE %1 ORDER BY q.created_at ASC, q.id ASC LIMIT ?2")
                     .arg(ofShopCondition()),
                 {shopId, limit}, [&](const RowView& row) { out.append(decodeEntry(table, row)); });
    return out;
}

qint64 SyncQueueDao::pendingCount(Connection& c, const QString& shopId, bool ownerRows,
                                  const QString& authorId) const {
    const Whose whose = ownIf(authorId);
    const std::optional<SqlValue> count = c.scalar(pendingCountSql(ownerRows, whose),
                                                   whose == Whose::anyone ? SqlParams{shopId} : SqlParams{shopId, authorId});
    return count && !count->isNull() ? count->toInteger() : 0;
}

qint64 SyncQueueDao::othersCount(Connection& c, const QString& shopId, const QString& userId) const {
    const std::optional<SqlValue> count = c.scalar(pendingCountSql(true, Whose::others), {shopId, userId});
    return count && !count->isNull() ? count->toInteger() : 0;
}

void SyncQueueDao::setAuthor(Connection& c, const QString& userId, UserRole role) const {
    writeMeta(c, kAuthorIdKey, userId);
    writeMeta(c, kAuthorRoleKey, toName(role));
}

void SyncQueueDao::claimUnattributed(Connection& c, const QString& shopId, const QString& userId,
                                     UserRole role) const {
    const bool owner = role == UserRole::owner;
    c.execute(QStringLiteral("UPDATE sync_queue AS q SET author_id = ?2 WHERE q.author_id IS NULL AND %1(%2)")
                  .arg(ownerRowsCondition(owner), ofShopCondition()),
              {shopId, userId});
    c.execute(QStringLiteral("UPDATE sync_queue SET author_role = ?2 WHERE author_id = ?1 AND author_role IS NULL"),
              {userId, toName(role)});
}

std::vector<SyncQueueRow> SyncQueueDao::failures(Connection& c, const QString& shopId, int limit,
                                                 bool ownerRows, const QString& authorId) const {
    std::vector<SyncQueueRow> rows;
    const Whose whose = ownIf(authorId);
    // The id breaks ties, so a bounded page is the same page on every read.
    const QString sql =
        QStringLiteral("SELECT q.id, q.table_name, q.op, q.entity_id, q.payload, q.created_at, q.attempts, "
                       "ifnull(q.last_error, '%1') AS last_error, q.base_version, q.change_id, q.earlier_change_ids, "
                       "q.held_row, q.base_row FROM sync_queue q WHERE %4%5%2 AND (%3) "
                       "ORDER BY q.attempts DESC, q.id ASC LIMIT ?2")
            .arg(kWaitsForParent, listedFailure(), ofShopCondition(), ownerRowsCondition(ownerRows),
                 whoseCondition(whose, 3));
    c.forEachRow(sql, whose == Whose::anyone ? SqlParams{shopId, limit} : SqlParams{shopId, limit, authorId},
                 [&](const RowView& row) { rows.push_back(m_db->syncQueue().map(row)); });
    return rows;
}

qint64 SyncQueueDao::failureCount(Connection& c, const QString& shopId, bool ownerRows,
                                  const QString& authorId) const {
    const Whose whose = ownIf(authorId);
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM sync_queue q WHERE %3%4%1 AND (%2)")
                            .arg(listedFailure(), ofShopCondition(), ownerRowsCondition(ownerRows),
                                 whoseCondition(whose, 2));
    const std::optional<SqlValue> count =
        c.scalar(sql, whose == Whose::anyone ? SqlParams{shopId} : SqlParams{shopId, authorId});
    return count && !count->isNull() ? count->toInteger() : 0;
}

std::optional<QString> SyncQueueDao::readCursor(Connection& c, const QString& shopId, bool ownerRows) const {
    if (readMeta(c, kCursorShopKey) != shopId) return std::nullopt;
    // Past rows a seller was never given: the owner starts again.
    if (ownerRows && readMeta(c, kCursorRowsKey) == kLedgerRowsOnly) return std::nullopt;
    return readMeta(c, kCursorKey);
}

void SyncQueueDao::writeCursor(Connection& c, const QString& shopId, const std::optional<QString>& cursor,
                               bool ownerRows) const {
    writeMeta(c, kCursorKey, cursor);
    writeMeta(c, kCursorShopKey, shopId);
    writeMeta(c, kCursorRowsKey, ownerRows ? std::nullopt : std::optional(kLedgerRowsOnly));
}

void SyncQueueDao::dropSentOwnerRows(Connection& c, const QString& shopId) const {
    for (const QString& table : SyncTables::ownerOnly()) {
        c.execute(QStringLiteral("DELETE FROM \"%1\" WHERE shop_id = ?1 AND is_synced = 1 AND NOT EXISTS "
                                 "(SELECT 1 FROM sync_queue q WHERE q.table_name = '%1' AND q.entity_id = \"%1\".id)")
                      .arg(table),
                  {shopId});
    }
}

void SyncQueueDao::markSent(Connection& c, const QList<PendingChange>& changes) const {
    for (const PendingChange& change : changes) {
        if (!change.changeId.isEmpty()) c.execute(kMarkSent, {change.queueId, change.changeId});
    }
}

void SyncQueueDao::markAccepted(Connection& c, const QList<PendingChange>& changes) const {
    for (const PendingChange& change : changes) {
        if (c.execute(kDeleteIfUnchanged, {change.queueId, change.payload}) == 0 &&
            c.scalar(kEntryOfEntity, {change.table, change.id}).has_value()) {
            // The row was written again after this snapshot was read: its
            // newer entry stays queued and the row stays unsynced.
            continue;
        }
        if (SyncTables::isPushed(change.table)) {
            c.execute(QStringLiteral("UPDATE \"%1\" SET is_synced = 1 WHERE id = ?1").arg(change.table), {change.id});
        }
        if (change.data.contains(debt_schedule::kKey)) debt_schedule::markSynced(c, change.id);
    }
}

std::optional<PendingChange> SyncQueueDao::queuedEntry(Connection& c, const QString& table, const QString& id) const {
    std::optional<PendingChange> entry;
    const auto& queue = m_db->syncQueue();
    c.forEachRow(kQueuedEntry, {table, id}, [&](const RowView& row) { entry = decodeEntry(queue, row); });
    return entry;
}

namespace {

const QString kStoredEntry = QStringLiteral(
    "SELECT id, op, payload, base_version, base_row, author_id FROM sync_queue WHERE table_name = ?1 AND entity_id = ?2");

std::string storedText(const RowView& row, int index) {
    const QUtf8StringView text = row.utf8(index);
    return std::string(text.data(), std::size_t(text.size()));
}

}  // namespace

std::optional<StoredChange> SyncQueueDao::storedEntry(Connection& c, const QString& table, const QString& id) const {
    std::optional<StoredChange> entry;
    c.forEachRow(kStoredEntry, {table, id}, [&](const RowView& row) {
        StoredChange change;
        change.queueId = row.integer(0);
        // The entry's table and id are the ones asked for (the same text).
        change.table = table;
        change.op = row.text(1);
        change.id = id;
        if (std::optional<JsonMembers> data = readPayload(change, storedText(row, 2))) change.data = *std::move(data);
        if (!row.isNull(3)) change.baseVersion = row.integer(3);
        if (!row.isNull(4)) change.baseRow = JsonMembers::read(storedText(row, 4));
        if (!row.isNull(5)) change.authorId = row.text(5);
        entry = std::move(change);
    });
    return entry;
}

StoredChange SyncQueueDao::stored(Connection& c, const PendingChange& change) {
    StoredChange out;
    static_cast<QueuedChange&>(out) = change;
    out.data = JsonMembers::of(change.data);
    if (change.baseRowUnread) {
        c.forEachRow(QStringLiteral("SELECT base_row, payload FROM sync_queue WHERE id = ?1"), {change.queueId},
                     [&](const RowView& entry) {
                         if (entry.isNull(0)) return;
                         // Packed against the entry's data as stored now, which a
                         // write since this snapshot was read has replaced.
                         if (isPackedBaseText(entry.utf8(0)) && textOf(entry.utf8(1)) != change.payload.toStdString()) {
                             if (const auto base = unpackedStoredBase(entry.utf8(0), entry.utf8(1))) {
                                 out.baseRow = JsonMembers::of(*base);
                                 return;
                             }
                         }
                         out.baseRow = JsonMembers::read(std::string(textOf(entry.utf8(0))));
                     });
    } else if (change.baseRow) {
        out.baseRow = JsonMembers::of(*change.baseRow);
    }
    return out;
}

std::optional<std::string_view> StoredChange::baseValue(std::string_view key) const {
    if (!baseRow) return std::nullopt;
    if (baseRow->size() == 0 || baseRow->key(0) != kBaseAbsent) return baseRow->find(key);
    if (key == kBaseAbsent) return std::nullopt;
    if (const std::optional<std::string_view> own = baseRow->find(key)) return own;
    // The data's keys the base row lacks: most often none.
    const std::string_view absent = baseRow->text(0);
    if (absent != "[]") {
        const nlohmann::json lacked = nlohmann::json::parse(absent, nullptr, false);
        for (auto it = lacked.begin(); lacked.is_array() && it != lacked.end(); ++it) {
            if (it->is_string() && it->get_ref<const std::string&>() == key) return std::nullopt;
        }
    }
    return data.find(key);
}

bool SyncQueueDao::holdsSnapshot(Connection& c, const PendingChange& change) const {
    return c.scalar(kHoldsSnapshot, {change.queueId, change.payload}).has_value();
}

void SyncQueueDao::drop(Connection& c, qint64 queueId) const {
    c.execute(QStringLiteral("DELETE FROM sync_queue WHERE id = ?1"), {queueId});
}

bool SyncQueueDao::refusedForGood(const QString& reason) {
    // As the failures' query reads it: the text before the first colon, none without one.
    const qsizetype colon = reason.indexOf(QLatin1Char(':'));
    if (colon < 0) return false;
    const QString code = reason.left(colon);
    return std::any_of(std::begin(kRefusedForGoodCodes), std::end(kRefusedForGoodCodes),
                       [&](const char* known) { return code == QLatin1String(known); });
}

void SyncQueueDao::settleApplied(Connection& c, const PendingChange& change, qint64 serverVersion) const {
    if (c.execute(kDeleteIfUnchanged, {change.queueId, change.payload}) == 0) {
        // Written again while this snapshot was out: the newer change builds
        // on the one just applied, which is its base row, packed against
        // the newer data.
        std::optional<nlohmann::ordered_json> newer;
        c.forEachRow(QStringLiteral("SELECT payload FROM sync_queue WHERE id = ?1 AND base_version IS NOT NULL"),
                     {change.queueId}, [&](const RowView& entry) { newer = storedData(entry.utf8(0)); });
        if (newer) {
            c.execute(QStringLiteral("UPDATE sync_queue SET base_version = ?2, earlier_change_ids = NULL, "
                                     "held_row = NULL, base_row = ?3 WHERE id = ?1"),
                      {change.queueId, serverVersion, QString::fromStdString(packedBase(change.data, *newer))});
        }
        if (c.scalar(kEntryOfEntity, {change.table, change.id}).has_value()) return;
    }
    if (SyncTables::isPushed(change.table)) {
        c.execute(QStringLiteral("UPDATE \"%1\" SET is_synced = 1, version = ?2 WHERE id = ?1").arg(change.table),
                  {change.id, serverVersion});
    }
    if (change.data.contains(debt_schedule::kKey)) debt_schedule::markSynced(c, change.id);
}

void SyncQueueDao::holdPulledRow(Connection& c, qint64 queueId, const nlohmann::json& data) const {
    c.execute(QStringLiteral("UPDATE sync_queue SET held_row = ?2 WHERE id = ?1"),
              {queueId, QString::fromStdString(data.dump())});
}

std::optional<nlohmann::json> SyncQueueDao::heldRow(Connection& c, qint64 queueId) const {
    const std::optional<SqlValue> held = c.scalar(QStringLiteral("SELECT held_row FROM sync_queue WHERE id = ?1"), {queueId});
    if (!held || held->isNull()) return std::nullopt;
    nlohmann::json data = nlohmann::json::parse(held->toText().toStdString(), nullptr, false);
    if (!data.is_object()) return std::nullopt;
    return data;
}

void SyncQueueDao::recordFailure(Connection& c, const PendingChange& change, const QString& reason) const {
    c.execute(kRecordFailure, {change.queueId, change.attempts + 1, reason, change.payload});
}

qint64 SyncQueueDao::pendingCount(Connection& c) const {
    const std::optional<SqlValue> count = c.scalar(kCount);
    return count && !count->isNull() ? count->toInteger() : 0;
}

std::optional<QString> SyncQueueDao::readMeta(Connection& c, const QString& key) const {
    const std::optional<SqlValue> value = c.scalar(kReadMeta, {key});
    if (!value || value->isNull()) return std::nullopt;
    return value->toText();
}

void SyncQueueDao::writeMeta(Connection& c, const QString& key, const std::optional<QString>& value) const {
    c.execute(kWriteMeta, {key, SqlValue(value), Clock::nowUtc()});
}

QFuture<void> SyncQueueDao::enqueueRow(const QString& entityId, const QString& op, const QString& table) const {
    return m_db->transaction([dao = *this, entityId, op, table](Connection& c) { dao.enqueueRow(c, entityId, op, table); });
}

QFuture<QList<PendingChange>> SyncQueueDao::pending(int limit) const {
    return m_db->read([dao = *this, limit](Connection& c) { return dao.pending(c, limit); });
}

QFuture<void> SyncQueueDao::markAccepted(const QList<PendingChange>& changes) const {
    if (changes.isEmpty()) {
        QPromise<void> done;
        done.start();
        done.finish();
        return done.future();
    }
    return m_db->transaction([dao = *this, changes](Connection& c) { dao.markAccepted(c, changes); });
}

QFuture<void> SyncQueueDao::recordFailure(const PendingChange& change, const QString& reason) const {
    return m_db->transaction([dao = *this, change, reason](Connection& c) { dao.recordFailure(c, change, reason); });
}

void SyncQueueDao::resetFailures(Connection& c) const { c.execute(kResetFailures); }

QString SyncQueueDao::deviceId(Connection& c) const {
    const QString key = QStringLiteral("device_id");
    const std::optional<QString> stored = readMeta(c, key);
    if (stored && !stored->isEmpty()) return *stored;
    const QString made = QStringLiteral("windows-") + newId().left(8);
    writeMeta(c, key, made);
    return made;
}

QFuture<void> SyncQueueDao::resetFailures() const {
    return m_db->transaction([dao = *this](Connection& c) { dao.resetFailures(c); });
}

QFuture<std::vector<SyncQueueRow>> SyncQueueDao::failures() const {
    return m_db->read([db = m_db](Connection& c) {
        std::vector<SyncQueueRow> rows;
        c.forEachRow(kFailures, {}, [&](const RowView& row) { rows.push_back(db->syncQueue().map(row)); });
        return rows;
    });
}

QFuture<qint64> SyncQueueDao::pendingCount() const {
    return m_db->read([dao = *this](Connection& c) { return dao.pendingCount(c); });
}

WatchPtr<qint64> SyncQueueDao::watchPendingCount() const {
    return m_db->watch({QStringLiteral("sync_queue")}, [dao = *this](Connection& c) { return dao.pendingCount(c); });
}

QFuture<std::optional<QString>> SyncQueueDao::readMeta(const QString& key) const {
    return m_db->read([dao = *this, key](Connection& c) { return dao.readMeta(c, key); });
}

QFuture<void> SyncQueueDao::writeMeta(const QString& key, const std::optional<QString>& value) const {
    return m_db->transaction([dao = *this, key, value](Connection& c) { dao.writeMeta(c, key, value); });
}

QFuture<void> SyncQueueDao::resetCursor() const {
    return writeMeta(kCursorKey, std::nullopt);
}

QFuture<std::vector<SyncQueueRow>> SyncQueueDao::failures(const QString& shopId, bool ownerRows,
                                                          const QString& authorId) const {
    return m_db->read([dao = *this, shopId, ownerRows, authorId](Connection& c) {
        return dao.failures(c, shopId, -1, ownerRows, authorId);
    });
}

QFuture<FailurePage> SyncQueueDao::failurePage(const QString& shopId, int limit, bool ownerRows,
                                               const QString& authorId) const {
    return m_db->read([dao = *this, shopId, limit, ownerRows, authorId](Connection& c) {
        return FailurePage{dao.failures(c, shopId, limit, ownerRows, authorId),
                           dao.failureCount(c, shopId, ownerRows, authorId)};
    });
}

WatchPtr<qint64> SyncQueueDao::watchPendingCount(const QString& shopId, bool ownerRows,
                                                 const QString& authorId) const {
    // The shop condition reads the synced tables; only the outbox's changes matter here.
    return m_db->watch({QStringLiteral("sync_queue")}, [dao = *this, shopId, ownerRows, authorId](Connection& c) {
        return dao.pendingCount(c, shopId, ownerRows, authorId);
    });
}

WatchPtr<qint64> SyncQueueDao::watchOthersCount(const QString& shopId, const QString& userId) const {
    return m_db->watch({QStringLiteral("sync_queue")},
                       [dao = *this, shopId, userId](Connection& c) { return dao.othersCount(c, shopId, userId); });
}

}  // namespace borvik
