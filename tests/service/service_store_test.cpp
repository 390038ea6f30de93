// The SQLite store on its own: purging deleted shops when their time comes.

#include "sqlite_store.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace borvik::service::test
