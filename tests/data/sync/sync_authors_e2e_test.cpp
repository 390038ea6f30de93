// One computer shared by the owner and a seller, another of the owner's, and
// the real service on each store. A change is its author's: queued under
// whoever was signed in when it was made, sent only by that user's session,
// and told, when it is lost or refused, to that user alone.

#include "data/sync/service_devices.h"

#include "core/errors/app_exception.h"
#include "core/utils/clock.h"
#include "data/sync/lost_edits.h"
#include "data/sync/sync_queue_dao.h"

using namespace borvik;
using namespace borvik::testing;

namespace {

class SyncAuthors : public ::testing::TestWithParam<ServiceStore> {
protected:
    RealService service{GetParam()};
    Device shared{service.url()};
    QString ownerPhone = uniquePhone();
    QString sellerPhone;
    QString ownerId;
    QString sellerId;
    Customer customer;
    Debt debt;

    // The owner's shop with a customer and a credit of 1 200 000 in two
    // instalments, synced; the seller added.
    void SetUp() override {
        shared.signedIn(wait(shared.auth->registerShop(QStringLiteral("Baraka"), QStringLiteral("Ali"), ownerPhone,
                                                       kPassword)));
        ownerId = shared.session.user.id;
        sellerPhone = addSeller(shared);
        customer = wait(shared.customers->create(QStringLiteral("Karim"), std::nullopt, QStringLiteral("Chorsu 1"),
                                                 std::nullopt, false));
        DebtRepository::NewDebt credit;
        credit.customerId = customer.id;
        credit.amount = 1200000;
        credit.debtDate = QDate(2026, 11, 1);
        credit.installments = {{QDate(2026, 12, 1), 500000}, {QDate(2027, 1, 1), 700000}};
        debt = wait(shared.debts->create(credit));
        ASSERT_EQ(shared.sync().error, nullptr);
    }
    void signIn(Device& device, const QString& phone) {
        device.signedIn(wait(device.auth->login(phone, kPassword)));
        if (phone == sellerPhone) sellerId = device.session.user.id;
    }
    // The notes a user of the shared computer is shown, one line each:
    // "table field: mine -> kept", or "table refused: <kind>".
    QString notesOf(const QString& userId, bool owner) {
        const NoteReader reader{shared.session.shop.id, userId, owner};
        return wait(shared.db.read([reader](Connection& c) {
            QStringList lines;
            for (const LostEdit& edit : LostEdits::read(c, reader)) {
                if (!edit.refusal.isEmpty()) lines << edit.table + QStringLiteral(" refused: ") + edit.refusal;
                for (const LostValue& v : edit.values) {
                    const auto shown = [](const nlohmann::json& j) {
                        return j.is_string() ? QString::fromStdString(j.get<std::string>())
                                             : QString::fromStdString(j.dump());
                    };
                    lines << QStringLiteral("%1 %2: %3 -> %4").arg(edit.table, v.field, shown(v.mine), shown(v.kept));
                }
            }
            return lines.join(QLatin1Char('\n'));
        }));
    }
    qint64 waitingForOthers() {
        const SyncQueueDao outbox(shared.db);
        const QString shop = shared.session.shop.id;
        const QString user = shared.session.user.id;
        return wait(shared.db.read([outbox, shop, user](Connection& c) { return outbox.othersCount(c, shop, user); }));
    }
};

}  // namespace

// The owner cancels the credit offline and signs out; the seller signs in
// and syncs: the cancel stays queued, the owner's, and the seller is told
// nothing. Back under the owner, it goes out and holds on the service.
TEST_P(SyncAuthors, theOwnersCancelLeftUnsentWaitsForTheOwner) {
    wait(shared.debts->cancel(debt.id));
    signIn(shared, sellerPhone);

    const SyncOutcome sellers = shared.sync();
    ASSERT_EQ(sellers.error, nullptr);
    EXPECT_EQ(sellers.rejected, 0);
    EXPECT_EQ(sellers.forbidden, 0);
    EXPECT_EQ(shared.text(QStringLiteral("SELECT status FROM debts WHERE id = ?1"), {debt.id}),
              QStringLiteral("cancelled"));
    EXPECT_EQ(shared.text(QStringLiteral("SELECT author_id FROM sync_queue WHERE entity_id = ?1"), {debt.id}), ownerId);
    EXPECT_EQ(shared.engine->status().pending, 0);
    EXPECT_EQ(waitingForOthers(), 1);
    EXPECT_EQ(notesOf(sellerId, false), QString());

    Device other{service.url()};
    signIn(other, ownerPhone);
    ASSERT_EQ(other.sync().error, nullptr);
    const QString status = QStringLiteral("SELECT status FROM debts WHERE id = ?1");
    EXPECT_EQ(other.text(status, {debt.id}), QStringLiteral("open"));

    signIn(shared, ownerPhone);
    const SyncOutcome owners = shared.sync();
    ASSERT_EQ(owners.error, nullptr);
    EXPECT_EQ(owners.forbidden, 0);
    EXPECT_EQ(shared.text(QStringLiteral("SELECT COUNT(*) FROM sync_queue")), QStringLiteral("0"));
    EXPECT_EQ(notesOf(ownerId, true), QString());
    ASSERT_EQ(other.sync().error, nullptr);
    EXPECT_EQ(other.text(status, {debt.id}), QStringLiteral("cancelled"));
}

// Edits left unsent by one user and outrun by another computer while the
// other user is signed in: the owner's session never sends the seller's
// edit, and each lost edit is told to its own author, not to whoever synced.
TEST_P(SyncAuthors, aLostEditIsToldToItsAuthorWhoeverSynced) {
    signIn(shared, sellerPhone);
    ASSERT_EQ(shared.sync().error, nullptr);
    Customer sellers = *wait(shared.customers->findById(customer.id));
    sellers.phone = QStringLiteral("+998901112233");
    wait(shared.customers->update(sellers));

    Device other{service.url()};
    signIn(other, ownerPhone);
    ASSERT_EQ(other.sync().error, nullptr);
    Customer others = *wait(other.customers->findById(customer.id));
    others.phone = QStringLiteral("+998907778899");
    wait(other.customers->update(others));
    ASSERT_EQ(other.sync().error, nullptr);

    // The owner on the shared computer: the seller's edit is not offered
    // under the owner's name; the pull outruns it, and the seller is told.
    signIn(shared, ownerPhone);
    const SyncOutcome owners = shared.sync();
    ASSERT_EQ(owners.error, nullptr);
    EXPECT_EQ(owners.conflicts, 0);
    EXPECT_EQ(notesOf(ownerId, true), QString());
    EXPECT_EQ(notesOf(sellerId, false), QStringLiteral("customers phone: +998901112233 -> +998907778899"));

    // The owner's own address edit, left unsent at sign-out and outrun while
    // the seller is signed in, is the owner's note.
    Customer moved = *wait(shared.customers->findById(customer.id));
    moved.address = QStringLiteral("Chorsu 5");
    wait(shared.customers->update(moved));
    others = *wait(other.customers->findById(customer.id));
    others.address = QStringLiteral("Yunusobod 2");
    wait(other.customers->update(others));
    ASSERT_EQ(other.sync().error, nullptr);
    signIn(shared, sellerPhone);
    ASSERT_EQ(shared.sync().error, nullptr);
    EXPECT_EQ(notesOf(sellerId, false), QStringLiteral("customers phone: +998901112233 -> +998907778899"));
    EXPECT_EQ(notesOf(ownerId, true), QStringLiteral("customers address: Chorsu 5 -> Yunusobod 2"));
    ASSERT_EQ(other.sync().error, nullptr);
    EXPECT_EQ(other.text(QStringLiteral("SELECT phone || ' ' || address FROM customers WHERE id = ?1"), {customer.id}),
              QStringLiteral("+998907778899 Yunusobod 2"));
}

// A seller's deletion of a schedule payment, refused for the role: the row is
// back, the seller is told it is the owner's to delete (naming the
// customer), nothing offers it again, and the next sync brings no new note.
TEST_P(SyncAuthors, aSellersRefusedDeletionIsToldAsARefusalOnce) {
    signIn(shared, sellerPhone);
    ASSERT_EQ(shared.sync().error, nullptr);
    const QString instalment = debt.installments.at(1).id;
    wait(shared.db.transaction([this, instalment](Connection& c) {
        DebtInstallmentsCompanion gone;
        gone.deletedAt = Clock::nowUtc();
        LedgerDao::writeChange(c, shared.db.debtInstallments(), instalment, gone, Clock::nowUtc());
        shared.dao->enqueueSync(c, instalment, QStringLiteral("delete"), QStringLiteral("debt_installments"));
    }));

    const SyncOutcome refused = shared.sync();
    ASSERT_EQ(refused.error, nullptr);
    EXPECT_EQ(refused.forbidden, 1);
    EXPECT_EQ(shared.text(QStringLiteral("SELECT deleted_at IS NULL FROM debt_installments WHERE id = ?1"), {instalment}),
              QStringLiteral("1"));
    const NoteReader seller{shared.session.shop.id, sellerId, false};
    const QList<LostEdit> notes = wait(shared.db.read([seller](Connection& c) { return LostEdits::read(c, seller); }));
    ASSERT_EQ(notes.size(), 1);
    EXPECT_EQ(notes[0].refusal, QStringLiteral("delete"));
    EXPECT_EQ(notes[0].owner, QStringLiteral("Karim"));
    EXPECT_TRUE(notes[0].isDeletion());
    EXPECT_FALSE(notes[0].canApplyAgain());
    EXPECT_THROW(wait(LostEdits(shared.db).reapply(notes[0].id, seller.shopId, sellerId, false)), ForbiddenException);

    const SyncOutcome next = shared.sync();
    ASSERT_EQ(next.error, nullptr);
    EXPECT_EQ(next.forbidden, 0);
    EXPECT_EQ(notesOf(sellerId, false), QStringLiteral("debt_installments refused: delete\n"
                                                       "debt_installments deleted_at: ") +
                                            QString::fromStdString(notes[0].values[0].mine.get<std::string>()) +
                                            QStringLiteral(" -> null"));
    EXPECT_EQ(shared.text(QStringLiteral("SELECT COUNT(*) FROM sync_queue")), QStringLiteral("0"));
}

INSTANTIATE_TEST_SUITE_P(On, SyncAuthors, ::testing::ValuesIn(serviceStores()), serviceStoreName);
