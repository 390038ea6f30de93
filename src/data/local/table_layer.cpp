/*
 * Builds the SQL text for typed tables and holds the parts of the table layer that need no row
 * type: column definitions, conditions, failure messages, and the JSON, text and hash of single
 * field values. The table templates validate a companion first, then ask for a statement text by
 * its set of columns, and bind values by position, so names and values must keep the same column
 * order. Write texts are cached per table description and shared between threads; the cache is the
 * one state here that changes after construction.
 */
#include "data/local/table_layer.h"

#include "core/errors/app_exception.h"

#include <algorithm>

#include <atomic>
#include <mutex>
#include <unordered_map>

#include <QHashFunctions>

namespace borvik {

// Booleans and instants are stored as INTEGER. A NOT NULL boolean "b" with default 1 gives "b"
// INTEGER NOT NULL DEFAULT 1 CHECK ("b" IN (0, 1)). A nullable boolean still accepts NULL, because
// SQLite treats a CHECK that evaluates to NULL as passed.
QString ColumnInfo::definition() const {
    QString sql = QStringLiteral("\"%1\" %2").arg(sqlName(), kind == ColumnKind::Text ? QStringLiteral("TEXT")
                                                                                      : QStringLiteral("INTEGER"));
    sql += nullable ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL");
    if (defaultSql) sql += QStringLiteral(" DEFAULT ") + QString::fromUtf8(defaultSql);
    if (kind == ColumnKind::Boolean) sql += QStringLiteral(" CHECK (\"%1\" IN (0, 1))").arg(sqlName());
    if (autoKey) sql += QStringLiteral(" PRIMARY KEY AUTOINCREMENT");
    return sql;
}

// An empty side drops out and the other is returned as it is. The values of a go before those of b
// because the "?" marks are bound in order, and the parentheses keep an OR inside one side from
// mixing with an AND outside it.
Where Where::combine(const Where& a, const Where& b, const char* op) {
    if (a.isEmpty()) return b;
    if (b.isEmpty()) return a;
    SqlParams params = a.m_params;
    params.insert(params.end(), b.m_params.begin(), b.m_params.end());
    return Where(QStringLiteral("(%1) %2 (%3)").arg(a.m_sql, QString::fromLatin1(op), b.m_sql), std::move(params));
}

QString ValidationFailure::message() const {
    switch (kind) {
    case Kind::Required: return QStringLiteral("%1: a value is required but none is given").arg(field);
    case Kind::NotNullable: return QStringLiteral("%1: may not be null").arg(field);
    case Kind::AtLeast: return QStringLiteral("%1: must be at least %2 characters long").arg(field).arg(bound);
    case Kind::AtMost: return QStringLiteral("%1: must be at most %2 characters long").arg(field).arg(bound);
    case Kind::AboveLimit: return QStringLiteral("%1: above the largest value allowed").arg(field);
    case Kind::BelowZero: return QStringLiteral("%1: may not be negative").arg(field);
    case Kind::ControlCharacter: return QStringLiteral("%1: may not hold control characters").arg(field);
    }
    return field;
}

namespace {

std::string invalidDataMessage(const QString& companion, const std::vector<ValidationFailure>& failures) {
    QStringList lines;
    for (const ValidationFailure& failure : failures) lines << failure.message();
    return QStringLiteral("Invalid data in %1: %2").arg(companion, lines.join(QStringLiteral("; "))).toStdString();
}

} // namespace

// The base class is initialised before the members, so the message is built while both arguments
// still hold their contents; only then are they moved.
InvalidDataException::InvalidDataException(QString companion, std::vector<ValidationFailure> failures)
    : std::runtime_error(invalidDataMessage(companion, failures)), m_companion(std::move(companion)),
      m_failures(std::move(failures)) {}

namespace table_detail {

QString instantText(const QDateTime& instant) {
    return instant.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

// The JSON library expects UTF-8, which toStdString produces.
nlohmann::ordered_json jsonOf(const QString& v) { return v.toStdString(); }
nlohmann::ordered_json jsonOf(qint64 v) { return v; }
nlohmann::ordered_json jsonOf(bool v) { return v; }
// JSON carries milliseconds, while the tables hold seconds: a stored 5 appears here as 5000.
nlohmann::ordered_json jsonOf(const QDateTime& v) { return v.toMSecsSinceEpoch(); }

QString textOf(const QString& v) { return v; }
QString textOf(qint64 v) { return QString::number(v); }
QString textOf(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
QString textOf(const QDateTime& v) { return instantText(v); }

// recordHash passes each result on as the seed of the next field, so the order of the fields
// counts.
size_t hashOf(const QString& v, size_t seed) { return ::qHash(v, seed) ^ (seed * 31u); }
size_t hashOf(qint64 v, size_t seed) { return ::qHash(v, seed) ^ (seed * 31u); }
size_t hashOf(bool v, size_t seed) { return ::qHash(v ? 1 : 0, seed) ^ (seed * 31u); }
// Hashes the instant itself, so two equal times given in different zones get the same hash, as
// equality requires.
size_t hashOf(const QDateTime& v, size_t seed) { return ::qHash(v.toMSecsSinceEpoch(), seed) ^ (seed * 31u); }

QString sharedText(const RowView& row, int index, QString* previous) {
    if (!previous) return row.text(index);
    const QUtf8StringView stored = row.utf8(index);
    // A null previous means that no text has been read for this column yet. Without that test an
    // empty stored text would compare equal to it. Returning the earlier string shares its data
    // instead of allocating a copy.
    if (!previous->isNull() && QAnyStringView::equal(stored, *previous)) return *previous;
    *previous = stored.toString();
    return *previous;
}

void bindColumns(Statement& statement, int firstIndex, const SqlParams& values) {
    for (size_t i = 0; i < values.size(); ++i) statement.bind(firstIndex + int(i), values[i]);
}

// Numbered marks let an upsert use each value twice while it is bound once. For key "id" and names
// id and name, the text ends in VALUES (?1, ?2) ON CONFLICT ("id") DO UPDATE SET "name" = ?2. The
// key is never reassigned, and a companion that sets nothing else does nothing on a conflict.
QString insertSql(const TableInfo& table, const QStringList& names, bool upsert) {
    QString sql = QStringLiteral("INSERT INTO \"%1\"").arg(table.actualTableName());
    if (names.isEmpty()) return sql + QStringLiteral(" DEFAULT VALUES");
    QStringList quoted;
    QStringList marks;
    QStringList assignments;
    for (int i = 0; i < names.size(); ++i) {
        quoted << QLatin1Char('"') + names[i] + QLatin1Char('"');
        marks << QStringLiteral("?%1").arg(i + 1);
        if (names[i] != table.primaryKey()) {
            assignments << QStringLiteral("\"%1\" = ?%2").arg(names[i]).arg(i + 1);
        }
    }
    sql += QStringLiteral(" (%1) VALUES (%2)").arg(quoted.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    if (upsert) {
        sql += QStringLiteral(" ON CONFLICT (\"%1\") ").arg(table.primaryKey());
        sql += assignments.isEmpty() ? QStringLiteral("DO NOTHING")
                                     : QStringLiteral("DO UPDATE SET ") + assignments.join(QStringLiteral(", "));
    }
    return sql;
}

// SET takes ?1 to ?n, and SQLite numbers each plain "?" in the condition one above the highest
// number so far. With two columns set, the first condition value is therefore ?3, which is where
// bindColumns has to start.
QString updateSql(const TableInfo& table, const QStringList& names, const QString& where) {
    QStringList assignments;
    for (int i = 0; i < names.size(); ++i) assignments << QStringLiteral("\"%1\" = ?%2").arg(names[i]).arg(i + 1);
    QString sql = QStringLiteral("UPDATE \"%1\"").arg(table.actualTableName());
    // Conditions name their columns through the alias, so the statement must declare it.
    if (table.aliasedName() != table.actualTableName()) sql += QStringLiteral(" AS \"%1\"").arg(table.aliasedName());
    return sql + QStringLiteral(" SET ") + assignments.join(QStringLiteral(", ")) + where;
}

} // namespace table_detail

// The write statements of one description. Descriptions are shared by every
// database thread, so the texts are guarded; a text once made never moves
// (std::unordered_map keeps its nodes), so a reference to it stays valid.
struct TableInfo::WriteStatements {
    using Entry = std::pair<const quint64, QString>;
    std::mutex mutex;
    std::unordered_map<quint64, QString> byKind[3];
    // The entry each kind found last; set under the mutex, read without it.
    std::atomic<const Entry*> last[3] = {};
};

// The column span is not copied, so the array must outlive the description. Copies of a
// description share one statement cache, but one constructed under another alias gets its own, as
// its UPDATE texts differ.
TableInfo::TableInfo(const char* name, const QString& alias, std::span<const ColumnInfo> columns, const char* key,
                     bool autoIncrementKey)
    : m_name(QString::fromLatin1(name)), m_alias(alias.isEmpty() ? m_name : alias), m_columns(columns),
      m_key(QString::fromLatin1(key)), m_autoKey(autoIncrementKey),
      m_writeStatements(std::make_shared<WriteStatements>()) {}

void throwFor(QString companion, std::vector<ValidationFailure> failures) {
    // The list must not be empty, since all_of also holds for an empty one; validateOrThrow
    // returns before that case. One failure of another kind is enough to choose
    // InvalidDataException, which then carries the whole list.
    const bool onlyBounds = std::all_of(failures.begin(), failures.end(), [](const ValidationFailure& f) {
        return f.kind == ValidationFailure::Kind::AboveLimit;
    });
    if (onlyBounds) throw AmountAboveLimitException();
    throw InvalidDataException(std::move(companion), std::move(failures));
}

// The acquire load pairs with the release store in keepWriteStatement, so a thread that sees the
// pointer also sees the finished text. A different column set gives nullptr and sends the caller
// to the locked look-up.
const QString* TableInfo::lastWriteStatement(WriteKind kind, quint64 columns) const {
    const WriteStatements::Entry* last = m_writeStatements->last[int(kind)].load(std::memory_order_acquire);
    return last && last->first == columns ? &last->second : nullptr;
}

const QString& TableInfo::keepWriteStatement(WriteKind kind, quint64 columns,
                                             const std::function<QString()>& make) const {
    std::lock_guard lock(m_writeStatements->mutex);
    auto& texts = m_writeStatements->byKind[int(kind)];
    auto it = texts.find(columns);
    // Looked up again under the lock, because another thread may have added the text since the
    // unlocked check. make() runs with the mutex held, so it must not ask this description for a
    // write statement.
    if (it == texts.end()) it = texts.emplace(columns, make()).first;
    m_writeStatements->last[int(kind)].store(&*it, std::memory_order_release);
    return it->second;
}

const ColumnInfo* TableInfo::column(const QString& sqlName) const {
    for (const ColumnInfo& info : m_columns) {
        if (sqlName == QLatin1String(info.name)) return &info;
    }
    return nullptr;
}

QString TableInfo::createStatement() const {
    QStringList parts;
    for (const ColumnInfo& info : m_columns) parts << info.definition();
    // An autoincrement key already carries PRIMARY KEY in its column definition, and SQLite
    // rejects a table with two.
    if (!m_autoKey) parts << QStringLiteral("PRIMARY KEY (\"%1\")").arg(m_key);
    return QStringLiteral("CREATE TABLE IF NOT EXISTS \"%1\" (%2)").arg(m_name, parts.join(QStringLiteral(", ")));
}

// With alias "s" and prefix "shop", column id becomes "s"."id" AS "shop.id", the name that
// resolve() looks for under the same prefix.
QString TableInfo::selectColumns(const QString& prefix) const {
    QStringList parts;
    for (const ColumnInfo& info : m_columns) {
        parts << QStringLiteral("\"%1\".\"%2\" AS \"%3.%2\"").arg(m_alias, info.sqlName(), prefix);
    }
    return parts.join(QStringLiteral(", "));
}

// Entry i is the result position of column i. select() and forEach() do this once, at the first
// row, and reuse the positions for the rest.
std::vector<int> TableInfo::resolve(const RowView& row, const QString& prefix) const {
    std::vector<int> indices;
    indices.reserve(m_columns.size());
    for (const ColumnInfo& info : m_columns) {
        const QString name = prefix.isEmpty() ? info.sqlName() : prefix + QLatin1Char('.') + info.sqlName();
        indices.push_back(row.requireIndex(name));
    }
    return indices;
}

// An empty condition adds no clause, so an update or delete given one touches every row.
QString TableInfo::whereSql(const Where& where) const {
    return where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.sql();
}

QString TableInfo::aliasClause() const {
    return m_alias == m_name ? QString() : QStringLiteral(" AS \"%1\"").arg(m_alias);
}

} // namespace borvik
