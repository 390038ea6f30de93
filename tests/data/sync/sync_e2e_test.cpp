// The app's client against the real shop service over loopback.

#include "data/sync/service_devices.h"

#include "core/errors/app_exception.h"
#include "core/utils/clock.h"
#include "data/local/cash_dao.h"

using namespace borvik;
using namespace borvik::testing;

namespace {

// A shop registered on `first`, and its owner signed in on `second` too.
void oneOwnerOnTwoDevices(Device& first, Device& second) {
    // The login below has to use the number the shop was registered with, so it is kept here
    // instead of being made twice.
    const QString phone = uniquePhone();
    // Registration comes first, since the login on the second device needs an account the service
    // already knows. Both calls go to the service, so it must be running.
    first.signedIn(wait(first.auth->registerShop(QStringLiteral("Baraka"), QStringLiteral("Ali"), phone, kPassword)));
    second.signedIn(wait(second.auth->login(phone, kPassword)));
}

}  // namespace

// All the writes happen on the first device before any sync. The second device makes none, so
// whatever it shows at the end came to it through the service.
TEST(SyncWithService, twoDevicesOfOneShopConverge) {
    RealService service;
    Device owner(service.url());
    Device other(service.url());
    oneOwnerOnTwoDevices(owner, other);
    EXPECT_EQ(other.session.shop.id, owner.session.shop.id);

    const Customer customer = wait(owner.customers->create(QStringLiteral("Karim"), std::nullopt, std::nullopt,
                                                           std::nullopt, false));
    DebtRepository::NewDebt input;
    input.customerId = customer.id;
    input.amount = 500000;
    input.debtDate = QDate(2026, 11, 1);
    input.kind = DebtKind::qemdo;
    input.items = {DebtItemDraft{QStringLiteral("Un"), 2000, 250000}};
    const Debt debt = wait(owner.debts->create(input));
    // The payment names the customer and no debt. The remaining amount and the allocation rows
    // checked below show that it was set against the debt.
    wait(owner.payments->create(200000, customer.id, PaymentMethod::cash, std::nullopt, QDate(2026, 11, 5)));

    // The order matters: this sync hands the rows to the service, and the other device's sync then
    // has something to pull.
    const SyncOutcome pushed = owner.sync();
    EXPECT_EQ(pushed.error, nullptr);
    // A lower bound, so the test does not fix exactly how many rows the three writes above put in
    // the queue.
    EXPECT_GE(pushed.applied, 4);
    const SyncOutcome pulled = other.sync();
    EXPECT_EQ(pulled.error, nullptr);

    EXPECT_EQ(wait(other.customers->balanceOf(customer.id)), wait(owner.customers->balanceOf(customer.id)));
    // Equal balances alone would also pass if both devices were wrong in the same way, so the
    // amount is checked too: 500000 owed less 200000 paid is 300000.
    EXPECT_EQ(wait(other.customers->balanceOf(customer.id)), 300000);
    // Each live allocation becomes "debt_id:amount", joined by commas. The inner ORDER BY puts the
    // rows in one order on both devices, whatever order they were stored in.
    const QString allocations = QStringLiteral(
        "SELECT group_concat(debt_id || ':' || amount, ',') FROM (SELECT debt_id, amount FROM payment_allocations "
        "WHERE deleted_at IS NULL ORDER BY debt_id)");
    EXPECT_EQ(other.text(allocations), owner.text(allocations));
    // Two devices without allocations would also compare equal, so the text must not be empty.
    EXPECT_FALSE(other.text(allocations).isEmpty());
    const QString state = QStringLiteral("SELECT remaining || ' ' || status FROM debts WHERE id = ?1");
    EXPECT_EQ(other.text(state, {debt.id}), QStringLiteral("300000 partial"));
    EXPECT_EQ(owner.text(state, {debt.id}), QStringLiteral("300000 partial"));
    EXPECT_EQ(other.text(QStringLiteral("SELECT COUNT(*) FROM debt_items")), QStringLiteral("1"));
}

// The seller pulls a customer, deletes it locally and pushes the delete. The service refuses, the
// seller's device brings the row back and leaves a note in its audit log, and the owner never
// loses the customer.
TEST(SyncWithService, aSellersRefusedDeleteIsUndoneAndTheOwnerKeepsTheRow) {
    RealService service;
    Device owner(service.url());
    const QString ownerPhone = uniquePhone();
    owner.signedIn(wait(owner.auth->registerShop(QStringLiteral("Baraka"), QStringLiteral("Ali"), ownerPhone, kPassword)));
    const QString sellerPhone = addSeller(owner);

    const Customer customer = wait(owner.customers->create(QStringLiteral("Karim"), std::nullopt, std::nullopt,
                                                           std::nullopt, false));
    // Until this sync the customer exists on the owner's device alone, and the seller would have
    // nothing to pull and delete.
    EXPECT_EQ(owner.sync().error, nullptr);

    Device seller(service.url());
    seller.signedIn(wait(seller.auth->login(sellerPhone, kPassword)));
    EXPECT_EQ(seller.session.user.role, UserRole::seller);
    seller.sync();
    // An ASSERT, because without the pulled row the UPDATE below would match nothing and the later
    // checks would mean little.
    ASSERT_EQ(seller.text(QStringLiteral("SELECT full_name FROM customers WHERE id = ?1"), {customer.id}),
              QStringLiteral("Karim"));
    // The delete is written straight to the tables, not through the customers repository, so the
    // refusal has to come from sync. The row and its queue entry change in one transaction:
    // neither can be stored without the other.
    wait(seller.db.transaction([&](Connection& c) {
        // A soft delete: the row stays and gets a deletion time. ?2 is bound once and used for
        // both columns, so deleted_at and updated_at are the same instant.
        c.execute(QStringLiteral("UPDATE customers SET deleted_at = ?2, updated_at = ?2, version = version + 1, "
                                 "is_synced = 0 WHERE id = ?1"),
                  {customer.id, Clock::nowUtc()});
        SyncQueueDao(seller.db).enqueueRow(c, customer.id, QStringLiteral("delete"), QStringLiteral("customers"));
    }));
    const SyncOutcome refused = seller.sync();
    EXPECT_EQ(refused.rejected, 1);
    // The query yields 1 for a live row and 0 for a deleted one, so "1" means the local delete was
    // undone.
    EXPECT_EQ(seller.text(QStringLiteral("SELECT deleted_at IS NULL FROM customers WHERE id = ?1"), {customer.id}),
              QStringLiteral("1"));
    EXPECT_EQ(seller.text(QStringLiteral("SELECT new_data FROM audit_logs WHERE entity_id = ?1 AND new_data LIKE "
                                         "'%role_forbidden%'"),
                          {customer.id}),
              QStringLiteral(R"({"sync":"role_forbidden_undone"})"));
    // This sync comes after the seller's push. Had the service accepted the delete, the owner
    // would pull it here and the next check would read 0.
    owner.sync();
    EXPECT_EQ(owner.text(QStringLiteral("SELECT deleted_at IS NULL FROM customers WHERE id = ?1"), {customer.id}),
              QStringLiteral("1"));
}

TEST(SyncWithService, offlineWhileStoppedThenCatchesUp) {
    RealService service;
    Device device(service.url());
    device.signedIn(
        wait(device.auth->registerShop(QStringLiteral("Baraka"), QStringLiteral("Ali"), uniquePhone(), kPassword)));
    wait(device.customers->create(QStringLiteral("Karim"), std::nullopt, std::nullopt, std::nullopt, false));
    // Stopped after the registration, which needs the service, and after the customer was created,
    // so that one change is waiting when the sync fails.
    service.stop();
    SyncOutcome outcome = device.sync();
    // A sync that cannot reach the service still returns an outcome. The failure is carried in its
    // error field, and the engine's phase tells it was offline.
    EXPECT_NE(outcome.error, nullptr);
    EXPECT_EQ(device.engine->status().phase, SyncPhase::offline);
    // The session stays while offline: a restore falls back on the last confirmed one.
    const std::optional<Session> restored = wait(device.auth->restoreSession());
    ASSERT_TRUE(restored.has_value());
    EXPECT_EQ(restored->shop.id, device.session.shop.id);
    // The device keeps the URL it was built with, so the restarted service must answer at the same
    // address and still accept the session from before the stop.
    service.start();
    outcome = device.sync();
    EXPECT_EQ(outcome.error, nullptr);
    // The customer created before the stop: the failed sync left it in the queue, and this one
    // delivers it once.
    EXPECT_EQ(outcome.applied, 1);
    EXPECT_EQ(device.engine->status().phase, SyncPhase::idle);
}

TEST(SyncWithService, twoDevicesOfOneShopConvergeOnWalletsEntriesAndOrders) {
    RealService service;
    Device owner(service.url());
    Device other(service.url());
    oneOwnerOnTwoDevices(owner, other);
    // Each CashDao takes the shop and user ids from its device's session, so it can be built only
    // after both devices are signed in.
    CashDao ownerCash(owner.db, owner.session.shop.id, owner.session.user.id);
    CashDao otherCash(other.db, other.session.shop.id, other.session.user.id);

    // The owner's first device: the defaults, a dollar entry, an order with a
    // payment against it, an entry deleted again.
    wait(ownerCash.seedDefaults());
    const QList<CashAccount> wallets =
        wait(owner.db.read([&](Connection& c) { return ownerCash.accounts(c); }));
    // Guards the indexes below, which rely on the order accounts() returns: the som wallet first,
    // the dollar wallet third.
    ASSERT_EQ(wallets.size(), 3);
    const CashAccount som = wallets[0];
    const CashAccount dollar = wallets[2];
    const CashOrder order = wait(ownerCash.createOrder(
        {.title = QStringLiteral("Eshik"), .agreedAmount = 150000000, .startedAt = QDate(2026, 11, 1)}));
    NewCashEntry paid;
    paid.accountId = som.id;
    paid.amount = 50000000;
    paid.direction = CashDirection::income;
    paid.occurredAt = QDateTime(QDate(2026, 11, 2), QTime(10, 0));
    paid.orderId = order.id;
    wait(ownerCash.createEntry(paid));
    NewCashEntry dollars;
    dollars.accountId = dollar.id;
    dollars.amount = 10000;
    // The som entries are given no rate, so the comparison of cash_entries below covers rows with
    // a rate and rows without one. This entry has no order either and adds nothing to the order's
    // totals.
    dollars.rateToUzs = 1265000;
    dollars.occurredAt = QDateTime(QDate(2026, 11, 3), QTime(9, 0));
    wait(ownerCash.createEntry(dollars));
    // The same input again makes a separate entry with its own id. It is deleted before the first
    // push, so the order's received total stays 50000000, not 100000000.
    const CashEntry dropped = wait(ownerCash.createEntry(paid));
    wait(ownerCash.deleteEntry(dropped.id));
    const SyncOutcome pushed = owner.sync();
    EXPECT_EQ(pushed.error, nullptr);
    EXPECT_EQ(pushed.rejected, 0);
    // 3 wallets, 10 categories, 1 order and 3 entries, the deleted one among them: at least 17
    // rows.
    EXPECT_GE(pushed.applied, 3 + 10 + 1 + 3);

    // The second device pulls them: after its completed pull it seeds nothing.
    const SyncOutcome pulled = other.sync();
    EXPECT_EQ(pulled.error, nullptr);
    wait(otherCash.seedDefaults());
    EXPECT_EQ(other.text(QStringLiteral("SELECT COUNT(*) FROM cash_accounts")), QStringLiteral("3"));
    // It marks the order done and records an expense on it; the owner, having
    // pulled that, renames the order: the rename keeps the status pulled.
    wait(otherCash.setOrderStatus(order.id, OrderStatus::done));
    NewCashEntry spent;
    // The wallet id was read on the owner's device. It is valid here because pulled rows keep
    // their ids.
    spent.accountId = som.id;
    spent.amount = 20000000;
    // No direction is set on this entry. The default counts as an expense, which is why its amount
    // turns up in spentUzs below.
    spent.occurredAt = QDateTime(QDate(2026, 11, 4), QTime(12, 0));
    spent.orderId = order.id;
    wait(otherCash.createEntry(spent));
    // The other device pushes before the owner pulls. In the opposite order the owner would rename
    // an order it still holds as not done.
    EXPECT_EQ(other.sync().error, nullptr);
    EXPECT_EQ(owner.sync().error, nullptr);
    // The copy is made from the order as createOrder returned it, before it was marked done, so
    // its status is out of date. The update must not write that old status over the one pulled.
    wait(ownerCash.updateOrder(order.copyWith({.title = QStringLiteral("Eshik va rom")})));
    EXPECT_EQ(owner.sync().error, nullptr);
    EXPECT_EQ(other.sync().error, nullptr);

    // One string per table, rows ordered by id. In SQL a null joined with || makes the whole row
    // null, and group_concat skips nulls, so nullable columns go through COALESCE; otherwise such
    // a row would drop out of the comparison unseen. Deleted entries are compared too, with their
    // deletion time.
    const QStringList tables = {
        QStringLiteral("SELECT group_concat(id || name || currency || kind, ',') FROM (SELECT * FROM cash_accounts "
                       "ORDER BY id)"),
        QStringLiteral("SELECT group_concat(id || name || direction || COALESCE(icon, ''), ',') FROM "
                       "(SELECT * FROM cash_categories ORDER BY id)"),
        QStringLiteral("SELECT group_concat(id || account_id || direction || amount || COALESCE(rate_to_uzs, '') || "
                       "COALESCE(order_id, '') || COALESCE(deleted_at, 'live'), ',') FROM (SELECT * FROM cash_entries "
                       "ORDER BY id)"),
        QStringLiteral("SELECT group_concat(id || title || status || agreed_amount || started_at, ',') FROM "
                       "(SELECT * FROM cash_orders ORDER BY id)"),
    };
    for (const QString& sql : tables) {
        EXPECT_FALSE(owner.text(sql).isEmpty()) << sql.toStdString();
        EXPECT_EQ(other.text(sql), owner.text(sql)) << sql.toStdString();
    }
    const std::optional<OrderSummary> seen = wait(ownerCash.findOrderSummary(order.id));
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->order.title, "Eshik va rom");
    EXPECT_EQ(seen->order.status, OrderStatus::done);
    // The 50000000 is the owner's one live entry on the order, and the 20000000 below was recorded
    // on the other device.
    EXPECT_EQ(seen->receivedUzs, 50000000);
    EXPECT_EQ(seen->spentUzs, 20000000);
    EXPECT_EQ(owner.text(QStringLiteral("SELECT COUNT(*) FROM cash_entries WHERE deleted_at IS NOT NULL")),
              QStringLiteral("1"));
}

TEST(SyncWithService, twoDevicesSeedingTheDefaultsOfflineEndWithOneSet) {
    RealService service;
    Device first(service.url());
    Device second(service.url());
    oneOwnerOnTwoDevices(first, second);
    CashDao firstCash(first.db, first.session.shop.id, first.session.user.id);
    CashDao secondCash(second.db, second.session.shop.id, second.session.user.id);

    // Both offline: each seeds at once and records cash in its "Naqd so'm".
    service.stop();
    // Run this while the service is stopped: it expects the sync at its end to fail, which leaves
    // the seeded rows and the entry queued. It returns the id of the wallet the cash went into.
    const auto recordCash = [](Device& device, CashDao& cash, qint64 amount) {
        wait(cash.seedDefaults());
        const QList<CashAccount> wallets = wait(device.db.read([&](Connection& c) { return cash.accounts(c); }));
        // ASSERT cannot be used in a lambda that returns a value, so a wrong count does not stop
        // here. value(0) then gives a default wallet where an index into an empty list would be
        // out of range.
        EXPECT_EQ(wallets.size(), 3);
        NewCashEntry entry;
        entry.accountId = wallets.value(0).id;
        entry.amount = amount;
        entry.direction = CashDirection::income;
        entry.occurredAt = Clock::nowUtc();
        wait(cash.createEntry(entry));
        EXPECT_NE(device.sync().error, nullptr);
        return wallets.value(0).id;
    };
    const QString firstWallet = recordCash(first, firstCash, 100000);
    const QString secondWallet = recordCash(second, secondCash, 250000);
    // Neither device has reached the service since seeding, so equal ids mean the defaults get the
    // same ids wherever they are made. That is what lets the two sets merge into one.
    EXPECT_EQ(firstWallet, secondWallet);

    service.start();
    // The first device goes twice: its first sync sends its rows, the second device then sends its
    // own and pulls those, and the last sync brings the second device's rows back to the first.
    for (Device* device : {&first, &second, &first}) {
        const SyncOutcome outcome = device->sync();
        EXPECT_EQ(outcome.error, nullptr);
        EXPECT_EQ(outcome.rejected, 0);
    }
    const QStringList sets = {
        QStringLiteral("SELECT COUNT(*) || ' ' || group_concat(id || name, ',') FROM "
                       "(SELECT * FROM cash_accounts ORDER BY id)"),
        QStringLiteral("SELECT COUNT(*) || ' ' || group_concat(id || name || direction, ',') FROM "
                       "(SELECT * FROM cash_categories ORDER BY id)"),
    };
    for (const QString& sql : sets) {
        EXPECT_EQ(first.text(sql), second.text(sql)) << sql.toStdString();
    }
    // The space after the number is part of the check: a count of 30 would start with "3" but not
    // with "3 ".
    EXPECT_TRUE(first.text(sets[0]).startsWith(QStringLiteral("3 ")));
    EXPECT_TRUE(first.text(sets[1]).startsWith(QStringLiteral("10 ")));
    // One wallet holds both devices' cash; nothing waits in either outbox.
    for (Device* device : {&first, &second}) {
        const QList<CashAccount> wallets =
            wait(device->db.read([&](Connection& c) { return firstCash.accounts(c); }));
        ASSERT_EQ(wallets.size(), 3);
        // 100000 from the first device and 250000 from the second. firstCash can read both
        // databases, since these reads use the connection passed in and both devices share one
        // shop and owner.
        EXPECT_EQ(wait(device->db.read([&](Connection& c) { return firstCash.walletBalance(c, firstWallet); })),
                  350000);
        EXPECT_EQ(device->text(QStringLiteral("SELECT COUNT(*) FROM sync_queue")), QStringLiteral("0"));
    }
}

// Two devices pay one bill offline, one of them after it changed the amount:
// two expenses, which sync brings to both, and the bill shows it was paid
// more than once. A bill paid once beside it shows nothing of the kind.
TEST(SyncWithService, aBillPaidOfflineFromTwoVersionsShowsItWasPaidMoreThanOnce) {
    RealService service;
    Device first(service.url());
    Device second(service.url());
    oneOwnerOnTwoDevices(first, second);
    CashDao firstCash(first.db, first.session.shop.id, first.session.user.id);
    CashDao secondCash(second.db, second.session.shop.id, second.session.user.id);
    wait(firstCash.seedDefaults());
    // Only the first device seeds. The second receives this wallet in the sync below and uses the
    // same id for its own payments.
    const QString som = wait(first.db.read([&](Connection& c) { return firstCash.accounts(c); })).value(0).id;
    const auto newBill = [&](const QString& title) {
        NewScheduledPayment input;
        input.amount = 50000000;
        input.dueDate = QDate(2026, 12, 31);
        // Paying a repeating bill adds its next copy, so the two bills become the four live rows
        // counted below.
        input.repeatRule = RepeatRule::monthly;
        input.title = title;
        return wait(firstCash.createScheduled(input));
    };
    const ScheduledPayment rent = newBill(QStringLiteral("Ijara"));
    const ScheduledPayment internet = newBill(QStringLiteral("Internet"));
    EXPECT_EQ(first.sync().error, nullptr);
    // The second device must hold both bills before the service stops, or it could not pay them
    // offline.
    EXPECT_EQ(second.sync().error, nullptr);

    service.stop();
    // The first device raises the rent, then pays it; the second pays the
    // rent as it was, and the internet once.
    const ScheduledPayment raised = wait(firstCash.updateScheduled(rent.copyWith({.amount = 55000000})));
    wait(firstCash.markScheduledPaid(raised, som, std::nullopt));
    // The second device has not seen the raise, so it pays the bill as it was: 50000000 against
    // the 55000000 paid on the first.
    wait(secondCash.markScheduledPaid(rent, som, std::nullopt));
    wait(secondCash.markScheduledPaid(internet, som, std::nullopt));

    service.start();
    // The second round for the first device brings it the expenses the second one pushed. Both
    // devices changed the same rent row, and that must not make a sync fail.
    for (Device* device : {&first, &second, &first}) {
        const SyncOutcome outcome = device->sync();
        EXPECT_EQ(outcome.error, nullptr);
    }
    for (Device* device : {&first, &second}) {
        CashDao cash(device->db, device->session.shop.id, device->session.user.id);
        // An expense carries its bill's title as its note, which is how the rent payments are
        // found. They are two separate entries, so both stay.
        EXPECT_EQ(device->text(QStringLiteral("SELECT group_concat(amount, ' ') FROM (SELECT amount FROM cash_entries "
                                              "WHERE note = 'Ijara' AND deleted_at IS NULL ORDER BY amount)")),
                  QStringLiteral("50000000 55000000"));
        // One next copy of each bill, made alike on both devices.
        EXPECT_EQ(device->text(QStringLiteral("SELECT COUNT(*) FROM cash_scheduled WHERE deleted_at IS NULL")),
                  QStringLiteral("4"));
        // Titles are collected for every flagged row, so a single "Ijara" also shows that the next
        // copy of the rent, which has the same title, is not flagged.
        QStringList twice;
        for (const ScheduledPaymentView& view : wait(device->db.read([&](Connection& c) { return cash.scheduled(c); }))) {
            if (view.paidMoreThanOnce) twice << view.payment.title;
        }
        EXPECT_EQ(twice, QStringList{QStringLiteral("Ijara")});
    }

    // The second expense deleted: the bill is paid once again.
    const QString extra = first.text(QStringLiteral("SELECT e.id FROM cash_entries e WHERE e.note = 'Ijara' AND NOT EXISTS "
                                                    "(SELECT 1 FROM cash_scheduled s WHERE s.paid_entry_id = e.id)"));
    // The expense that no bill names in paid_entry_id. A bill row holds one such id, so of the two
    // rent payments one is left over, and deleting that one leaves the bill's own payment in
    // place.
    ASSERT_FALSE(extra.isEmpty());
    wait(firstCash.deleteEntry(extra));
    // No sync runs between the delete and this read, so the flag has to follow from the rows the
    // device holds now.
    for (const ScheduledPaymentView& view : wait(first.db.read([&](Connection& c) { return firstCash.scheduled(c); }))) {
        EXPECT_FALSE(view.paidMoreThanOnce) << view.payment.title.toStdString();
    }
}
