// The SQLite store on its own: purging deleted shops when their time comes,
// and using email codes under parallel guesses.

#include "auth.h"
#include "sqlite_store.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace borvik::service::test {
namespace {

void addShop(SqliteStore& store, const std::string& id, const std::string& phone) {
    store.createShopWithOwner(ShopRecord{id, "S", std::nullopt, std::nullopt, "UZS", "2025-01-01T00:00:00.000Z", {}, {}},
                              UserRecord{"u-" + id, id, phone, "O", std::nullopt, "owner", true, "hash",
                                         "2025-01-01T00:00:00.000Z", std::nullopt});
    store.insertToken(TokenRecord{"t-" + id, "access", "u-" + id, "f-" + id, 1, false, false});
    store.writeShop(id, [&](ShopWriter& w) {
        SyncRow row{"customers", "row-" + id, id, 1, 0, "", nlohmann::ordered_json{{"id", "row-" + id}}};
        w.save(row);
    });
}

TEST(ServiceStore, purgesOnlyShopsWhosePurgeTimeHasCome) {
    QTemporaryDir dir;
    SqliteStore store(dir.path().toStdString() + "/s.sqlite");
    addShop(store, "due", "+998900000001");
    addShop(store, "later", "+998900000002");
    addShop(store, "live", "+998900000003");
    store.deleteShop("due", "2025-01-02T00:00:00.000Z", "2025-02-01T00:00:00.000Z");
    store.deleteShop("later", "2025-01-20T00:00:00.000Z", "2025-02-19T00:00:00.000Z");

    EXPECT_EQ(store.purge("2025-02-10T00:00:00.000Z", "2025-01-11T00:00:00.000Z"), 1);

    EXPECT_FALSE(store.shop("due"));
    EXPECT_FALSE(store.userById("u-due"));
    EXPECT_FALSE(store.token("t-due"));
    EXPECT_FALSE(store.row("customers", "row-due"));
    // Not yet due, and live: untouched (the later shop's owner was deleted after the cut-off).
    ASSERT_TRUE(store.shop("later"));
    EXPECT_TRUE(store.userById("u-later"));
    EXPECT_TRUE(store.row("customers", "row-later"));
    EXPECT_TRUE(store.shop("live"));
    EXPECT_TRUE(store.userByPhone("+998900000003"));
    EXPECT_TRUE(store.token("t-live"));
    EXPECT_TRUE(store.row("customers", "row-live"));
    // Running it again removes nothing more.
    EXPECT_EQ(store.purge("2025-02-10T00:00:00.000Z", "2025-01-11T00:00:00.000Z"), 0);
}

// A code has five tries however many guesses arrive at once: the compare and
// the count are one step, so no guess slips in between another's.
TEST(ServiceStore, countsEveryParallelGuessOfAnEmailCode) {
    QTemporaryDir dir;
    SqliteStore store(dir.path().toStdString() + "/s.sqlite");
    const std::int64_t now = nowMs();
    store.putEmailCode(EmailCodeRecord{"login", "a@b.uz", "u1", secretHash("123456"), now + 60'000, 0});

    std::atomic<int> wrong{0}, used{0};
    std::vector<std::thread> guesses;
    for (int i = 0; i < 64; ++i) {
        guesses.emplace_back([&, i] {
            const EmailCodeCheck check = store.useEmailCode("login", "a@b.uz", secretHash(std::to_string(200000 + i)),
                                                            nowMs(), 5);
            if (check.outcome == EmailCodeCheck::Outcome::Wrong) ++wrong;
            if (check.outcome == EmailCodeCheck::Outcome::Used) ++used;
        });
    }
    for (std::thread& t : guesses) t.join();
    EXPECT_EQ(wrong.load(), 5);
    EXPECT_EQ(used.load(), 0);
    // Its tries spent, the right code no longer opens.
    EXPECT_EQ(store.useEmailCode("login", "a@b.uz", secretHash("123456"), nowMs(), 5).outcome,
              EmailCodeCheck::Outcome::NoCode);

    // A code used once is gone; an expired one never matches.
    store.putEmailCode(EmailCodeRecord{"reset", "a@b.uz", "u1", secretHash("111111"), now + 60'000, 0});
    const EmailCodeCheck right = store.useEmailCode("reset", "a@b.uz", secretHash("111111"), nowMs(), 5);
    EXPECT_EQ(right.outcome, EmailCodeCheck::Outcome::Used);
    EXPECT_EQ(right.code.userId, "u1");
    EXPECT_EQ(store.useEmailCode("reset", "a@b.uz", secretHash("111111"), nowMs(), 5).outcome,
              EmailCodeCheck::Outcome::NoCode);
    store.putEmailCode(EmailCodeRecord{"attach", "a@b.uz", "u1", secretHash("222222"), now - 1, 0});
    EXPECT_EQ(store.useEmailCode("attach", "a@b.uz", secretHash("222222"), nowMs(), 5).outcome,
              EmailCodeCheck::Outcome::NoCode);
}

}  // namespace
}  // namespace borvik::service::test
