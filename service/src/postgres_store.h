#pragma once

#include "connection_pool.h"
#include "store.h"
#include "write_groups.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace borvik::service {

// The store on a PostgreSQL server, for a host with many shops and several
// service processes on one database. Its tables live in the connection's
// schema (the URL's `options=-csearch_path=...`, or `public`) and are created
// when missing.
//
// Shops write in parallel: a push takes its shop's transaction-scoped advisory
// lock before it reads anything, so the pushes of one shop (from any process)
// run one after another, and the shop's sequence numbers, given under that
// lock, grow in commit order: the lock is let go only once the commit is
// visible, so a pull after cursor N never misses a change that commits later
// with a lower number. Pushes of one shop waiting in this process go together
// in one transaction (one WAL flush), each in a savepoint of its own; pushes of
// different shops commit in parallel and PostgreSQL flushes their commits
// together.
//
// Ids are unique across shops: a row id another shop stored in the meantime
// (after this push looked, before it wrote) is never taken over; the push is
// run again and then sees the other shop's row.
class PostgresStore final : public Store {
public:
    // `url`: a libpq connection URI. It may hold a password: it is never
    // written to a log or an error.
    explicit PostgresStore(std::string url, StoreOptions options = {});
    ~PostgresStore() override;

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

    WriteGroups::Stats groupStats() { return m_groups.stats(); }
    std::size_t writesWaiting() { return m_groups.waiting(); }

    class Connection;

private:
    class Lease;
    void writeGroup(const std::vector<WriteGroups::Pending*>& group);
    std::unique_ptr<Connection> acquire();
    void release(std::unique_ptr<Connection> connection);

    StoreOptions m_options;
    std::unique_ptr<ConnectionPool<Connection>> m_pool;
    // One group at a time per shop; shops write in parallel.
    WriteGroups m_groups{[this](const std::vector<WriteGroups::Pending*>& group) { writeGroup(group); }};
};

}  // namespace borvik::service
