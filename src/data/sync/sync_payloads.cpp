/*
 * Translates between stored rows and the JSON exchanged with the service. Going out, pushPayload
 * walks a table's columns and encodes them with wireCell. Coming in, pulledRow follows a per-table
 * plan that settles how each column is read, and upsertPulledRow checks the result against the
 * schema before writing it. wireValue encodes a pulled field through the same wireCell, so both
 * directions give one form for a value. Unreadable times and days stop a row with PulledDataError,
 * whereas unreadable numbers become zero.
 */
#include "data/sync/sync_payloads.h"

#include "core/utils/app_date.h"
#include "core/utils/column_bounds.h"
#include "data/local/tables.h"

#include <QHash>

#include <cmath>
#include <limits>
#include <span>

namespace borvik {

namespace {

using ordered_json = nlohmann::ordered_json;
using json = nlohmann::json;

std::string utf8(const QString& text) {
    return text.toStdString();
}

// Looks the table up by its SQL name and gives null for an unknown one, which callers have to
// test.
const TableInfo* tableInfo(const QString& table) {
    for (const TableInfo* info : tables().all) {
        if (info->actualTableName() == table) return info;
    }
    return nullptr;
}

// Pulled text defaults that the schema does not carry as SQL defaults.
std::optional<QString> pullDefault(const QString& table, const ColumnInfo& column) {
    static const QHash<QString, QString> extra{
        {QStringLiteral("personal_items.kind"), QStringLiteral("plan")},
        {QStringLiteral("cash_categories.direction"), QStringLiteral("out")},
        {QStringLiteral("cash_entries.direction"), QStringLiteral("out")},
    };
    // The list above is asked first, so an entry there wins over a default declared in the schema.
    const auto it = extra.constFind(table + QLatin1Char('.') + column.sqlName());
    if (it != extra.constEnd()) return *it;
    if (column.defaultSql) {
        QString literal = QString::fromLatin1(column.defaultSql);
        // A text default is declared as an SQL literal, quotes included: 'out' has five
        // characters, and the three between the quotes are returned.
        if (literal.startsWith(QLatin1Char('\'')) && literal.endsWith(QLatin1Char('\''))) {
            return literal.mid(1, literal.size() - 2);
        }
        return literal;
    }
    // A required column without a default still gets a fallback, the empty string. A nullable one
    // gets none.
    if (!column.nullable) return QString();
    return std::nullopt;
}

// ---- readers of pulled values ----

std::optional<QString> asString(const json& v) {
    if (v.is_null()) return std::nullopt;
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    if (v.is_boolean()) return v.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    if (v.is_number_integer()) return QString::number(v.get<qint64>());
    if (v.is_number_unsigned()) return QString::number(v.get<quint64>());
    // Seventeen significant digits are enough for a double to be read back unchanged.
    if (v.is_number_float()) return QString::number(v.get<double>(), 'g', 17);
    // Arrays and objects are kept as their JSON text.
    return QString::fromStdString(v.dump());
}

qint64 roundHalfAway(double x) {
    // The limit lies a little under 2^63, about 9.22e18, so llround is not handed a value that a
    // qint64 cannot hold. NaN and the infinities become 0 as well. Halves move away from zero: 2.5
    // gives 3 and -2.5 gives -3.
    if (!std::isfinite(x) || std::fabs(x) >= 9.2e18) return 0;
    return qint64(std::llround(x));
}

qint64 asInt(const json& v) {
    if (v.is_number_integer()) return v.get<qint64>();
    if (v.is_number_unsigned()) {
        const quint64 u = v.get<quint64>();
        return u > quint64(std::numeric_limits<qint64>::max()) ? 0 : qint64(u);
    }
    if (v.is_number_float()) return roundHalfAway(v.get<double>());
    if (v.is_string()) {
        bool ok = false;
        // The whole text has to be an integer: "12" gives 12, but "12.5" fails to parse and gives
        // 0.
        const qint64 n = QString::fromStdString(v.get<std::string>()).toLongLong(&ok);
        return ok ? n : 0;
    }
    return 0;
}

bool asBool(const json& v) {
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number()) return v.get<double>() != 0;
    if (v.is_string()) {
        const std::string s = v.get<std::string>();
        // The match is exact, so "TRUE" and "yes" both read as false.
        return s == "true" || s == "1";
    }
    return false;
}

QDateTime parseInstant(const json& v, const char* what) {
    if (!v.is_string()) {
        throw PulledDataError(std::string("missing time: ") + what);
    }
    const std::string& raw = v.get_ref<const std::string&>();
    // The service's fixed form is read by hand first. Text of another shape, such as one with an
    // offset or without milliseconds, goes on to Qt's ISO readers.
    if (std::optional<QDateTime> t = wireInstant(raw)) return *std::move(t);
    const QString text = QString::fromStdString(raw);
    QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!t.isValid()) t = QDateTime::fromString(text, Qt::ISODate);
    if (!t.isValid()) {
        throw PulledDataError(std::string("not an ISO-8601 time: ") + what);
    }
    // An offset is folded into UTC here: 10:00:00+05:00 becomes 05:00:00. Qt takes a time without
    // any offset as local time.
    return t.toUTC();
}

// A day key already in its stored form ("YYYY-MM-DD", a real day) is its
// own key; anything else goes through the calendar's reading.
std::optional<QString> dayOf(const json& v) {
    if (v.is_string()) {
        const std::string& raw = v.get_ref<const std::string&>();
        // Just the first ten characters count, so "2024-03-05T18:00:00.000Z" gives "2024-03-05"
        // with no shift between time zones. The length is tested first because the indexes below
        // reach up to 9.
        if (raw.size() >= 10 && raw[4] == '-' && raw[7] == '-') {
            int year = 0, month = 0, day = 0;
            bool plain = true;
            for (int i : {0, 1, 2, 3, 5, 6, 8, 9}) plain = plain && raw[size_t(i)] >= '0' && raw[size_t(i)] <= '9';
            if (plain) {
                const auto at = [&raw](int i) { return raw[size_t(i)] - '0'; };
                year = at(0) * 1000 + at(1) * 100 + at(2) * 10 + at(3);
                month = at(5) * 10 + at(6);
                day = at(8) * 10 + at(9);
                // Digits in the right places can still name no real day: "2024-02-30" fails here
                // and goes on to parseDay.
                if (QDate::isValid(year, month, day)) return QString::fromLatin1(raw.data(), 10);
            }
        }
    }
    const std::optional<QString> text = asString(v);
    if (!text) return std::nullopt;
    try {
        return dayKey(parseDay(text->left(10)));
    } catch (const DayKeyFormatError& e) {
        // The calendar's error is turned into PulledDataError, the type pulledRow uses for its
        // other bad values.
        throw PulledDataError(e.what());
    }
}

const json& valueAt(const json& data, const std::string& key) {
    // An absent key and an explicit null look alike to the readers, since both arrive as a JSON
    // null. The result is a reference, either to this static or into data, so it must not be kept
    // longer than data lives.
    static const json missing;
    const auto it = data.find(key);
    return it == data.end() ? missing : *it;
}

// How a pulled value becomes a column's value, settled once per column.
enum class PullRole { Id, ShopId, Stamp, DeletedAt, Version, Synced, Tags, Qty, Day, Plain };

// The column pointer leads into the table's own column list, which has to outlive the plan. The
// key is the column's name, though a quantity is read from "qty" instead.
struct PullColumn {
    const ColumnInfo* column;
    std::string key;
    PullRole role;
    std::optional<bounds::IntegerKind> bound;
    std::optional<QString> textDefault;  // for a text column the pull leaves out
};

// A synced table as a pull writes it: every column in the table's order,
// and the statement that inserts or replaces such a row.
struct PullPlan {
    const TableInfo* info = nullptr;
    QString table;
    QStringList columns;
    std::vector<PullColumn> steps;
    QString upsert;
};

// Declared early because makePullPlan needs it. The body stands in the second unnamed namespace
// below, which is the same namespace within one source file.
QString upsertStatement(const QString& table, const QStringList& columns);

PullPlan makePullPlan(const TableInfo& info) {
    PullPlan plan;
    plan.info = &info;
    plan.table = info.actualTableName();
    int index = -1;
    for (const ColumnInfo& column : info.columns()) {
        ++index;
        const QString name = column.sqlName();
        // Names are tried before the column's kind. A column that no name claims stays Plain, and
        // pulledRow then reads it by its kind.
        PullRole role = PullRole::Plain;
        if (name == QLatin1String("id")) role = PullRole::Id;
        else if (name == QLatin1String("shop_id")) role = PullRole::ShopId;
        else if (name == QLatin1String("created_at") || name == QLatin1String("updated_at")) role = PullRole::Stamp;
        else if (name == QLatin1String("deleted_at")) role = PullRole::DeletedAt;
        else if (name == QLatin1String("version")) role = PullRole::Version;
        else if (name == QLatin1String("is_synced")) role = PullRole::Synced;
        else if (name == QLatin1String("tags")) role = PullRole::Tags;
        else if (name == QLatin1String("qty_milli")) role = PullRole::Qty;
        else if (isDayColumn(name)) role = PullRole::Day;
        std::optional<QString> textDefault;
        // Days, tags and ids settle a missing value by rules of their own in pulledRow, so a
        // fallback is looked up for plain text alone.
        if (role == PullRole::Plain && column.kind == ColumnKind::Text) textDefault = pullDefault(plan.table, column);
        // The bound is asked for by position, so index has to advance once for each column,
        // starting at 0.
        plan.steps.push_back({&column, utf8(name), role, info.integerBound(index), std::move(textDefault)});
        plan.columns << name;
    }
    plan.upsert = upsertStatement(plan.table, plan.columns);
    return plan;
}

// One plan for each synced table, made on first use and read without a lock.
const PullPlan* pullPlan(const QString& table) {
    // C++ runs this initialiser once even when several threads arrive together. The vector is not
    // changed afterwards, so the pointers handed out below stay valid.
    static const std::vector<PullPlan> plans = [] {
        std::vector<PullPlan> made;
        for (const QString& name : SyncTables::knownTables()) {
            // A known name without a table description gets no plan, and pullPlan then answers
            // null for it.
            if (const TableInfo* info = tableInfo(name)) made.push_back(makePullPlan(*info));
        }
        return made;
    }();
    for (const PullPlan& plan : plans) {
        if (plan.table == table) return &plan;
    }
    return nullptr;
}

}  // namespace

// ---- tables --------------------------------------------------------------------------

const QStringList& SyncTables::pushOrder() {
    // A name's place is its rank in pushIndex, from 0 for customers to 12 for personal_items, so
    // inserting a name shifts those after it. Borrowings come ahead of borrowing_repayments, whose
    // rows carry a borrowing_id.
    static const QStringList order{
        QStringLiteral("customers"),       QStringLiteral("debts"),          QStringLiteral("debt_items"),
        QStringLiteral("debt_installments"), QStringLiteral("payments"),     QStringLiteral("cash_accounts"),
        QStringLiteral("cash_categories"), QStringLiteral("cash_orders"),    QStringLiteral("cash_entries"),
        QStringLiteral("cash_scheduled"),  QStringLiteral("borrowings"),     QStringLiteral("borrowing_repayments"),
        QStringLiteral("personal_items")};
    return order;
}

const QStringList& SyncTables::knownTables() {
    // Allocations are pulled but not pushed: isKnown accepts the table, isPushed does not, and
    // pushPayload throws for it.
    static const QStringList known = pushOrder() + QStringList{QStringLiteral("payment_allocations")};
    return known;
}

bool SyncTables::isKnown(const QString& table) {
    return knownTables().contains(table);
}

bool SyncTables::isPushed(const QString& table) {
    return pushOrder().contains(table);
}

int SyncTables::pushIndex(const QString& table) {
    // A table outside the push order gives -1, so the result needs a test before it is used as a
    // position.
    return int(pushOrder().indexOf(table));
}

const QStringList& SyncTables::ownerOnly() {
    static const QStringList tables{
        QStringLiteral("cash_accounts"), QStringLiteral("cash_categories"), QStringLiteral("cash_orders"),
        QStringLiteral("cash_entries"),  QStringLiteral("cash_scheduled"),  QStringLiteral("borrowings"),
        QStringLiteral("borrowing_repayments"), QStringLiteral("personal_items")};
    return tables;
}

bool SyncTables::isOwnerOnly(const QString& table) {
    return ownerOnly().contains(table);
}

SyncTableError::SyncTableError(const QString& table)
    : std::invalid_argument(utf8(QStringLiteral("Bu jadvalni yuborib bo'lmaydi: ") + table)) {}

// ---- push ------------------------------------------------------------------------------

std::optional<QDateTime> wireInstant(std::string_view text) {
    // The length is compared first, so the fixed positions after it are known to exist. The shape
    // is exactly that of "2024-03-05T07:08:09.120Z".
    if (text.size() != 24 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' || text[19] != '.' || text[23] != 'Z') {
        return std::nullopt;
    }
    int fields[7] = {};
    // Each pair of start and width cuts out one number. The example "2024-03-05T07:08:09.120Z"
    // fills the fields with 2024, 3, 5, 7, 8, 9 and 120.
    static constexpr int starts[7] = {0, 5, 8, 11, 14, 17, 20};
    static constexpr int widths[7] = {4, 2, 2, 2, 2, 2, 3};
    for (int f = 0; f < 7; ++f) {
        for (int i = starts[f]; i < starts[f] + widths[f]; ++i) {
            const char ch = text[size_t(i)];
            if (ch < '0' || ch > '9') return std::nullopt;
            fields[f] = fields[f] * 10 + (ch - '0');
        }
    }
    const QDate day(fields[0], fields[1], fields[2]);
    const QTime time(fields[3], fields[4], fields[5], fields[6]);
    // Digits alone do not make a time: month 13 or minute 75 passes the loop and is turned away
    // here.
    if (fields[0] == 0 || !day.isValid() || !time.isValid()) return std::nullopt;
    return QDateTime(day, time, Qt::UTC);
}

QString isoInstant(const QDateTime& instant) {
    // For four-digit years this is the 24-character form that wireInstant reads, with milliseconds
    // written even when they are zero.
    return instant.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

QString qtyMilliToDecimal(qint64 milli) {
    const qint64 whole = milli / 1000;
    const qint64 rest = std::abs(milli % 1000);
    // Division cuts toward zero, so -500 has a whole part of 0 and would lose its sign: the minus
    // is added to give "-0.500". For -1500 the whole part is already -1, and the result is
    // "-1.500".
    const QString sign = milli < 0 && whole == 0 ? QStringLiteral("-") : QString();
    return sign + QString::number(whole) + QLatin1Char('.') + QStringLiteral("%1").arg(rest, 3, 10, QLatin1Char('0'));
}

qint64 qtyDecimalToMilli(const json& value) {
    if (value.is_null()) return 0;
    if (value.is_number_integer()) return value.get<qint64>() * 1000;
    // Rounding matters because a decimal fraction is rarely exact in a double: 1.005 times 1000
    // lands just under 1005, and cutting it off would give 1004.
    if (value.is_number()) return roundHalfAway(value.get<double>() * 1000.0);
    const std::optional<QString> text = asString(value);
    bool ok = false;
    const double x = text ? text->trimmed().toDouble(&ok) : 0.0;
    // Text such as "1.500" is read as 1.5 and becomes 1500. Text that is no number counts as 0.
    return ok ? roundHalfAway(x * 1000.0) : 0;
}

namespace {

// A stored cell as the wire carries it: a row read from the file and a
// pulled row about to be written give a column the same value.
struct StoredCell {
    // Both cell types hold references, so a cell is made for one wireCell call and must not
    // outlive the row or value behind it.
    const RowView& row;
    int index;
    bool isNull() const { return row.isNull(index); }
    qint64 integer() const { return row.integer(index); }
    QString text() const { return row.text(index); }
};
struct HeldCell {
    const SqlValue& value;
    bool isNull() const { return value.isNull(); }
    qint64 integer() const { return value.toInteger(); }
    QString text() const { return value.toText(); }
};

// The wire's name of a column, for the columns a pushed row carries: none
// for the synced mark and a debt's remaining and number, which it leaves out.
std::optional<std::string> wireKey(bool isDebts, const QString& name) {
    if (name == QLatin1String("is_synced")) return std::nullopt;
    if (isDebts && (name == QLatin1String("remaining") || name == QLatin1String("number"))) return std::nullopt;
    if (name == QLatin1String("qty_milli")) return std::string("qty");
    return utf8(name);
}

// One column's value on the wire. Days stay day keys, booleans become
// true/false, tags an array of strings, qty_milli "qty" as "1.500".
template <class Json, class Cell>
Json wireCell(const QString& table, const ColumnInfo& column, const Cell& cell) {
    const QString name = column.sqlName();
    // Quantity and tags are picked out by name before the switch, whose integer branch would send
    // 1500 where the wire carries "1.500".
    if (name == QLatin1String("qty_milli")) return Json(utf8(qtyMilliToDecimal(cell.integer())));
    if (table == QLatin1String("customers") && name == QLatin1String("tags")) {
        // Text that is not JSON fails the push, and with it the write.
        Json tags = Json::array();
        // A NULL cell is treated like an empty text and leaves as an empty array, which is why
        // tags are dealt with before the general null test.
        const QString text = cell.isNull() ? QString() : cell.text();
        if (!text.isEmpty() && text != QLatin1String("[]")) {
            const json parsed = json::parse(utf8(text));
            if (parsed.is_array()) {
                for (const json& element : parsed) {
                    // The wire's tags are all strings, so the stored array ["a", 5] is sent as
                    // ["a", "5"]. Stored JSON that is not an array leaves the result empty.
                    tags.push_back(element.is_string() ? element.get<std::string>() : element.dump());
                }
            }
        }
        return tags;
    }
    if (cell.isNull()) return Json(nullptr);
    switch (column.kind) {
    case ColumnKind::Text: return Json(utf8(cell.text()));
    case ColumnKind::Integer: return Json(cell.integer());
    case ColumnKind::Boolean: return Json(cell.integer() != 0);
    // The cell holds whole seconds, so a pushed instant ends in .000Z.
    case ColumnKind::Instant: return Json(utf8(isoInstant(instantFromSeconds(cell.integer()))));
    }
    return Json(nullptr);
}

}  // namespace

nlohmann::ordered_json pushPayload(const QString& table, const RowView& row) {
    if (!SyncTables::isPushed(table)) throw SyncTableError(table);
    const TableInfo* info = tableInfo(table);
    if (!info) throw SyncTableError(table);
    const bool isDebts = table == QLatin1String("debts");

    ordered_json data = ordered_json::object();
    for (const ColumnInfo& column : info->columns()) {
        const QString name = column.sqlName();
        // The id, shop, times, version and synced mark are left out of the payload. wireValue has
        // no such skip, so it can still answer for a field like updated_at.
        if (isSyncedColumn(name)) continue;
        const std::optional<std::string> key = wireKey(isDebts, name);
        if (!key) continue;
        // The cell is found by name, so the query may list its columns in another order than the
        // table does.
        data[*key] = wireCell<ordered_json>(table, column, StoredCell{row, row.requireIndex(name)});
    }
    return data;
}

std::optional<json> wireValue(const PulledRow& row, const std::string& field) {
    const TableInfo* info = tableInfo(row.table);
    if (!info) return std::nullopt;
    if (field == "qty_milli") return std::nullopt;  // carried as "qty"
    const QString name = field == "qty" ? QStringLiteral("qty_milli") : QString::fromStdString(field);
    const qsizetype index = row.columns.indexOf(name);
    // Nullopt means that the row lacks the column or the wire does not carry it. A column that is
    // held but NULL gives a JSON null instead, and callers can tell the two apart.
    if (index < 0 || !wireKey(row.table == QLatin1String("debts"), name)) return std::nullopt;
    const ColumnInfo* column = info->column(name);
    if (!column) return std::nullopt;
    return wireCell<json>(row.table, *column, HeldCell{row.values[size_t(index)]});
}

// ---- pull -------------------------------------------------------------------------------

std::optional<PulledRow> pulledRow(const QString& table, const json& data) {
    if (!data.is_object()) return std::nullopt;
    const PullPlan* plan = pullPlan(table);
    if (!plan) return std::nullopt;
    const std::optional<QString> id = asString(valueAt(data, "id"));
    const std::optional<QString> shopId = asString(valueAt(data, "shop_id"));
    // A row without an id or a shop is declined quietly with nullopt. Once both are there, a bad
    // time, day or range throws instead.
    if (!id || !shopId) return std::nullopt;

    PulledRow out;
    out.table = table;
    out.columns = plan->columns;
    out.values.reserve(plan->steps.size());
    // The steps run in the order of plan->columns, so the value at each index belongs to the
    // column at that index. The upsert binds its parameters by the same order.
    for (const PullColumn& step : plan->steps) {
        const ColumnInfo& column = *step.column;
        const std::string& key = step.key;
        // Starts out null and stays so where a branch assigns nothing, as for a missing deleted_at
        // or a null in a nullable integer column.
        SqlValue value;
        switch (step.role) {
        case PullRole::Id: value = *id; break;
        case PullRole::ShopId: value = *shopId; break;
        case PullRole::Stamp: value = parseInstant(valueAt(data, key), key.c_str()); break;
        case PullRole::DeletedAt: {
            const json& v = valueAt(data, key);
            if (!v.is_null()) value = parseInstant(v, "deleted_at");
            break;
        }
        case PullRole::Version: value = asInt(valueAt(data, key)); break;
        // What comes from the service counts as synced, whatever the JSON says about it.
        case PullRole::Synced: value = true; break;
        case PullRole::Tags: {
            const json& v = valueAt(data, key);
            // Tags are stored as JSON text, the form that wireCell parses again when the row is
            // pushed.
            value = v.is_null() ? QStringLiteral("[]") : QString::fromStdString(v.dump());
            break;
        }
        case PullRole::Qty: value = qtyDecimalToMilli(valueAt(data, "qty")); break;
        case PullRole::Day: {
            const std::optional<QString> day = dayOf(valueAt(data, key));
            if (!day && !column.nullable) {
                throw PulledDataError("missing day: " + key);
            }
            value = day;
            break;
        }
        case PullRole::Plain: {
            const json& v = valueAt(data, key);
            switch (column.kind) {
            case ColumnKind::Text: {
                const std::optional<QString> text = asString(v);
                value = text ? SqlValue(*text) : SqlValue(step.textDefault);
                break;
            }
            case ColumnKind::Integer:
                // A null stays NULL only in a nullable column. In a required one it passes through
                // asInt and becomes 0.
                if (!(column.nullable && v.is_null())) value = asInt(v);
                break;
            case ColumnKind::Boolean: value = asBool(v); break;
            case ColumnKind::Instant: value = parseInstant(v, key.c_str()); break;
            }
            break;
        }
        }
        // What the service would refuse from a device is not stored from it
        // either: a sum of such amounts is no longer a number of tiyin.
        if (step.bound && !value.isNull() && !bounds::inBounds(*step.bound, value.toInteger())) {
            throw PulledDataError("out of range: " + key);
        }
        out.values.push_back(std::move(value));
    }
    return out;
}

namespace {

// Whether the row sets every column of the table, in the table's order (as
// pulledRow makes it).
bool setsEveryColumn(const PulledRow& row, std::span<const ColumnInfo> columns) {
    if (size_t(row.columns.size()) != columns.size()) return false;
    for (size_t i = 0; i < columns.size(); ++i) {
        // The order matters as much as the names, because upsertPulledRow then pairs columns and
        // values by position.
        if (row.columns.at(qsizetype(i)) != QLatin1String(columns[i].name)) return false;
    }
    return true;
}

QString upsertStatement(const QString& table, const QStringList& columns) {
    QStringList quoted;
    QStringList marks;
    QStringList assignments;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const QString q = QLatin1Char('"') + columns.at(i) + QLatin1Char('"');
        quoted << q;
        marks << QStringLiteral("?%1").arg(i + 1);
        // The id is what the conflict is found by, so it is not assigned again. For columns id and
        // name the statement ends in DO UPDATE SET "name" = excluded."name".
        if (columns.at(i) != QLatin1String("id")) assignments << q + QStringLiteral(" = excluded.") + q;
    }
    return QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3) ON CONFLICT (\"id\") DO UPDATE SET %4")
        .arg(table, quoted.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")),
             assignments.join(QStringLiteral(", ")));
}

}  // namespace

void upsertPulledRow(Connection& connection, const PulledRow& row) {
    const PullPlan* plan = pullPlan(row.table);
    if (!plan) throw SyncTableError(row.table);
    const TableInfo* info = plan->info;
    const std::span<const ColumnInfo> all = info->columns();
    // A row as pulledRow made it shares the plan's column list.
    const bool everyColumn = row.columns.isSharedWith(plan->columns) || setsEveryColumn(row, all);

    // Failures are gathered over the whole row before anything is thrown, so the exception names
    // each offending column and nothing has been written by then.
    std::vector<ValidationFailure> failures;
    for (qsizetype i = 0; i < row.columns.size(); ++i) {
        const ColumnInfo* column = everyColumn ? &all[size_t(i)] : info->column(row.columns.at(i));
        // A partial row's column names become part of the SQL text below, so a name the table does
        // not declare is refused first.
        if (!column) throw SyncTableError(row.table);
        const SqlValue& value = row.values[size_t(i)];
        if (value.isNull()) {
            if (!column->nullable) failures.push_back({column->fieldName(), ValidationFailure::Kind::NotNullable});
            continue;
        }
        if (column->kind != ColumnKind::Text) continue;
        // The length is counted in UTF-16 units, so an emoji usually counts as two or more. A
        // negative limit means that there is none.
        const qsizetype length = value.toText().size();
        if (column->minLength >= 0 && length < column->minLength) {
            failures.push_back({column->fieldName(), ValidationFailure::Kind::AtLeast, column->minLength});
        } else if (column->maxLength >= 0 && length > column->maxLength) {
            failures.push_back({column->fieldName(), ValidationFailure::Kind::AtMost, column->maxLength});
        }
    }
    if (!failures.empty()) throw InvalidDataException(QStringLiteral("PulledRow(%1)").arg(row.table), failures);

    // A full row reuses the statement made with the plan. A partial one gets its own, which on a
    // conflict leaves the columns it does not name as they were.
    if (everyColumn) {
        connection.execute(plan->upsert, row.values);
    } else {
        connection.execute(upsertStatement(row.table, row.columns), row.values);
    }
}

bool isSyncedColumn(const QString& column) {
    static const QStringList names{QStringLiteral("id"),         QStringLiteral("shop_id"),
                                   QStringLiteral("created_at"), QStringLiteral("updated_at"),
                                   QStringLiteral("deleted_at"), QStringLiteral("version"),
                                   QStringLiteral("is_synced")};
    return names.contains(column);
}

bool isDayColumn(const QString& column) {
    // The name started_at looks like a time, yet it is read and stored as a day key because it
    // stands in this list.
    static const QStringList names{QStringLiteral("debt_date"),     QStringLiteral("due_date"),
                                   QStringLiteral("payment_date"),  QStringLiteral("started_at"),
                                   QStringLiteral("borrowed_date"), QStringLiteral("paid_date"),
                                   QStringLiteral("item_date")};
    return names.contains(column);
}

bool isMoneyColumn(const QString& table, const QString& column) {
    const TableInfo* info = tableInfo(table);
    const ColumnInfo* declared = info ? info->column(column) : nullptr;
    // An unknown table, an unknown column and a column with no declared integer kind all answer
    // false rather than throw.
    if (!declared || !declared->holds) return false;
    return *declared->holds == bounds::IntegerKind::money || *declared->holds == bounds::IntegerKind::balance;
}

}  // namespace borvik
