// The SQLite store on its own: purging deleted shops when their time comes,
// using email codes under parallel guesses, writing pushes in groups, and the
// throttles' bounded memory.

#include "auth.h"
#include "sqlite_store.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <stdexcept>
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

// The purge deletes a purged shop's rows a batch to a transaction: between
// two batches the writer is free, and a push waiting for it gets in.
TEST(ServiceStore, purgeLetsOtherWritesInBetweenItsBatches) {
    QTemporaryDir dir;
    SqliteStore* storeSeen = nullptr;
    int batches = 0;
    std::size_t dueRowsAfterFirstBatch = 0;
    std::future_status writeDuringPurge = std::future_status::deferred;
    SqliteOptions options;
    options.purgeBatchRows = 100;
    options.afterPurgeBatch = [&] {
        if (++batches != 1) return;
        dueRowsAfterFirstBatch = storeSeen->changesAfter("due", 0, 1000, 1u << 30).rows.size();
        // Another thread's write, as a push would come: it must not wait for the whole purge.
        auto write = std::async(std::launch::async, [&] {
            storeSeen->writeShop("live", [](ShopWriter& w) {
                SyncRow row{"customers", "during-purge", "live", 1, 0, "", nlohmann::ordered_json{{"id", "during-purge"}}};
                w.save(row);
            });
        });
        writeDuringPurge = write.wait_for(std::chrono::seconds(20));
    };
    SqliteStore store(dir.path().toStdString() + "/s.sqlite", options);
    storeSeen = &store;
    addShop(store, "due", "+998900000001");
    addShop(store, "live", "+998900000002");
    store.writeShop("due", [](ShopWriter& w) {
        for (int i = 1; i < 450; ++i) {
            SyncRow row{"customers", "due-" + std::to_string(i), "due", 1, 0, "", nlohmann::ordered_json{{"id", i}}};
            w.save(row);
        }
    });
    store.deleteShop("due", "2025-01-02T00:00:00.000Z", "2025-02-01T00:00:00.000Z");

    EXPECT_EQ(store.purge("2025-02-10T00:00:00.000Z", "2025-01-11T00:00:00.000Z"), 1);

    EXPECT_EQ(writeDuringPurge, std::future_status::ready);
    EXPECT_EQ(dueRowsAfterFirstBatch, 350u);
    EXPECT_EQ(batches, 6);  // five of rows, one that finds none left
    EXPECT_TRUE(store.changesAfter("due", 0, 1000, 1u << 30).rows.empty());
    EXPECT_FALSE(store.shop("due"));
    EXPECT_TRUE(store.row("customers", "during-purge"));
    EXPECT_TRUE(store.row("customers", "row-live"));
}

// Pushes that arrive while a group is being written go together in one
// transaction: all of them stored, each push's sequence numbers a run of its
// own in the order the group wrote them, and a push that fails rolled back
// alone, its caller told, the others of the group stored without a gap.
TEST(ServiceStore, writesWaitingPushesAsOneGroupEachAtomicOnItsOwn) {
    QTemporaryDir dir;
    SqliteStore store(dir.path().toStdString() + "/s.sqlite");
    addShop(store, "one", "+998900000001");
    addShop(store, "two", "+998900000002");
    constexpr int kPushes = 8;
    constexpr int kRows = 5;
    constexpr int kFailing = 3;
    const auto pushOf = [](int n) {
        return [n](ShopWriter& w) {
            for (int i = 0; i < kRows; ++i) {
                SyncRow row{"customers", "p" + std::to_string(n) + "-" + std::to_string(i), "", 1, 0, "",
                            nlohmann::ordered_json{{"push", n}}};
                w.save(row);
            }
            if (n == kFailing) throw std::runtime_error("this push fails after writing its rows");
        };
    };
    const SqliteStore::GroupStats before = store.groupStats();

    // The first push holds the writer until the others wait behind it.
    std::vector<std::future<void>> pushes;
    store.writeShop("one", [&](ShopWriter&) {
        for (int n = 0; n < kPushes; ++n) {
            pushes.push_back(std::async(std::launch::async, [&store, n, push = pushOf(n)] {
                store.writeShop(n % 2 ? "two" : "one", push);
            }));
        }
        while (store.writesWaiting() < std::size_t(kPushes)) std::this_thread::yield();
    });
    std::vector<std::string> failures(kPushes);
    for (int n = 0; n < kPushes; ++n) {
        try {
            pushes[std::size_t(n)].get();
        } catch (const std::exception& e) {
            failures[std::size_t(n)] = e.what();
        }
    }

    const SqliteStore::GroupStats after = store.groupStats();
    EXPECT_EQ(after.writes - before.writes, std::uint64_t(kPushes + 1));
    EXPECT_EQ(after.groups - before.groups, 2u);  // the first alone, then all the others together
    for (int n = 0; n < kPushes; ++n) {
        EXPECT_EQ(failures[std::size_t(n)].empty(), n != kFailing) << n;
    }
    for (const std::string shop : {"one", "two"}) {
        const ChangePage page = store.changesAfter(shop, 0, 1000, 1u << 30);
        std::map<std::string, std::vector<std::int64_t>> seqsByPush;
        std::int64_t expected = 0;
        for (const PulledEntry& e : page.rows) {
            EXPECT_EQ(e.seq, ++expected) << shop;  // no gap where the failed push was
            seqsByPush[nlohmann::json::parse(e.dataJson).value("push", nlohmann::json(-1)).dump()].push_back(e.seq);
        }
        EXPECT_EQ(seqsByPush.count(std::to_string(kFailing)), 0u) << shop;
        for (const auto& [push, seqs] : seqsByPush) {
            if (push == "-1") continue;  // the shop's first row
            ASSERT_EQ(seqs.size(), std::size_t(kRows)) << shop << " push " << push;
            EXPECT_EQ(seqs.back() - seqs.front(), kRows - 1) << shop << " push " << push;
        }
        EXPECT_EQ(seqsByPush.size(), std::size_t(1 + (shop == "one" ? kPushes / 2 : kPushes / 2 - 1))) << shop;
    }
}

// A flood of failing phones or addresses keeps the throttle's memory bounded:
// stale keys go as new failures come, and at the bound the key that failed
// least recently goes first, while the ones failing now stay slowed.
TEST(ServiceThrottle, keepsItsKeysBoundedForgettingTheStalestFirst) {
    constexpr std::int64_t kHour = 3'600'000;
    LoginThrottle throttle(1, 3);
    throttle.failed("a", 0);
    throttle.failed("b", 1);
    throttle.failed("c", 2);
    throttle.failed("a", 3);  // failed again: "b" is now the stalest
    throttle.failed("d", 4);
    EXPECT_EQ(throttle.size(), 3u);
    EXPECT_EQ(throttle.retryAfter("b", 5), 0);
    EXPECT_FALSE(throttle.hasFailed("b", 5));
    for (const char* kept : {"a", "c", "d"}) {
        EXPECT_GT(throttle.retryAfter(kept, 5), 0) << kept;
    }

    // An hour without failing: forgotten as soon as any key fails again.
    throttle.failed("e", 4 + kHour + 1);
    EXPECT_EQ(throttle.size(), 1u);
    EXPECT_TRUE(throttle.hasFailed("e", 4 + kHour + 1));

    // A success forgets the key at once.
    throttle.succeeded("e");
    EXPECT_EQ(throttle.size(), 0u);
}

}  // namespace
}  // namespace borvik::service::test
