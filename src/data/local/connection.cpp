#include "data/local/connection.h"

#include "core/errors/app_exception.h"
#include "data/local/ledger_sql.h"

#include <sqlite3.h>

#include <QStringEncoder>

#include <cstring>

namespace borvik {

namespace internal {

struct PreparedStatement {
    sqlite3_stmt* stmt = nullptr;
    QString sql;
    QSet<QString> writes; // tables this statement inserts into, updates or deletes from
    // The connection's count of cleared pending writes when this statement
    // last added its writes: a statement run many times in one transaction
    // adds them once.
    quint64 writesNotedIn = 0;
    bool inUse = false;
    // The UTF-8 of the texts bound to parameters 1, 2, ...: SQLite reads
    // them in place until the bindings are cleared, and a statement run row
    // after row writes each text over the last one's without allocating.
    // 15 Dec 2026, typed_insert_bench/0 (100 000 rows, bare table), fastest
    // repetition over the raw insert's: 1.19-1.21 -> 1.05 at load 4, with
    // this and the table layer's insert text kept per table (before: a new
    // QByteArray per text, and SQLite's own copy of it).
    std::vector<QByteArray> texts;
    // SQLite's count of this statement's re-prepares when the names were
    // read (-1: not yet).
    int namesPrepared = -1;
    QHash<QString, int> names;

    ~PreparedStatement() { sqlite3_finalize(stmt); }

    /// The buffer kept for a text of that many UTF-16 units at parameter
    /// index, or nullptr when none is kept: no such parameter, or a text so
    /// long that keeping its buffer with the statement would hold on to memory.
    QByteArray* textBuffer(int index, qsizetype units) {
        constexpr qsizetype kKeptTextUnits = 256;
        if (units > kKeptTextUnits || index < 1 || index > sqlite3_bind_parameter_count(stmt)) return nullptr;
        if (texts.size() < size_t(index)) texts.resize(size_t(index));
        QByteArray& buffer = texts[size_t(index - 1)];
        if (buffer.size() < utf8Room(units)) buffer.resize(utf8Room(units));
        return &buffer;
    }

    /// Bytes that the UTF-8 of any text of that many UTF-16 units fits in.
    static qsizetype utf8Room(qsizetype units) { return 3 * units; }

    const QHash<QString, int>& columnNames() {
        // Read again after a re-prepare (an ALTER TABLE, say), which can
        // change what "*" means; otherwise kept from run to run.
        const int prepared = sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_REPREPARE, 0);
        if (prepared != namesPrepared) {
            names.clear();
            const int count = sqlite3_column_count(stmt);
            for (int i = 0; i < count; ++i) {
                const QString name = QString::fromUtf8(sqlite3_column_name(stmt, i));
                if (!names.contains(name)) names.insert(name, i);
            }
            namesPrepared = prepared;
        }
        return names;
    }
};

} // namespace internal

namespace {

constexpr int kStatementCacheLimit = 400;

bool onlySeparatorsLeft(const char* tail) {
    for (; tail && *tail; ++tail) {
        if (*tail != ';' && *tail != ' ' && *tail != '\n' && *tail != '\r' && *tail != '\t') return false;
    }
    return true;
}

} // namespace

DatabaseError::DatabaseError(int code, const QString& message)
    : std::runtime_error(message.toStdString()), m_code(code) {}

namespace {

// SQLite's SUM fails a statement with this text when a total leaves 64
// bits: the derived totals' triggers use it to refuse a write whose totals
// would no longer fit, which the user is told as an amount too large, not
// as a database failure.
[[noreturn]] void throwStatementFailure(int code, const QString& message, const QString& context) {
    const QString described = QStringLiteral("%1 (%2)").arg(message, context);
    if ((code & 0xff) == SQLITE_ERROR && message == QLatin1String("integer overflow")) {
        throw AmountTooLargeException(std::nullopt, nlohmann::json(described.toStdString()));
    }
    throw DatabaseError(code, described);
}

}  // namespace

// ---- RowView ---------------------------------------------------------------

int RowView::columnCount() const { return sqlite3_column_count(m_statement->stmt); }

QString RowView::columnName(int index) const {
    return QString::fromUtf8(sqlite3_column_name(m_statement->stmt, index));
}

int RowView::indexOf(const QString& name) const { return m_statement->columnNames().value(name, -1); }

int RowView::indexOf(const char* name) const {
    // A short scan of SQLite's own column names: nothing is allocated.
    const int count = sqlite3_column_count(m_statement->stmt);
    for (int i = 0; i < count; ++i) {
        if (std::strcmp(sqlite3_column_name(m_statement->stmt, i), name) == 0) return i;
    }
    return -1;
}

namespace {
[[noreturn]] void noSuchColumn(const QString& name) {
    throw DatabaseError(SQLITE_ERROR, QStringLiteral("The result has no column named %1").arg(name));
}
} // namespace

int RowView::requireIndex(const QString& name) const {
    const int index = indexOf(name);
    if (index < 0) noSuchColumn(name);
    return index;
}

int RowView::requireIndex(const char* name) const {
    const int index = indexOf(name);
    if (index < 0) noSuchColumn(QString::fromUtf8(name));
    return index;
}

bool RowView::isNull(int index) const { return sqlite3_column_type(m_statement->stmt, index) == SQLITE_NULL; }

qint64 RowView::integer(int index) const { return sqlite3_column_int64(m_statement->stmt, index); }

double RowView::real(int index) const { return sqlite3_column_double(m_statement->stmt, index); }

QString RowView::text(int index) const {
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_statement->stmt, index));
    if (!data) return QString();
    return QString::fromUtf8(data, sqlite3_column_bytes(m_statement->stmt, index));
}

QUtf8StringView RowView::utf8(int index) const {
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_statement->stmt, index));
    if (!data) return QUtf8StringView();
    return QUtf8StringView(data, sqlite3_column_bytes(m_statement->stmt, index));
}

QByteArray RowView::blob(int index) const {
    const auto* data = static_cast<const char*>(sqlite3_column_blob(m_statement->stmt, index));
    if (!data) return QByteArray();
    return QByteArray(data, sqlite3_column_bytes(m_statement->stmt, index));
}

SqlValue RowView::value(int index) const {
    switch (sqlite3_column_type(m_statement->stmt, index)) {
    case SQLITE_INTEGER: return SqlValue(integer(index));
    case SQLITE_FLOAT: return SqlValue(real(index));
    case SQLITE_TEXT: return SqlValue(text(index));
    case SQLITE_BLOB: return SqlValue(blob(index));
    default: return SqlValue();
    }
}

// ---- Statement -------------------------------------------------------------

Statement::Statement(Connection* connection, internal::PreparedStatement* statement, bool owned)
    : m_connection(connection), m_statement(statement), m_owned(owned), m_row(statement) {}

Statement::Statement(Statement&& other) noexcept
    : m_connection(other.m_connection), m_statement(other.m_statement), m_owned(other.m_owned),
      m_started(other.m_started), m_row(other.m_statement) {
    other.m_statement = nullptr;
}

Statement::~Statement() {
    if (!m_statement) return;
    sqlite3_reset(m_statement->stmt);
    sqlite3_clear_bindings(m_statement->stmt);
    m_connection->returnStatement(m_statement, m_owned);
}

Statement& Statement::bind(int index, const SqlValue& value) {
    sqlite3_stmt* stmt = m_statement->stmt;
    int rc = SQLITE_OK;
    std::visit(
        [&](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::monostate>) {
                rc = sqlite3_bind_null(stmt, index);
            } else if constexpr (std::is_same_v<V, qint64>) {
                rc = sqlite3_bind_int64(stmt, index, v);
            } else if constexpr (std::is_same_v<V, double>) {
                rc = sqlite3_bind_double(stmt, index, v);
            } else if constexpr (std::is_same_v<V, QString>) {
                bindText(index, v);
            } else {
                rc = sqlite3_bind_blob64(stmt, index, v.constData(), sqlite3_uint64(v.size()), SQLITE_TRANSIENT);
            }
        },
        value.storage());
    if (rc != SQLITE_OK) {
        m_connection->fail(rc, QStringLiteral("binding parameter %1 of: %2").arg(index).arg(m_statement->sql));
    }
    return *this;
}

namespace {

// Writes the UTF-8 of text at out, which has room for PreparedStatement::utf8Room
// bytes, byte for byte as QString::toUtf8 makes it; returns the end.
char* writeUtf8(char* out, QStringView text) {
    QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    char* end = encoder.appendToBuffer(out, text);
    if (!encoder.hasError()) return end;
    // A lone surrogate: the encoder writes U+FFFD where toUtf8 writes '?', and
    // what is stored must not depend on how the text reached the statement.
    // Either way it fits, as '?' is the shorter.
    const QByteArray utf8 = text.toUtf8();
    std::memcpy(out, utf8.constData(), size_t(utf8.size()));
    return out + utf8.size();
}

} // namespace

Statement& Statement::bindText(int index, QStringView text) {
    sqlite3_stmt* stmt = m_statement->stmt;
    int rc = SQLITE_OK;
    if (text.isNull()) {
        rc = sqlite3_bind_text(stmt, index, "", 0, SQLITE_STATIC);
    } else if (QByteArray* kept = m_started ? nullptr : m_statement->textBuffer(index, text.size())) {
        // Not once stepped: SQLite then refuses new values until the reset in
        // the destructor, and the rows still to come read the value bound
        // before, which must stay as it is.
        char* begin = kept->data();
        rc = sqlite3_bind_text64(stmt, index, begin, sqlite3_uint64(writeUtf8(begin, text) - begin), SQLITE_STATIC,
                                 SQLITE_UTF8);
    } else if (auto* owned = static_cast<char*>(
                   sqlite3_malloc64(sqlite3_uint64(internal::PreparedStatement::utf8Room(text.size()) + 1)))) {
        // Handed over to SQLite, which frees it when the value goes (or the
        // binding fails), so it is not copied again either. One byte more, as
        // SQLite gives no memory for a request of none.
        rc = sqlite3_bind_text64(stmt, index, owned, sqlite3_uint64(writeUtf8(owned, text) - owned), sqlite3_free,
                                 SQLITE_UTF8);
    } else {
        rc = SQLITE_NOMEM;
    }
    if (rc != SQLITE_OK) {
        m_connection->fail(rc, QStringLiteral("binding parameter %1 of: %2").arg(index).arg(m_statement->sql));
    }
    return *this;
}

Statement& Statement::bindUtf8(int index, QByteArrayView utf8) {
    // A null view is still text, as a null QString is.
    const int rc = sqlite3_bind_text64(m_statement->stmt, index, utf8.isNull() ? "" : utf8.data(),
                                       sqlite3_uint64(utf8.size()), SQLITE_STATIC, SQLITE_UTF8);
    if (rc != SQLITE_OK) {
        m_connection->fail(rc, QStringLiteral("binding parameter %1 of: %2").arg(index).arg(m_statement->sql));
    }
    return *this;
}

Statement& Statement::bind(const char* name, const SqlValue& value) {
    const int index = sqlite3_bind_parameter_index(m_statement->stmt, name);
    if (index == 0) {
        throw DatabaseError(SQLITE_RANGE, QStringLiteral("No parameter named %1 in: %2")
                                              .arg(QString::fromUtf8(name), m_statement->sql));
    }
    return bind(index, value);
}

Statement& Statement::bindAll(const SqlParams& values) {
    const int expected = sqlite3_bind_parameter_count(m_statement->stmt);
    if (int(values.size()) > expected) {
        throw DatabaseError(SQLITE_RANGE, QStringLiteral("%1 values for %2 parameters in: %3")
                                              .arg(values.size())
                                              .arg(expected)
                                              .arg(m_statement->sql));
    }
    for (size_t i = 0; i < values.size(); ++i) bind(int(i) + 1, values[i]);
    return *this;
}

bool Statement::step() {
    if (!m_started) {
        m_started = true;
        m_connection->markWrites(*m_statement);
    }
    const int rc = sqlite3_step(m_statement->stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    if (sqlite3_get_autocommit(m_connection->m_db)) m_connection->clearPendingWrites();
    m_connection->fail(rc, m_statement->sql);
}

int Statement::run() {
    while (step()) {
    }
    return sqlite3_changes(m_connection->m_db);
}

// ---- QueryResult -----------------------------------------------------------

QueryResult::QueryResult(QStringList columns, std::vector<std::vector<SqlValue>> rows)
    : m_columns(std::move(columns)), m_rows(std::move(rows)) {}

int QueryResult::Row::indexOf(const QString& name) const { return int(m_result->m_columns.indexOf(name)); }

const SqlValue& QueryResult::Row::value(const QString& name) const {
    const int index = indexOf(name);
    if (index < 0) {
        throw DatabaseError(SQLITE_ERROR, QStringLiteral("The result has no column named %1").arg(name));
    }
    return value(index);
}

// ---- Connection ------------------------------------------------------------

namespace {

// Nothing reads SQLite's memory statistics, and keeping them takes a
// process-wide lock on every allocation SQLite makes. The setting only takes
// before SQLite starts, which the first open does.
//
// The statement journal's bound in memory (SQLITE_CONFIG_STMTJRNL_SPILL)
// stays at SQLite's default: with SQLite 3.40.1 a larger one makes DROP
// TABLE of a large temporary table fail with "database or disk is full"
// (the temporary database's own journal, a file, goes through the same
// bound). Each connection keeps its temporary storage in memory instead
// (see open()), which keeps its statement journals there too, whole.
void configureSqliteOnce() {
    static const int configured = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    Q_UNUSED(configured);
}

}  // namespace

std::unique_ptr<Connection> Connection::open(const QString& path, const ConnectionOptions& options) {
    configureSqliteOnce();
    sqlite3* db = nullptr;
    const QByteArray file = path.toUtf8();
    const int rc = sqlite3_open_v2(file.constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE |
                                       (options.ownedByOneThread ? SQLITE_OPEN_NOMUTEX : 0),
                                   nullptr);
    if (rc != SQLITE_OK) {
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        sqlite3_close(db);
        throw DatabaseError(rc, QStringLiteral("Cannot open %1: %2").arg(path, message));
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, options.busyTimeoutMs);
    std::unique_ptr<Connection> connection(new Connection(db, path));
    if (const int registered = ledgerSql::registerFunctions(db); registered != SQLITE_OK) {
        throw DatabaseError(registered, QStringLiteral("Cannot register the ledger's SQL functions"));
    }
    // The log's automatic checkpoint stays inside the commit that takes it
    // past 1 000 pages. 14 Dec 2026: a checkpointer on a thread and
    // connection of its own took about 1 ms off payment_bench's p99 but added
    // 0.1-0.3 ms to its p50 and its CPU, and import_bench was no faster (1612
    // and 1572 against 1618 and 1747 ms). 15 Dec 2026: an import's commit
    // took 380-430 ms with its checkpoint, 228-251 ms without, but run later
    // the checkpoint holds up the screens' reloads or the next write's commit.
    if (options.writeAheadLog) connection->exec(QStringLiteral("PRAGMA journal_mode = WAL"));
    // Past 64 KiB, the journal of a statement inside a larger transaction (an
    // insert that runs the totals' triggers) goes to a temporary file, one
    // write a page: a first pull of 10 000 rows wrote 656 of its 770 MB
    // there. In memory, a journal holds at most the pages one statement
    // changes. Temporary tables go there with it; nothing here makes large
    // ones, and a VACUUM asks for a file of its own (backup_service.cpp).
    // 14 Dec 2026, typed_insert_bench/1's raw side: 2518 ms with the file,
    // 1889 ms with an 8 MiB bound.
    connection->exec(QStringLiteral("PRAGMA temp_store = MEMORY"));
    if (options.cacheSizeKiB > 0) connection->exec(QStringLiteral("PRAGMA cache_size = -%1").arg(options.cacheSizeKiB));
    if (options.mmapSizeBytes > 0) connection->exec(QStringLiteral("PRAGMA mmap_size = %1").arg(options.mmapSizeBytes));
    return connection;
}

Connection::Connection(sqlite3* db, QString path) : m_db(db), m_path(std::move(path)) {
    sqlite3_set_authorizer(m_db, &Connection::authorize, this);
    sqlite3_commit_hook(m_db, &Connection::onCommit, this);
    sqlite3_rollback_hook(m_db, &Connection::onRollback, this);
}

Connection::~Connection() {
    for (auto* statement : std::as_const(m_cache)) delete statement;
    m_cache.clear();
    sqlite3_close_v2(m_db);
}

void Connection::fail(int code, const QString& context) const {
    throwStatementFailure(code, QString::fromUtf8(sqlite3_errmsg(m_db)), context);
}

int Connection::authorize(void* self, int action, const char* a1, const char*, const char*, const char*) {
    auto* connection = static_cast<Connection*>(self);
    if (connection->m_collecting && a1 &&
        (action == SQLITE_INSERT || action == SQLITE_UPDATE || action == SQLITE_DELETE) &&
        std::strncmp(a1, "sqlite_", 7) != 0) {
        connection->m_collecting->insert(QString::fromUtf8(a1));
    }
    return SQLITE_OK;
}

int Connection::onCommit(void* self) {
    auto* connection = static_cast<Connection*>(self);
    connection->m_committedWrites.unite(connection->m_pendingWrites);
    connection->clearPendingWrites();
    return 0;
}

void Connection::onRollback(void* self) { static_cast<Connection*>(self)->clearPendingWrites(); }

internal::PreparedStatement* Connection::prepareRaw(const QString& sql, bool* owned) {
    // A loop that runs one statement text (the typed layer keeps each of its
    // texts, so every call passes the same string) finds it without hashing
    // the text again.
    if (m_last && !m_last->inUse && m_last->sql.isSharedWith(sql)) {
        m_last->inUse = true;
        *owned = false;
        return m_last;
    }
    bool cache = true;
    if (auto* found = m_cache.value(sql)) {
        m_last = found;
        if (!found->inUse) {
            found->inUse = true;
            *owned = false;
            return found;
        }
        cache = false;  // the same text is already running (nested read): use a private copy
    }
    *owned = !cache;
    auto statement = std::make_unique<internal::PreparedStatement>();
    statement->sql = sql;
    const QByteArray utf8 = sql.toUtf8();
    const char* tail = nullptr;
    m_collecting = &statement->writes;
    const int rc = sqlite3_prepare_v3(m_db, utf8.constData(), int(utf8.size()), cache ? SQLITE_PREPARE_PERSISTENT : 0,
                                      &statement->stmt, &tail);
    m_collecting = nullptr;
    if (rc != SQLITE_OK) fail(rc, sql);
    if (!statement->stmt) throw DatabaseError(SQLITE_MISUSE, QStringLiteral("Empty statement"));
    if (!onlySeparatorsLeft(tail)) {
        throw DatabaseError(SQLITE_MISUSE, QStringLiteral("Only one statement may be prepared at a time: %1").arg(sql));
    }
    statement->inUse = true;
    if (!cache) return statement.release();
    if (m_cache.size() >= kStatementCacheLimit) {
        for (auto it = m_cache.begin(); it != m_cache.end();) {
            if (it.value()->inUse) {
                ++it;
            } else {
                if (it.value() == m_last) m_last = nullptr;
                delete it.value();
                it = m_cache.erase(it);
            }
        }
    }
    auto* raw = statement.release();
    m_cache.insert(sql, raw);
    m_last = raw;
    return raw;
}

void Connection::returnStatement(internal::PreparedStatement* statement, bool owned) {
    if (owned) delete statement;
    else statement->inUse = false;
}

void Connection::markWrites(internal::PreparedStatement& statement) {
    if (statement.writes.isEmpty() || statement.writesNotedIn == m_pendingWritesCleared) return;
    m_pendingWrites.unite(statement.writes);
    statement.writesNotedIn = m_pendingWritesCleared;
}

void Connection::clearPendingWrites() {
    m_pendingWrites.clear();
    ++m_pendingWritesCleared;
}

Statement Connection::prepare(const QString& sql) {
    bool owned = false;
    auto* statement = prepareRaw(sql, &owned);
    return Statement(this, statement, owned);
}

void Connection::exec(const QString& sql) {
    const QByteArray utf8 = sql.toUtf8();
    char* error = nullptr;
    m_collecting = &m_pendingWrites;
    const int rc = sqlite3_exec(m_db, utf8.constData(), nullptr, nullptr, &error);
    m_collecting = nullptr;
    if (rc != SQLITE_OK) {
        const QString message = error ? QString::fromUtf8(error) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(error);
        if (sqlite3_get_autocommit(m_db)) clearPendingWrites();
        throwStatementFailure(sqlite3_extended_errcode(m_db), message, sql);
    }
}

int Connection::execute(const QString& sql, const SqlParams& params) {
    Statement statement = prepare(sql);
    statement.bindAll(params);
    return statement.run();
}

QueryResult Connection::select(const QString& sql, const SqlParams& params) {
    Statement statement = prepare(sql);
    statement.bindAll(params);
    QStringList columns;
    std::vector<std::vector<SqlValue>> rows;
    while (statement.step()) {
        const RowView& row = statement.row();
        const int count = row.columnCount();
        if (columns.isEmpty()) {
            for (int i = 0; i < count; ++i) columns << row.columnName(i);
        }
        std::vector<SqlValue> values;
        values.reserve(size_t(count));
        for (int i = 0; i < count; ++i) values.push_back(row.value(i));
        rows.push_back(std::move(values));
    }
    if (columns.isEmpty()) {
        const int count = sqlite3_column_count(statement.m_statement->stmt);
        for (int i = 0; i < count; ++i) columns << statement.row().columnName(i);
    }
    return QueryResult(std::move(columns), std::move(rows));
}

std::optional<SqlValue> Connection::scalar(const QString& sql, const SqlParams& params) {
    Statement statement = prepare(sql);
    statement.bindAll(params);
    if (!statement.step()) return std::nullopt;
    return statement.row().value(0);
}

qint64 Connection::lastInsertRowId() const { return sqlite3_last_insert_rowid(m_db); }

int Connection::userVersion() {
    return int(scalar(QStringLiteral("PRAGMA user_version")).value_or(SqlValue(0)).toInteger());
}

void Connection::setUserVersion(int version) {
    exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

bool Connection::tableExists(const QString& table) {
    return scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1"), {table})
        .has_value();
}

QStringList Connection::columnNames(const QString& table) {
    QStringList names;
    forEachRow(QStringLiteral("SELECT name FROM pragma_table_info(?1)"), {table},
               [&](const RowView& row) { names << row.text(0); });
    return names;
}

void Connection::noteWrite(const QString& table) {
    if (inTransaction()) m_pendingWrites.insert(table);
    else m_committedWrites.insert(table);
}

QSet<QString> Connection::takeCommittedWrites() {
    QSet<QString> written;
    written.swap(m_committedWrites);
    return written;
}

// ---- Transaction -----------------------------------------------------------

namespace {
QString savepointName(int depth) { return QStringLiteral("borvik_sp_%1").arg(depth); }
} // namespace

Transaction::Transaction(Connection& connection, Durability durability)
    : m_connection(connection), m_depth(connection.m_transactionDepth + 1) {
    // The level can only change outside a transaction. Lowered only with a
    // write-ahead log: without one, a power cut during a commit that did not
    // wait could leave the file itself broken. A full transaction never
    // begins at a lowered level.
    if (m_depth == 1) {
        std::optional<qint64>& loweredFrom = m_connection.m_loweredFrom;
        const bool lower = durability == Durability::refetchable &&
                           m_connection.scalar(QStringLiteral("PRAGMA journal_mode"))->toText() == QLatin1String("wal");
        if (lower && !loweredFrom) {
            const qint64 own = m_connection.scalar(QStringLiteral("PRAGMA synchronous"))->toInteger();
            m_connection.exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
            loweredFrom = own;
        } else if (!lower && loweredFrom) {
            m_connection.exec(QStringLiteral("PRAGMA synchronous = %1").arg(*loweredFrom));
            loweredFrom.reset();
        }
    }
    try {
        // IMMEDIATE takes the write lock up front, so a transaction never
        // fails half-way for lack of a lock it could have waited for at the
        // start.
        m_connection.exec(m_depth == 1 ? QStringLiteral("BEGIN IMMEDIATE")
                                       : QStringLiteral("SAVEPOINT ") + savepointName(m_depth));
    } catch (...) {
        restoreDurability();
        throw;
    }
    m_connection.m_transactionDepth = m_depth;
}

Transaction::~Transaction() {
    if (m_done) return;
    try {
        if (m_depth == 1) {
            m_connection.exec(QStringLiteral("ROLLBACK"));
        } else {
            const QString name = savepointName(m_depth);
            m_connection.exec(QStringLiteral("ROLLBACK TO ") + name + QStringLiteral("; RELEASE ") + name);
        }
    } catch (const DatabaseError&) {
        // SQLite may already have rolled back on its own (disk full, I/O error).
    }
    if (m_depth == 1) m_connection.clearPendingWrites();
    m_connection.m_transactionDepth = m_depth - 1;
    restoreDurability();
}

void Transaction::commit() {
    if (m_done) return;
    m_connection.exec(m_depth == 1 ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE ") + savepointName(m_depth));
    m_done = true;
    m_connection.m_transactionDepth = m_depth - 1;
    restoreDurability();
}

void Transaction::restoreDurability() noexcept {
    std::optional<qint64>& loweredFrom = m_connection.m_loweredFrom;
    if (m_depth != 1 || !loweredFrom) return;
    // Should it fail, the next full transaction sets it before it begins.
    const QByteArray sql = "PRAGMA synchronous = " + QByteArray::number(*loweredFrom);
    if (sqlite3_exec(m_connection.handle(), sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK) loweredFrom.reset();
}

StopWhenSet::StopWhenSet(Connection& connection, const std::atomic<bool>* stop)
    : m_connection(connection), m_stop(stop) {
    if (!m_stop) return;
    // Asked every few thousand steps of SQLite's machine: often enough to stop
    // within a moment, seldom enough to cost nothing measurable.
    sqlite3_progress_handler(
        m_connection.handle(), 4096,
        [](void* flag) { return static_cast<const std::atomic<bool>*>(flag)->load(std::memory_order_relaxed) ? 1 : 0; },
        const_cast<std::atomic<bool>*>(m_stop));
}

StopWhenSet::~StopWhenSet() {
    if (m_stop) sqlite3_progress_handler(m_connection.handle(), 0, nullptr, nullptr);
}

} // namespace borvik
