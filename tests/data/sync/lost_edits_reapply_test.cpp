// An edit the sync did not keep, applied again: it is a new edit of the
// record as it now stands, so it meets every check a new edit meets. A value
// the record can no longer take is refused with the edit's own failure, and
// the note stays for its author.

#include "../ledger_test_support.h"

#include "core/errors/app_exception.h"
#include "data/local/cash_dao.h"
#include "data/sync/lost_edits.h"

namespace borvik::testing {
namespace {

using json = nlohmann::json;

class LostEditReapply : public LedgerFixture {
protected:
    // A note that the sync kept `kept` where this device's user wrote `mine`.
    QString noteLost(const QString& table, const QString& entityId, const QString& field, const json& mine,
                     const json& kept) {
        const QString id = QStringLiteral("lost-%1").arg(++m_notes);
        const json values = json::array({{{"field", field.toStdString()}, {"mine", mine}, {"kept", kept}}});
        run([=](Connection& c) {
            c.execute(QStringLiteral("INSERT INTO sync_lost_edits (id, shop_id, table_name, entity_id, lost, noted_at) "
                                     "VALUES (?1, ?2, ?3, ?4, ?5, ?6)"),
                      {id, m_shop, table, entityId, QString::fromStdString(values.dump()), Clock::nowUtc()});
        });
        return id;
    }
    // The failure applying the note again ended with; none when it went through.
    std::optional<ErrorMessage> reapply(const QString& noteId) {
        tick();
        try {
            await(LostEdits(m_db).reapply(noteId, m_shop, m_user));
            return std::nullopt;
        } catch (const AppException& failure) {
            return failure.messageKey();
        }
    }
    qint64 notesLeft() { return scalar(QStringLiteral("SELECT COUNT(*) FROM sync_lost_edits")); }
    qint64 queued(const QString& table, const QString& id) {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM sync_queue WHERE table_name = ?1 AND entity_id = ?2"),
                      {table, id});
    }
    void drainQueue() { exec(QStringLiteral("DELETE FROM sync_queue")); }

private:
    int m_notes = 0;
};

TEST_F(LostEditReapply, aValueGoesBackOnlyWhereANewEditCouldPutIt) {
    enum class Before { nothing, payment, cancelled, deleted, otherHasPhone };
    const struct {
        const char* name;
        Before before;
        const char* table;
        const char* field;
        json mine;
        std::optional<ErrorMessage> failure;
        // The column read back after, and the value it must hold.
        const char* column;
        const char* holds;
    } cases[] = {
        {"a raised amount", Before::nothing, "debts", "amount", 700000, std::nullopt, "amount", "700000"},
        {"an amount a payment has locked", Before::payment, "debts", "amount", 700000, ErrorMessage::debtAmountLocked,
         "amount", "500000"},
        {"an amount of nothing, which closes the debt as an edit does", Before::nothing, "debts", "amount", 0,
         std::nullopt, "status", "closed"},
        {"a negative amount", Before::nothing, "debts", "amount", -100, ErrorMessage::validation, "amount", "500000"},
        {"the description of a debt with payments", Before::payment, "debts", "description", "rice", std::nullopt,
         "description", "rice"},
        {"an amount of a cancelled debt", Before::cancelled, "debts", "amount", 700000,
         ErrorMessage::debtAlreadyCancelled, "amount", "500000"},
        {"an amount of a deleted debt", Before::deleted, "debts", "amount", 700000, ErrorMessage::recordNotFound,
         "amount", "500000"},
        {"a cancel of a debt with payments", Before::payment, "debts", "status", "cancelled",
         ErrorMessage::debtHasPayments, "status", "partial"},
        {"a cancel", Before::nothing, "debts", "status", "cancelled", std::nullopt, "status", "cancelled"},
        {"a name", Before::nothing, "customers", "full_name", "Ali aka", std::nullopt, "full_name", "Ali aka"},
        {"a phone another customer has", Before::otherHasPhone, "customers", "phone", "+998901112233",
         ErrorMessage::customerPhoneExists, "phone", ""},
        {"a name of a deleted customer", Before::deleted, "customers", "full_name", "Ali aka",
         ErrorMessage::recordNotFound, "full_name", "Ali"},
        {"a note of a payment", Before::payment, "payments", "note", "cash at the door", std::nullopt, "note",
         "cash at the door"},
        {"a note of a deleted payment", Before::deleted, "payments", "note", "cash at the door",
         ErrorMessage::recordNotFound, "note", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Customer ali = addCustomer(QStringLiteral("Ali"));
        const Debt debt = addDebt(ali.id, 500000, QDate(2024, 3, 1));
        std::optional<PaymentResult> paid;
        if (c.before == Before::payment || QLatin1String(c.table) == QLatin1String("payments")) {
            paid = pay(ali.id, 200000, QDate(2024, 3, 5));
        }
        if (c.before == Before::cancelled) await(m_debts.cancel(debt.id));
        if (c.before == Before::otherHasPhone) addCustomer(QStringLiteral("Vali"), QStringLiteral("+998901112233"));
        const QString table = QString::fromLatin1(c.table);
        const QString entity = table == QLatin1String("debts")       ? debt.id
                               : table == QLatin1String("customers") ? ali.id
                                                                     : paid->payment.id;
        if (c.before == Before::deleted) {
            exec(QStringLiteral("UPDATE %1 SET deleted_at = 1 WHERE id = '%2'").arg(table, entity));
        }
        drainQueue();
        const QString note = noteLost(table, entity, QString::fromLatin1(c.field), c.mine, json());

        EXPECT_EQ(reapply(note), c.failure);
        EXPECT_EQ(text(QStringLiteral("SELECT %1 FROM %2 WHERE id = ?1").arg(QLatin1String(c.column), table), {entity}),
                  QString::fromUtf8(c.holds));
        // Refused, nothing is queued and the note stays; applied, the edit
        // waits for the service and the note is gone.
        EXPECT_EQ(queued(table, entity), c.failure ? 0 : 1);
        EXPECT_EQ(notesLeft(), c.failure ? 1 : 0);
        exec(QStringLiteral("DELETE FROM sync_lost_edits"));
    }
}

// An amount applied again is spread like an edited one: the customer's
// payment covers the raised debt as before, and the balance follows.
TEST_F(LostEditReapply, aRaisedAmountMovesTheBalance) {
    const Customer ali = addCustomer(QStringLiteral("Ali"));
    const Debt debt = addDebt(ali.id, 500000, QDate(2024, 3, 1));
    const QString note = noteLost(QStringLiteral("debts"), debt.id, QStringLiteral("amount"), 700000, 500000);
    ASSERT_EQ(reapply(note), std::nullopt);
    EXPECT_EQ(await(m_customers.balanceOf(ali.id)), 700000);
    EXPECT_EQ(scalar(QStringLiteral("SELECT remaining FROM debts WHERE id = ?1"), {debt.id}), 700000);
}

// A note names its record as the record's screen names it now: a bill
// renamed while its note is on screen is shown under its new title.
TEST_F(LostEditReapply, anOpenNoteFollowsItsRecordsRename) {
    const CashDao cash(m_db, m_shop, m_user);
    NewScheduledPayment water;
    water.amount = 5000000;
    water.title = QStringLiteral("Water");
    water.dueDate = QDate(2026, 12, 24);
    ScheduledPayment bill = await(cash.createScheduled(water));
    noteLost(QStringLiteral("cash_scheduled"), bill.id, QStringLiteral("amount"), 6000000, 5000000);
    const auto page = LostEdits(m_db).watchPage(NoteReader{m_shop, m_user, true}, 50);
    const auto titleShown = [&] {
        return page->hasValue() && page->value().edits.size() == 1 ? page->value().edits.front().record.title
                                                                    : QString();
    };
    ASSERT_TRUE(waitUntil([&] { return titleShown() == QStringLiteral("Water"); }));
    bill.title = QStringLiteral("Suv");
    await(cash.updateScheduled(bill));
    EXPECT_TRUE(waitUntil([&] { return titleShown() == QStringLiteral("Suv"); })) << titleShown().toStdString();
}

}  // namespace
// "Apply again" asks what the signed-in role may do, as the forms do: a
// seller deletes nothing and cancels no debt again, and a refusal is applied
// again by nobody; what a seller may do goes through.
TEST_F(LostEditReapply, theSignedInRoleIsCheckedAsTheFormChecksIt) {
    const Customer customer = addCustomer();
    const Debt debt = addDebt(customer.id, 100000, QDate(2024, 3, 1));
    drainQueue();
    const auto noteOf = [&](const char* field, const json& mine, const char* refusal) {
        const QString id = noteLost(QStringLiteral("debts"), debt.id, QString::fromLatin1(field), mine, nullptr);
        run([=](Connection& c) {
            c.execute(QStringLiteral("UPDATE sync_lost_edits SET user_id = ?2, refusal = ?3 WHERE id = ?1"),
                      {id, m_user, refusal ? SqlValue(QString::fromLatin1(refusal)) : SqlValue()});
        });
        return id;
    };
    const struct {
        const char* name;
        const char* field;
        json mine;
        const char* refusal;
        bool owner;
        std::optional<ErrorMessage> failure;
    } cases[] = {
        {"a seller's cancel", "status", "cancelled", nullptr, false, ErrorMessage::ownerOnly},
        {"a seller's deletion", "deleted_at", "2024-03-15T12:00:00.000Z", nullptr, false, ErrorMessage::ownerOnly},
        {"a refusal, even to the owner", "description", "rice", "other", true, ErrorMessage::ownerOnly},
        {"a seller's description", "description", "rice", nullptr, false, std::nullopt},
        {"the owner's cancel", "status", "cancelled", nullptr, true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString note = noteOf(c.field, c.mine, c.refusal);
        tick();
        std::optional<ErrorMessage> failure;
        try {
            await(LostEdits(m_db).reapply(note, m_shop, m_user, c.owner));
        } catch (const AppException& e) {
            failure = e.messageKey();
        }
        EXPECT_EQ(failure, c.failure);
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM sync_lost_edits WHERE id = ?1"), {note}),
                  c.failure ? 1 : 0);
    }
    EXPECT_EQ(text(QStringLiteral("SELECT status || ' ' || ifnull(description, '') FROM debts WHERE id = ?1"), {debt.id}),
              QStringLiteral("cancelled rice"));
}

}  // namespace borvik::testing
