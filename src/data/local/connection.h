#pragma once

#include "data/local/sql_value.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUtf8StringView>

#include <atomic>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace borvik {

/// A failure reported by SQLite (or by the connection on its behalf).
class DatabaseError : public std::runtime_error {
public:
    DatabaseError(int code, const QString& message);
    /// SQLite's extended result code; 0 when the failure is the connection's own.
    int code() const { return m_code; }
    QString message() const { return QString::fromUtf8(what()); }

private:
    int m_code;
};

namespace internal {
struct PreparedStatement;
}

/// The current result row of a running statement. Columns are read by name
/// (or by an index found once by name): upgraded files keep added columns at
/// the physical end of a table, so no reader may rely on positions.
class RowView {
public:
    int columnCount() const;
    QString columnName(int index) const;
    /// -1 when the result has no column of that name.
    int indexOf(const QString& name) const;
    /// The same without building a QString: for names written as literals.
    int indexOf(const char* name) const;
    /// Throws DatabaseError when the result has no column of that name.
    int requireIndex(const QString& name) const;
    int requireIndex(const char* name) const;

    bool isNull(int index) const;
    qint64 integer(int index) const;
    double real(int index) const;
    QString text(int index) const;
    /// The stored UTF-8 bytes of a text column, valid until the next step.
    QUtf8StringView utf8(int index) const;
    QByteArray blob(int index) const;
    SqlValue value(int index) const;

    // By column name (a literal or a QString).
    template <class Name>
        requires(!std::is_integral_v<Name>)
    bool isNull(const Name& name) const { return isNull(requireIndex(name)); }
    template <class Name>
        requires(!std::is_integral_v<Name>)
    qint64 integer(const Name& name) const { return integer(requireIndex(name)); }
    template <class Name>
        requires(!std::is_integral_v<Name>)
    double real(const Name& name) const { return real(requireIndex(name)); }
    template <class Name>
        requires(!std::is_integral_v<Name>)
    QString text(const Name& name) const { return text(requireIndex(name)); }
    template <class Name>
        requires(!std::is_integral_v<Name>)
    SqlValue value(const Name& name) const { return value(requireIndex(name)); }
    template <class Name>
        requires(!std::is_integral_v<Name>)
    std::optional<qint64> optInteger(const Name& name) const {
        const int index = requireIndex(name);
        if (isNull(index)) return std::nullopt;
        return integer(index);
    }
    template <class Name>
        requires(!std::is_integral_v<Name>)
    std::optional<QString> optText(const Name& name) const {
        const int index = requireIndex(name);
        if (isNull(index)) return std::nullopt;
        return text(index);
    }

private:
    friend class Statement;
    explicit RowView(internal::PreparedStatement* statement) : m_statement(statement) {}
    internal::PreparedStatement* m_statement;
};

class Connection;

/// A prepared statement borrowed from the connection's cache. Bind, then step;
/// the statement is reset and returned to the cache when this handle goes.
class Statement {
public:
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&&) = delete;
    Statement(const Statement&) = delete;
    ~Statement();

    /// 1-based parameter number, as in "?1".
    Statement& bind(int index, const SqlValue& value);
    /// Text, stored as the UTF-8 QString::toUtf8 makes of it; a null view is
    /// the empty text, never NULL. The bytes are written where SQLite reads
    /// them in place, so a text is converted once and copied no further.
    Statement& bindText(int index, QStringView text);
    /// Named parameter including its prefix, as in ":id" or "?1".
    Statement& bind(const char* name, const SqlValue& value);
    /// Binds the values to parameters 1..n.
    Statement& bindAll(const SqlParams& values);
    /// Text already in UTF-8, bound without a copy: the bytes must stay
    /// valid and unchanged until this handle goes.
    Statement& bindUtf8(int index, QByteArrayView utf8);

    /// Runs to the next row: true when a row is ready, false when done.
    bool step();
    const RowView& row() const { return m_row; }
    /// Steps to completion; returns the number of rows changed.
    int run();

private:
    friend class Connection;
    Statement(Connection* connection, internal::PreparedStatement* statement, bool owned);
    Connection* m_connection;
    internal::PreparedStatement* m_statement;
    bool m_owned;
    bool m_started = false;
    RowView m_row;
};

/// A result read out of its statement, for handing to another thread.
class QueryResult {
public:
    class Row {
    public:
        int indexOf(const QString& name) const;
        const SqlValue& value(int index) const { return (*m_values)[size_t(index)]; }
        /// Throws DatabaseError when the result has no such column.
        const SqlValue& value(const QString& name) const;
        bool isNull(const QString& name) const { return value(name).isNull(); }
        qint64 integer(const QString& name) const { return value(name).toInteger(); }
        QString text(const QString& name) const { return value(name).toText(); }

    private:
        friend class QueryResult;
        Row(const QueryResult* result, const std::vector<SqlValue>* values)
            : m_result(result), m_values(values) {}
        const QueryResult* m_result;
        const std::vector<SqlValue>* m_values;
    };

    QueryResult() = default;
    QueryResult(QStringList columns, std::vector<std::vector<SqlValue>> rows);

    const QStringList& columns() const { return m_columns; }
    int size() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.empty(); }
    Row row(int index) const { return Row(this, &m_rows[size_t(index)]); }

private:
    QStringList m_columns;
    std::vector<std::vector<SqlValue>> m_rows;
};

struct ConnectionOptions {
    /// Write-ahead log: commits append instead of rewriting pages twice.
    bool writeAheadLog = false;
    /// How long a statement waits for a lock held by another connection.
    int busyTimeoutMs = 5000;
    /// Page cache in KiB; 0 keeps SQLite's default (2 MiB).
    int cacheSizeKiB = 0;
    /// Bytes of the file read through a memory map; 0 reads with system calls.
    qint64 mmapSizeBytes = 0;
    /// Opened with SQLITE_OPEN_NOMUTEX: SQLite takes no lock of its own around
    /// each call. Only for a connection that one thread owns alone, as the
    /// database worker owns the app's.
    bool ownedByOneThread = false;
};

/// One synchronous SQLite connection. It lives on one thread at a time.
///
/// Prepared statements are cached by SQL text. The connection records which
/// tables each statement writes (from SQLite's authorizer, at prepare time),
/// so that after a commit it can tell which tables changed, including
/// unconditional deletes that the update hook never reports.
///
/// @code
/// Transaction tx(conn);
/// conn.execute("UPDATE debts SET remaining = ?1 WHERE id = ?2", {left, debtId});
/// tx.commit();
/// @endcode
class Connection {
public:
    /// Opens (creating when missing) the file at path; ":memory:" for a private
    /// in-memory database.
    static std::unique_ptr<Connection> open(const QString& path, const ConnectionOptions& options = {});
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    QString path() const { return m_path; }
    sqlite3* handle() const { return m_db; }

    /// A statement from the cache (prepared on first use).
    Statement prepare(const QString& sql);
    /// Runs one or more statements without parameters (schema text, pragmas).
    void exec(const QString& sql);
    /// Runs one statement with parameters bound as ?1..?n; returns rows changed.
    int execute(const QString& sql, const SqlParams& params = {});
    /// Calls fn(const RowView&) for every result row.
    template <class Fn>
    void forEachRow(const QString& sql, const SqlParams& params, Fn&& fn) {
        Statement statement = prepare(sql);
        statement.bindAll(params);
        while (statement.step()) fn(statement.row());
    }
    /// The whole result, detached from the statement.
    QueryResult select(const QString& sql, const SqlParams& params = {});
    /// The first column of the first row, or nothing when there is no row.
    std::optional<SqlValue> scalar(const QString& sql, const SqlParams& params = {});

    qint64 lastInsertRowId() const;
    int userVersion();
    void setUserVersion(int version);
    bool tableExists(const QString& table);
    QStringList columnNames(const QString& table);

    /// True while a Transaction guard is open on this connection.
    bool inTransaction() const { return m_transactionDepth > 0; }
    /// Announces a write to a table that the statements themselves do not show.
    void noteWrite(const QString& table);
    /// The tables written by work committed since the last call; clears them.
    QSet<QString> takeCommittedWrites();

private:
    friend class Statement;
    friend class Transaction;
    Connection(sqlite3* db, QString path);
    // A statement from the cache, or a private one (*owned) when the cached
    // one is running.
    internal::PreparedStatement* prepareRaw(const QString& sql, bool* owned);
    void returnStatement(internal::PreparedStatement* statement, bool owned);
    void markWrites(internal::PreparedStatement& statement);
    void clearPendingWrites();
    [[noreturn]] void fail(int code, const QString& context) const;
    static int authorize(void* self, int action, const char* a1, const char* a2, const char* dbName,
                         const char* trigger);
    static int onCommit(void* self);
    static void onRollback(void* self);

    sqlite3* m_db;
    QString m_path;
    QHash<QString, internal::PreparedStatement*> m_cache;
    internal::PreparedStatement* m_last = nullptr;  // the cached statement prepared last
    QSet<QString>* m_collecting = nullptr;
    QSet<QString> m_pendingWrites;
    quint64 m_pendingWritesCleared = 1;
    QSet<QString> m_committedWrites;
    int m_transactionDepth = 0;
    // The connection's own synchronous level, while a refetchable
    // transaction has it lowered (or could not set it back).
    std::optional<qint64> m_loweredFrom;
};

/// How far a transaction's commit waits for the disk.
enum class Durability {
    /// Until the write-ahead log is on the disk: a power cut keeps it.
    full,
    /// Not for the log: a power cut may take back the last such commits,
    /// whole (never half of one, never an earlier commit, and never one that
    /// a later full commit followed, as the log is written in order). Only
    /// for writes that can be fetched again: rows pulled from the service
    /// together with the cursor that asks for them.
    refetchable,
};

/// RAII transaction: begins in the constructor and rolls back in the
/// destructor unless commit() was called. Nested guards use savepoints; a
/// failure that leaves the outer guard uncommitted undoes everything. An
/// outer guard's durability holds for its commit alone (a nested guard's is
/// its outer one's); in a file without a write-ahead log every commit is
/// full.
class Transaction {
public:
    explicit Transaction(Connection& connection, Durability durability = Durability::full);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    void restoreDurability() noexcept;

    Connection& m_connection;
    int m_depth;
    bool m_done = false;
};

/// While it lives, the statement running on the connection stops with
/// SQLITE_INTERRUPT (a DatabaseError) soon after `stop` is set: a ledger's
/// copy of many seconds is given up on within a moment. A null `stop` does
/// nothing. One at a time on a connection, on the thread that runs its
/// statements.
class StopWhenSet {
public:
    StopWhenSet(Connection& connection, const std::atomic<bool>* stop);
    ~StopWhenSet();
    StopWhenSet(const StopWhenSet&) = delete;
    StopWhenSet& operator=(const StopWhenSet&) = delete;

private:
    Connection& m_connection;
    const std::atomic<bool>* m_stop;
};

} // namespace borvik
