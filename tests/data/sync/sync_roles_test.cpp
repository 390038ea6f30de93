// The cash book and personal finance are the owner's: a seller's computer
// keeps none of their rows, yet a computer an owner shares with a seller
// never loses the owner's unsent changes.

#include "data/sync/service_devices.h"

#include "data/local/personal_dao.h"
#include "data/sync/sync_payloads.h"

using namespace borvik;
using namespace borvik::testing;

namespace {

qint64 ownerOnlyRows(Device& device) {
    return wait(device.db.read([](Connection& c) {
        qint64 rows = 0;
        for (const QString& table : SyncTables::ownerOnly()) {
            rows += c.scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table))->toInteger();
        }
        return rows;
    }));
}

NewPersonalItem plan(const QString& title) {
    NewPersonalItem item;
    item.title = title;
    return item;
}

}  // namespace

TEST(SyncRoles, aSellersComputerKeepsNoOwnerRowsButTheOwnersUnsentOnes) {
    RealService service;
    Device shared{service.url()};
    const QString ownerPhone = uniquePhone();
    shared.signedIn(
        wait(shared.auth->registerShop(QStringLiteral("Baraka"), QStringLiteral("Ali"), ownerPhone, kPassword)));
    const QString shop = shared.session.shop.id;
    const QString sellerPhone = addSeller(shared);
    PersonalDao personal(shared.db, shop);
    const QString sent = wait(personal.createItem(plan(QStringLiteral("Sent plan")))).id;
    NewBorrowing loan;
    loan.amount = 300000;
    loan.borrowedDate = QDate(2026, 11, 1);
    loan.lenderName = QStringLiteral("Bank");
    const QString borrowing = wait(personal.createBorrowing(loan)).id;
    wait(shared.customers->create(QStringLiteral("Karim"), std::nullopt, std::nullopt, std::nullopt, false));
    ASSERT_EQ(shared.sync().error, nullptr);
    // The owner's edit made after the last sync, still unsent when the seller signs in here.
    const QString unsent = wait(personal.createItem(plan(QStringLiteral("Unsent plan")))).id;

    // A fresh computer of the seller: the ledger, nothing of the owner's.
    Device fresh{service.url()};
    fresh.signedIn(wait(fresh.auth->login(sellerPhone, kPassword)));
    ASSERT_EQ(fresh.sync().error, nullptr);
    EXPECT_EQ(fresh.text(QStringLiteral("SELECT full_name FROM customers")), QStringLiteral("Karim"));
    EXPECT_EQ(ownerOnlyRows(fresh), 0);

    // The seller on the owner's computer: what the service holds leaves,
    // the owner's unsent item stays, queued. The seller's session neither
    // counts it as its own unsent change nor lists it among its failures,
    // even after a failed try of the owner's.
    shared.signedIn(wait(shared.auth->login(sellerPhone, kPassword)));
    ASSERT_EQ(shared.session.user.role, UserRole::seller);
    wait(shared.db.transaction([unsent](Connection& c) {
        c.execute(QStringLiteral("UPDATE sync_queue SET attempts = 1, last_error = 'offline' WHERE entity_id = ?1"),
                  {unsent});
    }));
    const SyncOutcome sellers = shared.sync();
    ASSERT_EQ(sellers.error, nullptr);
    EXPECT_EQ(sellers.rejected, 0);  // the owner's change was not offered in the seller's name
    EXPECT_EQ(shared.engine->status().pending, 0);
    EXPECT_EQ(shared.engine->status().failed, 0);
    EXPECT_EQ(wait(shared.engine->failurePage(10)).rows.size(), 0u);
    const QString kept = QStringLiteral("SELECT group_concat(title, '|') FROM personal_items");
    EXPECT_EQ(shared.text(kept), QStringLiteral("Unsent plan"));
    EXPECT_EQ(shared.text(QStringLiteral("SELECT COUNT(*) FROM borrowings")), QStringLiteral("0"));
    EXPECT_EQ(shared.text(QStringLiteral("SELECT COUNT(*) FROM sync_queue WHERE entity_id = ?1"), {unsent}),
              QStringLiteral("1"));
    EXPECT_EQ(shared.text(QStringLiteral("SELECT full_name FROM customers")), QStringLiteral("Karim"));

    // The owner again: the unsent item goes, and what the seller's session dropped comes back.
    shared.signedIn(wait(shared.auth->login(ownerPhone, kPassword)));
    ASSERT_EQ(shared.sync().error, nullptr);
    const QString both = QStringLiteral("SELECT group_concat(title, '|') FROM (SELECT title FROM personal_items "
                                        "ORDER BY title)");
    EXPECT_EQ(shared.text(both), QStringLiteral("Sent plan|Unsent plan"));
    EXPECT_EQ(shared.text(QStringLiteral("SELECT id FROM borrowings")), borrowing);
    EXPECT_EQ(shared.text(QStringLiteral("SELECT COUNT(*) FROM sync_queue")), QStringLiteral("0"));
    Device owners{service.url()};
    owners.signedIn(wait(owners.auth->login(ownerPhone, kPassword)));
    ASSERT_EQ(owners.sync().error, nullptr);
    EXPECT_EQ(owners.text(both), QStringLiteral("Sent plan|Unsent plan"));
    EXPECT_EQ(owners.text(QStringLiteral("SELECT COUNT(*) FROM personal_items WHERE id = ?1"), {sent}),
              QStringLiteral("1"));
}
