// A seller's change that the service refuses for the role is undone on the
// seller's device. The undone row must be the service's row, version
// included: a version the service never accepted would let the seller's next
// edit win over changes other devices made in between.

#include "data/sync/service_devices.h"

#include "core/utils/clock.h"
#include "data/sync/sync_queue_dao.h"

#include <functional>

using namespace borvik;
using namespace borvik::testing;

namespace {

// Every column of a row but the device's own sync flag, as one text.
std::string refusalRowImage(Device& device, const QString& table, const QString& id) {
    return wait(device.db.read([table, id](Connection& c) {
        const QueryResult rows = c.select(QStringLiteral("SELECT * FROM \"%1\" WHERE id = ?1").arg(table), {id});
        if (rows.isEmpty()) return QString();
        QStringList parts;
        for (const QString& column : rows.columns()) {
            if (column == QLatin1String("is_synced")) continue;
            const SqlValue value = rows.row(0).value(column);
            parts << column + QLatin1Char('=') + (value.isNull() ? QStringLiteral("null") : value.toText());
        }
        return parts.join(QLatin1Char(' '));
    })).toStdString();
}

// A change of one column of a synced row, queued as the screens queue theirs.
template <class Table>
void refusalEdit(Device& device, const Table& (AppDatabase::*table)() const, const QString& id,
             typename Table::CompanionType change) {
    wait(device.db.transaction([&device, table, id, change](Connection& c) {
        LedgerDao::writeChange(c, (device.db.*table)(), id, change, Clock::nowUtc());
        device.dao->enqueueSync(c, id, QStringLiteral("update"), (device.db.*table)().actualTableName());
    }));
}

struct RefusalShop {
    RealService service;
    Device owner{service.url()};
    Device seller{service.url()};
    Customer customer;
    Debt debt;
    QString paymentId;

    RefusalShop() {
        owner.signedIn(
            wait(owner.auth->registerShop(QStringLiteral("Baraka"), QStringLiteral("Ali"), uniquePhone(), kPassword)));
        const QString sellerPhone = addSeller(owner);
        customer = wait(owner.customers->create(QStringLiteral("Karim"), std::nullopt, std::nullopt, std::nullopt,
                                                false));
        DebtRepository::NewDebt loan;
        loan.customerId = customer.id;
        loan.amount = 500000;
        loan.debtDate = QDate(2026, 11, 1);
        debt = wait(owner.debts->create(loan));
        // The payment is another customer's, so the debt above stays free to cancel and change.
        const Customer payer = wait(owner.customers->create(QStringLiteral("Olim"), std::nullopt, std::nullopt,
                                                            std::nullopt, false));
        loan.customerId = payer.id;
        wait(owner.debts->create(loan));
        paymentId = wait(owner.payments->create(100000, payer.id, PaymentMethod::cash, std::nullopt,
                                                QDate(2026, 11, 5)))
                        .payment.id;
        EXPECT_EQ(owner.sync().error, nullptr);
        seller.signedIn(wait(seller.auth->login(sellerPhone, kPassword)));
        EXPECT_EQ(seller.session.user.role, UserRole::seller);
        EXPECT_EQ(seller.sync().error, nullptr);
    }
};

struct RefusalCase {
    const char* name;
    QString table;
    std::function<QString(RefusalShop&)> rowId;
    std::function<void(RefusalShop&)> refusedBySeller;
    std::function<void(RefusalShop&)> ownersEdit;
    std::function<void(RefusalShop&)> sellersLaterEdit;
    QString kept;  // SQL reading the owner's edit from a device
};

const std::vector<RefusalCase>& refusalCases() {
    static const std::vector<RefusalCase> cases = {
        {"debtCancel", QStringLiteral("debts"), [](RefusalShop& s) { return s.debt.id; },
         [](RefusalShop& s) { wait(s.seller.debts->cancel(s.debt.id)); },
         [](RefusalShop& s) {
             DebtRepository::DebtChanges changes;
             changes.amount = 700000;
             wait(s.owner.debts->update(s.debt.id, changes));
         },
         [](RefusalShop& s) {
             DebtRepository::DebtChanges changes;
             changes.description = QStringLiteral("for the wedding");
             wait(s.seller.debts->update(s.debt.id, changes));
         },
         QStringLiteral("SELECT amount || ' ' || status FROM debts WHERE id = ?1")},
        {"paymentDelete", QStringLiteral("payments"), [](RefusalShop& s) { return s.paymentId; },
         [](RefusalShop& s) { wait(s.seller.payments->softDelete(s.paymentId)); },
         [](RefusalShop& s) {
             PaymentsCompanion note;
             note.note = QStringLiteral("paid at the counter");
             refusalEdit(s.owner, &AppDatabase::payments, s.paymentId, note);
         },
         [](RefusalShop& s) {
             PaymentsCompanion note;
             note.note = QStringLiteral("seller's note");
             refusalEdit(s.seller, &AppDatabase::payments, s.paymentId, note);
         },
         QStringLiteral("SELECT note || ' ' || (deleted_at IS NULL) FROM payments WHERE id = ?1")},
        {"customerDelete", QStringLiteral("customers"), [](RefusalShop& s) { return s.customer.id; },
         [](RefusalShop& s) {
             wait(s.seller.db.transaction([&s](Connection& c) {
                 CustomersCompanion gone;
                 gone.deletedAt = Clock::nowUtc();
                 LedgerDao::writeChange(c, s.seller.db.customers(), s.customer.id, gone, Clock::nowUtc());
                 s.seller.dao->enqueueSync(c, s.customer.id, QStringLiteral("delete"), QStringLiteral("customers"));
             }));
         },
         [](RefusalShop& s) {
             Customer renamed = *wait(s.owner.customers->findById(s.customer.id));
             renamed.fullName = QStringLiteral("Karim Aliyev");
             wait(s.owner.customers->update(renamed));
         },
         [](RefusalShop& s) { wait(s.seller.customers->setArchived(s.customer.id, true)); },
         QStringLiteral("SELECT full_name || ' ' || (deleted_at IS NULL) FROM customers WHERE id = ?1")},
    };
    return cases;
}

}  // namespace

// The seller's refused change is undone to the service's row; the owner then
// edits the row, and the seller's later edit, made from the older copy, is
// answered as a conflict instead of overwriting the owner's edit.
TEST(SyncRefusals, anUndoneRefusalNeverLetsALaterEditOverwriteAnotherDevicesChange) {
    for (const RefusalCase& test : refusalCases()) {
        SCOPED_TRACE(test.name);
        RefusalShop shop;
        const QString id = test.rowId(shop);

        test.refusedBySeller(shop);
        const SyncOutcome refused = shop.seller.sync();
        EXPECT_EQ(refused.error, nullptr);
        EXPECT_EQ(refused.forbidden, 1);
        // Exactly the row the service holds, which the owner's device has too.
        EXPECT_EQ(refusalRowImage(shop.seller, test.table, id), refusalRowImage(shop.owner, test.table, id));
        EXPECT_EQ(shop.seller.text(QStringLiteral("SELECT is_synced FROM \"%1\" WHERE id = ?1").arg(test.table), {id}),
                  QStringLiteral("1"));

        test.ownersEdit(shop);
        EXPECT_EQ(shop.owner.sync().applied, 1);
        const std::string ownersValue = shop.owner.text(test.kept, {id}).toStdString();

        test.sellersLaterEdit(shop);
        const SyncOutcome later = shop.seller.sync();
        EXPECT_EQ(later.error, nullptr);
        EXPECT_EQ(later.conflicts, 1);
        shop.owner.sync();
        EXPECT_EQ(shop.owner.text(test.kept, {id}).toStdString(), ownersValue);
        EXPECT_EQ(shop.seller.text(test.kept, {id}).toStdString(), ownersValue);
        EXPECT_EQ(refusalRowImage(shop.seller, test.table, id), refusalRowImage(shop.owner, test.table, id));
    }
}

// A refusal of a row the owner changed meanwhile: the seller's device shows
// the owner's row at once, without waiting for a pull that may never bring
// it (the seller's cursor can already be past it).
TEST(SyncRefusals, anUndoneRefusalTakesTheServicesCurrentRow) {
    RefusalShop shop;
    DebtRepository::DebtChanges changes;
    changes.amount = 650000;
    wait(shop.owner.debts->update(shop.debt.id, changes));
    EXPECT_EQ(shop.owner.sync().applied, 1);
    EXPECT_EQ(shop.seller.sync().error, nullptr);  // the seller's cursor passes the owner's row
    // An older copy put back under the seller's change, as after a restore.
    wait(shop.seller.db.transaction([&shop](Connection& c) {
        c.execute(QStringLiteral("UPDATE debts SET amount = 500000, version = 1 WHERE id = ?1"), {shop.debt.id});
    }));
    wait(shop.seller.debts->cancel(shop.debt.id));
    const SyncOutcome refused = shop.seller.sync();
    EXPECT_EQ(refused.forbidden, 1);
    EXPECT_EQ(refusalRowImage(shop.seller, QStringLiteral("debts"), shop.debt.id),
              refusalRowImage(shop.owner, QStringLiteral("debts"), shop.debt.id));
}

// A pulled row that lands on a row whose change is still queued: the screen
// never shows a value nobody chose. A queued change made from the pulled
// version stays on screen; one made from an older version, which the service
// can only answer with a conflict, gives way to the pulled row at once,
// noted as a conflict, and leaves the outbox, however many edits it holds.
TEST(SyncRefusals, aPulledRowOverAQueuedChangeKeepsWhatTheServiceWillHold) {
    RefusalShop shop;
    const QString amount = QStringLiteral("SELECT amount FROM debts WHERE id = ?1");

    // The owner's edit, then the seller's own edit of the same row (the same
    // version), queued and not yet pushed when the pull comes.
    DebtRepository::DebtChanges owners;
    owners.amount = 700000;
    wait(shop.owner.debts->update(shop.debt.id, owners));
    EXPECT_EQ(shop.owner.sync().applied, 1);
    DebtRepository::DebtChanges sellers;
    sellers.description = QStringLiteral("seller");
    wait(shop.seller.debts->update(shop.debt.id, sellers));
    // A pull alone, as a run whose push refused the entry would make.
    wait(shop.seller.db.transaction([&shop](Connection& c) {
        c.execute(QStringLiteral("UPDATE sync_queue SET attempts = 10 WHERE entity_id = ?1"), {shop.debt.id});
    }));
    EXPECT_EQ(shop.seller.sync().error, nullptr);
    EXPECT_EQ(shop.seller.text(amount, {shop.debt.id}), QStringLiteral("700000"));
    EXPECT_EQ(shop.seller.text(QStringLiteral("SELECT COUNT(*) FROM sync_queue WHERE entity_id = ?1"), {shop.debt.id}),
              QStringLiteral("0"));
    EXPECT_EQ(shop.seller.text(QStringLiteral("SELECT new_data FROM audit_logs WHERE entity_id = ?1 AND new_data LIKE "
                                              "'%server_version_kept%'"),
                               {shop.debt.id}),
              QStringLiteral(R"({"sync":"server_version_kept"})"));

    // Two edits queued on the seller's device (a higher version than the
    // owner's next one), both made from the row the owner then changed: the
    // owner's accepted change stays, on screen and at the service.
    wait(shop.seller.debts->update(shop.debt.id, sellers));
    DebtRepository::DebtChanges again;
    again.amount = 720000;
    wait(shop.seller.debts->update(shop.debt.id, again));
    wait(shop.seller.db.transaction([&shop](Connection& c) {
        c.execute(QStringLiteral("UPDATE sync_queue SET attempts = 10 WHERE entity_id = ?1"), {shop.debt.id});
    }));
    DebtRepository::DebtChanges ownersAgain;
    ownersAgain.amount = 710000;
    wait(shop.owner.debts->update(shop.debt.id, ownersAgain));
    EXPECT_EQ(shop.owner.sync().applied, 1);
    EXPECT_EQ(shop.seller.sync().error, nullptr);
    EXPECT_EQ(shop.seller.text(amount, {shop.debt.id}), QStringLiteral("710000"));
    EXPECT_EQ(shop.seller.text(QStringLiteral("SELECT COUNT(*) FROM audit_logs WHERE entity_id = ?1 AND new_data LIKE "
                                              "'%server_version_kept%'"),
                               {shop.debt.id}),
              QStringLiteral("2"));
    EXPECT_EQ(wait(shop.seller.engine->retryFailures()).applied, 0);
    shop.owner.sync();
    EXPECT_EQ(shop.owner.text(amount, {shop.debt.id}), QStringLiteral("710000"));
}
