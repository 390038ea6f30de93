// What a device learns when the service ends its session: a seller removed by
// the owner, a shop deleted from another device, a deletion whose answer was
// lost. Two installations against the real shop service over loopback.

#include "data/sync/service_devices.h"

#include "core/errors/app_exception.h"
#include "data/backup/shop_rows.h"
#include "data/sync/sync_queue_dao.h"

using namespace borvik;
using namespace borvik::testing;

namespace {

qint64 unsentOf(Device& device) {
    SyncQueueDao outbox(device.db);
    const QString shop = device.session.shop.id;
    return wait(device.db.read([outbox, shop](Connection& c) { return outbox.pendingCount(c, shop); }));
}

std::optional<QString> storedRefreshToken(Device& device) { return wait(device.tokens->readRefreshToken()); }

}  // namespace

// The owner removes a seller who has recorded something not yet sent, then
// deletes the shop: the seller's device learns each from its next sync, in
// the service's words, and the removal leaves the unsent change where it is.
TEST(SessionEndWithService, aRemovedSellerAndADeletedShopAreToldToTheOtherDevice) {
    struct Case {
        const char* name;
        const char* code;
    };
    const Case cases[] = {{"seller removed", "USER_INACTIVE"}, {"shop deleted", "SHOP_DELETED"}};
    RealService service;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Device owner(service.url());
        const QString ownerPhone = uniquePhone();
        owner.signedIn(
            wait(owner.auth->registerShop(QStringLiteral("Baraka"), QStringLiteral("Ali"), ownerPhone, kPassword)));
        wait(owner.customers->create(QStringLiteral("Karim"), std::nullopt, std::nullopt, std::nullopt, false));
        ASSERT_EQ(owner.sync().error, nullptr);
        Device seller(service.url());
        seller.signedIn(wait(seller.auth->login(addSeller(owner), kPassword)));
        ASSERT_EQ(seller.sync().error, nullptr);
        ASSERT_EQ(seller.text(QStringLiteral("SELECT COUNT(*) FROM customers")), QStringLiteral("1"));
        wait(seller.customers->create(QStringLiteral("Recorded after"), std::nullopt, std::nullopt, std::nullopt, false));
        ASSERT_EQ(unsentOf(seller), 1);

        if (QLatin1String(c.code) == QLatin1String("USER_INACTIVE")) {
            nlohmann::ordered_json off = {{"is_active", false}};
            wait(owner.api->call(HttpRequest::patch(QStringLiteral("/users/") + seller.session.user.id, off)));
        } else {
            wait(owner.auth->deleteAccount({AccountDeletion::Phone{ownerPhone}, AccountDeletion::Password{kPassword}}));
        }
        const SyncOutcome refused = seller.sync();
        EXPECT_NE(refused.error, nullptr);
        EXPECT_EQ(seller.sessionEnds, 1);
        EXPECT_EQ(seller.api->sessionEndCode(), QString::fromLatin1(c.code));
        EXPECT_FALSE(storedRefreshToken(seller).has_value());
        // Nothing of it reached the service, and nothing of it was dropped here.
        EXPECT_EQ(unsentOf(seller), 1);
    }
}

// The service deleted the account but its answer never came back: the retry
// finds no account for the password and must count as the deletion it is,
// with the service's purge date, not as "wrong phone or password".
TEST(SessionEndWithService, aDeletionWhoseAnswerWasLostSucceedsOnTheRetry) {
    RealService service;
    struct Case {
        const char* name;
        bool owner;
    };
    for (const Case& c : {Case{"owner", true}, Case{"seller", false}}) {
        SCOPED_TRACE(c.name);
        Device owner(service.url());
        const QString ownerPhone = uniquePhone();
        owner.signedIn(
            wait(owner.auth->registerShop(QStringLiteral("Baraka"), QStringLiteral("Ali"), ownerPhone, kPassword)));
        Device seller(service.url());
        const QString sellerPhone = addSeller(owner);
        seller.signedIn(wait(seller.auth->login(sellerPhone, kPassword)));
        Device& deleting = c.owner ? owner : seller;
        const QString phone = c.owner ? ownerPhone : sellerPhone;

        // The deletion reached the service; its answer went to nobody.
        Device courier(service.url());
        nlohmann::ordered_json body = {{"phone", phone.toStdString()}, {"password", kPassword.toStdString()}};
        const HttpResponse lost = wait(
            courier.api->call(HttpRequest::post(QStringLiteral("/auth/delete-account"), body, {.skipAuth = true})));
        const QDateTime purge = QDateTime::fromString(
            QString::fromStdString(lost.body["data"]["purge_after"].get<std::string>()), Qt::ISODateWithMs);
        ASSERT_TRUE(purge.isValid());

        const QDateTime retried =
            wait(deleting.auth->deleteAccount({AccountDeletion::Phone{phone}, AccountDeletion::Password{kPassword}}));
        EXPECT_EQ(retried.toUTC().date(), purge.toUTC().date());
        EXPECT_FALSE(storedRefreshToken(deleting).has_value());
        EXPECT_EQ(deleting.sessionEnds, 0) << "the check must not end the session on the way";

        // A live account with a wrong password is still refused as such.
        Device other(service.url());
        const QString livePhone = uniquePhone();
        other.signedIn(
            wait(other.auth->registerShop(QStringLiteral("Kamar"), QStringLiteral("Vali"), livePhone, kPassword)));
        QFuture<QDateTime> wrong =
            other.auth->deleteAccount({AccountDeletion::Phone{livePhone}, AccountDeletion::Password{QStringLiteral("wrong!!")}});
        try {
            wait(wrong);
            ADD_FAILURE() << "a wrong password deleted a live account";
        } catch (const UnauthorizedException& e) {
            EXPECT_EQ(e.code(), QStringLiteral("INVALID_CREDENTIALS"));
        }
    }
}

// A seller who signed out before the owner deleted the shop learns it at the
// next sign-in, with the shop's id: that shop's rows and the seller's unsent
// change leave this device; another shop signed in on the same computer
// keeps its rows and its own unsent change.
TEST(SessionEndWithService, signingInToADeletedShopNamesItAndOnlyItsRowsLeave) {
    RealService service;
    Device owner(service.url());
    const QString ownerPhone = uniquePhone();
    owner.signedIn(wait(owner.auth->registerShop(QStringLiteral("Baraka"), QStringLiteral("Ali"), ownerPhone, kPassword)));
    wait(owner.customers->create(QStringLiteral("Karim"), std::nullopt, std::nullopt, std::nullopt, false));
    ASSERT_EQ(owner.sync().error, nullptr);

    // The seller's computer also keeps another shop's ledger.
    Device seller(service.url());
    const QString otherPhone = uniquePhone();
    const Session other =
        wait(seller.auth->registerShop(QStringLiteral("Kamar"), QStringLiteral("Vali"), otherPhone, kPassword));
    seller.signedIn(other);
    wait(seller.customers->create(QStringLiteral("Of the other shop"), std::nullopt, std::nullopt, std::nullopt, false));
    wait(seller.auth->logout());
    const QString sellerPhone = addSeller(owner);
    seller.signedIn(wait(seller.auth->login(sellerPhone, kPassword)));
    ASSERT_EQ(seller.sync().error, nullptr);
    wait(seller.customers->create(QStringLiteral("Recorded after"), std::nullopt, std::nullopt, std::nullopt, false));
    const QString deleted = seller.session.shop.id;
    ASSERT_EQ(unsentOf(seller), 1);
    wait(seller.auth->logout());

    wait(owner.auth->deleteAccount({AccountDeletion::Phone{ownerPhone}, AccountDeletion::Password{kPassword}}));
    QString named;
    try {
        wait(seller.auth->login(sellerPhone, kPassword));
        ADD_FAILURE() << "signed in to a deleted shop";
    } catch (const UnauthorizedException& e) {
        EXPECT_EQ(e.code(), QStringLiteral("SHOP_DELETED"));
        if (e.details().is_object() && e.details().contains("shop_id") && e.details()["shop_id"].is_string()) {
            named = QString::fromStdString(e.details()["shop_id"].get<std::string>());
        }
    }
    ASSERT_EQ(named, deleted);
    wait(seller.db.transaction([named](Connection& c) { backup::forgetShop(c, named); }));

    const auto count = [&](const char* sql, const QString& shop) {
        return seller.text(QString::fromLatin1(sql), {shop}).toLongLong();
    };
    const char* rowsOf = "SELECT (SELECT COUNT(*) FROM customers WHERE shop_id = ?1) + "
                         "(SELECT COUNT(*) FROM users WHERE shop_id = ?1) + (SELECT COUNT(*) FROM shops WHERE id = ?1)";
    const char* unsentIn = "SELECT COUNT(*) FROM sync_queue q JOIN customers c ON c.id = q.entity_id "
                           "WHERE q.table_name = 'customers' AND c.shop_id = ?1";
    EXPECT_EQ(count(rowsOf, deleted), 0);
    EXPECT_EQ(seller.text(QStringLiteral("SELECT COUNT(*) FROM sync_queue WHERE payload LIKE '%Recorded after%'")),
              QStringLiteral("0"));
    EXPECT_EQ(seller.text(QStringLiteral("SELECT full_name FROM customers WHERE shop_id = ?1"), {other.shop.id}),
              QStringLiteral("Of the other shop"));
    EXPECT_EQ(count(unsentIn, other.shop.id), 1);
}
