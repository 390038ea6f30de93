// The stores on their own: purging deleted shops when their time comes, using
// email codes under parallel guesses, handing out every change of concurrent
// pushes, writing pushes in groups, shops writing in parallel on PostgreSQL;
// and the limits, shared through the store and bounded.

#include "auth.h"
#include "service/service_fixture.h"
#include "sqlite_store.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iterator>
#include <map>
#include <stdexcept>
#include <thread>
#include <vector>

namespace borvik::service::test {
namespace {

void addShop(Store& store, const std::string& id, const std::string& phone) {
    store.createShopWithOwner(ShopRecord{id, "S", std::nullopt, std::nullopt, "UZS", "2025-01-01T00:00:00.000Z", {}, {}},
                              UserRecord{"u-" + id, id, phone, "O", std::nullopt, "owner", true, "hash",
                                         "2025-01-01T00:00:00.000Z", std::nullopt});
    store.insertToken(TokenRecord{"t-" + id, "access", "u-" + id, "f-" + id, 1, false, false});
    store.writeShop(id, [&](ShopWriter& w) {
        SyncRow row{"customers", "row-" + id, id, 1, 0, "", nlohmann::ordered_json{{"id", "row-" + id}}};
        w.save(row);
    });
}

// Each test opens the store of its run's kind: a file in a folder of its own,
// or tables in a schema of its own on the test server. A second open is a
// second handle on the same store, as a second process has.
class ServiceStore : public OnEveryStore {
protected:
    std::unique_ptr<Store> open(StoreOptions options = {}) {
        if (GetParam() == StoreKind::PostgreSQL && !m_schema) m_schema = std::make_unique<TestSchema>();
        return openStore(GetParam(), m_dir.path().toStdString(), m_schema.get(), std::move(options));
    }
    std::int64_t count(const char* sql) {
        return countOnStore(GetParam(), m_dir.path().toStdString(), m_schema.get(), sql);
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TestSchema> m_schema;
};

TEST_P(ServiceStore, purgesOnlyShopsWhosePurgeTimeHasCome) {
    const auto opened = open();
    Store& store = *opened;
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

// A phone's deleted account stays findable, with its password hash, until
// the purge takes it: the latest one when the phone was deleted twice, never
// a live one.
TEST_P(ServiceStore, findsThePhonesLastDeletedAccountUntilThePurge) {
    const auto opened = open();
    Store& store = *opened;
    const std::string phone = "+998900000009";
    addShop(store, "first", phone);
    EXPECT_FALSE(store.deletedUserByPhone(phone)) << "a live account is not a deleted one";
    store.deleteShop("first", "2025-01-02T00:00:00.000Z", "2025-02-01T00:00:00.000Z");
    addShop(store, "second", phone);
    store.deleteShop("second", "2025-01-20T00:00:00.000Z", "2025-02-19T00:00:00.000Z");
    const auto last = store.deletedUserByPhone(phone);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->id, "u-second");
    EXPECT_EQ(last->passwordHash, "hash");
    EXPECT_FALSE(store.deletedUserByPhone("+998900000008"));

    store.purge("2025-02-10T00:00:00.000Z", "2025-01-11T00:00:00.000Z");
    ASSERT_TRUE(store.deletedUserByPhone(phone));
    EXPECT_EQ(store.deletedUserByPhone(phone)->id, "u-second");
    store.purge("2025-03-01T00:00:00.000Z", "2025-01-30T00:00:00.000Z");
    EXPECT_FALSE(store.deletedUserByPhone(phone));
}

// A code has five tries however many guesses arrive at once: the compare and
// the count are one step, so no guess slips in between another's.
TEST_P(ServiceStore, countsEveryParallelGuessOfAnEmailCode) {
    const auto opened = open();
    Store& store = *opened;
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
TEST_P(ServiceStore, purgeLetsOtherWritesInBetweenItsBatches) {
    Store* storeSeen = nullptr;
    int batches = 0;
    std::size_t dueRowsAfterFirstBatch = 0;
    std::future_status writeDuringPurge = std::future_status::deferred;
    StoreOptions options;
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
    const auto opened = open(options);
    Store& store = *opened;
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

// Pushes of one shop from two handles (two processes) at once, while a device
// follows the shop's cursor: every change reaches it, none twice, and the
// shop's sequence numbers have no gap. A number given before an earlier one
// commits would let the cursor pass a change that is not yet visible.
TEST_P(ServiceStore, aCursorFollowingConcurrentPushesMissesNoChange) {
    const auto first = open();
    const auto second = open();
    addShop(*first, "shop", "+998900000001");
    constexpr int kWriters = 4, kPushes = 25, kRows = 3;
    std::atomic<int> writing{kWriters};
    std::vector<std::thread> writers;
    for (int t = 0; t < kWriters; ++t) {
        writers.emplace_back([&, t] {
            Store& store = t % 2 ? *second : *first;
            for (int p = 0; p < kPushes; ++p) {
                store.writeShop("shop", [&](ShopWriter& w) {
                    for (int r = 0; r < kRows; ++r) {
                        const std::string id = std::to_string(t) + "-" + std::to_string(p) + "-" + std::to_string(r);
                        SyncRow row{"customers", id, "shop", 1, 0, "", nlohmann::ordered_json{{"id", id}}};
                        w.save(row);
                    }
                });
            }
            --writing;
        });
    }
    std::map<std::string, int> seen;
    std::int64_t cursor = 0;
    for (;;) {
        const bool last = writing == 0;  // read before the page: a page after the last write sees every row
        const ChangePage page = second->changesAfter("shop", cursor, 7, 1u << 30);
        for (const PulledEntry& e : page.rows) {
            ++seen[e.id];
            EXPECT_GT(e.seq, cursor);
            cursor = e.seq;
        }
        if (last && page.rows.empty()) break;
    }
    for (std::thread& t : writers) t.join();

    EXPECT_EQ(seen.size(), std::size_t(1 + kWriters * kPushes * kRows));
    for (const auto& [id, times] : seen) EXPECT_EQ(times, 1) << id;
    const ChangePage all = first->changesAfter("shop", 0, 1000, 1u << 30);
    for (std::size_t i = 0; i < all.rows.size(); ++i) EXPECT_EQ(all.rows[i].seq, std::int64_t(i + 1));
}

BORVIK_ON_EVERY_STORE(ServiceStore);

// The tests below need the PostgreSQL store on the test server.
std::unique_ptr<Store> openPostgres(const TestSchema& schema) {
    return openStore(StoreKind::PostgreSQL, {}, &schema);
}

// Shops write in parallel: one shop's push goes through while another
// shop's is still open.
TEST(ServicePostgresStore, shopsWriteInParallel) {
    BORVIK_NEEDS_POSTGRES();
    TestSchema schema;
    const auto store = openPostgres(schema);
    addShop(*store, "one", "+998900000001");
    addShop(*store, "two", "+998900000002");
    std::promise<void> oneOpen;
    std::promise<void> twoDone;
    std::future_status twoDuringOne = std::future_status::deferred;
    auto one = std::async(std::launch::async, [&] {
        store->writeShop("one", [&](ShopWriter& w) {
            SyncRow row{"customers", "one-row", "one", 1, 0, "", nlohmann::ordered_json{{"id", 1}}};
            w.save(row);
            oneOpen.set_value();
            twoDuringOne = twoDone.get_future().wait_for(std::chrono::seconds(30));
        });
    });
    ASSERT_EQ(oneOpen.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    store->writeShop("two", [](ShopWriter& w) {
        SyncRow row{"customers", "two-row", "two", 1, 0, "", nlohmann::ordered_json{{"id", 2}}};
        w.save(row);
    });
    twoDone.set_value();
    one.get();
    EXPECT_EQ(twoDuringOne, std::future_status::ready);
    EXPECT_TRUE(store->row("customers", "one-row"));
    EXPECT_TRUE(store->row("customers", "two-row"));
}

// Two shops store one new row id at once, from two processes: the second
// looked before the first committed, so it saw no row; it must not take the
// first shop's row over, but run again and find it taken, as the sync rules
// then answer ID_TAKEN. Rows stored together, the second shop's other row
// goes with the refused one.
TEST(ServicePostgresStore, neverHandsARowIdOfOneShopToAnother) {
    BORVIK_NEEDS_POSTGRES();
    for (const bool together : {false, true}) {
        SCOPED_TRACE(together ? "rows looked up and stored together" : "one row at a time");
        TestSchema schema;
        const auto first = openPostgres(schema);
        const auto second = openPostgres(schema);
        addShop(*first, "one", "+998900000001");
        addShop(*first, "two", "+998900000002");
        // The sync rules' way with an id: store it unless another shop holds it.
        const auto pushShared = [together](const std::string& shop, const std::function<void()>& afterLook,
                                           bool& sawOtherShop) {
            return [&, shop, together](ShopWriter& w) {
                std::optional<SyncRow> stored;
                if (!together) {
                    stored = w.find("customers", "shared");
                } else if (std::vector<SyncRow> found = w.findAll({{"customers", "shared"}, {"customers", "own-" + shop}});
                           !found.empty()) {
                    stored = found.front();
                }
                afterLook();
                sawOtherShop = stored && stored->shopId != shop;
                if (sawOtherShop) return;
                SyncRow row{"customers", "shared", shop, 1, 0, "", nlohmann::ordered_json{{"by", shop}}};
                if (!together) {
                    w.save(row);
                    return;
                }
                std::vector<SyncRow> rows{
                    SyncRow{"customers", "own-" + shop, shop, 1, 0, "", nlohmann::ordered_json{{"by", shop}}}, row};
                w.saveAll(rows);
            };
        };
        std::promise<void> oneSaved, twoLooked;
        std::future<void> twoLookedSeen = twoLooked.get_future();
        bool oneSawOther = false, twoSawOther = false;
        int twoRuns = 0;
        auto one = std::async(std::launch::async, [&] {
            first->writeShop("one", [&](ShopWriter& w) {
                pushShared("one", [] {}, oneSawOther)(w);
                oneSaved.set_value();
                // Commits only once shop two has looked and found nothing.
                ASSERT_EQ(twoLookedSeen.wait_for(std::chrono::seconds(30)), std::future_status::ready);
            });
        });
        ASSERT_EQ(oneSaved.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
        second->writeShop("two", pushShared("two", [&] {
                              if (++twoRuns == 1) twoLooked.set_value();
                          }, twoSawOther));
        one.get();

        EXPECT_FALSE(oneSawOther);
        EXPECT_TRUE(twoSawOther);
        EXPECT_EQ(twoRuns, 2);
        const std::optional<SyncRow> shared = first->row("customers", "shared");
        ASSERT_TRUE(shared);
        EXPECT_EQ(shared->shopId, "one");
        EXPECT_EQ(shared->data.at("by"), "one");
        EXPECT_TRUE(second->changesAfter("two", 1, 1000, 1u << 30).rows.empty());
        EXPECT_FALSE(first->row("customers", "own-two"));
    }
}

// The database URL may hold a password: a store that cannot connect says so
// without it.
TEST(ServicePostgresStore, neverRepeatsTheUrlOfTheDatabase) {
    QTemporaryDir dir;
    const std::string log = dir.path().toStdString() + "/stderr.txt";
    const std::string command = std::string(BORVIK_SERVICE_BIN) +
                                " --port 0 --store 'postgresql://borvik:s3cret-word@127.0.0.1:1/shops' 2>" + log +
                                " >/dev/null";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
    std::ifstream in(log);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.find("s3cret-word"), std::string::npos) << text;
}

// The SQLite store has one writer for every shop: pushes that arrive while a
// group is being written go together in one
// transaction: all of them stored, each push's sequence numbers a run of its
// own in the order the group wrote them, and a push that fails rolled back
// alone, its caller told, the others of the group stored without a gap.
TEST(ServiceSqliteStore, writesWaitingPushesAsOneGroupEachAtomicOnItsOwn) {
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

// The limits are counted in the store: turns taken at once through two
// handles of one store (as two processes take them) are each counted, and a
// key's failures and their end are seen through both.
TEST_P(ServiceStore, countsEveryTurnOfALimitOnceAcrossHandles) {
    const auto first = open();
    const auto second = open();
    const std::int64_t now = nowMs();
    RateLimiter viaFirst(*first, "calls", RateLimit{10, 3'600'000});
    RateLimiter viaSecond(*second, "calls", RateLimit{10, 3'600'000});
    std::atomic<int> taken{0};
    std::vector<std::thread> callers;
    for (int i = 0; i < 32; ++i) {
        callers.emplace_back([&, i] {
            if ((i % 2 ? viaSecond : viaFirst).take("10.0.0.1", now) == 0) ++taken;
        });
    }
    for (std::thread& t : callers) t.join();
    EXPECT_EQ(taken.load(), 10);
    EXPECT_GE(viaFirst.take("10.0.0.1", now), 3599);
    // The turn comes back with time, and other keys and limits have their own.
    EXPECT_EQ(viaSecond.take("10.0.0.1", now + 3'600'000), 0);
    EXPECT_EQ(viaSecond.take("10.0.0.2", now), 0);
    EXPECT_EQ(RateLimiter(*first, "other", RateLimit{1, 1000}).take("10.0.0.1", now), 0);

    LoginThrottle phoneViaFirst(*first, "phone", 3);
    LoginThrottle phoneViaSecond(*second, "phone", 3);
    phoneViaFirst.failed("+998901", now);
    phoneViaSecond.failed("+998901", now);
    EXPECT_EQ(phoneViaFirst.standing("+998901", now).wait, 0);
    EXPECT_TRUE(phoneViaFirst.standing("+998901", now).failed);
    phoneViaFirst.failed("+998901", now);
    EXPECT_EQ(phoneViaSecond.standing("+998901", now).wait, 30);
    phoneViaSecond.failed("+998901", now + 1000);  // one more doubles the wait
    EXPECT_EQ(phoneViaFirst.standing("+998901", now + 1000).wait, 60);
    // An hour without failing starts again from nothing; so does a success.
    EXPECT_FALSE(phoneViaFirst.standing("+998901", now + 1000 + 3'600'000).failed);
    phoneViaFirst.succeeded("+998901", now + 2000);
    EXPECT_FALSE(phoneViaSecond.standing("+998901", now + 2000).failed);
}

// A flood of new phones or addresses leaves no pile of keys behind: each
// write takes forgotten entries with it, and the purge takes the rest, while
// the entries still counting stay.
TEST_P(ServiceStore, dropsForgottenLimitEntriesAsNewOnesCome) {
    const auto opened = open();
    Store& store = *opened;
    const std::int64_t now = nowMs();
    const std::int64_t hour = 3'600'000;
    LoginThrottle throttle(store, "address", 1);
    for (int i = 0; i < 10; ++i) throttle.failed("old-" + std::to_string(i), now - 2 * hour);
    EXPECT_EQ(count("SELECT COUNT(*) FROM throttles"), 10);
    for (int i = 0; i < 3; ++i) throttle.failed("new-" + std::to_string(i), now);
    EXPECT_EQ(count("SELECT COUNT(*) FROM throttles"), 3);
    for (int i = 0; i < 3; ++i) EXPECT_GT(throttle.standing("new-" + std::to_string(i), now).wait, 0);

    // Entries forgotten since, of any limit, go with the hourly purge.
    RateLimiter(store, "calls", RateLimit{5, 1}).take("10.0.0.1", now - 1000);
    EXPECT_EQ(count("SELECT COUNT(*) FROM throttles"), 4);
    store.purge("2025-01-01T00:00:00.000Z", "2025-01-01T00:00:00.000Z");
    EXPECT_EQ(count("SELECT COUNT(*) FROM throttles"), 3);
}

}  // namespace
}  // namespace borvik::service::test
