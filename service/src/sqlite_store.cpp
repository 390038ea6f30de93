/*
 * Keeps shops, users, tokens, codes, limits and synced rows in one SQLite file. Reads borrow a
 * pooled connection through a Lease; writes share a single connection through a WriterLease, whose
 * fair lock lets them in one at a time in order of arrival. On either connection a Query runs a
 * cached statement, and a WriteTransaction ties several statements together and rolls back unless
 * committed. Sync pushes go further: several run in one transaction, each in its own savepoint and
 * with its own SqliteShopWriter, which numbers the shop's rows. In each method the lease must be
 * declared before the transaction and the queries, so that these end while the connection is still
 * held.
 */
#include "sqlite_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <map>

namespace borvik::service {

namespace {

using json = nlohmann::ordered_json;

class SqliteError : public std::runtime_error {
public:
    // Message and code are read from the connection at this moment, so the error has to be built
    // before another call on the same connection replaces them.
    SqliteError(sqlite3* db, const std::string& what)
        : std::runtime_error(what + ": " + (db ? sqlite3_errmsg(db) : "no database")),
          m_code(db ? sqlite3_extended_errcode(db) : 0) {}
    int code() const { return m_code; }

private:
    int m_code;
};

// Run at each opening of the store, so each statement must do no harm when repeated. CREATE ... IF
// NOT EXISTS leaves an existing table as it is: a new column must also be added by an ALTER in the
// SqliteStore constructor. The unique phone and email indexes cover live users only, so a deleted
// user's phone can be registered again. A row's seq is unique within its shop, which lets a pull
// use it as a cursor.
const char* const kSchema = R"sql(
CREATE TABLE IF NOT EXISTS shops(
  id TEXT PRIMARY KEY, name TEXT NOT NULL, phone TEXT, address TEXT, currency TEXT NOT NULL,
  created_at TEXT NOT NULL, deleted_at TEXT, purge_after TEXT,
  seq INTEGER NOT NULL DEFAULT 0, debt_number INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS users(
  id TEXT PRIMARY KEY, shop_id TEXT NOT NULL, phone TEXT NOT NULL, full_name TEXT NOT NULL, email TEXT,
  role TEXT NOT NULL, is_active INTEGER NOT NULL, password_hash TEXT NOT NULL,
  created_at TEXT NOT NULL, deleted_at TEXT);
CREATE UNIQUE INDEX IF NOT EXISTS users_live_phone ON users(phone) WHERE deleted_at IS NULL;
CREATE UNIQUE INDEX IF NOT EXISTS users_live_email ON users(email) WHERE deleted_at IS NULL AND email IS NOT NULL;
CREATE INDEX IF NOT EXISTS users_shop ON users(shop_id);
CREATE INDEX IF NOT EXISTS users_gone_phone ON users(phone, deleted_at) WHERE deleted_at IS NOT NULL;
CREATE TABLE IF NOT EXISTS tokens(
  hash TEXT PRIMARY KEY, kind TEXT NOT NULL, user_id TEXT NOT NULL, family TEXT NOT NULL,
  expires_at INTEGER NOT NULL, used INTEGER NOT NULL DEFAULT 0, revoked INTEGER NOT NULL DEFAULT 0);
CREATE INDEX IF NOT EXISTS tokens_family ON tokens(family);
CREATE INDEX IF NOT EXISTS tokens_user ON tokens(user_id);
CREATE TABLE IF NOT EXISTS email_codes(
  purpose TEXT NOT NULL, email TEXT NOT NULL, user_id TEXT NOT NULL, code_hash TEXT NOT NULL,
  expires_at INTEGER NOT NULL, attempts INTEGER NOT NULL DEFAULT 0, PRIMARY KEY(purpose, email));
CREATE TABLE IF NOT EXISTS link_codes(
  code_hash TEXT PRIMARY KEY, shop_id TEXT NOT NULL, user_id TEXT NOT NULL, customer_id TEXT,
  expires_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS client_errors(
  id INTEGER PRIMARY KEY AUTOINCREMENT, received_at TEXT NOT NULL, platform TEXT, message TEXT,
  stack TEXT, app_version TEXT, context TEXT);
CREATE TABLE IF NOT EXISTS throttles(
  name TEXT NOT NULL, subject TEXT NOT NULL, amount REAL NOT NULL, set_at INTEGER NOT NULL,
  wait_until INTEGER NOT NULL, forget_at INTEGER NOT NULL, PRIMARY KEY(name, subject));
CREATE INDEX IF NOT EXISTS throttles_forget ON throttles(forget_at);
CREATE TABLE IF NOT EXISTS rows(
  tbl TEXT NOT NULL, id TEXT NOT NULL, shop_id TEXT NOT NULL, version INTEGER NOT NULL,
  seq INTEGER NOT NULL, ref TEXT NOT NULL DEFAULT '', deleted INTEGER NOT NULL DEFAULT 0, data TEXT NOT NULL,
  change_id TEXT NOT NULL DEFAULT '', seen_changes TEXT NOT NULL DEFAULT '');
CREATE UNIQUE INDEX IF NOT EXISTS rows_tbl_id ON rows(tbl, id);
CREATE UNIQUE INDEX IF NOT EXISTS rows_shop_seq ON rows(shop_id, seq);
CREATE INDEX IF NOT EXISTS rows_shop_ref ON rows(shop_id, tbl, ref);
-- A schedule part is found by its debt, as a debt by its customer; parts
-- stored before they were kept so get their debt now.
UPDATE rows SET ref = json_extract(data, '$.debt_id') WHERE tbl = 'debt_installments' AND ref = '';
CREATE TABLE IF NOT EXISTS password_changes(user_id TEXT PRIMARY KEY, changed_at INTEGER NOT NULL);
)sql";

}  // namespace

// One SQLite connection with its prepared statements.
class SqliteStore::Connection {
public:
    // NOMUTEX drops SQLite's own locking of the connection, so one connection must not be used by
    // two threads at once; Lease and WriterLease see to that.
    explicit Connection(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            // The message is taken before the close, because sqlite3_errmsg needs the handle. A
            // failed open usually still gives a handle, which must be closed too.
            SqliteError error(m_db, "cannot open " + path);
            sqlite3_close(m_db);
            throw error;
        }
        // Waits up to 30 s for a lock held by another connection or process instead of failing at
        // once. It is set first so that the statements below wait as well.
        sqlite3_busy_timeout(m_db, 30000);
        // With a write-ahead log the pooled readers keep reading their snapshot while the writer
        // commits, so a pull doesn't block a push.
        exec("PRAGMA journal_mode=WAL");
        // FULL: the WAL is synced at every commit, so an accepted change is on
        // disk before its answer is sent.
        exec("PRAGMA synchronous=FULL");
        // The schema declares no foreign keys and nothing cascades: purge deletes the dependent
        // rows itself, in an order of its own.
        exec("PRAGMA foreign_keys=OFF");
        // Reads through the OS's page cache instead of one pread per page.
        exec("PRAGMA mmap_size=1073741824");
        // A negative size is in KiB: 32 768 KiB is 32 MiB, for each connection.
        exec("PRAGMA cache_size=-32768");
        // Each push of a group runs in a savepoint, whose journal keeps every
        // page the push changes: past 64 KiB SQLite spills it to a file of its
        // own, one write a page. A push's pages fit in memory (its body is
        // bounded). 16 Dec 2026, strace of service_bench BM_PushOneDevice: 44 000
        // of the run's 107 000 pwrite calls went to that file.
        exec("PRAGMA temp_store=MEMORY");
        // The index pages a push dirties are mostly dirtied again by the next
        // pushes: copied back to the file every 10 000 WAL pages (40 MB) rather
        // than SQLite's 1 000, each is copied once for many pushes. 16 Dec 2026,
        // service_bench BM_PushOneDevice, three interleaved runs: 3 300 -> 5 900
        // accepted changes/s, service CPU 140 -> 113 us a change. Every commit
        // is still synced (synchronous=FULL).
        exec("PRAGMA wal_autocheckpoint=10000");
    }
    ~Connection() {
        // Statements go before the connection: sqlite3_close refuses to close while one of them is
        // still prepared.
        for (auto& [sql, stmt] : m_statements) sqlite3_finalize(stmt);
        sqlite3_close(m_db);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* db() const { return m_db; }

    void exec(const char* sql) {
        char* message = nullptr;
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
            // The text is copied before sqlite3_free, since the throw below would otherwise skip
            // the free or read freed memory.
            std::string text = message ? message : "";
            sqlite3_free(message);
            throw SqliteError(m_db, std::string("statement failed (") + text + ")");
        }
    }

    // Gives the cached statement for this literal, ready to be bound anew, or prepares it on first
    // use. The statement is shared, not copied: two live Query objects with the same literal on
    // one connection would reset each other, so finish one before starting the next.
    sqlite3_stmt* prepare(const char* sql) {
        auto it = m_statements.find(sql);
        if (it != m_statements.end()) {
            // A reset alone keeps the old bindings, so they are cleared as well; otherwise a
            // parameter left unbound would silently carry the value of the previous run.
            sqlite3_reset(it->second);
            sqlite3_clear_bindings(it->second);
            return it->second;
        }
        sqlite3_stmt* stmt = nullptr;
        // PERSISTENT tells SQLite that the statement will be kept for long, so it avoids its small
        // lookaside memory for it.
        if (sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
            throw SqliteError(m_db, "cannot prepare");
        }
        m_statements.emplace(sql, stmt);
        return stmt;
    }

private:
    sqlite3* m_db = nullptr;
    // The pointer is compared, not the text, so the SQL must be a string literal. A string built
    // at run time could be freed and its address reused for other SQL, which would then run the
    // wrong statement.
    std::map<const char*, sqlite3_stmt*> m_statements;  // keyed by the literal's address
};

namespace {

// A statement run with bound values; reset when it goes out of scope.
class Query {
public:
    // Parameters are bound in the order of the bind calls, counted from 1, while the columns read
    // back are counted from 0.
    Query(SqliteStore::Connection& c, const char* sql) : m_c(c), m_stmt(c.prepare(sql)) {}
    // The reset matters for reads too: a statement stopped before its last row keeps its read
    // snapshot open, and the connection would go back to the pool with it.
    ~Query() { sqlite3_reset(m_stmt); }

    Query& bind(const std::string& v) {
        // TRANSIENT makes SQLite copy the text, since callers pass temporaries, such as a dumped
        // JSON value, that are gone before step runs.
        sqlite3_bind_text(m_stmt, ++m_index, v.data(), int(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // Without this overload a string literal would turn into bool, a standard conversion that C++
    // prefers to building a std::string, and 1 would be stored.
    Query& bind(const char* v) { return bind(std::string(v)); }
    // An empty optional becomes SQL NULL, unlike an empty string, which is stored as ''.
    Query& bind(const std::optional<std::string>& v) {
        if (v) return bind(*v);
        sqlite3_bind_null(m_stmt, ++m_index);
        return *this;
    }
    Query& bind(std::int64_t v) {
        sqlite3_bind_int64(m_stmt, ++m_index, v);
        return *this;
    }
    // An int converts equally well to the 64-bit, bool and double overloads, so without this one
    // the call would be ambiguous.
    Query& bind(int v) { return bind(std::int64_t(v)); }
    Query& bind(bool v) { return bind(std::int64_t(v ? 1 : 0)); }
    Query& bind(double v) {
        sqlite3_bind_double(m_stmt, ++m_index, v);
        return *this;
    }

    // True while there is a row.
    bool step() {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        // sqlite3_step gives the plain constraint code unless extended codes are switched on, so
        // the extended code is asked for as well. A taken phone or email ends here as UniqueTaken;
        // a repeated text primary key has a code of its own and becomes a SqliteError.
        if (rc == SQLITE_CONSTRAINT_UNIQUE || sqlite3_extended_errcode(m_c.db()) == SQLITE_CONSTRAINT_UNIQUE) {
            throw UniqueTaken(sqlite3_errmsg(m_c.db()));
        }
        throw SqliteError(m_c.db(), "step failed");
    }
    // For statements whose rows don't matter: it steps once, which carries an INSERT, UPDATE or
    // DELETE through to its end.
    void run() { step(); }

    std::string text(int i) const {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i));
        // The byte count is asked for after the text, when it is the length in UTF-8, and it keeps
        // text with a zero byte whole. NULL reads as an empty string; use optText where the
        // difference counts.
        return p ? std::string(p, size_t(sqlite3_column_bytes(m_stmt, i))) : std::string();
    }
    std::optional<std::string> optText(int i) const {
        if (sqlite3_column_type(m_stmt, i) == SQLITE_NULL) return std::nullopt;
        return text(i);
    }
    std::int64_t integer(int i) const { return sqlite3_column_int64(m_stmt, i); }
    double real(int i) const { return sqlite3_column_double(m_stmt, i); }
    // Counts the rows of the connection's latest INSERT, UPDATE or DELETE, not of this query, so
    // read it before running another write.
    int changes() const { return sqlite3_changes(m_c.db()); }

private:
    SqliteStore::Connection& m_c;
    sqlite3_stmt* m_stmt;
    int m_index = 0;
};

// Rolls back unless committed.
class WriteTransaction {
public:
    // IMMEDIATE takes SQLite's write lock at the start, where the busy timeout can wait for it. A
    // transaction that began as a read could fail when it first writes, because another process
    // had written in between.
    explicit WriteTransaction(SqliteStore::Connection& c) : m_c(c) { m_c.exec("BEGIN IMMEDIATE"); }
    ~WriteTransaction() {
        // Calls SQLite directly and ignores the result: exec throws on failure, which a destructor
        // must not do, and SQLite may already have ended the transaction.
        if (!m_done) sqlite3_exec(m_c.db(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
    void commit() {
        m_c.exec("COMMIT");
        // Set only after COMMIT succeeded; when it throws, the destructor still rolls back.
        m_done = true;
    }

private:
    SqliteStore::Connection& m_c;
    bool m_done = false;
};

// Literals, so that each whole statement stays one literal (statements are cached by its address).
#define BORVIK_SELECT_USERS \
    "SELECT id, shop_id, phone, full_name, email, role, is_active, password_hash, created_at, deleted_at FROM users "
// readRow takes these columns by position, so a change of the list or its order must be made in
// both places. BORVIK_SELECT_USERS and readUser are tied in the same way.
#define BORVIK_SELECT_ROWS "SELECT tbl, id, shop_id, version, seq, ref, data, change_id, seen_changes FROM rows "

// Expects id, name, phone, address, currency, created_at, deleted_at and purge_after in this
// order. The optional members use optText, so NULL stays apart from empty text.
ShopRecord readShop(const Query& q) {
    return ShopRecord{q.text(0), q.text(1), q.optText(2), q.optText(3), q.text(4), q.text(5), q.optText(6), q.optText(7)};
}

UserRecord readUser(const Query& q) {
    return UserRecord{q.text(0),          q.text(1),    q.text(2),          q.text(3), q.optText(4),
                      q.text(5),          q.integer(6) != 0, q.text(7),     q.text(8), q.optText(9)};
}

SyncRow readRow(const Query& q) {
    // tbl, id, shop_id, version, seq, ref, data, change_id, seen_changes
    SyncRow row;
    row.table = q.text(0);
    row.id = q.text(1);
    row.shopId = q.text(2);
    row.version = q.integer(3);
    row.seq = q.integer(4);
    row.ref = q.text(5);
    // Throws when the stored text isn't valid JSON. The ordered type keeps the members in their
    // stored order.
    row.data = json::parse(q.text(6));
    row.changeId = q.text(7);
    row.seenChanges = decodeSeenChanges(q.text(8));
    return row;
}

}  // namespace

// A pooled connection, returned to the pool when the lease ends.
class SqliteStore::Lease {
public:
    // Reads through a lease see committed data only. Code that holds a WriterLease must read
    // through that same connection to see its own uncommitted changes.
    explicit Lease(SqliteStore& store) : m_store(store), m_connection(store.acquire()) {}
    ~Lease() { m_store.release(std::move(m_connection)); }
    Connection& operator*() { return *m_connection; }

private:
    SqliteStore& m_store;
    std::unique_ptr<Connection> m_connection;
};

// The one writing connection, under the write lock: every write goes through
// it, so its page cache stays warm (a connection drops its cache whenever
// another one has written).
class SqliteStore::WriterLease {
public:
    // The lock is the first member, so it is held before the connection is touched and released
    // last. It isn't recursive: a thread that holds one WriterLease and asks for a second waits
    // for itself forever.
    explicit WriterLease(SqliteStore& store) : m_lock(store.m_writeLock), m_connection(*store.m_writer) {}
    Connection& operator*() { return m_connection; }

private:
    std::lock_guard<FairLock> m_lock;
    Connection& m_connection;
};

// Each caller draws a number and waits until it is served, so writers enter in the order they
// came, which a plain mutex doesn't promise. When the holder of ticket 7 unlocks, m_serving
// becomes 8 and only ticket 8 passes.
void FairLock::lock() {
    std::unique_lock lock(m_lock);
    const std::uint64_t ticket = m_next++;
    m_turn.wait(lock, [&] { return m_serving == ticket; });
}

void FairLock::unlock() {
    {
        std::lock_guard lock(m_lock);
        ++m_serving;
    }
    // All waiters are woken because each waits for its own number: waking just one could pick the
    // wrong ticket, which would sleep again while the right one never wakes.
    m_turn.notify_all();
}

SqliteStore::SqliteStore(const std::string& path, StoreOptions options)
    : m_pool(std::make_unique<ConnectionPool<Connection>>(path)), m_options(std::move(options)) {
    m_writer = std::make_unique<Connection>(path);
    // The schema steps run in one transaction, so two processes that open the store together do
    // them one after the other, and a failure halfway leaves the old schema.
    m_writer->exec("BEGIN IMMEDIATE");
    try {
        // Link codes were kept in plain text before: a code lives 15 minutes
        // and nothing reads them back, so the old table goes as it is.
        if (Query(*m_writer, "SELECT 1 FROM pragma_table_info('link_codes') WHERE name = 'code'").step()) {
            // Dropped before the schema runs, because CREATE TABLE IF NOT EXISTS would keep the
            // old table without its code_hash column. The query in the condition is already reset
            // here; a statement still open on the store would make the drop fail.
            m_writer->exec("DROP TABLE link_codes");
        }
        m_writer->exec(kSchema);
        // A store from before change ids: its rows were written by changes without one.
        if (!Query(*m_writer, "SELECT 1 FROM pragma_table_info('rows') WHERE name = 'change_id'").step()) {
            m_writer->exec("ALTER TABLE rows ADD COLUMN change_id TEXT NOT NULL DEFAULT ''");
        }
        // A store from before seen changes: a retry there is known by the last change id only.
        if (!Query(*m_writer, "SELECT 1 FROM pragma_table_info('rows') WHERE name = 'seen_changes'").step()) {
            m_writer->exec("ALTER TABLE rows ADD COLUMN seen_changes TEXT NOT NULL DEFAULT ''");
        }
        m_writer->exec("COMMIT");
    } catch (...) {
        // Called directly rather than through exec, so a failing rollback can't replace the error
        // that is rethrown.
        sqlite3_exec(m_writer->db(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

SqliteStore::~SqliteStore() = default;

std::unique_ptr<SqliteStore::Connection> SqliteStore::acquire() {
    return m_pool->take();
}

void SqliteStore::release(std::unique_ptr<Connection> connection) {
    m_pool->give(std::move(connection));
}

// ---- accounts ------------------------------------------------------------------

void SqliteStore::createShopWithOwner(const ShopRecord& shop, const UserRecord& owner) {
    // Shop and owner are stored together or not at all: when the owner's phone or email is taken,
    // the second insert throws UniqueTaken and the shop is rolled back. The shop's counters start
    // at their default, 0.
    WriterLease c(*this);
    WriteTransaction tx(*c);
    Query(*c, "INSERT INTO shops(id, name, phone, address, currency, created_at) VALUES(?,?,?,?,?,?)")
        .bind(shop.id).bind(shop.name).bind(shop.phone).bind(shop.address).bind(shop.currency).bind(shop.createdAt)
        .run();
    Query(*c,
          "INSERT INTO users(id, shop_id, phone, full_name, email, role, is_active, password_hash, created_at) "
          "VALUES(?,?,?,?,?,?,?,?,?)")
        .bind(owner.id).bind(owner.shopId).bind(owner.phone).bind(owner.fullName).bind(owner.email).bind(owner.role)
        .bind(owner.isActive).bind(owner.passwordHash).bind(owner.createdAt)
        .run();
    tx.commit();
}

// Finds deleted shops too, with deletedAt and purgeAfter set, until they are purged; the caller
// decides what a deleted shop means.
std::optional<ShopRecord> SqliteStore::shop(const std::string& id) {
    Lease c(*this);
    Query q(*c, "SELECT id, name, phone, address, currency, created_at, deleted_at, purge_after FROM shops WHERE id = ?");
    q.bind(id);
    if (!q.step()) return std::nullopt;
    return readShop(q);
}

void SqliteStore::updateShop(const ShopRecord& shop) {
    WriterLease c(*this);
    // Leaves the deletion dates and both counters alone, so saving a profile can't disturb the
    // numbering of a push. An unknown id changes nothing and raises no error.
    Query(*c, "UPDATE shops SET name = ?, phone = ?, address = ?, currency = ? WHERE id = ?")
        .bind(shop.name).bind(shop.phone).bind(shop.address).bind(shop.currency).bind(shop.id)
        .run();
}

// Unlike the look-ups by phone and email, this also finds deleted users, so callers must check
// deletedAt.
std::optional<UserRecord> SqliteStore::userById(const std::string& id) {
    Lease c(*this);
    Query q(*c, BORVIK_SELECT_USERS "WHERE id = ?");
    q.bind(id);
    if (!q.step()) return std::nullopt;
    return readUser(q);
}

std::optional<UserRecord> SqliteStore::userByPhone(const std::string& phone) {
    Lease c(*this);
    // At most one row can match, as the unique index allows a phone once among live users.
    Query q(*c, BORVIK_SELECT_USERS "WHERE phone = ? AND deleted_at IS NULL");
    q.bind(phone);
    if (!q.step()) return std::nullopt;
    return readUser(q);
}

std::optional<UserRecord> SqliteStore::deletedUserByPhone(const std::string& phone) {
    Lease c(*this);
    // Several deleted users may have had the same phone; the one deleted last wins, and the id
    // settles equal times so that the answer is stable.
    Query q(*c, BORVIK_SELECT_USERS "WHERE phone = ? AND deleted_at IS NOT NULL ORDER BY deleted_at DESC, id LIMIT 1");
    q.bind(phone);
    if (!q.step()) return std::nullopt;
    return readUser(q);
}

std::optional<UserRecord> SqliteStore::userByEmail(const std::string& email) {
    Lease c(*this);
    Query q(*c, BORVIK_SELECT_USERS "WHERE email = ? AND deleted_at IS NULL");
    q.bind(email);
    if (!q.step()) return std::nullopt;
    return readUser(q);
}

std::vector<UserRecord> SqliteStore::usersOfShop(const std::string& shopId) {
    Lease c(*this);
    // The comparison gives 1 for the owner and 0 for the others, so descending order puts the
    // owner first, then the rest by creation time.
    Query q(*c, BORVIK_SELECT_USERS "WHERE shop_id = ? AND deleted_at IS NULL ORDER BY role = 'owner' DESC, created_at, id");
    q.bind(shopId);
    std::vector<UserRecord> users;
    while (q.step()) users.push_back(readUser(q));
    return users;
}

void SqliteStore::insertUser(const UserRecord& user) {
    WriterLease c(*this);
    // A single statement is its own transaction. A phone or email taken by a live user throws
    // UniqueTaken, even if it was free when the caller looked.
    Query(*c,
          "INSERT INTO users(id, shop_id, phone, full_name, email, role, is_active, password_hash, created_at) "
          "VALUES(?,?,?,?,?,?,?,?,?)")
        .bind(user.id).bind(user.shopId).bind(user.phone).bind(user.fullName).bind(user.email).bind(user.role)
        .bind(user.isActive).bind(user.passwordHash).bind(user.createdAt)
        .run();
}

std::optional<UserRecord> SqliteStore::changeUser(const std::string& id, const UserChange& change) {
    WriterLease c(*this);
    WriteTransaction tx(*c);
    // A NULL parameter keeps the column as it is, so a member left empty in the change is never
    // written back. A password change alone binds NULL, the hash, NULL, NULL and the id. When a
    // deletion time is given, the user also becomes inactive, whatever isActive says. An email can
    // be replaced this way but not cleared.
    Query update(*c,
                 "UPDATE users SET is_active = CASE WHEN ?4 IS NOT NULL THEN 0 ELSE coalesce(?1, is_active) END, "
                 "password_hash = coalesce(?2, password_hash), email = coalesce(?3, email), "
                 "deleted_at = coalesce(?4, deleted_at) WHERE id = ?5 AND deleted_at IS NULL");
    if (change.isActive) update.bind(*change.isActive);
    else update.bind(std::optional<std::string>());
    update.bind(change.passwordHash).bind(change.email).bind(change.deletedAt).bind(id).run();
    // No live user has this id. SQLite counts matched rows even when their values stay the same,
    // so an empty change still gets past this point.
    if (update.changes() == 0) return std::nullopt;
    // In the same transaction as the change, so there is no moment when the new password holds and
    // the old tokens still work.
    if (change.signOut) Query(*c, "UPDATE tokens SET revoked = 1 WHERE user_id = ?").bind(id).run();
    if (change.passwordHash && change.passwordChangedAtMs > 0) {
        Query(*c, "INSERT INTO password_changes(user_id, changed_at) VALUES(?, ?) "
                  "ON CONFLICT(user_id) DO UPDATE SET changed_at = excluded.changed_at")
            .bind(id).bind(change.passwordChangedAtMs).run();
    }
    // Read inside the transaction, so the answer is the user as this change left it, without a
    // later one mixed in.
    Query read(*c, BORVIK_SELECT_USERS "WHERE id = ?");
    read.bind(id);
    if (!read.step()) return std::nullopt;
    UserRecord user = readUser(read);
    tx.commit();
    return user;
}

void SqliteStore::deleteShop(const std::string& shopId, const std::string& when, const std::string& purgeAfter) {
    WriterLease c(*this);
    WriteTransaction tx(*c);
    // The shop's synced rows stay until purge finds purge_after reached; only the dates, tokens
    // and users change now. Users deleted earlier keep their own deletion time, and the phones and
    // emails of the rest become free for new accounts.
    Query(*c, "UPDATE shops SET deleted_at = ?, purge_after = ? WHERE id = ?").bind(when).bind(purgeAfter).bind(shopId).run();
    Query(*c, "UPDATE tokens SET revoked = 1 WHERE user_id IN (SELECT id FROM users WHERE shop_id = ?)").bind(shopId).run();
    Query(*c, "UPDATE users SET deleted_at = ?, is_active = 0 WHERE shop_id = ? AND deleted_at IS NULL")
        .bind(when).bind(shopId).run();
    tx.commit();
}

int SqliteStore::purge(const std::string& now, const std::string& usersDeletedBefore) {
    // A purged shop's rows are the bulk: they go a batch to a transaction, so
    // the writer is never held for the whole purge and pushes wait at most
    // one batch. The shop itself goes last, so a purge cut short by a crash
    // finds it again next time.
    for (;;) {
        int deleted = 0;
        {
            // The lease lives in this inner block, so the writer is free between batches. With 2
            // 500 rows and batches of 1 000 the passes delete 1 000, 1 000, 500 and 0, and the
            // last one ends the loop.
            WriterLease c(*this);
            Query q(*c, "DELETE FROM rows WHERE rowid IN (SELECT rowid FROM rows WHERE shop_id IN "
                        "(SELECT id FROM shops WHERE purge_after IS NOT NULL AND purge_after <= ?) LIMIT ?)");
            // At least 1: a limit of 0 would delete nothing and end the loop with the rows still
            // there, and SQLite reads a negative limit as none.
            q.bind(now).bind(std::int64_t(std::max(1, m_options.purgeBatchRows))).run();
            deleted = q.changes();
        }
        // Called with the lock released, also after the last, empty pass, so the callback may use
        // the store.
        if (m_options.afterPurgeBatch) m_options.afterPurgeBatch();
        if (deleted == 0) break;
    }
    // The order below matters. The purged shops' users are marked first, while the shops can still
    // be looked up; what hangs on users goes before the users, and the shops go last.
    WriterLease c(*this);
    WriteTransaction tx(*c);
    Query(*c, "DELETE FROM link_codes WHERE shop_id IN "
              "(SELECT id FROM shops WHERE purge_after IS NOT NULL AND purge_after <= ?)")
        .bind(now).run();
    // The users of a purged shop go with it: they count as deleted long enough ago.
    Query(*c, "UPDATE users SET deleted_at = ? WHERE shop_id IN "
              "(SELECT id FROM shops WHERE purge_after IS NOT NULL AND purge_after <= ?)")
        .bind(usersDeletedBefore).bind(now).run();
    // The comparison includes the bound itself, so the users just marked with exactly
    // usersDeletedBefore are caught here and in the deletions that follow.
    Query(*c, "DELETE FROM tokens WHERE user_id IN (SELECT id FROM users WHERE deleted_at IS NOT NULL AND deleted_at <= ?)")
        .bind(usersDeletedBefore).run();
    Query(*c, "DELETE FROM password_changes WHERE user_id IN "
              "(SELECT id FROM users WHERE deleted_at IS NOT NULL AND deleted_at <= ?)")
        .bind(usersDeletedBefore).run();
    Query(*c, "DELETE FROM email_codes WHERE user_id IN "
              "(SELECT id FROM users WHERE deleted_at IS NOT NULL AND deleted_at <= ?)")
        .bind(usersDeletedBefore).run();
    Query(*c, "DELETE FROM users WHERE deleted_at IS NOT NULL AND deleted_at <= ?").bind(usersDeletedBefore).run();
    // Expiry times are kept in milliseconds, while the dates above are text, so the clock is read
    // again in that unit.
    const std::int64_t nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::system_clock::now().time_since_epoch()).count();
    Query(*c, "DELETE FROM email_codes WHERE expires_at <= ?").bind(nowMs).run();
    Query(*c, "DELETE FROM link_codes WHERE expires_at <= ?").bind(nowMs).run();
    Query(*c, "DELETE FROM throttles WHERE forget_at <= ?").bind(nowMs).run();
    Query shops(*c, "DELETE FROM shops WHERE purge_after IS NOT NULL AND purge_after <= ?");
    shops.bind(now).run();
    // The count covers shops only, as this DELETE is the latest write on the connection.
    const int removed = shops.changes();
    tx.commit();
    return removed;
}

// ---- tokens ------------------------------------------------------------------------

void SqliteStore::insertToken(const TokenRecord& t) {
    WriterLease c(*this);
    Query(*c, "INSERT INTO tokens(hash, kind, user_id, family, expires_at, used, revoked) VALUES(?,?,?,?,?,?,?)")
        .bind(t.hash).bind(t.kind).bind(t.userId).bind(t.family).bind(t.expiresAt).bind(t.used).bind(t.revoked)
        .run();
}

// Gives used, revoked and expired tokens as well; judging them is left to the caller.
std::optional<TokenRecord> SqliteStore::token(const std::string& hash) {
    Lease c(*this);
    Query q(*c, "SELECT hash, kind, user_id, family, expires_at, used, revoked FROM tokens WHERE hash = ?");
    q.bind(hash);
    if (!q.step()) return std::nullopt;
    return TokenRecord{q.text(0), q.text(1), q.text(2), q.text(3), q.integer(4), q.integer(5) != 0, q.integer(6) != 0};
}

std::optional<std::int64_t> SqliteStore::passwordChangedAt(const std::string& userId) {
    Lease c(*this);
    Query q(*c, "SELECT changed_at FROM password_changes WHERE user_id = ?");
    q.bind(userId);
    if (!q.step()) return std::nullopt;
    return q.integer(0);
}

bool SqliteStore::useToken(const std::string& hash) {
    WriterLease c(*this);
    // Test and mark are one statement, so of two requests with the same token just one gets true.
    // False also means an unknown hash. Expiry and revocation aren't looked at here.
    Query q(*c, "UPDATE tokens SET used = 1 WHERE hash = ? AND used = 0");
    q.bind(hash).run();
    return q.changes() == 1;
}

void SqliteStore::revokeFamily(const std::string& family) {
    WriterLease c(*this);
    // Revoked tokens stay in the table, so a later look-up still finds them and can tell a revoked
    // token from an unknown one.
    Query(*c, "UPDATE tokens SET revoked = 1 WHERE family = ?").bind(family).run();
}

void SqliteStore::revokeUser(const std::string& userId) {
    WriterLease c(*this);
    Query(*c, "UPDATE tokens SET revoked = 1 WHERE user_id = ?").bind(userId).run();
}

// ---- codes and reports ---------------------------------------------------------------

void SqliteStore::putEmailCode(const EmailCodeRecord& code) {
    WriterLease c(*this);
    // One code per purpose and email: a new one replaces the old, which stops working at once, and
    // brings its own attempt count.
    Query(*c,
          "INSERT OR REPLACE INTO email_codes(purpose, email, user_id, code_hash, expires_at, attempts) "
          "VALUES(?,?,?,?,?,?)")
        .bind(code.purpose).bind(code.email).bind(code.userId).bind(code.codeHash).bind(code.expiresAt)
        .bind(code.attempts)
        .run();
}

EmailCodeCheck SqliteStore::useEmailCode(const std::string& purpose, const std::string& email,
                                         const std::string& codeHash, std::int64_t now, int maxAttempts) {
    // Under the write lock and in one transaction: the compare and the count
    // cannot interleave with another guess.
    WriterLease c(*this);
    WriteTransaction tx(*c);
    EmailCodeCheck check;
    Query q(*c, "SELECT purpose, email, user_id, code_hash, expires_at, attempts FROM email_codes "
                "WHERE purpose = ? AND email = ?");
    q.bind(purpose).bind(email);
    // Unknown, expired and used-up codes all return the same untouched result, so the caller can't
    // tell them apart.
    if (!q.step()) return check;
    const EmailCodeRecord code{q.text(0), q.text(1), q.text(2), q.text(3), q.integer(4), int(q.integer(5))};
    // With maxAttempts at 5, the fifth wrong guess raises the count to 5 and the sixth is refused,
    // even when it is right.
    if (code.expiresAt <= now || code.attempts >= maxAttempts) return check;
    if (code.codeHash == codeHash) {
        // Deleted on success, so a code works once.
        Query(*c, "DELETE FROM email_codes WHERE purpose = ? AND email = ?").bind(purpose).bind(email).run();
        check = EmailCodeCheck{EmailCodeCheck::Outcome::Used, code};
    } else {
        Query(*c, "UPDATE email_codes SET attempts = attempts + 1 WHERE purpose = ? AND email = ?")
            .bind(purpose).bind(email).run();
        check.outcome = EmailCodeCheck::Outcome::Wrong;
    }
    // Wrong guesses need the commit too: without it the count would roll back and guessing would
    // have no end.
    tx.commit();
    return check;
}

// A look without the write lock, so the entry may be outdated by the time the caller acts; to
// decide and count in one step use changeLimit. An entry past forget_at counts as absent even
// before it is deleted.
std::optional<LimitEntry> SqliteStore::limitEntry(const std::string& limit, const std::string& key,
                                                  std::int64_t now) {
    Lease c(*this);
    Query q(*c, "SELECT amount, set_at, wait_until, forget_at FROM throttles WHERE name = ? AND subject = ? "
                "AND forget_at > ?");
    q.bind(limit).bind(key).bind(now);
    if (!q.step()) return std::nullopt;
    return LimitEntry{q.real(0), q.integer(1), q.integer(2), q.integer(3)};
}

void SqliteStore::changeLimit(const std::string& limit, const std::string& key, std::int64_t now,
                              const std::function<bool(std::optional<LimitEntry>&)>& change) {
    // The write lock (SQLite's own, across processes) is held from the read
    // to the commit: two changes of one key cannot both see the old entry.
    WriterLease c(*this);
    WriteTransaction tx(*c);
    std::optional<LimitEntry> entry;
    {
        Query q(*c, "SELECT amount, set_at, wait_until, forget_at FROM throttles WHERE name = ? AND subject = ? "
                    "AND forget_at > ?");
        q.bind(limit).bind(key).bind(now);
        if (q.step()) entry = LimitEntry{q.real(0), q.integer(1), q.integer(2), q.integer(3)};
    }
    // The callback edits the entry in place and returns whether to store it; false ends the
    // transaction without a change. It runs under the write lock, so it must not call a writing
    // method of this store, which would wait for itself.
    if (!change(entry)) return;
    if (entry) {
        Query q(*c, "INSERT OR REPLACE INTO throttles(name, subject, amount, set_at, wait_until, forget_at) "
                    "VALUES(?,?,?,?,?,?)");
        q.bind(limit).bind(key).bind(entry->amount).bind(entry->setAt).bind(entry->waitUntil).bind(entry->forgetAt).run();
    } else {
        // An entry emptied by the callback means the key has nothing to remember, so its row goes.
        Query(*c, "DELETE FROM throttles WHERE name = ? AND subject = ?").bind(limit).bind(key).run();
    }
    // Each change adds at most one row and clears up to four forgotten ones, so the table shrinks
    // with use and no call pays for a large clean-up.
    Query(*c, "DELETE FROM throttles WHERE rowid IN (SELECT rowid FROM throttles WHERE forget_at <= ? LIMIT 4)")
        .bind(now).run();
    tx.commit();
}

void SqliteStore::insertLinkCode(const LinkCodeRecord& code) {
    // customer_id stays NULL when the code is for the shop itself rather than one of its
    // customers.
    WriterLease c(*this);
    Query(*c, "INSERT INTO link_codes(code_hash, shop_id, user_id, customer_id, expires_at) VALUES(?,?,?,?,?)")
        .bind(code.codeHash).bind(code.shopId).bind(code.userId).bind(code.customerId).bind(code.expiresAt)
        .run();
}

void SqliteStore::insertClientError(const ClientErrorRecord& e, int keep) {
    WriterLease c(*this);
    WriteTransaction tx(*c);
    Query(*c,
          "INSERT INTO client_errors(received_at, platform, message, stack, app_version, context) VALUES(?,?,?,?,?,?)")
        .bind(e.receivedAt).bind(e.platform).bind(e.message).bind(e.stack).bind(e.appVersion).bind(e.context)
        .run();
    // AUTOINCREMENT ids only grow, so the newest `keep` ids stay. With a largest id of 10 500 and
    // keep at 10 000, ids up to 500 are deleted.
    Query(*c, "DELETE FROM client_errors WHERE id <= (SELECT MAX(id) FROM client_errors) - ?")
        .bind(std::int64_t(keep)).run();
    tx.commit();
}

// ---- sync ----------------------------------------------------------------------------

namespace {

// Works on one shop inside a write transaction that the caller has opened. The shop's two counters
// are read once, counted up in memory and stored by finish; without finish the next writer would
// give out the same numbers again.
class SqliteShopWriter final : public ShopWriter {
public:
    SqliteShopWriter(SqliteStore::Connection& c, std::string shopId) : m_c(c), m_shopId(std::move(shopId)) {
        Query q(m_c, "SELECT seq, debt_number FROM shops WHERE id = ?");
        q.bind(m_shopId);
        if (!q.step()) throw std::runtime_error("no such shop");
        m_seq = q.integer(0);
        m_debtNumber = q.integer(1);
    }

    std::optional<SyncRow> find(const std::string& table, const std::string& id) override {
        // Not limited to this shop, as a table and id are unique across the whole store. The
        // caller must compare shopId before treating the row as its own.
        Query q(m_c, BORVIK_SELECT_ROWS "WHERE tbl = ? AND id = ?");
        q.bind(table).bind(id);
        if (!q.step()) return std::nullopt;
        return readRow(q);
    }

    std::vector<SyncRow> byRef(const std::string& table, const std::string& ref) override {
        // Without statistics the planner may take the (tbl, id) index and walk the whole table.
        // 14 Dec 2026, service_bench: a push of 200 changes then took about 1 s at 10 000 rows,
        // growing with the shop; by this index 85-93 ms at 10 000 and 100 000.
        Query q(m_c, BORVIK_SELECT_ROWS "INDEXED BY rows_shop_ref "
                     "WHERE shop_id = ? AND tbl = ? AND ref = ?");
        q.bind(m_shopId).bind(table).bind(ref);
        // Rows are collected before returning, so the shared statement is free again and the
        // caller may call byRef or save while going through them.
        std::vector<SyncRow> rows;
        while (q.step()) rows.push_back(readRow(q));
        return rows;
    }

    void save(SyncRow& row) override {
        // Each save takes a new number, also for a row that exists, which moves it behind every
        // cursor given so far. At 41, saving one row twice gives 42 and then 43, and a device at
        // 41 pulls it once, in its last state. The caller's row gets the number too.
        row.seq = ++m_seq;
        const auto deletedAt = row.data.find("deleted_at");
        // The deleted column is derived from the data, where both a missing and a null deleted_at
        // mean a live row.
        const bool deleted = deletedAt != row.data.end() && !deletedAt->is_null();
        Query(m_c, "INSERT INTO rows(tbl, id, shop_id, version, seq, ref, deleted, data, change_id, seen_changes) "
                   "VALUES(?,?,?,?,?,?,?,?,?,?) "
                   "ON CONFLICT(tbl, id) DO UPDATE SET shop_id = excluded.shop_id, version = excluded.version, "
                   "seq = excluded.seq, ref = excluded.ref, deleted = excluded.deleted, data = excluded.data, "
                   "change_id = excluded.change_id, seen_changes = excluded.seen_changes")
            .bind(row.table).bind(row.id).bind(m_shopId).bind(row.version).bind(row.seq).bind(row.ref).bind(deleted)
            .bind(row.data.dump()).bind(row.changeId).bind(encodeSeenChanges(row.seenChanges))
            .run();
    }

    // Nothing is stored until finish: if the push fails, its savepoint is undone and the number is
    // given out again.
    std::int64_t nextDebtNumber() override { return ++m_debtNumber; }

    void finish() {
        Query(m_c, "UPDATE shops SET seq = ?, debt_number = ? WHERE id = ?").bind(m_seq).bind(m_debtNumber).bind(m_shopId).run();
    }

private:
    SqliteStore::Connection& m_c;
    std::string m_shopId;
    std::int64_t m_seq = 0;
    std::int64_t m_debtNumber = 0;
};

}  // namespace

// Looks in all shops, deleted rows included, so the caller must check shopId and deleted_at.
std::optional<SyncRow> SqliteStore::row(const std::string& table, const std::string& id) {
    Lease c(*this);
    Query q(*c, BORVIK_SELECT_ROWS "WHERE tbl = ? AND id = ?");
    q.bind(table).bind(id);
    if (!q.step()) return std::nullopt;
    return readRow(q);
}

void SqliteStore::writeShop(const std::string& shopId, const std::function<void(ShopWriter&)>& work) {
    m_groups.run(std::string(), shopId, work);
}

// Runs several writes with one commit, hence one sync to disk. Failures aren't thrown but left in
// each Pending's error.
void SqliteStore::writeGroup(const std::vector<WriteGroups::Pending*>& group) {
    try {
        WriterLease c(*this);
        WriteTransaction tx(*c);
        for (WriteGroups::Pending* write : group) {
            (*c).exec("SAVEPOINT push");
            try {
                // Made anew for each write: two pushes of one shop in a group follow each other,
                // and the second reads the counters the first stored in finish.
                SqliteShopWriter writer(*c, write->shopId);
                write->work(writer);
                writer.finish();
                (*c).exec("RELEASE push");
            } catch (...) {
                write->error = std::current_exception();
                // SQLite ends the whole transaction itself on some failures (a
                // full disk, I/O): then the pushes before this one are gone
                // too, and the rest must not run outside a transaction.
                const bool undone = !sqlite3_get_autocommit((*c).db()) &&
                                    sqlite3_exec((*c).db(), "ROLLBACK TO push; RELEASE push", nullptr, nullptr,
                                                 nullptr) == SQLITE_OK;
                // The transaction itself is lost, so the outer handler gives the error to the
                // whole group, including writes that had already run.
                if (!undone) throw;
            }
        }
        tx.commit();
    } catch (...) {
        // A failed commit lands here as well: none of the group reached the disk, so none may be
        // reported as done.
        const std::exception_ptr error = std::current_exception();
        for (WriteGroups::Pending* write : group) write->error = error;
    }
}

SqliteStore::GroupStats SqliteStore::groupStats() {
    return m_groups.stats();
}

std::size_t SqliteStore::writesWaiting() {
    return m_groups.waiting();
}

ChangePage SqliteStore::changesAfter(const std::string& shopId, std::int64_t afterSeq, int limit,
                                     std::size_t maxBytes, const std::vector<std::string>& leftOut) {
    Lease c(*this);
    // Walks the shop's rows in seq order by the named index; SQLite refuses the statement if that
    // index is gone. The tables to leave out are bound as one JSON array, so the SQL stays a
    // single cached literal for a list of any length, and [] leaves out nothing.
    Query q(*c, "SELECT tbl, id, version, seq, deleted, data FROM rows INDEXED BY rows_shop_seq "
                "WHERE shop_id = ? AND seq > ? AND tbl NOT IN (SELECT value FROM json_each(?)) "
                "ORDER BY seq LIMIT ?");
    // One row more than asked for, which is never returned: with a limit of 500, a 501st row only
    // shows that there is more.
    q.bind(shopId).bind(afterSeq).bind(nlohmann::json(leftOut).dump()).bind(std::int64_t(limit) + 1);
    ChangePage page;
    std::size_t bytes = 0;
    while (q.step()) {
        // The size is checked before a row is added, so the row that crosses maxBytes still
        // belongs to the page. With any bound above 0 a page therefore holds at least one row, and
        // the cursor moves on past a very large one.
        if (int(page.rows.size()) == limit || bytes >= maxBytes) {
            page.hasMore = true;
            break;
        }
        page.rows.push_back(PulledEntry{q.text(0), q.text(1), q.integer(2), q.integer(3), q.integer(4) != 0, q.text(5)});
        bytes += page.rows.back().dataJson.size();
    }
    return page;
}

}  // namespace borvik::service
