#include "data/sync/sync_payloads.h"

#include "core/utils/app_date.h"
#include "core/utils/column_bounds.h"
#include "data/local/tables.h"

#include <QHash>

#include <cmath>
#include <limits>
#include <mutex>
#include <span>

namespace borvik {

namespace {

using ordered_json = nlohmann::ordered_json;
using json = nlohmann::json;

std::string utf8(const QString& text) {
    return text.toStdString();
}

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
    const auto it = extra.constFind(table + QLatin1Char('.') + column.sqlName());
    if (it != extra.constEnd()) return *it;
    if (column.defaultSql) {
        QString literal = QString::fromLatin1(column.defaultSql);
        if (literal.startsWith(QLatin1Char('\'')) && literal.endsWith(QLatin1Char('\''))) {
            return literal.mid(1, literal.size() - 2);
        }
        return literal;
    }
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
    if (v.is_number_float()) return QString::number(v.get<double>(), 'g', 17);
    return QString::fromStdString(v.dump());
}

qint64 roundHalfAway(double x) {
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
        return s == "true" || s == "1";
    }
    return false;
}

QDateTime parseInstant(const json& v, const char* what) {
    if (!v.is_string()) {
        throw PulledDataError(std::string("missing time: ") + what);
    }
    const QString text = QString::fromStdString(v.get<std::string>());
    QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!t.isValid()) t = QDateTime::fromString(text, Qt::ISODate);
    if (!t.isValid()) {
        throw PulledDataError(std::string("not an ISO-8601 time: ") + what);
    }
    return t.toUTC();
}

std::optional<QString> dayOf(const json& v) {
    const std::optional<QString> text = asString(v);
    if (!text) return std::nullopt;
    try {
        return dayKey(parseDay(text->left(10)));
    } catch (const DayKeyFormatError& e) {
        throw PulledDataError(e.what());
    }
}

json valueAt(const json& data, const char* key) {
    const auto it = data.find(key);
    return it == data.end() ? json() : *it;
}

}  // namespace

// ---- tables --------------------------------------------------------------------------

const QStringList& SyncTables::pushOrder() {
    static const QStringList order{
        QStringLiteral("customers"),       QStringLiteral("debts"),          QStringLiteral("debt_items"),
        QStringLiteral("debt_installments"), QStringLiteral("payments"),     QStringLiteral("cash_accounts"),
        QStringLiteral("cash_categories"), QStringLiteral("cash_orders"),    QStringLiteral("cash_entries"),
        QStringLiteral("cash_scheduled"),  QStringLiteral("borrowings"),     QStringLiteral("borrowing_repayments"),
        QStringLiteral("personal_items")};
    return order;
}

const QStringList& SyncTables::knownTables() {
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

QString isoInstant(const QDateTime& instant) {
    return instant.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

QString qtyMilliToDecimal(qint64 milli) {
    const qint64 whole = milli / 1000;
    const qint64 rest = std::abs(milli % 1000);
    const QString sign = milli < 0 && whole == 0 ? QStringLiteral("-") : QString();
    return sign + QString::number(whole) + QLatin1Char('.') + QStringLiteral("%1").arg(rest, 3, 10, QLatin1Char('0'));
}

qint64 qtyDecimalToMilli(const json& value) {
    if (value.is_null()) return 0;
    if (value.is_number_integer()) return value.get<qint64>() * 1000;
    if (value.is_number()) return roundHalfAway(value.get<double>() * 1000.0);
    const std::optional<QString> text = asString(value);
    bool ok = false;
    const double x = text ? text->trimmed().toDouble(&ok) : 0.0;
    return ok ? roundHalfAway(x * 1000.0) : 0;
}

nlohmann::ordered_json pushPayload(const QString& table, const RowView& row) {
    if (!SyncTables::isPushed(table)) throw SyncTableError(table);
    const TableInfo* info = tableInfo(table);
    if (!info) throw SyncTableError(table);
    const bool isDebts = table == QLatin1String("debts");

    ordered_json data = ordered_json::object();
    for (const ColumnInfo& column : info->columns()) {
        const QString name = column.sqlName();
        if (isSyncedColumn(name)) continue;
        if (isDebts && (name == QLatin1String("remaining") || name == QLatin1String("number"))) continue;
        const int index = row.requireIndex(name);
        if (name == QLatin1String("qty_milli")) {
            data["qty"] = utf8(qtyMilliToDecimal(row.integer(index)));
            continue;
        }
        if (table == QLatin1String("customers") && name == QLatin1String("tags")) {
            // Text that is not JSON fails the push, and with it the write.
            ordered_json tags = ordered_json::array();
            const QString text = row.isNull(index) ? QString() : row.text(index);
            if (!text.isEmpty() && text != QLatin1String("[]")) {
                const json parsed = json::parse(utf8(text));
                if (parsed.is_array()) {
                    for (const json& element : parsed) {
                        tags.push_back(element.is_string() ? element.get<std::string>() : element.dump());
                    }
                }
            }
            data["tags"] = std::move(tags);
            continue;
        }
        const std::string key = utf8(name);
        if (row.isNull(index)) {
            data[key] = nullptr;
            continue;
        }
        switch (column.kind) {
        case ColumnKind::Text: data[key] = utf8(row.text(index)); break;
        case ColumnKind::Integer: data[key] = row.integer(index); break;
        case ColumnKind::Boolean: data[key] = row.integer(index) != 0; break;
        case ColumnKind::Instant: data[key] = utf8(isoInstant(instantFromSeconds(row.integer(index)))); break;
        }
    }
    return data;
}

// ---- pull -------------------------------------------------------------------------------

std::optional<PulledRow> pulledRow(const QString& table, const json& data) {
    if (!SyncTables::isKnown(table) || !data.is_object()) return std::nullopt;
    const TableInfo* info = tableInfo(table);
    if (!info) return std::nullopt;
    const std::optional<QString> id = asString(valueAt(data, "id"));
    const std::optional<QString> shopId = asString(valueAt(data, "shop_id"));
    if (!id || !shopId) return std::nullopt;

    PulledRow out;
    out.table = table;
    int index = -1;
    for (const ColumnInfo& column : info->columns()) {
        ++index;
        const QString name = column.sqlName();
        const std::string key = utf8(name);
        SqlValue value;
        if (name == QLatin1String("id")) {
            value = *id;
        } else if (name == QLatin1String("shop_id")) {
            value = *shopId;
        } else if (name == QLatin1String("created_at") || name == QLatin1String("updated_at")) {
            value = parseInstant(valueAt(data, key.c_str()), key.c_str());
        } else if (name == QLatin1String("deleted_at")) {
            const json v = valueAt(data, "deleted_at");
            if (!v.is_null()) value = parseInstant(v, "deleted_at");
        } else if (name == QLatin1String("version")) {
            value = asInt(valueAt(data, "version"));
        } else if (name == QLatin1String("is_synced")) {
            value = true;
        } else if (name == QLatin1String("tags")) {
            const json v = valueAt(data, "tags");
            value = v.is_null() ? QStringLiteral("[]") : QString::fromStdString(v.dump());
        } else if (name == QLatin1String("qty_milli")) {
            value = qtyDecimalToMilli(valueAt(data, "qty"));
        } else if (isDayColumn(name)) {
            const std::optional<QString> day = dayOf(valueAt(data, key.c_str()));
            if (!day && !column.nullable) {
                throw PulledDataError("missing day: " + key);
            }
            value = day;
        } else {
            const json v = valueAt(data, key.c_str());
            switch (column.kind) {
            case ColumnKind::Text: {
                const std::optional<QString> text = asString(v);
                value = text ? SqlValue(*text) : SqlValue(pullDefault(table, column));
                break;
            }
            case ColumnKind::Integer:
                if (!(column.nullable && v.is_null())) value = asInt(v);
                break;
            case ColumnKind::Boolean: value = asBool(v); break;
            case ColumnKind::Instant: value = parseInstant(v, key.c_str()); break;
            }
        }
        // What the service would refuse from a device is not stored from it
        // either: a sum of such amounts is no longer a number of tiyin.
        if (const auto bound = info->integerBound(index);
            bound && !value.isNull() && !bounds::inBounds(*bound, value.toInteger())) {
            throw PulledDataError("out of range: " + key);
        }
        out.columns << name;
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
        if (columns.at(i) != QLatin1String("id")) assignments << q + QStringLiteral(" = excluded.") + q;
    }
    return QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3) ON CONFLICT (\"id\") DO UPDATE SET %4")
        .arg(table, quoted.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")),
             assignments.join(QStringLiteral(", ")));
}

// The statement for a row of every column, made once per table: a pulled
// page writes hundreds of rows of the same few tables.
const QString& fullRowUpsert(const TableInfo& info, const PulledRow& row) {
    static std::mutex lock;
    static QHash<const TableInfo*, QString> made;
    std::lock_guard guard(lock);
    auto found = made.constFind(&info);
    if (found == made.constEnd()) found = made.insert(&info, upsertStatement(row.table, row.columns));
    return *found;
}

}  // namespace

void upsertPulledRow(Connection& connection, const PulledRow& row) {
    const TableInfo* info = tableInfo(row.table);
    if (!info || !SyncTables::isKnown(row.table)) throw SyncTableError(row.table);
    const std::span<const ColumnInfo> all = info->columns();
    const bool everyColumn = setsEveryColumn(row, all);

    std::vector<ValidationFailure> failures;
    for (qsizetype i = 0; i < row.columns.size(); ++i) {
        const ColumnInfo* column = everyColumn ? &all[size_t(i)] : info->column(row.columns.at(i));
        if (!column) throw SyncTableError(row.table);
        const SqlValue& value = row.values[size_t(i)];
        if (value.isNull()) {
            if (!column->nullable) failures.push_back({column->fieldName(), ValidationFailure::Kind::NotNullable});
            continue;
        }
        if (column->kind != ColumnKind::Text) continue;
        const qsizetype length = value.toText().size();
        if (column->minLength >= 0 && length < column->minLength) {
            failures.push_back({column->fieldName(), ValidationFailure::Kind::AtLeast, column->minLength});
        } else if (column->maxLength >= 0 && length > column->maxLength) {
            failures.push_back({column->fieldName(), ValidationFailure::Kind::AtMost, column->maxLength});
        }
    }
    if (!failures.empty()) throw InvalidDataException(QStringLiteral("PulledRow(%1)").arg(row.table), failures);

    if (everyColumn) {
        connection.execute(fullRowUpsert(*info, row), row.values);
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
    static const QStringList names{QStringLiteral("debt_date"),     QStringLiteral("due_date"),
                                   QStringLiteral("payment_date"),  QStringLiteral("started_at"),
                                   QStringLiteral("borrowed_date"), QStringLiteral("paid_date"),
                                   QStringLiteral("item_date")};
    return names.contains(column);
}

bool isMoneyColumn(const QString& table, const QString& column) {
    const TableInfo* info = tableInfo(table);
    const ColumnInfo* declared = info ? info->column(column) : nullptr;
    if (!declared || !declared->holds) return false;
    return *declared->holds == bounds::IntegerKind::money || *declared->holds == bounds::IntegerKind::balance;
}

}  // namespace borvik
