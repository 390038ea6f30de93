#pragma once

// The typed table layer, written once for every table.
//
// A table is declared by one column list (an X-macro, see tables.h); from it
// BORVIK_DEFINE_TABLE makes the row record (immutable value, equality, hash,
// toJson, toString), the partial row ("companion": each member absent,
// present, or present and null) with its insert form, and the table
// description with typed column descriptors. Everything else here is generic.

#include "core/utils/column_bounds.h"
#include "data/local/connection.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace borvik {

enum class ColumnKind { Text, Integer, Boolean, Instant };

/// The kinds a column is declared with in a table's column list: how it is
/// stored, and for a whole number what it holds (bounds::IntegerKind).
namespace column_decl {
template <ColumnKind K>
struct Plain {
    static constexpr ColumnKind kind = K;
    static constexpr std::optional<bounds::IntegerKind> holds = std::nullopt;
};
template <bounds::IntegerKind H>
struct Number {
    static constexpr ColumnKind kind = ColumnKind::Integer;
    static constexpr std::optional<bounds::IntegerKind> holds = H;
};
using Text = Plain<ColumnKind::Text>;
using Boolean = Plain<ColumnKind::Boolean>;
using Instant = Plain<ColumnKind::Instant>;
using Money = Number<bounds::IntegerKind::money>;
using Balance = Number<bounds::IntegerKind::balance>;
using Quantity = Number<bounds::IntegerKind::quantity>;
using Whole = Number<bounds::IntegerKind::whole>;
using Bookkeeping = Number<bounds::IntegerKind::bookkeeping>;
}  // namespace column_decl

/// The C++ type of a column kind's values.
template <ColumnKind K>
struct KindType {
    using type = std::conditional_t<
        K == ColumnKind::Text, QString,
        std::conditional_t<K == ColumnKind::Integer, qint64, std::conditional_t<K == ColumnKind::Boolean, bool, QDateTime>>>;
};

/// Field type of a row record: the kind's type, or an optional of it.
template <ColumnKind K, bool Nullable>
using RowField = std::conditional_t<Nullable, std::optional<typename KindType<K>::type>, typename KindType<K>::type>;

/// One column as the schema declares it.
struct ColumnInfo {
    const char* field;      ///< member name in rows and companions, and JSON key
    const char* name;       ///< SQL name
    ColumnKind kind;
    bool nullable;
    int minLength;          ///< in UTF-16 code units; -1 when unbounded
    int maxLength;          ///< in UTF-16 code units; -1 when unbounded
    const char* defaultSql; ///< SQL literal of the default, or nullptr
    bool autoKey;           ///< INTEGER PRIMARY KEY AUTOINCREMENT, assigned by SQLite
    /// What a whole-number column holds; nothing for the other kinds.
    std::optional<bounds::IntegerKind> holds;

    /// An insert must set the column: NOT NULL, no default, not assigned by SQLite.
    constexpr bool required() const { return !nullable && defaultSql == nullptr && !autoKey; }
    QString fieldName() const { return QString::fromLatin1(field); }
    QString sqlName() const { return QString::fromLatin1(name); }
    /// The column's definition inside CREATE TABLE (also used by ADD COLUMN).
    QString definition() const;
};

/// A companion member: absent, present with a value, or present and null.
template <class T>
class Value {
public:
    /// Absent.
    Value() = default;
    /// Present with a value.
    Value(const T& value) : m_present(true), m_value(value) {}
    Value(T&& value) : m_present(true), m_value(std::move(value)) {}
    template <class U>
        requires(std::is_constructible_v<T, U &&> && !std::is_same_v<std::decay_t<U>, T> &&
                 !std::is_same_v<std::decay_t<U>, Value> && !std::is_same_v<std::decay_t<U>, std::nullopt_t> &&
                 !std::is_same_v<std::decay_t<U>, std::optional<T>>)
    Value(U&& value) : m_present(true), m_value(T(std::forward<U>(value))) {}
    /// Present and null.
    Value(std::nullopt_t) : m_present(true) {}
    /// Present: the value, or null when the optional is empty.
    Value(const std::optional<T>& value) : m_present(true), m_value(value) {}

    static Value absent() { return Value(); }
    static Value null() { return Value(std::nullopt); }

    bool present() const { return m_present; }
    bool isNull() const { return m_present && !m_value.has_value(); }
    /// The present value as an optional (empty for null and for absent).
    const std::optional<T>& get() const { return m_value; }
    bool operator==(const Value&) const = default;

private:
    bool m_present = false;
    std::optional<T> m_value;
};

// ---- conditions and ordering -------------------------------------------------

/// A WHERE condition with its bound values. Empty means every row.
class Where {
public:
    Where() = default;
    Where(QString sql, SqlParams params = {}) : m_sql(std::move(sql)), m_params(std::move(params)) {}
    /// Raw SQL with "?" placeholders, bound in order.
    static Where raw(QString sql, SqlParams params = {}) { return Where(std::move(sql), std::move(params)); }

    bool isEmpty() const { return m_sql.isEmpty(); }
    const QString& sql() const { return m_sql; }
    const SqlParams& params() const { return m_params; }

    friend Where operator&&(const Where& a, const Where& b) { return combine(a, b, "AND"); }
    friend Where operator||(const Where& a, const Where& b) { return combine(a, b, "OR"); }

private:
    static Where combine(const Where& a, const Where& b, const char* op);
    QString m_sql;
    SqlParams m_params;
};

struct OrderTerm {
    QString sql;
};
using OrderBy = std::vector<OrderTerm>;

/// Converts a field value to the value bound for its column.
template <class T>
SqlValue toSql(const T& value) {
    return SqlValue(value);
}
inline SqlValue toSql(const QDateTime& value) { return SqlValue(value); }
inline SqlValue toSql(bool value) { return SqlValue(value); }

/// A typed column of a table description, for conditions and ordering.
template <class T>
class Column {
public:
    Column(const ColumnInfo* info, const QString& tableAlias)
        : m_info(info), m_qualified(QStringLiteral("\"%1\".\"%2\"").arg(tableAlias, info->sqlName())) {}

    const ColumnInfo& info() const { return *m_info; }
    /// "table"."column", as it stands in a statement.
    const QString& qualifiedName() const { return m_qualified; }

    Where equals(const T& value) const { return Where(m_qualified + QStringLiteral(" = ?"), {toSql(value)}); }
    Where isNull() const { return Where(m_qualified + QStringLiteral(" IS NULL")); }
    Where isNotNull() const { return Where(m_qualified + QStringLiteral(" IS NOT NULL")); }
    Where isIn(const std::vector<T>& values) const {
        if (values.empty()) return Where(QStringLiteral("0"));
        SqlParams params;
        QStringList marks;
        for (const T& value : values) {
            params.push_back(toSql(value));
            marks << QStringLiteral("?");
        }
        return Where(m_qualified + QStringLiteral(" IN (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')'),
                     std::move(params));
    }
    OrderTerm asc() const { return {m_qualified + QStringLiteral(" ASC")}; }
    OrderTerm desc() const { return {m_qualified + QStringLiteral(" DESC")}; }

private:
    const ColumnInfo* m_info;
    QString m_qualified;
};

// ---- validation --------------------------------------------------------------

struct ValidationFailure {
    /// AboveLimit and BelowZero: a synced amount or quantity outside what the
    /// shop's service takes. ControlCharacter: a text with a control character
    /// other than tab and line breaks, which the service refuses too.
    enum class Kind { Required, NotNullable, AtLeast, AtMost, AboveLimit, BelowZero, ControlCharacter };
    QString field;
    Kind kind;
    int bound = 0; ///< the length bound for AtLeast and AtMost
    bool operator==(const ValidationFailure&) const = default;
    QString message() const;
};

/// A partial row that breaks the schema's rules; nothing was written.
/// (An amount or quantity above its bound, the one such fault a user can
/// type, is refused with AmountAboveLimitException instead: see throwFor.)
class InvalidDataException : public std::runtime_error {
public:
    InvalidDataException(QString companion, std::vector<ValidationFailure> failures);
    const QString& companion() const { return m_companion; }
    /// Every failure, in column order.
    const std::vector<ValidationFailure>& failures() const { return m_failures; }

private:
    QString m_companion;
    std::vector<ValidationFailure> m_failures;
};

/// Throws for the failures of a row: AmountAboveLimitException when the
/// only faults are amounts or quantities above their bound (what a user
/// can type), InvalidDataException otherwise.
[[noreturn]] void throwFor(QString companion, std::vector<ValidationFailure> failures);

/// A stored row that breaks the schema (NULL in a NOT NULL column).
class DataFaultError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// ---- generic row and companion operations ------------------------------------

namespace table_detail {

QString instantText(const QDateTime& instant);
nlohmann::ordered_json jsonOf(const QString& v);
nlohmann::ordered_json jsonOf(qint64 v);
nlohmann::ordered_json jsonOf(bool v);
nlohmann::ordered_json jsonOf(const QDateTime& v);
template <class T>
nlohmann::ordered_json jsonOf(const std::optional<T>& v) {
    return v ? jsonOf(*v) : nlohmann::ordered_json(nullptr);
}

QString textOf(const QString& v);
QString textOf(qint64 v);
QString textOf(bool v);
QString textOf(const QDateTime& v);
template <class T>
QString textOf(const std::optional<T>& v) {
    return v ? textOf(*v) : QStringLiteral("null");
}

size_t hashOf(const QString& v, size_t seed);
size_t hashOf(qint64 v, size_t seed);
size_t hashOf(bool v, size_t seed);
size_t hashOf(const QDateTime& v, size_t seed);
template <class T>
size_t hashOf(const std::optional<T>& v, size_t seed) {
    return v ? hashOf(*v, seed ^ 0x9e3779b9u) : seed * 31u + 7u;
}

template <class F>
struct Unwrap {
    using type = F;
    static constexpr bool optional = false;
};
template <class T>
struct Unwrap<std::optional<T>> {
    using type = T;
    static constexpr bool optional = true;
};

/// Reads one column of the current row by kind; a NULL in a field that is
/// not optional is a fault of the stored data.
/// The text of a column, sharing the previous row's string when the stored
/// text is the same (shop ids, methods, days repeat down a result), so a long
/// result holds far fewer separate strings.
QString sharedText(const RowView& row, int index, QString* previous);

template <class F>
void readField(const RowView& row, int index, const ColumnInfo& column, F& field, QString* previousText = nullptr) {
    using Base = typename Unwrap<F>::type;
    if (row.isNull(index)) {
        if constexpr (Unwrap<F>::optional) {
            field = std::nullopt;
            return;
        } else {
            throw DataFaultError(QStringLiteral("NULL in the NOT NULL column %1").arg(column.sqlName()).toStdString());
        }
    }
    if constexpr (std::is_same_v<Base, QString>) field = sharedText(row, index, previousText);
    else if constexpr (std::is_same_v<Base, qint64>) field = row.integer(index);
    else if constexpr (std::is_same_v<Base, bool>) field = row.integer(index) != 0;
    else field = instantFromSeconds(row.integer(index));
}

constexpr int countRequired(std::span<const ColumnInfo> columns, int before) {
    int n = 0;
    for (int i = 0; i < before; ++i) n += columns[size_t(i)].required() ? 1 : 0;
    return n;
}

constexpr bool isAutoKey(const char* column, const char* key, bool autoIncrement) {
    return autoIncrement && std::string_view(column) == std::string_view(key);
}

} // namespace table_detail

/// Row records and companions made by BORVIK_DEFINE_TABLE.
template <class R>
concept TableRecord = requires { R::isTableRecord; };

template <TableRecord R>
nlohmann::ordered_json recordToJson(const R& record) {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    record.visit([&](auto index, const auto& field) { json[R::columns[index].field] = table_detail::jsonOf(field); });
    return json;
}

template <TableRecord R>
size_t recordHash(const R& record, size_t seed = 0) {
    record.visit([&](auto, const auto& field) { seed = table_detail::hashOf(field, seed); });
    return seed;
}

template <TableRecord R>
QString recordToString(const R& record) {
    QStringList parts;
    record.visit([&](auto index, const auto& field) {
        parts << QString::fromLatin1(R::columns[index].field) + QStringLiteral(": ") + table_detail::textOf(field);
    });
    return QString::fromLatin1(R::typeName) + QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

template <class T>
QString valueText(const Value<T>& value) {
    if (!value.present()) return QStringLiteral("Value.absent()");
    return QStringLiteral("Value(") + table_detail::textOf(value.get()) + QLatin1Char(')');
}

template <TableRecord C>
QString companionToString(const C& companion) {
    QStringList parts;
    companion.visit([&](auto index, const auto& member) {
        parts << QString::fromLatin1(C::columns[index].field) + QStringLiteral(": ") + valueText(member);
    });
    if constexpr (C::hasRowid) parts << QStringLiteral("rowid: ") + valueText(companion.rowid);
    return QString::fromLatin1(C::typeName) + QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

template <TableRecord R>
size_t qHash(const R& record, size_t seed = 0) {
    return recordHash(record, seed);
}

// ---- table descriptions -----------------------------------------------------------

/// What every table description knows, without its row types.
class TableInfo {
public:
    TableInfo(const char* name, const QString& alias, std::span<const ColumnInfo> columns, const char* key,
              bool autoIncrementKey);
    virtual ~TableInfo() = default;

    const QString& actualTableName() const { return m_name; }
    /// The alias when the description was made under one, else the table name.
    const QString& aliasedName() const { return m_alias; }
    std::span<const ColumnInfo> columns() const { return m_columns; }
    /// The key column's SQL name ("id", or "key" for sync_meta).
    const QString& primaryKey() const { return m_key; }
    bool hasAutoIncrementKey() const { return m_autoKey; }
    const ColumnInfo* column(const QString& sqlName) const;
    /// The bound a value of column `index` must keep, when it has one: what
    /// its column holds, as the service bounds it (a device's bookkeeping
    /// has none).
    std::optional<bounds::IntegerKind> integerBound(int index) const {
        const std::optional<bounds::IntegerKind> holds = m_columns[size_t(index)].holds;
        if (!holds || *holds == bounds::IntegerKind::bookkeeping) return std::nullopt;
        return holds;
    }

    /// CREATE TABLE IF NOT EXISTS with every column in order.
    QString createStatement() const;
    /// "alias"."col" AS "prefix.col", ... for reading this table's part of a join.
    QString selectColumns(const QString& prefix) const;
    /// The column names under which map() reads, with a prefix for joins.
    std::vector<int> resolve(const RowView& row, const QString& prefix) const;

    /// What a write statement text is made for: the kind of write and which
    /// columns it sets (bit i for column i, the bit after the last column for
    /// the rowid).
    enum class WriteKind { Insert, Upsert, UpdateSet };
    /// The statement text of that write, made by make() the first time and
    /// kept for the life of the program (a table has few column sets).
    template <class Make>
    const QString& writeStatement(WriteKind kind, quint64 columns, Make&& make) const {
        if (const QString* last = lastWriteStatement(kind, columns)) return *last;
        return keepWriteStatement(kind, columns, std::forward<Make>(make));
    }

protected:
    QString whereSql(const Where& where) const;
    /// " AS alias" when the description was made under an alias.
    QString aliasClause() const;

private:
    QString m_name;
    QString m_alias;
    std::span<const ColumnInfo> m_columns;
    QString m_key;
    bool m_autoKey;
    struct WriteStatements;
    std::shared_ptr<WriteStatements> m_writeStatements;
    // The text of the kind's last write when it was for these columns (rows
    // written one after another mostly set the same ones), found without a
    // lock or a look-up; else nullptr.
    const QString* lastWriteStatement(WriteKind kind, quint64 columns) const;
    const QString& keepWriteStatement(WriteKind kind, quint64 columns, const std::function<QString()>& make) const;
};

namespace table_detail {
void bindColumns(Statement& statement, int firstIndex, const SqlParams& values);
QString insertSql(const TableInfo& table, const QStringList& names, bool upsert);
QString updateSql(const TableInfo& table, const QStringList& names, const QString& where);
} // namespace table_detail

/// The generic operations of one table, over a Connection& (so they run
/// inside a transaction or a read job on the database worker).
template <class Row, class Companion>
class Table : public TableInfo {
public:
    using RowType = Row;
    using CompanionType = Companion;

    Table(const char* name, const QString& alias)
        : TableInfo(name, alias, std::span<const ColumnInfo>(Row::columns), Row::keyColumn, Row::autoIncrementKey) {}

    /// Every failure of the companion, in column order; empty when it may be written.
    std::vector<ValidationFailure> validateIntegrity(const Companion& companion, bool isInserting) const {
        std::vector<ValidationFailure> failures;
        companion.visit([&](auto index, const auto& member) {
            const ColumnInfo& column = Row::columns[index];
            // The field's name is made only for a failure: this runs for
            // every member of every row written.
            if (!member.present()) {
                if (isInserting && column.required()) {
                    failures.push_back({column.fieldName(), ValidationFailure::Kind::Required});
                }
                return;
            }
            if (member.isNull()) {
                if (!column.nullable) failures.push_back({column.fieldName(), ValidationFailure::Kind::NotNullable});
                return;
            }
            using T = std::remove_cvref_t<decltype(*member.get())>;
            if constexpr (std::is_same_v<T, QString>) {
                const qsizetype length = member.get()->size(); // UTF-16 code units
                if (bounds::hasControlCharacters(*member.get())) {
                    failures.push_back({column.fieldName(), ValidationFailure::Kind::ControlCharacter});
                } else if (column.minLength >= 0 && length < column.minLength) {
                    failures.push_back({column.fieldName(), ValidationFailure::Kind::AtLeast, column.minLength});
                } else if (column.maxLength >= 0 && length > column.maxLength) {
                    failures.push_back({column.fieldName(), ValidationFailure::Kind::AtMost, column.maxLength});
                }
            } else if constexpr (std::is_same_v<T, qint64>) {
                if (const auto bound = integerBound(int(index)); bound && !bounds::inBounds(*bound, *member.get())) {
                    const bool belowZero = *member.get() < 0 && bounds::isNonNegative(*bound);
                    failures.push_back({column.fieldName(), belowZero ? ValidationFailure::Kind::BelowZero
                                                                      : ValidationFailure::Kind::AboveLimit});
                }
            }
        });
        return failures;
    }

    /// Reads a result row by column name (under "prefix." when given).
    Row map(const RowView& row, const QString& prefix = {}) const {
        return mapResolved(row, resolve(row, prefix), nullptr);
    }

    std::vector<Row> select(Connection& c, const Where& where = {}, const OrderBy& orderBy = {},
                            std::optional<int> limit = {}) const {
        std::vector<Row> rows;
        Statement statement = prepareSelect(c, where, orderBy, limit);
        std::vector<int> indices;
        std::vector<QString> previous(Row::columnCount);
        while (statement.step()) {
            if (indices.empty()) indices = resolve(statement.row(), QString());
            rows.push_back(mapResolved(statement.row(), indices, &previous));
        }
        return rows;
    }

    /// Calls fn(const Row&) for each matching row without keeping them all.
    template <class Fn>
    void forEach(Connection& c, const Where& where, const OrderBy& orderBy, Fn&& fn) const {
        Statement statement = prepareSelect(c, where, orderBy, std::nullopt);
        std::vector<int> indices;
        std::vector<QString> previous(Row::columnCount);
        while (statement.step()) {
            if (indices.empty()) indices = resolve(statement.row(), QString());
            fn(mapResolved(statement.row(), indices, &previous));
        }
    }

    /// One row or none; more than one is an error.
    std::optional<Row> selectOptional(Connection& c, const Where& where = {}) const {
        std::vector<Row> rows = select(c, where, {}, 2);
        if (rows.size() > 1) throw DatabaseError(0, QStringLiteral("More than one row in %1").arg(actualTableName()));
        if (rows.empty()) return std::nullopt;
        return std::move(rows.front());
    }

    /// Exactly one row.
    Row selectSingle(Connection& c, const Where& where = {}) const {
        std::optional<Row> row = selectOptional(c, where);
        if (!row) throw DatabaseError(0, QStringLiteral("No row in %1").arg(actualTableName()));
        return std::move(*row);
    }

    qint64 count(Connection& c, const Where& where = {}) const {
        Statement statement = c.prepare(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(actualTableName()) +
                                        aliasClause() + whereSql(where));
        statement.bindAll(where.params());
        statement.step();
        return statement.row().integer(0);
    }

    /// Inserts the companion (validated as an insert); returns the new row id.
    qint64 insert(Connection& c, const Companion& companion) const {
        writeInsert(c, companion, false);
        return c.lastInsertRowId();
    }

    /// Inserts, or on a conflict on the key sets the columns the companion sets.
    void upsert(Connection& c, const Companion& companion) const { writeInsert(c, companion, true); }

    /// The statement insert() runs for a companion that sets these members:
    /// for preparing it ahead of the write.
    const QString& insertStatement(const Companion& companion, bool upsert = false) const {
        return writeStatement(upsert ? WriteKind::Upsert : WriteKind::Insert, presentColumns(companion), [&] {
            return table_detail::insertSql(*this, toColumns(companion).first, upsert);
        });
    }

    /// Sets the members present in the companion on the rows matching where;
    /// returns the rows changed. A companion that sets nothing runs nothing.
    int update(Connection& c, const Companion& companion, const Where& where) const {
        validateOrThrow(companion, false);
        const quint64 set = presentColumns(companion);
        if (set == 0) return 0;
        const QString& head = writeStatement(WriteKind::UpdateSet, set, [&] {
            return table_detail::updateSql(*this, toColumns(companion).first, QString());
        });
        Statement statement = c.prepare(where.isEmpty() ? head : head + whereSql(where));
        const int next = bindPresent(statement, companion);
        table_detail::bindColumns(statement, next, where.params());
        return statement.run();
    }

    /// Deletes the rows matching where (every row when where is empty).
    int remove(Connection& c, const Where& where = {}) const {
        Statement statement =
            c.prepare(QStringLiteral("DELETE FROM \"%1\"").arg(actualTableName()) + aliasClause() + whereSql(where));
        statement.bindAll(where.params());
        return statement.run();
    }

    /// Column name to bound value of every present member, in column order.
    std::pair<QStringList, SqlParams> toColumns(const Companion& companion) const {
        QStringList names;
        SqlParams values;
        companion.visit([&](auto index, const auto& member) {
            if (!member.present()) return;
            names << Row::columns[index].sqlName();
            if (member.isNull()) values.emplace_back();
            else values.push_back(toSql(*member.get()));
        });
        if constexpr (Companion::hasRowid) {
            if (companion.rowid.present()) {
                names << QStringLiteral("rowid");
                if (companion.rowid.isNull()) values.emplace_back();
                else values.emplace_back(*companion.rowid.get());
            }
        }
        return {names, values};
    }

    void validateOrThrow(const Companion& companion, bool isInserting) const {
        std::vector<ValidationFailure> failures = validateIntegrity(companion, isInserting);
        if (failures.empty()) return;
        throwFor(QString::fromLatin1(Companion::typeName), std::move(failures));
    }

private:
    // The statement text is made once per column set; the values are bound
    // by position straight from the companion.
    void writeInsert(Connection& c, const Companion& companion, bool upsert) const {
        validateOrThrow(companion, true);
        Statement statement = c.prepare(insertStatement(companion, upsert));
        bindPresent(statement, companion);
        statement.run();
    }

    static_assert(Row::columnCount < 64, "one bit per column and one for the rowid");

    quint64 presentColumns(const Companion& companion) const {
        quint64 set = 0;
        companion.visit([&](auto index, const auto& member) {
            if (member.present()) set |= quint64(1) << int(index);
        });
        if constexpr (Companion::hasRowid) {
            if (companion.rowid.present()) set |= quint64(1) << Row::columnCount;
        }
        return set;
    }

    /// Binds the present members to ?1, ?2, ... in column order, as
    /// toColumns names them; returns the next free parameter number.
    int bindPresent(Statement& statement, const Companion& companion) const {
        int next = 1;
        companion.visit([&](auto, const auto& member) {
            if (!member.present()) return;
            const int at = next++;
            using T = std::remove_cvref_t<decltype(*member.get())>;
            if (member.isNull()) statement.bind(at, SqlValue());
            else if constexpr (std::is_same_v<T, QString>) statement.bindText(at, *member.get());
            else statement.bind(at, toSql(*member.get()));
        });
        if constexpr (Companion::hasRowid) {
            if (companion.rowid.present()) {
                if (companion.rowid.isNull()) statement.bind(next++, SqlValue());
                else statement.bind(next++, SqlValue(*companion.rowid.get()));
            }
        }
        return next;
    }

    Statement prepareSelect(Connection& c, const Where& where, const OrderBy& orderBy, std::optional<int> limit) const {
        QString sql = QStringLiteral("SELECT * FROM \"%1\"").arg(actualTableName()) + aliasClause() + whereSql(where);
        if (!orderBy.empty()) {
            QStringList terms;
            for (const OrderTerm& term : orderBy) terms << term.sql;
            sql += QStringLiteral(" ORDER BY ") + terms.join(QStringLiteral(", "));
        }
        if (limit) sql += QStringLiteral(" LIMIT %1").arg(*limit);
        Statement statement = c.prepare(sql);
        statement.bindAll(where.params());
        return statement;
    }

    Row mapResolved(const RowView& row, const std::vector<int>& indices, std::vector<QString>* previous) const {
        Row record;
        record.visitMut([&](auto index, auto& field) {
            table_detail::readField(row, indices[size_t(index)], Row::columns[index], field,
                                    previous ? &(*previous)[size_t(index)] : nullptr);
        });
        return record;
    }
};

} // namespace borvik

// ---- the declaration macro -------------------------------------------------------
//
// COLUMNS(X) lists X(field, sqlName, Kind, nullable, minLength, maxLength, defaultSql)
// once per column in column order. Kind is Text, Boolean, Instant, or for a
// whole number what it holds: Money, Balance, Quantity, Whole or Bookkeeping
// (column_decl).

#define BORVIK_TL_ENUM(f, s, K, N, mn, mx, d) col_##f,
#define BORVIK_TL_INFO(f, s, K, N, mn, mx, d)                                                        \
    ::borvik::ColumnInfo{#f, s, ::borvik::column_decl::K::kind, N, mn, mx, d,                        \
                         ::borvik::table_detail::isAutoKey(s, keyColumn, autoIncrementKey),         \
                         ::borvik::column_decl::K::holds},
#define BORVIK_TL_ROW_FIELD(f, s, K, N, mn, mx, d) ::borvik::RowField<::borvik::column_decl::K::kind, N> f{};
#define BORVIK_TL_COMPANION_FIELD(f, s, K, N, mn, mx, d) \
    ::borvik::Value<typename ::borvik::KindType<::borvik::column_decl::K::kind>::type> f;
#define BORVIK_TL_VISIT(f, s, K, N, mn, mx, d) fn(std::integral_constant<int, col_##f>{}, f);
#define BORVIK_TL_COLUMN(f, s, K, N, mn, mx, d) \
    ::borvik::Column<typename ::borvik::KindType<::borvik::column_decl::K::kind>::type> f;
#define BORVIK_TL_COLUMN_INIT(f, s, K, N, mn, mx, d) , f(&RowT_::columns[RowT_::col_##f], aliasedName())

#define BORVIK_DEFINE_TABLE(TableT, RowT, CompanionT, sqlName, COLUMNS, keyName, autoIncrement, withRowid)     \
    class TableT;                                                                                          \
    struct RowT {                                                                                          \
        static constexpr bool isTableRecord = true;                                                        \
        static constexpr const char* typeName = #RowT;                                                     \
        static constexpr const char* keyColumn = keyName;                                                  \
        static constexpr bool autoIncrementKey = autoIncrement;                                            \
        enum ColumnIndex { COLUMNS(BORVIK_TL_ENUM) columnCount };                                          \
        static constexpr ::borvik::ColumnInfo columns[] = {COLUMNS(BORVIK_TL_INFO)};                       \
        using Table = TableT;                                                                              \
        COLUMNS(BORVIK_TL_ROW_FIELD)                                                                       \
        template <class Fn>                                                                                \
        void visit(Fn&& fn) const {                                                                        \
            COLUMNS(BORVIK_TL_VISIT)                                                                       \
        }                                                                                                  \
        template <class Fn>                                                                                \
        void visitMut(Fn&& fn) {                                                                           \
            COLUMNS(BORVIK_TL_VISIT)                                                                       \
        }                                                                                                  \
        bool operator==(const RowT&) const = default;                                                      \
        nlohmann::ordered_json toJson() const { return ::borvik::recordToJson(*this); }                    \
        QString toString() const { return ::borvik::recordToString(*this); }                               \
        size_t hash() const { return ::borvik::recordHash(*this); }                                        \
    };                                                                                                     \
    struct CompanionT {                                                                                    \
        static constexpr bool isTableRecord = true;                                                        \
        static constexpr const char* typeName = #CompanionT;                                               \
        static constexpr bool hasRowid = withRowid;                                                        \
        static constexpr const auto& columns = RowT::columns;                                              \
        COLUMNS(BORVIK_TL_COMPANION_FIELD)                                                                 \
        ::borvik::Value<qint64> rowid;                                                                     \
        template <class Fn>                                                                                \
        void visit(Fn&& fn) const {                                                                        \
            using enum RowT::ColumnIndex;                                                                  \
            COLUMNS(BORVIK_TL_VISIT)                                                                       \
        }                                                                                                  \
        /* The insert form: the required columns as plain values, in column order. */                     \
        template <class... Args>                                                                           \
        static CompanionT insert(Args&&... args) {                                                         \
            static_assert(sizeof...(Args) ==                                                               \
                              size_t(::borvik::table_detail::countRequired(RowT::columns, RowT::columnCount)), \
                          "the insert form takes exactly the required columns");                           \
            CompanionT companion;                                                                          \
            auto given = std::forward_as_tuple(std::forward<Args>(args)...);                               \
            companion.visitMut([&](auto index, auto& member) {                                             \
                constexpr int i = decltype(index)::value;                                                  \
                if constexpr (RowT::columns[i].required()) {                                               \
                    using V = std::remove_cvref_t<decltype(member)>;                                       \
                    member = V(std::get<::borvik::table_detail::countRequired(RowT::columns, i)>(given));  \
                }                                                                                          \
            });                                                                                            \
            return companion;                                                                              \
        }                                                                                                  \
        bool operator==(const CompanionT&) const = default;                                                \
        QString toString() const { return ::borvik::companionToString(*this); }                            \
                                                                                                           \
    private:                                                                                               \
        template <class Fn>                                                                                \
        void visitMut(Fn&& fn) {                                                                           \
            using enum RowT::ColumnIndex;                                                                  \
            COLUMNS(BORVIK_TL_VISIT)                                                                       \
        }                                                                                                  \
    };                                                                                                     \
    class TableT : public ::borvik::Table<RowT, CompanionT> {                                              \
        using RowT_ = RowT;                                                                                \
                                                                                                           \
    public:                                                                                                \
        explicit TableT(const QString& alias = {})                                                         \
            : ::borvik::Table<RowT, CompanionT>(sqlName, alias) COLUMNS(BORVIK_TL_COLUMN_INIT) {}          \
        /** The same table under an alias, for joins. */                                                   \
        TableT as(const QString& alias) const { return TableT(alias); }                                    \
        COLUMNS(BORVIK_TL_COLUMN)                                                                          \
    };
