#pragma once

// The storage interface of the shop service. Handlers and sync rules speak
// only to this interface; SqliteStore is the default implementation, and a
// server database can be added beside it without touching them.
//
// Times are ISO-8601 UTC text with milliseconds ("2025-03-01T09:30:00.000Z");
// expiry moments are Unix milliseconds.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace borvik::service {

struct ShopRecord {
    std::string id;
    std::string name;
    std::optional<std::string> phone;
    std::optional<std::string> address;
    std::string currency = "UZS";
    std::string createdAt;
    std::optional<std::string> deletedAt;
    std::optional<std::string> purgeAfter;
};

struct UserRecord {
    std::string id;
    std::string shopId;
    std::string phone;
    std::string fullName;
    std::optional<std::string> email;
    std::string role;  // "owner" or "seller"
    bool isActive = true;
    std::string passwordHash;
    std::string createdAt;
    std::optional<std::string> deletedAt;
};

// An access or refresh token, kept only as the hash of its text.
struct TokenRecord {
    std::string hash;
    std::string kind;    // "access" or "refresh"
    std::string userId;
    std::string family;  // one sign-in and all the refreshes that followed it
    std::int64_t expiresAt = 0;
    bool used = false;   // a refresh token is used once
    bool revoked = false;
};

// A one-time email code, kept only as a hash.
struct EmailCodeRecord {
    std::string purpose;  // "attach", "login", "reset"
    std::string email;    // lower case
    std::string userId;
    std::string codeHash;
    std::int64_t expiresAt = 0;
    int attempts = 0;
};

struct EmailCodeCheck {
    enum class Outcome { Used, Wrong, NoCode } outcome = Outcome::NoCode;
    EmailCodeRecord code;  // the used code
};

// What a limit (of sign-ins, code requests, ...) holds for one key: a phone,
// an email, a client address. Kept in the store, so every process on it
// counts against the same entry.
struct LimitEntry {
    double amount = 0;          // turns left, or failures in a row
    std::int64_t setAt = 0;     // Unix ms: when `amount` was set
    std::int64_t waitUntil = 0; // Unix ms: the key may try again from then on
    std::int64_t forgetAt = 0;  // Unix ms: from then on the entry is the same as none
};

// A Telegram link code, kept only as a hash like the tokens and email codes.
struct LinkCodeRecord {
    std::string codeHash;
    std::string shopId;
    std::string userId;
    std::optional<std::string> customerId;
    std::int64_t expiresAt = 0;
};

struct ClientErrorRecord {
    std::string receivedAt;
    std::optional<std::string> platform;
    std::optional<std::string> message;
    std::optional<std::string> stack;
    std::optional<std::string> appVersion;
    std::optional<std::string> context;
};

// One synced row as the service keeps it: the full object a pull hands out
// (synced columns, the table's own columns, the derived ones), the row's
// version, the shop's change sequence number of its last change, and `ref`,
// the customer a debt, payment or allocation belongs to (empty otherwise);
// `changeId` is the id a device gave the change that last wrote the row
// (empty when that device gave none): a retry of that change is known by it.
// `seenChanges` are the changes before it that each later writer had seen
// (it was made from their row), newest first: a retry of one of them was
// applied, and the row moved on knowingly, so it is no conflict either.
struct SeenChange {
    std::string changeId;
    std::int64_t version = 0;  // the version that change wrote
    bool operator==(const SeenChange&) const = default;
};

// The most seen changes a row keeps: a retry comes after its device's next
// pull at the latest, long before this many other writes of one row.
inline constexpr std::size_t kMaxSeenChanges = 16;

struct SyncRow {
    std::string table;
    std::string id;
    std::string shopId;
    std::int64_t version = 1;
    std::int64_t seq = 0;
    std::string ref;
    nlohmann::ordered_json data;
    std::string changeId;
    std::vector<SeenChange> seenChanges;
};

// The stored form of a row's seen changes: a JSON list of [change id,
// version], empty text for none.
inline std::string encodeSeenChanges(const std::vector<SeenChange>& seen) {
    if (seen.empty()) return {};
    nlohmann::json out = nlohmann::json::array();
    for (const SeenChange& s : seen) out.push_back(nlohmann::json::array({s.changeId, s.version}));
    return out.dump();
}

inline std::vector<SeenChange> decodeSeenChanges(const std::string& text) {
    std::vector<SeenChange> seen;
    if (text.empty()) return seen;
    const nlohmann::json list = nlohmann::json::parse(text, nullptr, false);
    if (!list.is_array()) return seen;
    for (const nlohmann::json& s : list) {
        if (s.is_array() && s.size() == 2 && s[0].is_string() && s[1].is_number_integer()) {
            seen.push_back(SeenChange{s[0].get<std::string>(), s[1].get<std::int64_t>()});
        }
    }
    return seen;
}

// What one request changes of a user: only the fields given are written, so
// two requests on one user (a password and a deactivation, a deletion and a
// reactivation) each keep what the other wrote.
struct UserChange {
    std::optional<bool> isActive;
    std::optional<std::string> passwordHash;
    std::optional<std::string> email;
    // Set: the account is deleted at that time (and deactivated).
    std::optional<std::string> deletedAt;
    // Every token of the user is revoked in the same transaction.
    bool signOut = false;
    // With a password, above 0: when it changed (ms since the epoch), kept so
    // that a device its change signed out can be told why.
    std::int64_t passwordChangedAtMs = 0;
};

// A phone or an email that another live user already holds.
class UniqueTaken : public std::runtime_error {
public:
    explicit UniqueTaken(const std::string& what) : std::runtime_error(what) {}
};

// The rows of one shop inside one write transaction, taken under the shop's
// write lock. `save` gives the row the shop's next sequence number, so the
// numbers grow in commit order and a pull after a cursor never skips a change
// that commits later.
class ShopWriter {
public:
    virtual ~ShopWriter() = default;
    // The stored row of that table and id, in whichever shop it is.
    virtual std::optional<SyncRow> find(const std::string& table, const std::string& id) = 0;
    // The shop's rows of a table whose ref is the given one (deleted rows included).
    virtual std::vector<SyncRow> byRef(const std::string& table, const std::string& ref) = 0;
    // The stored rows of these (table, id) pairs, in whichever shop they are;
    // pairs the store does not hold are left out. A store may fetch them at once.
    virtual std::vector<SyncRow> findAll(const std::vector<std::pair<std::string, std::string>>& keys) {
        std::vector<SyncRow> rows;
        for (const auto& [table, id] : keys) {
            if (std::optional<SyncRow> row = find(table, id)) rows.push_back(std::move(*row));
        }
        return rows;
    }
    // The shop's rows of any of these tables whose ref is any of these refs,
    // each (table, ref) group in the order byRef gives it. A store may fetch
    // them at once.
    virtual std::vector<SyncRow> byRefs(const std::vector<std::string>& tables, const std::vector<std::string>& refs) {
        std::vector<SyncRow> rows;
        for (const std::string& table : tables) {
            for (const std::string& ref : refs) {
                for (SyncRow& row : byRef(table, ref)) rows.push_back(std::move(row));
            }
        }
        return rows;
    }
    // Inserts or replaces the row; sets row.seq.
    virtual void save(SyncRow& row) = 0;
    // Saves each row in turn (a table and id at most once); a store may send
    // them together.
    virtual void saveAll(std::vector<SyncRow>& rows) {
        for (SyncRow& row : rows) save(row);
    }
    // The shop's next debt number (1, 2, ...).
    virtual std::int64_t nextDebtNumber() = 0;
};

// One row as a pull hands it out, its data still the stored JSON text.
struct PulledEntry {
    std::string table;
    std::string id;
    std::int64_t version = 1;
    std::int64_t seq = 0;
    bool deleted = false;
    std::string dataJson;
};

struct ChangePage {
    std::vector<PulledEntry> rows;  // ascending by seq
    bool hasMore = false;
};

// How a store runs its purge.
struct StoreOptions {
    // A purged shop's rows are deleted this many to a transaction, letting
    // other writes in between.
    int purgeBatchRows = 2000;
    // Called between the purge's transactions, the writer free (tests watch the steps).
    std::function<void()> afterPurgeBatch;
};

class Store {
public:
    virtual ~Store() = default;

    // Accounts. Inserts throw UniqueTaken for a phone or email already held.
    virtual void createShopWithOwner(const ShopRecord& shop, const UserRecord& owner) = 0;
    virtual std::optional<ShopRecord> shop(const std::string& id) = 0;
    virtual void updateShop(const ShopRecord& shop) = 0;
    virtual std::optional<UserRecord> userById(const std::string& id) = 0;
    // Live users only (not deleted).
    virtual std::optional<UserRecord> userByPhone(const std::string& phone) = 0;
    // The phone's account deleted last, while the purge still keeps it.
    virtual std::optional<UserRecord> deletedUserByPhone(const std::string& phone) = 0;
    virtual std::optional<UserRecord> userByEmail(const std::string& email) = 0;
    virtual std::vector<UserRecord> usersOfShop(const std::string& shopId) = 0;
    virtual void insertUser(const UserRecord& user) = 0;
    // In one write transaction that holds the user's row: writes the fields
    // the change gives, and only those, to the user if it is not deleted, and
    // revokes their tokens when asked. Gives the user as stored after the
    // change; none when there is no live user of that id (deleted meanwhile),
    // and then nothing is written. Throws UniqueTaken for an email another
    // live user holds.
    virtual std::optional<UserRecord> changeUser(const std::string& id, const UserChange& change) = 0;
    // Marks the shop and every user of it deleted and revokes their tokens.
    virtual void deleteShop(const std::string& shopId, const std::string& when, const std::string& purgeAfter) = 0;

    // Removes for good every shop whose purge time is at or before `now`, with
    // all its users, tokens, codes and rows, every user deleted at or before
    // `usersDeletedBefore`, the expired email and link codes, and the
    // forgotten entries of the limits. Gives the
    // number of shops removed.
    virtual int purge(const std::string& now, const std::string& usersDeletedBefore) = 0;

    // Tokens.
    virtual void insertToken(const TokenRecord& token) = 0;
    virtual std::optional<TokenRecord> token(const std::string& hash) = 0;
    // Marks a refresh token used; false when it was used already (a reuse).
    virtual bool useToken(const std::string& hash) = 0;
    virtual void revokeFamily(const std::string& family) = 0;
    virtual void revokeUser(const std::string& userId) = 0;
    // When the user's password last changed with a sign-out (ms since the
    // epoch); none when it never did.
    virtual std::optional<std::int64_t> passwordChangedAt(const std::string& userId) = 0;

    // Email codes: one live code per (purpose, email); a new one replaces it.
    virtual void putEmailCode(const EmailCodeRecord& code) = 0;
    // In one write: the live code of (purpose, email), if it is not expired
    // and has tries left, is compared with `codeHash`; a match uses it up and
    // gives it back, a mismatch counts a try. Parallel guesses each count.
    virtual EmailCodeCheck useEmailCode(const std::string& purpose, const std::string& email,
                                        const std::string& codeHash, std::int64_t nowMillis, int maxAttempts) = 0;

    // The entry of a limit's key; none when there is none or it is forgotten
    // (`forgetAt` at or before `nowMillis`). Reads only.
    virtual std::optional<LimitEntry> limitEntry(const std::string& limit, const std::string& key,
                                                 std::int64_t nowMillis) = 0;
    // In one write: `change` gets the entry of the limit's key (none as above)
    // and may set, alter or clear it (cleared: removed); it is written back
    // when `change` says so. Changes of one key, from any process on the
    // store, run one after another. A few forgotten entries of any key go
    // with each write, so new keys leave no more behind than they find.
    virtual void changeLimit(const std::string& limit, const std::string& key, std::int64_t nowMillis,
                             const std::function<bool(std::optional<LimitEntry>&)>& change) = 0;

    virtual void insertLinkCode(const LinkCodeRecord& code) = 0;
    // Keeps only the newest `keep` reports.
    virtual void insertClientError(const ClientErrorRecord& error, int keep) = 0;

    // Sync. `work` runs inside one write transaction of the shop; it commits
    // when `work` returns and rolls back when it throws.
    // The stored row of that table and id, in whichever shop it is.
    virtual std::optional<SyncRow> row(const std::string& table, const std::string& id) = 0;

    virtual void writeShop(const std::string& shopId, const std::function<void(ShopWriter&)>& work) = 0;
    // The shop's rows changed after `afterSeq`, oldest first: at most `limit`,
    // and none after the row whose data takes the page to `maxBytes` (the first
    // row always comes, however large). Rows of the tables in `leftOut` are
    // skipped as if the shop had none.
    virtual ChangePage changesAfter(const std::string& shopId, std::int64_t afterSeq, int limit, std::size_t maxBytes,
                                    const std::vector<std::string>& leftOut = {}) = 0;
};

}  // namespace borvik::service
