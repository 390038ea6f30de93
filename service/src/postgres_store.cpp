/*
 * Keeps the service's accounts, tokens, codes, limits and sync rows in PostgreSQL. A method takes
 * a Lease on a pooled connection, adds a Transaction where several statements must stand or fall
 * together, and runs prepared statements whose rows become records by column position. Writes to a
 * shop's rows go another way: writeShop hands the work to m_groups, and writeGroup runs a group of
 * pushes under that shop's advisory lock, each behind a savepoint with its own PgShopWriter. The
 * lock is held to the commit, so a shop's `seq` grows in commit order, which changesAfter needs to
 * page without missing a row.
 */
#include "postgres_store.h"

#include <libpq-fe.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <map>

namespace borvik::service {

namespace {

using json = nlohmann::ordered_json;

// A failed statement with its SQLSTATE, which writeGroup uses to choose between another try and
// giving up. The state is empty when libpq gave none, as when the connection was lost, and then
// the error is not retryable.
class PgError : public std::runtime_error {
public:
    PgError(const std::string& what, std::string state) : std::runtime_error(what), m_state(std::move(state)) {}
    const std::string& state() const { return m_state; }
    // A deadlock between shops that pushed each other's ids, or a serialization
    // failure: the transaction is sound to run again.
    bool retryable() const { return m_state == "40P01" || m_state == "40001"; }

private:
    std::string m_state;
};

// A row id that another shop stored after this push looked for it.
class IdTakenMeanwhile : public std::runtime_error {
public:
    IdTakenMeanwhile() : std::runtime_error("a row id was taken by another shop meanwhile") {}
};

// Every name below is the connection's schema's: tables, indexes and the
// advisory locks (keyed by the schema's name first), so two stores in two
// schemas of one database never wait for each other.
const char* const kSchema = R"sql(
DO $$ BEGIN
  -- Link codes were kept in plain text before: a code lives 15 minutes and
  -- nothing reads them back, so the old table goes as it is.
  IF EXISTS (SELECT 1 FROM information_schema.columns WHERE table_schema = current_schema()
             AND table_name = 'link_codes' AND column_name = 'code') THEN
    DROP TABLE link_codes;
  END IF;
END $$;
CREATE TABLE IF NOT EXISTS shops(
  id TEXT COLLATE "C" PRIMARY KEY, name TEXT NOT NULL, phone TEXT, address TEXT, currency TEXT NOT NULL,
  created_at TEXT COLLATE "C" NOT NULL, deleted_at TEXT COLLATE "C", purge_after TEXT COLLATE "C",
  seq BIGINT NOT NULL DEFAULT 0, debt_number BIGINT NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS users(
  id TEXT COLLATE "C" PRIMARY KEY, shop_id TEXT COLLATE "C" NOT NULL, phone TEXT COLLATE "C" NOT NULL,
  full_name TEXT NOT NULL, email TEXT COLLATE "C", role TEXT NOT NULL, is_active BOOLEAN NOT NULL,
  password_hash TEXT NOT NULL, created_at TEXT COLLATE "C" NOT NULL, deleted_at TEXT COLLATE "C");
CREATE UNIQUE INDEX IF NOT EXISTS users_live_phone ON users(phone) WHERE deleted_at IS NULL;
CREATE UNIQUE INDEX IF NOT EXISTS users_live_email ON users(email) WHERE deleted_at IS NULL AND email IS NOT NULL;
CREATE INDEX IF NOT EXISTS users_shop ON users(shop_id);
CREATE INDEX IF NOT EXISTS users_gone_phone ON users(phone, deleted_at) WHERE deleted_at IS NOT NULL;
CREATE TABLE IF NOT EXISTS tokens(
  hash TEXT COLLATE "C" PRIMARY KEY, kind TEXT NOT NULL, user_id TEXT COLLATE "C" NOT NULL,
  family TEXT COLLATE "C" NOT NULL, expires_at BIGINT NOT NULL, used BOOLEAN NOT NULL DEFAULT FALSE,
  revoked BOOLEAN NOT NULL DEFAULT FALSE);
CREATE INDEX IF NOT EXISTS tokens_family ON tokens(family);
CREATE INDEX IF NOT EXISTS tokens_user ON tokens(user_id);
CREATE TABLE IF NOT EXISTS email_codes(
  purpose TEXT COLLATE "C" NOT NULL, email TEXT COLLATE "C" NOT NULL, user_id TEXT COLLATE "C" NOT NULL,
  code_hash TEXT NOT NULL, expires_at BIGINT NOT NULL, attempts INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY(purpose, email));
CREATE TABLE IF NOT EXISTS link_codes(
  code_hash TEXT COLLATE "C" PRIMARY KEY, shop_id TEXT COLLATE "C" NOT NULL, user_id TEXT COLLATE "C" NOT NULL,
  customer_id TEXT, expires_at BIGINT NOT NULL);
CREATE TABLE IF NOT EXISTS client_errors(
  id BIGSERIAL PRIMARY KEY, received_at TEXT NOT NULL, platform TEXT, message TEXT,
  stack TEXT, app_version TEXT, context TEXT);
CREATE TABLE IF NOT EXISTS throttles(
  name TEXT COLLATE "C" NOT NULL, subject TEXT COLLATE "C" NOT NULL, amount DOUBLE PRECISION NOT NULL,
  set_at BIGINT NOT NULL, wait_until BIGINT NOT NULL, forget_at BIGINT NOT NULL, PRIMARY KEY(name, subject));
CREATE INDEX IF NOT EXISTS throttles_forget ON throttles(forget_at);
CREATE TABLE IF NOT EXISTS sync_rows(
  tbl TEXT COLLATE "C" NOT NULL, id TEXT COLLATE "C" NOT NULL, shop_id TEXT COLLATE "C" NOT NULL,
  version BIGINT NOT NULL, seq BIGINT NOT NULL, ref TEXT COLLATE "C" NOT NULL DEFAULT '',
  deleted BOOLEAN NOT NULL DEFAULT FALSE, data TEXT NOT NULL, PRIMARY KEY(tbl, id));
ALTER TABLE sync_rows ADD COLUMN IF NOT EXISTS change_id TEXT COLLATE "C" NOT NULL DEFAULT '';
ALTER TABLE sync_rows ADD COLUMN IF NOT EXISTS seen_changes TEXT NOT NULL DEFAULT '';
CREATE UNIQUE INDEX IF NOT EXISTS sync_rows_shop_seq ON sync_rows(shop_id, seq);
CREATE INDEX IF NOT EXISTS sync_rows_shop_ref ON sync_rows(shop_id, tbl, ref);
-- A schedule part is found by its debt, as a debt by its customer; parts
-- stored before they were kept so get their debt now.
UPDATE sync_rows SET ref = data::jsonb->>'debt_id' WHERE tbl = 'debt_installments' AND ref = '';
CREATE TABLE IF NOT EXISTS password_changes(user_id TEXT COLLATE "C" PRIMARY KEY, changed_at BIGINT NOT NULL);
)sql";

// Expands to the two integers of an advisory lock key. `what` is pasted in as SQL, so it is either
// a quoted SQL literal such as 'purge' or a placeholder such as $1. Two names with the same hash
// would only wait for each other without need.
#define BORVIK_LOCK_KEY(what) "hashtext(current_schema()), hashtext(" what ")"

using Param = std::optional<std::string>;

// The toParam overloads turn an argument into the text form the server parses; an empty optional
// becomes SQL NULL. The server works out each parameter's type from the statement, which is why
// some statements cast theirs.
Param toParam(const std::string& v) { return v; }
Param toParam(const std::optional<std::string>& v) { return v; }
Param toParam(std::int64_t v) { return std::to_string(v); }
Param toParam(int v) { return std::to_string(v); }
// A plain char pointer would choose this overload, because a pointer converts to bool ahead of
// std::string, and would be sent as true. Pass texts as std::string.
Param toParam(bool v) { return std::string(v ? "true" : "false"); }
Param toParam(const std::optional<bool>& v) {
    if (!v) return std::nullopt;
    return toParam(*v);
}
// Shortest exact text, whatever the process's locale.
Param toParam(double v) {
    // The longest shortest form of a double, such as -2.2250738585072014e-308, has 24 characters,
    // so 32 are always enough and the error code need not be looked at.
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, v).ptr;
    return std::string(text, end);
}

// A finished statement's rows, freed with it.
class Result {
public:
    explicit Result(PGresult* r) : m_r(r, &PQclear) {}
    int rows() const { return PQntuples(m_r.get()); }
    bool null(int row, int col) const { return PQgetisnull(m_r.get(), row, col) != 0; }
    // Takes the length from libpq. SQL NULL comes out as an empty string here, so a nullable
    // column is read with optText, which keeps the two apart.
    std::string text(int row, int col) const {
        return std::string(PQgetvalue(m_r.get(), row, col), std::size_t(PQgetlength(m_r.get(), row, col)));
    }
    std::optional<std::string> optText(int row, int col) const {
        if (null(row, col)) return std::nullopt;
        return text(row, col);
    }
    // For columns that are NOT NULL: a NULL reads as empty text, on which std::stoll throws.
    std::int64_t integer(int row, int col) const { return std::stoll(text(row, col)); }
    // The server writes a boolean as t or f in text results; NULL would read as false.
    bool boolean(int row, int col) const { return text(row, col) == "t"; }
    // The counterpart of toParam(double): from_chars ignores the locale too, so an amount comes
    // back exactly as it was stored. Text it cannot read leaves 0.
    double real(int row, int col) const {
        const char* begin = PQgetvalue(m_r.get(), row, col);
        double v = 0;
        std::from_chars(begin, begin + PQgetlength(m_r.get(), row, col), v);
        return v;
    }
    // Rows an INSERT, UPDATE or DELETE touched.
    std::int64_t affected() const {
        // libpq gives an empty string for a statement that has no row count, and that is taken as
        // 0.
        const char* n = PQcmdTuples(m_r.get());
        return n && *n ? std::stoll(n) : 0;
    }

private:
    std::unique_ptr<PGresult, void (*)(PGresult*)> m_r;
};

}  // namespace

// One server connection with its prepared statements.
class PostgresStore::Connection {
public:
    explicit Connection(const std::string& url) : m_conn(PQconnectdb(url.c_str())) {
        // PQstatus also reports a null connection as bad, so running out of memory takes this path
        // too.
        if (PQstatus(m_conn) != CONNECTION_OK) {
            // libpq's message names the server and the user, never the password.
            const std::string message = m_conn ? PQerrorMessage(m_conn) : "out of memory";
            // The destructor does not run when a constructor throws, so the connection is closed
            // here. The message was copied first because it belongs to the connection.
            PQfinish(m_conn);
            throw std::runtime_error("cannot connect to the database: " + message);
        }
        // "already exists, skipping" and the like would go to standard error, between the request lines.
        PQsetNoticeProcessor(m_conn, [](void*, const char*) {}, nullptr);
    }
    ~Connection() { PQfinish(m_conn); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Tells what libpq knows from its last use of the connection and sends nothing. The pool check
    // in release relies on it.
    bool broken() const { return PQstatus(m_conn) != CONNECTION_OK; }

    // Statements without parameters (transaction control, the schema).
    Result exec(const char* sql) { return check(PQexec(m_conn, sql)); }

    // A statement with parameters, prepared once per connection (keyed by the literal's address).
    template <typename... Args>
    Result run(const char* sql, const Args&... args) {
        // Holds the texts that `values` points into, so it has to live until PQexecPrepared
        // returns.
        const std::array<Param, sizeof...(Args)> params{toParam(args)...};
        // The additional slot keeps the array from having no elements when a statement takes no
        // parameters. Values and results all travel as text, hence the null lengths and formats in
        // the call below.
        std::array<const char*, sizeof...(Args) + 1> values{};
        for (std::size_t i = 0; i < params.size(); ++i) values[i] = params[i] ? params[i]->c_str() : nullptr;
        return check(PQexecPrepared(m_conn, prepared(sql, int(params.size())).c_str(), int(params.size()),
                                    values.data(), nullptr, nullptr, 0));
    }

private:
    // Finds or makes the prepared statement for a literal. The map compares addresses, not text,
    // so `sql` must be a string that lives as long as the program: a reused buffer would run the
    // statement first prepared at that address. The same text at two addresses is merely prepared
    // twice.
    const std::string& prepared(const char* sql, int count) {
        auto it = m_statements.find(sql);
        if (it != m_statements.end()) return it->second;
        // Names run s0, s1, s2 by the map's size. The entry is added only after the prepare
        // succeeded, so a failed one leaves its name free for the next try.
        const std::string name = "s" + std::to_string(m_statements.size());
        check(PQprepare(m_conn, name.c_str(), sql, count, nullptr));
        return m_statements.emplace(sql, name).first->second;
    }

    Result check(PGresult* r) {
        // Takes ownership before anything can throw, so the result is freed on the error paths as
        // well. A null result is possible and counts as a failure; its message then comes from the
        // connection.
        Result result(r);
        const ExecStatusType status = PQresultStatus(r);
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return result;
        const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
        const std::string message = r ? PQresultErrorMessage(r) : PQerrorMessage(m_conn);
        // A broken unique index or primary key gets its own exception type, so a caller can tell a
        // phone or email already in use from a database failure.
        if (state && std::string(state) == "23505") throw UniqueTaken(message);
        throw PgError("database: " + message, state ? state : "");
    }

    PGconn* m_conn;
    std::map<const char*, std::string> m_statements;
};

namespace {

using Connection = PostgresStore::Connection;

// Rolls back unless committed.
class Transaction {
public:
    // Declare the Lease before the Transaction: destruction runs in reverse, so the rollback is
    // sent while the connection is still held, and no connection goes back to the pool inside an
    // open transaction.
    explicit Transaction(Connection& c) : m_c(c) { m_c.exec("BEGIN"); }
    ~Transaction() {
        if (m_done) return;
        try {
            m_c.exec("ROLLBACK");
        } catch (const std::exception&) {
            // A connection that broke rolled back by itself; the pool drops it.
        }
    }
    void commit() {
        // Set before the statement is sent: a COMMIT that fails has ended the transaction already,
        // and the destructor has nothing to roll back.
        m_done = true;
        m_c.exec("COMMIT");
    }

private:
    Connection& m_c;
    bool m_done = false;
};

// The column order is a contract with userAt, which reads by position, and the RETURNING list in
// changeUser repeats it. A new column has to be added in all three. The trailing space separates
// the WHERE pasted after it.
#define BORVIK_PG_USERS \
    "SELECT id, shop_id, phone, full_name, email, role, is_active, password_hash, created_at, deleted_at FROM users "
// The same contract with syncRowAt. The `deleted` column is not read here, since the row's data
// holds deleted_at itself.
#define BORVIK_PG_ROWS "SELECT tbl, id, shop_id, version, seq, ref, data, change_id, seen_changes FROM sync_rows "

UserRecord userAt(const Result& r, int i) {
    return UserRecord{r.text(i, 0), r.text(i, 1),     r.text(i, 2), r.text(i, 3), r.optText(i, 4),
                      r.text(i, 5), r.boolean(i, 6), r.text(i, 7), r.text(i, 8), r.optText(i, 9)};
}

SyncRow syncRowAt(const Result& r, int i) {
    SyncRow row;
    row.table = r.text(i, 0);
    row.id = r.text(i, 1);
    row.shopId = r.text(i, 2);
    row.version = r.integer(i, 3);
    row.seq = r.integer(i, 4);
    row.ref = r.text(i, 5);
    // ordered_json keeps the keys in the order they were stored, so a row that is read and written
    // again does not have its fields shuffled.
    row.data = json::parse(r.text(i, 6));
    row.changeId = r.text(i, 7);
    row.seenChanges = decodeSeenChanges(r.text(i, 8));
    return row;
}

std::optional<UserRecord> oneUser(const Result& r) {
    if (r.rows() == 0) return std::nullopt;
    return userAt(r, 0);
}

// A text array's literal for a parameter: each element quoted, its quotes
// and backslashes escaped, so any text comes through as it is.
std::string textArray(const std::vector<std::string>& items) {
    // A push's rows are sent as such arrays: their JSON is copied in runs
    // between the quotes, not a character at a time.
    std::size_t size = 2;
    // Each item adds two quotes and a comma, and the 2 above is for the braces. The eighth
    // reserved on top leaves room for backslashes; running past it costs only a reallocation.
    for (const std::string& item : items) size += item.size() + 3;
    std::string out;
    out.reserve(size + size / 8);
    out += '{';
    for (const std::string& item : items) {
        // Even an empty item adds its two quotes, so a length above 1 means an element came before
        // and a comma is due.
        if (out.size() > 1) out += ',';
        out += '"';
        std::size_t from = 0;
        // Copies up to each quote or backslash, then writes a backslash and that character. For
        // a"b the search stops at 1: a is copied, then \", and `from` becomes 2, so b follows
        // after the loop. Searching on from at + 1 keeps a character from being escaped twice.
        for (std::size_t at = item.find_first_of("\"\\"); at != std::string::npos;
             at = item.find_first_of("\"\\", at + 1)) {
            out.append(item, from, at - from);
            out += '\\';
            out += item[at];
            from = at + 1;
        }
        out.append(item, from);
        out += '"';
    }
    out += '}';
    return out;
}

// One push's view of its shop. It reads the shop's counters once, hands out numbers from memory
// and writes the counters back in finish. That is sound only while writeGroup holds the shop's
// lock; without it two writers would give out the same `seq`.
class PgShopWriter final : public ShopWriter {
public:
    PgShopWriter(Connection& c, std::string shopId) : m_c(c), m_shopId(std::move(shopId)) {
        const Result r = m_c.run("SELECT seq, debt_number FROM shops WHERE id = $1", m_shopId);
        // The shop's row holds the counters, so without it nothing can be written. The error is
        // not one that writeGroup retries.
        if (r.rows() == 0) throw std::runtime_error("no such shop");
        m_seq = r.integer(0, 0);
        m_debtNumber = r.integer(0, 1);
    }

    // Searches all shops, because (tbl, id) is the key across the whole table. The row's shopId
    // tells whose it is; byRef and byRefs, in contrast, look only in this shop.
    std::optional<SyncRow> find(const std::string& table, const std::string& id) override {
        const Result r = m_c.run(BORVIK_PG_ROWS "WHERE tbl = $1 AND id = $2", table, id);
        if (r.rows() == 0) return std::nullopt;
        return syncRowAt(r, 0);
    }

    // One round trip for the rows a whole push looks at, not one per change.
    std::vector<SyncRow> findAll(const std::vector<std::pair<std::string, std::string>>& keys) override {
        if (keys.empty()) return {};
        // The two lists are filled side by side, and unnest pairs them again by position, so they
        // must have equal lengths. A key given twice still yields its row once, missing keys yield
        // nothing, and the rows come in no set order. Like find, this may return another shop's
        // rows.
        std::vector<std::string> tables, ids;
        for (const auto& [table, id] : keys) {
            tables.push_back(table);
            ids.push_back(id);
        }
        const Result r = m_c.run(BORVIK_PG_ROWS "WHERE (tbl, id) IN (SELECT * FROM unnest($1::text[], $2::text[]))",
                                 textArray(tables), textArray(ids));
        std::vector<SyncRow> rows;
        for (int i = 0; i < r.rows(); ++i) rows.push_back(syncRowAt(r, i));
        return rows;
    }

    std::vector<SyncRow> byRef(const std::string& table, const std::string& ref) override {
        const Result r = m_c.run(BORVIK_PG_ROWS "WHERE shop_id = $1 AND tbl = $2 AND ref = $3", m_shopId, table, ref);
        std::vector<SyncRow> rows;
        for (int i = 0; i < r.rows(); ++i) rows.push_back(syncRowAt(r, i));
        return rows;
    }

    // One round trip for the customers a whole push touches, where a push of
    // 40 customers asked 120 times. 16 Dec 2026, service_bench on this store,
    // two interleaved runs of each build: eight devices of one shop 10 365 and
    // 9 490 -> 14 119 and 12 586 accepted changes/s. Pairs joined through
    // unnest, not `tbl = ANY(...) AND ref = ANY(...)`: the server took that
    // form slower than the 120 statements (eight devices about 6 000/s).
    std::vector<SyncRow> byRefs(const std::vector<std::string>& tables, const std::vector<std::string>& refs) override {
        if (tables.empty() || refs.empty()) return {};
        // Every table is paired with every ref: 3 tables and 40 refs make two lists of 120
        // entries. The rows come back in no set order, so the caller tells them apart by their
        // table and ref.
        std::vector<std::string> pairTables, pairRefs;
        for (const std::string& table : tables) {
            for (const std::string& ref : refs) {
                pairTables.push_back(table);
                pairRefs.push_back(ref);
            }
        }
        const Result r = m_c.run(
            BORVIK_PG_ROWS "WHERE shop_id = $1 AND (tbl, ref) IN (SELECT * FROM unnest($2::text[], $3::text[]))",
            m_shopId, textArray(pairTables), textArray(pairRefs));
        std::vector<SyncRow> rows;
        for (int i = 0; i < r.rows(); ++i) rows.push_back(syncRowAt(r, i));
        return rows;
    }

    void save(SyncRow& row) override {
        // Each save takes a new number, also when the row existed: with the shop at 41 this row
        // gets 42, and a device that has read up to 41 will receive it. The number is written into
        // the caller's row as well.
        row.seq = ++m_seq;
        // The `deleted` column mirrors the data, so changesAfter can report it without parsing
        // JSON. A missing deleted_at and a null one both mean that the row is live.
        const auto deletedAt = row.data.find("deleted_at");
        const bool deleted = deletedAt != row.data.end() && !deletedAt->is_null();
        // Another shop may have stored this id since `find` looked (shops do
        // not wait for each other): its row is never overwritten.
        const Result r = m_c.run("INSERT INTO sync_rows(tbl, id, shop_id, version, seq, ref, deleted, data, change_id, "
                                 "seen_changes) VALUES($1, $2, $3, $4, $5, $6, $7, $8, $9, $10) "
                                 "ON CONFLICT(tbl, id) DO UPDATE SET version = excluded.version, seq = excluded.seq, "
                                 "ref = excluded.ref, deleted = excluded.deleted, data = excluded.data, "
                                 "change_id = excluded.change_id, seen_changes = excluded.seen_changes "
                                 "WHERE sync_rows.shop_id = excluded.shop_id",
                                 row.table, row.id, m_shopId, row.version, row.seq, row.ref, deleted, row.data.dump(),
                                 row.changeId, encodeSeenChanges(row.seenChanges));
        // When the id belongs to another shop, the WHERE above turns the update into nothing and
        // the count is 0. The exception makes writeGroup undo the push and run it again, now with
        // that shop's row in sight.
        if (r.affected() != 1) throw IdTakenMeanwhile();
    }

    // One statement for the whole push: a round trip to the server costs more
    // than writing a row, and a push of 200 changes took 200 of them.
    void saveAll(std::vector<SyncRow>& rows) override {
        if (rows.empty()) return;
        std::vector<std::string> tables, ids, refs, data, changeIds, seen;
        // Numbers and booleans need no quoting in an array literal, so these are built directly:
        // versions 3 and 7 become {3,7}.
        std::string versions = "{", seqs = "{", deleted = "{";
        for (SyncRow& row : rows) {
            // Numbers follow the order of the vector. The rows must not name one (table, id)
            // twice, because PostgreSQL refuses an ON CONFLICT DO UPDATE that would touch the same
            // row a second time.
            row.seq = ++m_seq;
            const auto deletedAt = row.data.find("deleted_at");
            const bool isDeleted = deletedAt != row.data.end() && !deletedAt->is_null();
            // All three literals grow together, so the length of one tells for each whether an
            // element came before.
            const char* comma = versions.size() > 1 ? "," : "";
            versions += comma + std::to_string(row.version);
            seqs += comma + std::to_string(row.seq);
            deleted += comma + std::string(isDeleted ? "t" : "f");
            tables.push_back(row.table);
            ids.push_back(row.id);
            refs.push_back(row.ref);
            data.push_back(row.data.dump());
            changeIds.push_back(row.changeId);
            seen.push_back(encodeSeenChanges(row.seenChanges));
        }
        versions += '}';
        seqs += '}';
        deleted += '}';
        // As in save: a row another shop stored meanwhile is left alone, and the push runs again.
        const Result r = m_c.run(
            "INSERT INTO sync_rows(tbl, id, shop_id, version, seq, ref, deleted, data, change_id, seen_changes) "
            "SELECT u.tbl, u.id, $3, u.version, u.seq, u.ref, u.deleted, u.data, u.change_id, u.seen_changes "
            "FROM unnest($1::text[], $2::text[], $4::bigint[], $5::bigint[], $6::text[], $7::boolean[], $8::text[], "
            "$9::text[], $10::text[]) AS u(tbl, id, version, seq, ref, deleted, data, change_id, seen_changes) "
            "ON CONFLICT(tbl, id) DO UPDATE SET version = excluded.version, seq = excluded.seq, "
            "ref = excluded.ref, deleted = excluded.deleted, data = excluded.data, change_id = excluded.change_id, "
            "seen_changes = excluded.seen_changes "
            "WHERE sync_rows.shop_id = excluded.shop_id",
            textArray(tables), textArray(ids), m_shopId, versions, seqs, textArray(refs), deleted, textArray(data),
            textArray(changeIds), textArray(seen));
        // Inserted and updated rows both count. If 200 rows were sent and 199 are reported, one id
        // belongs to another shop, and the whole push is undone, not only that row.
        if (r.affected() != std::int64_t(rows.size())) throw IdTakenMeanwhile();
    }

    // Only the copy in memory moves on. A push that is rolled back never stores it, so its numbers
    // are given out again by the next writer.
    std::int64_t nextDebtNumber() override { return ++m_debtNumber; }

    // Must run after the work and before the savepoint is released. The next writer in the group
    // reads the counters from the shop's row, and without this update it would hand out the same
    // numbers again.
    void finish() {
        m_c.run("UPDATE shops SET seq = $1, debt_number = $2 WHERE id = $3", m_seq, m_debtNumber, m_shopId);
    }

private:
    Connection& m_c;
    std::string m_shopId;
    std::int64_t m_seq = 0;
    std::int64_t m_debtNumber = 0;
};

}  // namespace

// A pooled connection, back to the pool when the lease ends (dropped if it broke).
class PostgresStore::Lease {
public:
    // Holds one connection for the lease's whole life, so the statements of a method run in one
    // session. Transactions and the purge's session lock depend on that.
    explicit Lease(PostgresStore& store) : m_store(store), m_connection(store.acquire()) {}
    ~Lease() { m_store.release(std::move(m_connection)); }
    Connection& operator*() { return *m_connection; }
    Connection* operator->() { return m_connection.get(); }

private:
    PostgresStore& m_store;
    std::unique_ptr<Connection> m_connection;
};

// The pool is made before the body runs, as the Lease needs it. Creating the schema doubles as a
// check that the database can be reached: a failure throws, and no store comes into being.
PostgresStore::PostgresStore(std::string url, StoreOptions options)
    : m_options(std::move(options)), m_pool(std::make_unique<ConnectionPool<Connection>>(std::move(url))) {
    Lease c(*this);
    // Processes starting together on a new database would race to create the tables.
    Transaction tx(*c);
    c->exec("SELECT pg_advisory_xact_lock(" BORVIK_LOCK_KEY("'schema'") ")");
    // The text holds many statements, which exec can send in one call and a prepared statement
    // could not. They can be repeated at each start, and the transaction around them leaves either
    // the whole schema or none of the changes.
    c->exec(kSchema);
    tx.commit();
}

// Defined here because Connection is complete only in this file, and destroying the pool has to
// destroy its connections.
PostgresStore::~PostgresStore() = default;

std::unique_ptr<PostgresStore::Connection> PostgresStore::acquire() {
    return m_pool->take();
}

void PostgresStore::release(std::unique_ptr<Connection> connection) {
    // A connection that broke (a server restart) is dropped; the next take opens a new one.
    if (connection && !connection->broken()) m_pool->give(std::move(connection));
}

// ---- accounts ------------------------------------------------------------------------

void PostgresStore::createShopWithOwner(const ShopRecord& shop, const UserRecord& owner) {
    Lease c(*this);
    Transaction tx(*c);
    c->run("INSERT INTO shops(id, name, phone, address, currency, created_at) VALUES($1, $2, $3, $4, $5, $6)",
           shop.id, shop.name, shop.phone, shop.address, shop.currency, shop.createdAt);
    c->run("INSERT INTO users(id, shop_id, phone, full_name, email, role, is_active, password_hash, created_at) "
           "VALUES($1, $2, $3, $4, $5, $6, $7, $8, $9)",
           owner.id, owner.shopId, owner.phone, owner.fullName, owner.email, owner.role, owner.isActive,
           owner.passwordHash, owner.createdAt);
    tx.commit();
}

// Deleted shops are returned too until they are purged; deletedAt tells them apart.
std::optional<ShopRecord> PostgresStore::shop(const std::string& id) {
    Lease c(*this);
    const Result r = c->run("SELECT id, name, phone, address, currency, created_at, deleted_at, purge_after "
                            "FROM shops WHERE id = $1",
                            id);
    if (r.rows() == 0) return std::nullopt;
    return ShopRecord{r.text(0, 0), r.text(0, 1),    r.optText(0, 2), r.optText(0, 3),
                      r.text(0, 4), r.text(0, 5),    r.optText(0, 6), r.optText(0, 7)};
}

// Sets all four columns as given, so an empty phone or address clears the stored one, unlike
// changeUser, where empty means keep. The counters and deletion dates are left alone, so this
// cannot undo what a push running at the same time writes to the shop's row.
void PostgresStore::updateShop(const ShopRecord& shop) {
    Lease c(*this);
    c->run("UPDATE shops SET name = $1, phone = $2, address = $3, currency = $4 WHERE id = $5", shop.name, shop.phone,
           shop.address, shop.currency, shop.id);
}

// Finds deleted users as well, while the lookups by phone and by email for signing in see live
// ones only.
std::optional<UserRecord> PostgresStore::userById(const std::string& id) {
    Lease c(*this);
    return oneUser(c->run(BORVIK_PG_USERS "WHERE id = $1", id));
}

// At most one row can match, because the users_live_phone index keeps a phone unique among live
// users. Deleted users may share it.
std::optional<UserRecord> PostgresStore::userByPhone(const std::string& phone) {
    Lease c(*this);
    return oneUser(c->run(BORVIK_PG_USERS "WHERE phone = $1 AND deleted_at IS NULL", phone));
}

// Several deleted users may have had the phone; the one deleted last is given, and the id settles
// a tie so the answer does not vary.
std::optional<UserRecord> PostgresStore::deletedUserByPhone(const std::string& phone) {
    Lease c(*this);
    return oneUser(c->run(BORVIK_PG_USERS "WHERE phone = $1 AND deleted_at IS NOT NULL ORDER BY deleted_at DESC, id LIMIT 1",
                          phone));
}

std::optional<UserRecord> PostgresStore::userByEmail(const std::string& email) {
    Lease c(*this);
    return oneUser(c->run(BORVIK_PG_USERS "WHERE email = $1 AND deleted_at IS NULL", email));
}

// The comparison with 'owner' is a boolean, and true sorts first in descending order, so the owner
// leads and the others follow by creation time.
std::vector<UserRecord> PostgresStore::usersOfShop(const std::string& shopId) {
    Lease c(*this);
    const Result r = c->run(BORVIK_PG_USERS "WHERE shop_id = $1 AND deleted_at IS NULL "
                                            "ORDER BY role = 'owner' DESC, created_at, id",
                            shopId);
    std::vector<UserRecord> users;
    for (int i = 0; i < r.rows(); ++i) users.push_back(userAt(r, i));
    return users;
}

// A phone or email that another live user has makes the INSERT throw UniqueTaken.
void PostgresStore::insertUser(const UserRecord& user) {
    Lease c(*this);
    c->run("INSERT INTO users(id, shop_id, phone, full_name, email, role, is_active, password_hash, created_at) "
           "VALUES($1, $2, $3, $4, $5, $6, $7, $8, $9)",
           user.id, user.shopId, user.phone, user.fullName, user.email, user.role, user.isActive, user.passwordHash,
           user.createdAt);
}

// Empty fields of `change` keep what is stored, so an email can be replaced here but not cleared.
// A deletion always switches the user off, even when isActive is true in the same change. The
// result is the user as written, or nothing when the id is unknown or already deleted.
std::optional<UserRecord> PostgresStore::changeUser(const std::string& id, const UserChange& change) {
    Lease c(*this);
    Transaction tx(*c);
    // The UPDATE holds the row until the commit; a change that waited for
    // another reads the row again, deleted_at included, before it writes.
    const Result r = c->run(
        "UPDATE users SET is_active = CASE WHEN $4::text IS NOT NULL THEN FALSE ELSE coalesce($1::boolean, is_active) END, "
        "password_hash = coalesce($2, password_hash), email = coalesce($3, email), "
        "deleted_at = coalesce($4, deleted_at) WHERE id = $5 AND deleted_at IS NULL "
        "RETURNING id, shop_id, phone, full_name, email, role, is_active, password_hash, created_at, deleted_at",
        change.isActive, change.passwordHash, change.email, change.deletedAt, id);
    if (r.rows() == 0) return std::nullopt;
    // In the same transaction as the change, so a new password is never stored with the old
    // sign-ins still valid because the second statement failed.
    if (change.signOut) c->run("UPDATE tokens SET revoked = TRUE WHERE user_id = $1", id);
    // The time is recorded only together with a new password, and 0 or less means the caller gave
    // none. There is one row per user, holding the latest change.
    if (change.passwordHash && change.passwordChangedAtMs > 0) {
        c->run("INSERT INTO password_changes(user_id, changed_at) VALUES($1, $2) "
               "ON CONFLICT(user_id) DO UPDATE SET changed_at = excluded.changed_at",
               id, change.passwordChangedAtMs);
    }
    UserRecord user = userAt(r, 0);
    tx.commit();
    return user;
}

// Only marks the shop; purge removes the data once purgeAfter has come. Users deleted earlier keep
// their own date, because the last statement touches live ones only.
void PostgresStore::deleteShop(const std::string& shopId, const std::string& when, const std::string& purgeAfter) {
    Lease c(*this);
    Transaction tx(*c);
    c->run("UPDATE shops SET deleted_at = $1, purge_after = $2 WHERE id = $3", when, purgeAfter, shopId);
    c->run("UPDATE tokens SET revoked = TRUE WHERE user_id IN (SELECT id FROM users WHERE shop_id = $1)", shopId);
    c->run("UPDATE users SET deleted_at = $1, is_active = FALSE WHERE shop_id = $2 AND deleted_at IS NULL", when,
           shopId);
    tx.commit();
}

// Removes what is due and returns how many shops went. `now`, `usersDeletedBefore` and the stored
// dates are compared as text byte by byte, so they must share one format in which the order of
// texts is the order of times.
int PostgresStore::purge(const std::string& now, const std::string& usersDeletedBefore) {
    // One purge at a time across every process on the database: a second
    // waits for the first and then finds nothing left. The session lock is
    // let go at the end, or with the connection if the process dies.
    Lease c(*this);
    c->exec("SELECT pg_advisory_lock(" BORVIK_LOCK_KEY("'purge'") ")");
    // Declared after the lease and before the transaction, so on every way out the transaction
    // ends first, then the lock is released, then the connection goes back. A pooled connection
    // that kept the lock would block purges on other connections.
    struct Unlock {
        Connection& c;
        ~Unlock() {
            try {
                c.exec("SELECT pg_advisory_unlock(" BORVIK_LOCK_KEY("'purge'") ")");
            } catch (const std::exception&) {
                // A broken connection ended its session and its lock with it.
            }
        }
    } unlock{*c};
    // A purged shop's rows are the bulk: a batch to a transaction, so no push
    // waits behind the whole purge. The shop goes last, so a purge cut short
    // finds it again next time.
    for (;;) {
        // Each DELETE here is a transaction of its own. With 2500 rows due and batches of 1000 it
        // removes 1000, 1000, 500 and then 0, which ends the loop. The batch is at least 1,
        // because a limit of 0 would delete nothing and look like the end.
        const Result r = c->run("DELETE FROM sync_rows WHERE (tbl, id) IN (SELECT tbl, id FROM sync_rows "
                                "WHERE shop_id IN (SELECT id FROM shops WHERE purge_after IS NOT NULL "
                                "AND purge_after <= $1) LIMIT $2)",
                                now, std::max(1, m_options.purgeBatchRows));
        if (m_options.afterPurgeBatch) m_options.afterPurgeBatch();
        if (r.affected() == 0) break;
    }
    // The small tables go in one transaction. The order matters: the statements find their rows
    // through `shops` and `users`, so those two are emptied only after everything that looks them
    // up.
    Transaction tx(*c);
    c->run("DELETE FROM link_codes WHERE shop_id IN "
           "(SELECT id FROM shops WHERE purge_after IS NOT NULL AND purge_after <= $1)",
           now);
    // The users of a purged shop go with it: they count as deleted long enough ago.
    c->run("UPDATE users SET deleted_at = $1 WHERE shop_id IN "
           "(SELECT id FROM shops WHERE purge_after IS NOT NULL AND purge_after <= $2)",
           usersDeletedBefore, now);
    // The date just given to a purged shop's users equals the limit, and the comparison includes
    // equality, so this and the next three statements take them along with users deleted long ago.
    c->run("DELETE FROM tokens WHERE user_id IN (SELECT id FROM users WHERE deleted_at IS NOT NULL AND deleted_at <= $1)",
           usersDeletedBefore);
    c->run("DELETE FROM password_changes WHERE user_id IN "
           "(SELECT id FROM users WHERE deleted_at IS NOT NULL AND deleted_at <= $1)",
           usersDeletedBefore);
    c->run("DELETE FROM email_codes WHERE user_id IN "
           "(SELECT id FROM users WHERE deleted_at IS NOT NULL AND deleted_at <= $1)",
           usersDeletedBefore);
    c->run("DELETE FROM users WHERE deleted_at IS NOT NULL AND deleted_at <= $1", usersDeletedBefore);
    // Expiry times are stored as milliseconds since the epoch, unlike the text dates above, so
    // they need a clock value of their own.
    const std::int64_t nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::system_clock::now().time_since_epoch()).count();
    c->run("DELETE FROM email_codes WHERE expires_at <= $1", nowMs);
    c->run("DELETE FROM link_codes WHERE expires_at <= $1", nowMs);
    c->run("DELETE FROM throttles WHERE forget_at <= $1", nowMs);
    const Result shops = c->run("DELETE FROM shops WHERE purge_after IS NOT NULL AND purge_after <= $1", now);
    tx.commit();
    return int(shops.affected());
}

// ---- tokens ------------------------------------------------------------------------

void PostgresStore::insertToken(const TokenRecord& t) {
    Lease c(*this);
    c->run("INSERT INTO tokens(hash, kind, user_id, family, expires_at, used, revoked) "
           "VALUES($1, $2, $3, $4, $5, $6, $7)",
           t.hash, t.kind, t.userId, t.family, t.expiresAt, t.used, t.revoked);
}

// Returns the token whatever its state; expiry, use and revocation are for the caller to judge.
std::optional<TokenRecord> PostgresStore::token(const std::string& hash) {
    Lease c(*this);
    const Result r =
        c->run("SELECT hash, kind, user_id, family, expires_at, used, revoked FROM tokens WHERE hash = $1", hash);
    if (r.rows() == 0) return std::nullopt;
    return TokenRecord{r.text(0, 0),    r.text(0, 1),    r.text(0, 2),   r.text(0, 3),
                       r.integer(0, 4), r.boolean(0, 5), r.boolean(0, 6)};
}

// Empty when no change was ever recorded for the user, which is not the same as a user who does
// not exist.
std::optional<std::int64_t> PostgresStore::passwordChangedAt(const std::string& userId) {
    Lease c(*this);
    const Result r = c->run("SELECT changed_at FROM password_changes WHERE user_id = $1", userId);
    if (r.rows() == 0) return std::nullopt;
    return r.integer(0, 0);
}

// Check and mark are one statement. When two calls race for a token, the second waits for the row,
// finds it used and touches nothing, so exactly one gets true. An unknown hash gives false too.
// Expiry and revocation are not checked here.
bool PostgresStore::useToken(const std::string& hash) {
    Lease c(*this);
    return c->run("UPDATE tokens SET used = TRUE WHERE hash = $1 AND NOT used", hash).affected() == 1;
}

// Revokes every token that shares the family, used or not; revokeUser does the same across all of
// a user's families.
void PostgresStore::revokeFamily(const std::string& family) {
    Lease c(*this);
    c->run("UPDATE tokens SET revoked = TRUE WHERE family = $1", family);
}

void PostgresStore::revokeUser(const std::string& userId) {
    Lease c(*this);
    c->run("UPDATE tokens SET revoked = TRUE WHERE user_id = $1", userId);
}

// ---- codes and reports ---------------------------------------------------------------

void PostgresStore::putEmailCode(const EmailCodeRecord& code) {
    Lease c(*this);
    c->run("INSERT INTO email_codes(purpose, email, user_id, code_hash, expires_at, attempts) "
           "VALUES($1, $2, $3, $4, $5, $6) ON CONFLICT(purpose, email) DO UPDATE SET user_id = excluded.user_id, "
           "code_hash = excluded.code_hash, expires_at = excluded.expires_at, attempts = excluded.attempts",
           code.purpose, code.email, code.userId, code.codeHash, code.expiresAt, code.attempts);
}

EmailCodeCheck PostgresStore::useEmailCode(const std::string& purpose, const std::string& email,
                                           const std::string& codeHash, std::int64_t now, int maxAttempts) {
    // The code's row stays locked from the read to the commit: parallel
    // guesses, from any process, are compared and counted one at a time.
    Lease c(*this);
    Transaction tx(*c);
    EmailCodeCheck check;
    const Result r = c->run("SELECT purpose, email, user_id, code_hash, expires_at, attempts FROM email_codes "
                            "WHERE purpose = $1 AND email = $2 FOR UPDATE",
                            purpose, email);
    // Leaving here or at the next check skips the commit; nothing was written, so the rollback
    // only lets the lock go.
    if (r.rows() == 0) return check;
    const EmailCodeRecord code{r.text(0, 0), r.text(0, 1), r.text(0, 2), r.text(0, 3), r.integer(0, 4),
                               int(r.integer(0, 5))};
    // A code is expired at the very millisecond of expiresAt. With maxAttempts 5, the fifth wrong
    // guess raises the count to 5, and after that even the right code is refused.
    if (code.expiresAt <= now || code.attempts >= maxAttempts) return check;
    if (code.codeHash == codeHash) {
        // Deleting the code in the transaction that accepts it makes it good for one use: a
        // parallel call with the same code waits and then finds no row.
        c->run("DELETE FROM email_codes WHERE purpose = $1 AND email = $2", purpose, email);
        check = EmailCodeCheck{EmailCodeCheck::Outcome::Used, code};
    } else {
        c->run("UPDATE email_codes SET attempts = attempts + 1 WHERE purpose = $1 AND email = $2", purpose, email);
        check.outcome = EmailCodeCheck::Outcome::Wrong;
    }
    tx.commit();
    return check;
}

// An entry whose forget_at has been reached reads as none even before it is deleted, the same rule
// as in changeLimit. This read takes no lock, so a decision that must count belongs in
// changeLimit.
std::optional<LimitEntry> PostgresStore::limitEntry(const std::string& limit, const std::string& key,
                                                    std::int64_t now) {
    Lease c(*this);
    const Result r = c->run("SELECT amount, set_at, wait_until, forget_at FROM throttles "
                            "WHERE name = $1 AND subject = $2 AND forget_at > $3",
                            limit, key, now);
    if (r.rows() == 0) return std::nullopt;
    return LimitEntry{r.real(0, 0), r.integer(0, 1), r.integer(0, 2), r.integer(0, 3)};
}

void PostgresStore::changeLimit(const std::string& limit, const std::string& key, std::int64_t now,
                                const std::function<bool(std::optional<LimitEntry>&)>& change) {
    // The key's row is locked from the read to the commit, so changes of one
    // key from every process run one after another. A missing row is put in
    // first (forgotten at 0, so read as none) to have a row to lock; one
    // removed by another change meanwhile is put in again.
    Lease c(*this);
    Transaction tx(*c);
    std::optional<LimitEntry> entry;
    for (;;) {
        c->run("INSERT INTO throttles(name, subject, amount, set_at, wait_until, forget_at) "
               "VALUES($1, $2, 0, 0, 0, 0) ON CONFLICT DO NOTHING",
               limit, key);
        const Result r = c->run("SELECT amount, set_at, wait_until, forget_at FROM throttles "
                                "WHERE name = $1 AND subject = $2 FOR UPDATE",
                                limit, key);
        // Another transaction removed the row between the INSERT and this read, so there is
        // nothing to lock yet and the loop puts it in again.
        if (r.rows() == 0) continue;
        // A row just put in, or one whose time is over, leaves `entry` empty, so `change` starts
        // afresh in both cases.
        if (r.integer(0, 3) > now) entry = LimitEntry{r.real(0, 0), r.integer(0, 1), r.integer(0, 2), r.integer(0, 3)};
        break;
    }
    // A refusal leaves without a commit, so the rollback also removes a row put in above only for
    // its lock. `change` runs while the key is locked, so anything slow in it holds up the other
    // callers of that key.
    if (!change(entry)) return;
    if (entry) {
        c->run("UPDATE throttles SET amount = $3, set_at = $4, wait_until = $5, forget_at = $6 "
               "WHERE name = $1 AND subject = $2",
               limit, key, entry->amount, entry->setAt, entry->waitUntil, entry->forgetAt);
    } else {
        // `change` emptied the entry, which means forget the key.
        c->run("DELETE FROM throttles WHERE name = $1 AND subject = $2", limit, key);
    }
    // Rows another change holds are left to it.
    c->run("DELETE FROM throttles WHERE (name, subject) IN (SELECT name, subject FROM throttles "
           "WHERE forget_at <= $1 LIMIT 4 FOR UPDATE SKIP LOCKED)",
           now);
    tx.commit();
}

// The hash is the primary key, so storing the same code twice throws UniqueTaken.
void PostgresStore::insertLinkCode(const LinkCodeRecord& code) {
    Lease c(*this);
    c->run("INSERT INTO link_codes(code_hash, shop_id, user_id, customer_id, expires_at) VALUES($1, $2, $3, $4, $5)",
           code.codeHash, code.shopId, code.userId, code.customerId, code.expiresAt);
}

void PostgresStore::insertClientError(const ClientErrorRecord& e, int keep) {
    Lease c(*this);
    Transaction tx(*c);
    c->run("INSERT INTO client_errors(received_at, platform, message, stack, app_version, context) "
           "VALUES($1, $2, $3, $4, $5, $6)",
           e.receivedAt, e.platform, e.message, e.stack, e.appVersion, e.context);
    // Works on ids, without counting rows: with 1000 as the highest id and `keep` 200, ids up to
    // 800 go and 801 to 1000 stay. Gaps in the ids mean that fewer than `keep` rows may be left,
    // never more.
    c->run("DELETE FROM client_errors WHERE id <= (SELECT MAX(id) FROM client_errors) - $1", std::int64_t(keep));
    tx.commit();
}

// ---- sync ----------------------------------------------------------------------------

std::optional<SyncRow> PostgresStore::row(const std::string& table, const std::string& id) {
    Lease c(*this);
    const Result r = c->run(BORVIK_PG_ROWS "WHERE tbl = $1 AND id = $2", table, id);
    if (r.rows() == 0) return std::nullopt;
    return syncRowAt(r, 0);
}

// `work` may be called up to four times, each time with a new writer after the previous run was
// undone in the database. Whatever it changes outside the writer must therefore be right when it
// runs again from the start.
void PostgresStore::writeShop(const std::string& shopId, const std::function<void(ShopWriter&)>& work) {
    m_groups.run(shopId, shopId, work);
}

void PostgresStore::writeGroup(const std::vector<WriteGroups::Pending*>& group) {
    // A push whose ids another shop took meanwhile, or that deadlocked with
    // such a shop, is run again: it then sees the other shop's rows.
    constexpr int kTries = 4;
    try {
        Lease c(*this);
        Transaction tx(*c);
        // Only the first write's shop is locked, so a group must hold writes of one shop. The lock
        // lasts to the end of the transaction and orders writers from all processes on this
        // database and schema.
        c->run("SELECT pg_advisory_xact_lock(" BORVIK_LOCK_KEY("$1") ")", group.front()->shopId);
        for (WriteGroups::Pending* write : group) {
            // One savepoint per push, so that a failed push is undone without losing those before
            // it in the group.
            c->exec("SAVEPOINT push");
            for (int attempt = 1;; ++attempt) {
                try {
                    // A new writer for each attempt, because the undone one has moved its
                    // counters. If the shop is at 10 and the first push saves 3 rows, the next
                    // writer starts at 13, and starts at 13 again should it have to be repeated.
                    PgShopWriter writer(*c, write->shopId);
                    write->work(writer);
                    writer.finish();
                    c->exec("RELEASE SAVEPOINT push");
                    break;
                } catch (...) {
                    // Kept now, because the statements below may throw errors of their own and the
                    // push should report the one that stopped it.
                    const std::exception_ptr error = std::current_exception();
                    bool again = false;
                    try {
                        // Throws the same exception again just to sort it by type. Anything that
                        // is neither a taken id nor a retryable database error leaves `again`
                        // false.
                        throw;
                    } catch (const IdTakenMeanwhile&) {
                        again = attempt < kTries;
                    } catch (const PgError& e) {
                        again = e.retryable() && attempt < kTries;
                    } catch (...) {
                    }
                    // Undoes this push alone; throws (failing the group) when the connection is gone.
                    c->exec("ROLLBACK TO SAVEPOINT push");
                    // Rolling back to a savepoint does not remove it, so the next attempt runs
                    // behind the same one. When giving up, the release below drops it and the
                    // group goes on with the next push.
                    if (again) continue;
                    write->error = error;
                    c->exec("RELEASE SAVEPOINT push");
                    break;
                }
            }
        }
        tx.commit();
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // Nothing was committed, so pushes that had succeeded inside the transaction are lost too,
        // and each must be told. This replaces an error a push may have had of its own.
        for (WriteGroups::Pending* write : group) write->error = error;
    }
}

// Gives the shop's rows after `afterSeq` in the order they were written, deleted ones included, so
// that devices learn of deletions. Writers of a shop commit one after another, so no lower number
// can turn up after a higher one was read. An empty `leftOut` leaves out no table.
ChangePage PostgresStore::changesAfter(const std::string& shopId, std::int64_t afterSeq, int limit,
                                       std::size_t maxBytes, const std::vector<std::string>& leftOut) {
    Lease c(*this);
    // Asks for one row more than the page holds: with a limit of 100, a 101st row is never
    // returned but shows that more is waiting, without a second query.
    const Result r = c->run("SELECT tbl, id, version, seq, deleted, data FROM sync_rows "
                            "WHERE shop_id = $1 AND seq > $2 AND NOT (tbl = ANY($4::text[])) ORDER BY seq LIMIT $3",
                            shopId, afterSeq, std::int64_t(limit) + 1, textArray(leftOut));
    ChangePage page;
    std::size_t bytes = 0;
    for (int i = 0; i < r.rows(); ++i) {
        // The size is checked before a row is added, so a page may pass maxBytes by its last row.
        // That way a single row larger than the bound still gets through, and a device does not
        // ask for it for ever.
        if (int(page.rows.size()) == limit || bytes >= maxBytes) {
            page.hasMore = true;
            break;
        }
        page.rows.push_back(
            PulledEntry{r.text(i, 0), r.text(i, 1), r.integer(i, 2), r.integer(i, 3), r.boolean(i, 4), r.text(i, 5)});
        bytes += page.rows.back().dataJson.size();
    }
    return page;
}

}  // namespace borvik::service
