// An edit the sync did not keep, applied again: it is a new edit of the
// record as it now stands, so it meets every check a new edit meets. A value
// the record can no longer take is refused with the edit's own failure, and
// the note stays for its author.

#include "../ledger_test_support.h"

#include "core/errors/app_exception.h"
#include "data/local/cash_dao.h"
#include "data/local/personal_dao.h"
#include "data/sync/lost_edits.h"
#include "data/sync/sync_payloads.h"
#include "data/sync/sync_queue_dao.h"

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
        run([=, this](Connection& c) {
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
    // The row as the sync carries it now; null for none.
    json wire(const QString& table, const QString& id) {
        return run([=](Connection& c) {
            Statement s = c.prepare(QStringLiteral("SELECT * FROM \"%1\" WHERE id = ?1").arg(table));
            s.bind(1, id);
            if (!s.step()) return json();
            return json::parse(pushPayload(table, s.row()).dump());
        });
    }
    // What the record holds in the field now: the value a fresh note keeps.
    json keptNow(const QString& table, const QString& id, const QString& field) {
        const json row = wire(table, id);
        return row.is_object() ? row.value(field.toStdString(), json()) : json();
    }
    // Notes the change as the sync does when the service kept `kept`.
    void noteConflict(const PendingChange& change, const json& kept) {
        await(m_db.transaction([=, this](Connection& c) { LostEdits::note(c, m_shop, m_user, change, kept); }));
    }
    // The fields the stored notes name, each once.
    QSet<QString> notedFields() {
        QSet<QString> out;
        run([&](Connection& c) {
            c.forEachRow(QStringLiteral("SELECT lost FROM sync_lost_edits"), {}, [&](const RowView& row) {
                for (const json& v : json::parse(row.text(0).toStdString())) {
                    out.insert(QString::fromStdString(v["field"].get<std::string>()));
                }
            });
        });
        return out;
    }
    QList<LostEdit> shown() {
        return run([this](Connection& c) { return LostEdits::read(c, NoteReader{m_shop, m_user, true}); });
    }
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
        const QString field = QString::fromLatin1(c.field);
        const QString note = noteLost(table, entity, field, c.mine, keptNow(table, entity, field));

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

// A change queued by an older version kept no copy of the row it was made
// from. What its author changed is known for a debt (the activity log
// follows debts and customers), and the note names that alone; of an
// expense nothing says which values were the author's, so the note says the
// change was not kept and offers nothing to apply again.
TEST_F(LostEditReapply, anEntryWithoutItsBaseRowNamesOnlyWhatItsAuthorIsKnownToHaveChanged) {
    const Customer ali = addCustomer(QStringLiteral("Ali"));
    const Debt debt = addDebt(ali.id, 500000, QDate(2024, 3, 1));
    const CashDao cash(m_db, m_shop, m_user);
    await(cash.seedDefaults());
    NewCashEntry input;
    input.accountId = cash.defaultId(QStringLiteral("wallet/cash-uzs"));
    input.amount = 5000000;
    input.note = QStringLiteral("Tovar");
    input.occurredAt = QDateTime(QDate(2024, 3, 10), QTime(9, 0));
    const CashEntry entry = await(cash.createEntry(input));
    drainQueue();
    tick();
    DebtRepository::DebtChanges changes;
    changes.description = QStringLiteral("rice");
    await(m_debts.update(debt.id, changes));
    CashEntry edited = entry;
    edited.note = QStringLiteral("Tovar A");
    await(cash.updateEntry(edited));
    const struct {
        const char* table;
        QString id;
        // What the other computer's accepted row holds: two fields changed there.
        std::vector<std::pair<const char*, json>> there;
        QSet<QString> noted;
    } cases[] = {
        {"debts", debt.id, {{"amount", 550000}, {"description", "flour"}}, {QStringLiteral("description")}},
        {"cash_entries", entry.id, {{"amount", 5500000}, {"note", "Savdo"}}, {LostEdit::kNotKept}},
    };
    const QList<PendingChange> queued = await(SyncQueueDao(m_db).pending(10));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        exec(QStringLiteral("DELETE FROM sync_lost_edits"));
        const auto change = std::find_if(queued.begin(), queued.end(), [&](const PendingChange& p) {
            return p.table == QLatin1String(c.table) && p.id == c.id;
        });
        ASSERT_NE(change, queued.end());
        PendingChange older = *change;
        older.baseRow.reset();
        older.baseVersion.reset();
        json kept = wire(older.table, older.id);
        for (const auto& [field, value] : c.there) kept[field] = value;
        noteConflict(older, kept);
        EXPECT_EQ(notedFields(), c.noted);
        // The service's row takes the change's place, as the sync writes it.
        for (const auto& [field, value] : c.there) {
            run([&](Connection& cn) {
                cn.execute(QStringLiteral("UPDATE \"%1\" SET \"%2\" = ?1 WHERE id = ?2").arg(older.table, QLatin1String(field)),
                           {value.is_string() ? SqlValue(QString::fromStdString(value.get<std::string>()))
                                              : SqlValue(value.get<qint64>()),
                            older.id});
            });
        }
        const QList<LostEdit> notes = shown();
        ASSERT_EQ(notes.size(), 1);
        EXPECT_EQ(notes.front().canApplyAgain(), QLatin1String(c.table) == QLatin1String("debts"));
    }
}

// A debt's status set by the payment spread and a bill's day of the month
// set by its due day are not what their user changed: a note names neither.
TEST_F(LostEditReapply, aNoteNamesNoValueItsUserNeverSets) {
    const Customer ali = addCustomer(QStringLiteral("Ali"));
    const Debt debt = addDebt(ali.id, 500000, QDate(2024, 3, 1));
    const CashDao cash(m_db, m_shop, m_user);
    NewScheduledPayment water;
    water.amount = 5000000;
    water.title = QStringLiteral("Water");
    water.dueDate = QDate(2024, 3, 24);
    ScheduledPayment bill = await(cash.createScheduled(water));
    const json debtBase = wire(QStringLiteral("debts"), debt.id);
    const json billBase = wire(QStringLiteral("cash_scheduled"), bill.id);
    // Here: a payment makes the debt partly paid and its description is
    // changed; the bill moves to the 31st, and its day of the month with it.
    pay(ali.id, 200000, QDate(2024, 3, 5));
    DebtRepository::DebtChanges changes;
    changes.description = QStringLiteral("rice");
    await(m_debts.update(debt.id, changes));
    bill.dueDate = QDate(2024, 3, 31);
    await(cash.updateScheduled(bill));
    ASSERT_EQ(keptNow(QStringLiteral("debts"), debt.id, QStringLiteral("status")), json("partial"));
    ASSERT_EQ(keptNow(QStringLiteral("cash_scheduled"), bill.id, QStringLiteral("anchor_day")), json(31));
    const struct {
        const char* table;
        QString id;
        json base;
        std::vector<std::pair<const char*, json>> there;
        const char* noted;
    } cases[] = {
        {"debts", debt.id, debtBase, {{"description", "flour"}}, "description"},
        {"cash_scheduled", bill.id, billBase, {{"due_date", "2024-03-28"}, {"anchor_day", 28}}, "due_date"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        exec(QStringLiteral("DELETE FROM sync_lost_edits"));
        PendingChange change;
        change.table = QString::fromLatin1(c.table);
        change.id = c.id;
        change.op = QStringLiteral("update");
        change.baseVersion = 1;
        change.baseRow = c.base;
        change.data = nlohmann::ordered_json::parse(wire(change.table, c.id).dump());
        json kept = c.base;
        for (const auto& [field, value] : c.there) kept[field] = value;
        noteConflict(change, kept);
        EXPECT_EQ(notedFields(), QSet<QString>{QString::fromLatin1(c.noted)});
    }
}

// The author raised an expense in the so'm wallet; the other computer moved
// it to the dollar wallet at 15 USD, and that was kept. The author's amount
// is so'm, the kept one dollars: the note keeps the author's wallet for its
// amount, and "Apply again" refuses to put so'm into the dollar wallet.
TEST_F(LostEditReapply, anAmountKeepsTheWalletItsAuthorWroteItIn) {
    const CashDao cash(m_db, m_shop, m_user);
    const CashAccount som = await(cash.createAccount(QStringLiteral("Naqd so'm"), 0, Currency::uzs));
    const CashAccount dollar = await(cash.createAccount(QStringLiteral("Dollar"), 1, Currency::usd));
    NewCashEntry input;
    input.accountId = som.id;
    input.amount = 5000000;
    input.occurredAt = Clock::nowUtc().addSecs(-3600);
    CashEntry entry = await(cash.createEntry(input));
    const QString table = QStringLiteral("cash_entries");
    const json base = wire(table, entry.id);
    tick();
    entry.amount = 6000000;
    await(cash.updateEntry(entry));

    PendingChange change;
    change.table = table;
    change.id = entry.id;
    change.op = QStringLiteral("update");
    change.baseVersion = 1;
    change.baseRow = base;
    change.data = nlohmann::ordered_json::parse(wire(table, entry.id).dump());
    json kept = base;
    kept["account_id"] = dollar.id.toStdString();
    kept["amount"] = 1500;
    kept["rate_to_uzs"] = 1270000;
    // The pull writes the kept row over this computer's.
    run([&](Connection& c) {
        c.execute(QStringLiteral("UPDATE cash_entries SET account_id = ?1, amount = 1500, rate_to_uzs = 1270000 "
                                 "WHERE id = ?2"),
                  {dollar.id, entry.id});
    });
    noteConflict(change, kept);

    const QList<LostEdit> notes = shown();
    ASSERT_EQ(notes.size(), 1);
    const LostEdit& note = notes.front();
    EXPECT_EQ(note.record.currency, QStringLiteral("USD"));
    ASSERT_EQ(note.values.size(), 1);
    EXPECT_EQ(note.values[0].field, QStringLiteral("amount"));
    EXPECT_EQ(note.values[0].mine, json(6000000));
    EXPECT_EQ(note.values[0].kept, json(1500));
    EXPECT_EQ(note.values[0].mineWallet, som.id);
    EXPECT_EQ(note.currencies.value(som.id), QStringLiteral("UZS"));

    EXPECT_EQ(reapply(note.id), ErrorMessage::validation);
    EXPECT_EQ(notesLeft(), 1);
    EXPECT_EQ(keptNow(table, entry.id, QStringLiteral("amount")), json(1500));
}

// A note on an income that this computer then deleted itself is answered
// by that deletion: it is neither shown nor told, later, as another
// computer's deletion. One deleted on another computer is still told.
TEST_F(LostEditReapply, aRecordThisComputerDeletedSinceSettlesItsNote) {
    const CashDao cash(m_db, m_shop, m_user);
    await(cash.seedDefaults());
    for (const bool here : {true, false}) {
        SCOPED_TRACE(here ? "deleted here" : "deleted there");
        NewCashEntry input;
        input.accountId = cash.defaultId(QStringLiteral("wallet/cash-uzs"));
        input.amount = 5000000;
        input.direction = CashDirection::income;
        input.note = QStringLiteral("Savdo tushumi A");
        input.occurredAt = QDateTime(QDate(2024, 3, 10), QTime(9, 0));
        const CashEntry entry = await(cash.createEntry(input));
        drainQueue();
        exec(QStringLiteral("UPDATE cash_entries SET is_synced = 1"));
        noteLost(QStringLiteral("cash_entries"), entry.id, QStringLiteral("amount"), 6000000, 5000000);
        if (here) {
            await(cash.deleteEntry(entry.id));
        } else {
            // As a pull writes it: the service's deleted row, synced.
            exec(QStringLiteral("UPDATE cash_entries SET deleted_at = 1, is_synced = 1 WHERE id = '%1'").arg(entry.id));
        }
        EXPECT_EQ(shown().size(), here ? 0 : 1);
        // The deletion leaves for the service: the sync settles the notes
        // first, then marks the row the service's.
        await(m_db.transaction([this](Connection& c) { LostEdits::settle(c, m_shop); }));
        drainQueue();
        exec(QStringLiteral("UPDATE cash_entries SET is_synced = 1"));
        const QList<LostEdit> notes = shown();
        ASSERT_EQ(notes.size(), here ? 0 : 1);
        if (!here) EXPECT_TRUE(notes.front().lostToDeletion());
        exec(QStringLiteral("DELETE FROM sync_lost_edits"));
    }
}

// "Apply again" writes only over what the note showed: a record changed
// since (here, by another edit) is left as it is, the note now shows the
// record's value and asks again; a note whose value the record holds again
// goes by itself.
TEST_F(LostEditReapply, applyAgainWritesOnlyOverWhatTheNoteShowed) {
    const Customer ali = addCustomer(QStringLiteral("Ali"));
    const Debt debt = addDebt(ali.id, 550000, QDate(2024, 3, 1));
    const PersonalDao personal(m_db, m_shop);
    NewPersonalItem trip;
    trip.title = QStringLiteral("Trip A");
    const PersonalItem item = await(personal.createItem(trip));
    const auto setDebt = [&](const json& amount) {
        DebtRepository::DebtChanges changes;
        changes.amount = amount.get<qint64>();
        await(m_debts.update(debt.id, changes));
    };
    const auto setItem = [&](const json& title) {
        const PersonalItem before = *run([&](Connection& c) { return personal.findItem(c, item.id); });
        PersonalItem edited = before;
        edited.title = QString::fromStdString(title.get<std::string>());
        await(personal.updateItem(edited, before));
    };
    const struct {
        const char* table;
        QString id;
        const char* field;
        json mine, kept, later;
        std::function<void(const json&)> set;
    } cases[] = {
        {"debts", debt.id, "amount", 650000, 550000, 700000, setDebt},
        {"personal_items", item.id, "title", "Trip B", "Trip A", "Trip C", setItem},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        const QString table = QString::fromLatin1(c.table);
        const QString field = QString::fromLatin1(c.field);
        const QString note = noteLost(table, c.id, field, c.mine, c.kept);
        const QList<LostEdit> seen = shown();
        ASSERT_EQ(seen.size(), 1);
        c.set(c.later);
        drainQueue();
        EXPECT_EQ(reapply(note), ErrorMessage::validation);
        EXPECT_EQ(keptNow(table, c.id, field), c.later);
        EXPECT_EQ(queued(table, c.id), 0);
        // The note shows the record as it is now, and a second look applies it.
        const QList<LostEdit> now = shown();
        ASSERT_EQ(now.size(), 1);
        EXPECT_EQ(now.front().values.front().kept, c.later);
        tick();
        EXPECT_THROW(await(LostEdits(m_db).reapply(note, m_shop, m_user, true, seen.front().values)),
                     ValidationException);
        EXPECT_EQ(keptNow(table, c.id, field), c.later);
        tick();
        await(LostEdits(m_db).reapply(note, m_shop, m_user, true, now.front().values));
        EXPECT_EQ(keptNow(table, c.id, field), c.mine);
        EXPECT_EQ(queued(table, c.id), 1);
        EXPECT_EQ(notesLeft(), 0);
        // Retyped by hand to what the note asked for: the note goes by itself.
        noteLost(table, c.id, field, c.later, c.mine);
        c.set(c.later);
        EXPECT_TRUE(shown().isEmpty());
        await(m_db.transaction([this](Connection& cn) { LostEdits::settle(cn, m_shop); }));
        EXPECT_EQ(notesLeft(), 0);
    }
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
        // Kept as the debt stands, as a note made at the sync keeps it.
        const json kept = QLatin1String(field) == QLatin1String("status") ? json("open") : json(nullptr);
        const QString id = noteLost(QStringLiteral("debts"), debt.id, QString::fromLatin1(field), mine, kept);
        run([=, this](Connection& c) {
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
