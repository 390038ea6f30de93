#pragma once

#include "connection_pool.h"
#include "store.h"
#include "write_groups.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct sqlite3;

namespace borvik::service {

// Hands the writing connection to its waiters in the order they came. A plain
// mutex lets a thread that unlocks and locks again at once (the purge between
// its batches) take it back before anyone waiting gets it.
class FairLock {
public:
    void lock();
    void unlock();

private:
    std::mutex m_lock;
    std::condition_variable m_turn;
    std::uint64_t m_next = 0;
    std::uint64_t m_serving = 0;
};

// The default store: one SQLite file in WAL mode with synchronous=FULL, so a
// change answered as accepted is on disk before the answer leaves (it
// survives a kill of the process and a power cut). Reads take a connection
// from a small pool; every write goes through one writing connection under
// one lock (and SQLite's own write lock), so sequence numbers are assigned in
// commit order.
//
// Group commit: pushes (writeShop) that arrive while another group is being
// written wait and then go together, in the order they came, in one
// transaction with one WAL sync; each caller returns only after that sync.
// Each push is a savepoint of its own: one that throws is rolled back alone
// and its caller gets its exception, the others commit. When the transaction
// itself fails (the commit, the disk), every push of the group gets that
// error and nothing of the group is stored.
class SqliteStore final : public Store {
public:
    explicit SqliteStore(const std::string& path, StoreOptions options = {});
    ~SqliteStore() override;

    void createShopWithOwner(const ShopRecord& shop, const UserRecord& owner) override;
    std::optional<ShopRecord> shop(const std::string& id) override;
    void updateShop(const ShopRecord& shop) override;
    std::optional<UserRecord> userById(const std::string& id) override;
    std::optional<UserRecord> userByPhone(const std::string& phone) override;
    std::optional<UserRecord> deletedUserByPhone(const std::string& phone) override;
    std::optional<UserRecord> userByEmail(const std::string& email) override;
    std::vector<UserRecord> usersOfShop(const std::string& shopId) override;
    void insertUser(const UserRecord& user) override;
    std::optional<UserRecord> changeUser(const std::string& id, const UserChange& change) override;
    void deleteShop(const std::string& shopId, const std::string& when, const std::string& purgeAfter) override;
    int purge(const std::string& now, const std::string& usersDeletedBefore) override;

    void insertToken(const TokenRecord& token) override;
    std::optional<TokenRecord> token(const std::string& hash) override;
    bool useToken(const std::string& hash) override;
    void revokeFamily(const std::string& family) override;
    void revokeUser(const std::string& userId) override;
    std::optional<std::int64_t> passwordChangedAt(const std::string& userId) override;

    void putEmailCode(const EmailCodeRecord& code) override;
    EmailCodeCheck useEmailCode(const std::string& purpose, const std::string& email, const std::string& codeHash,
                                std::int64_t nowMillis, int maxAttempts) override;

    std::optional<LimitEntry> limitEntry(const std::string& limit, const std::string& key,
                                         std::int64_t nowMillis) override;
    void changeLimit(const std::string& limit, const std::string& key, std::int64_t nowMillis,
                     const std::function<bool(std::optional<LimitEntry>&)>& change) override;

    void insertLinkCode(const LinkCodeRecord& code) override;
    void insertClientError(const ClientErrorRecord& error, int keep) override;

    std::optional<SyncRow> row(const std::string& table, const std::string& id) override;
    void writeShop(const std::string& shopId, const std::function<void(ShopWriter&)>& work) override;
    ChangePage changesAfter(const std::string& shopId, std::int64_t afterSeq, int limit, std::size_t maxBytes,
                            const std::vector<std::string>& leftOut = {}) override;

    // Pushes written so far, and the transactions (groups) they took.
    using GroupStats = WriteGroups::Stats;
    GroupStats groupStats();
    // Pushes waiting for the group being written now to finish.
    std::size_t writesWaiting();

    class Connection;

private:
    class Lease;
    class WriterLease;
    void writeGroup(const std::vector<WriteGroups::Pending*>& group);
    std::unique_ptr<Connection> acquire();
    void release(std::unique_ptr<Connection> connection);

    std::unique_ptr<ConnectionPool<Connection>> m_pool;
    StoreOptions m_options;
    FairLock m_writeLock;
    std::unique_ptr<Connection> m_writer;
    // One writer for every shop: every push waiting goes in the next group.
    WriteGroups m_groups{[this](const std::vector<WriteGroups::Pending*>& group) { writeGroup(group); }};
};

}  // namespace borvik::service
