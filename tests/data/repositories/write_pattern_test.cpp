/*
 * Pins down the order in which the ledger's writes touch their tables, and checks that a write
 * failing at one of its steps leaves the database dump unchanged. Both checks work through
 * temporary SQLite triggers: one set logs rows as they are written, and another aborts a chosen
 * statement. A test first stores the rows it needs, then starts the log or takes a dump and
 * injects a failure, and then runs the write, so the setup stays out of what is compared. The last
 * test follows row versions through several writes and compares them with the entries waiting in
 * the outbox.
 */
#include "../ledger_test_support.h"

#include "core/errors/app_exception.h"
#include "support/test_names.h"

namespace borvik {
namespace {

using testing::await;

// Every ledger write is one transaction: row, child rows each followed by
// its outbox entry, recompute, audit entry, then the main outbox entry.
class WritePattern : public testing::LedgerFixture {
protected:
    const QDate mar1{2024, 3, 1};

    // Records each write in order through temporary triggers, so the test
    // sees what the transaction did without any hook in the code under test.
    void startWriteLog() {
        // The integer primary key grows with each insert, so ordering by seq gives back the order
        // of the writes.
        QString sql = QStringLiteral("CREATE TEMP TABLE write_log (seq INTEGER PRIMARY KEY, what TEXT);");
        for (const char* table : {"customers", "debts", "debt_items", "debt_installments", "payments",
                                  "payment_allocations", "audit_logs"}) {
            // A "+" marks an inserted row and "~" an updated one, so a new debt logs "debts+" and
            // its recompute "debts~". The triggers run per row: two goods lines would log twice,
            // and an update that matches no row logs nothing. Deletes have no trigger here, so a
            // row removed outright would not show in the log.
            sql += QStringLiteral(
                       "CREATE TEMP TRIGGER log_%1_ins AFTER INSERT ON main.%1 BEGIN "
                       "INSERT INTO write_log (what) VALUES ('%1+'); END;"
                       "CREATE TEMP TRIGGER log_%1_upd AFTER UPDATE ON main.%1 BEGIN "
                       "INSERT INTO write_log (what) VALUES ('%1~'); END;")
                       .arg(QLatin1String(table));
        }
        // An updated queue row logs in the same form as a new one, so the log shows which table
        // and operation an entry ends up with, but not whether it replaced an entry already
        // waiting.
        sql += QStringLiteral(
            "CREATE TEMP TRIGGER log_queue_ins AFTER INSERT ON main.sync_queue BEGIN "
            "INSERT INTO write_log (what) VALUES ('queue:' || NEW.table_name || ':' || NEW.op); END;"
            "CREATE TEMP TRIGGER log_queue_upd AFTER UPDATE ON main.sync_queue BEGIN "
            "INSERT INTO write_log (what) VALUES ('queue:' || NEW.table_name || ':' || NEW.op); END;");
        exec(sql);
    }

    // Reading also empties the log, so a test can call this after each write and see just what was
    // written since the last call.
    QStringList writeLog() {
        return run([](Connection& c) {
            QStringList out;
            c.forEachRow(QStringLiteral("SELECT what FROM write_log ORDER BY seq"), {},
                         [&](const RowView& r) { out << r.text(0); });
            c.execute(QStringLiteral("DELETE FROM write_log"));
            return out;
        });
    }

    // Makes a matching write fail with an SQL error. ABORT undoes just the failing statement and
    // leaves the transaction open, so an unchanged dump afterwards shows that the write rolled
    // back its earlier steps too. The condition is passed without the word WHEN; an empty one
    // matches every row. The trigger's name is fixed, so clearFailure must run before another
    // failure is injected.
    void injectFailure(const QString& timing, const QString& table, const QString& when) {
        exec(QStringLiteral("CREATE TEMP TRIGGER injected %1 ON main.%2 %3 BEGIN SELECT RAISE(ABORT, 'injected'); END;")
                 .arg(timing, table, when.isEmpty() ? QString() : QStringLiteral("WHEN ") + when));
    }
    void clearFailure() { exec(QStringLiteral("DROP TRIGGER injected")); }

    // A debt that reaches the child tables, with one row in each so that each logs once. The
    // figures agree: 2000 thousandths of a unit at 500 make 1000, which is the debt's amount and
    // also its single instalment.
    DebtRepository::NewDebt fullDebt(const QString& customerId) {
        DebtRepository::NewDebt input;
        input.amount = 1000;
        input.customerId = customerId;
        input.debtDate = mar1;
        input.kind = DebtKind::qemdo;
        input.items = {DebtItemDraft{QStringLiteral("Un"), 2000, 500, QStringLiteral("kg")}};
        input.installments = {InstallmentDraft{QDate(2024, 4, 1), 1000}};
        return input;
    }
};

TEST_F(WritePattern, debtCreateWritesInTheFixedOrder) {
    const Customer c = addCustomer();
    // Paid before the log starts, so the payment itself is not logged. The 300 is what gives the
    // recompute an allocation to insert and a debt row to update.
    pay(c.id, 300, mar1);  // an advance the new debt takes at once
    startWriteLog();
    tick();
    await(m_debts.create(fullDebt(c.id)));
    // The schedule's parts travel in the debt's own entry.
    EXPECT_EQ(writeLog(), (QStringList{"debts+", "debt_items+", "queue:debt_items:insert", "debt_installments+",
                                       "payment_allocations+", "debts~", "audit_logs+", "queue:debts:insert"}));
}

TEST_F(WritePattern, paymentCreateAndDeleteWriteInTheFixedOrder) {
    const Customer c = addCustomer();
    addDebt(c.id, 1000, mar1);
    startWriteLog();
    const PaymentResult p = pay(c.id, 400, mar1);
    EXPECT_EQ(writeLog(), (QStringList{"payments+", "payment_allocations+", "debts~", "audit_logs+",
                                       "queue:payments:insert"}));
    tick();
    await(m_payments.softDelete(p.payment.id));
    // The deleted payment and its allocation are updated rather than removed, yet the outbox
    // operation is "delete".
    EXPECT_EQ(writeLog(), (QStringList{"payments~", "payment_allocations~", "debts~", "audit_logs+",
                                       "queue:payments:delete"}));
}

TEST_F(WritePattern, debtChangesWriteInTheFixedOrder) {
    const Customer c = addCustomer();
    const Debt d = addDebt(c.id, 1000, mar1, {{QDate(2024, 4, 1), 1000}});
    startWriteLog();
    DebtRepository::DebtChanges changes;
    changes.amount = 800;
    changes.installments = QList<InstallmentDraft>{{QDate(2024, 5, 1), 800}};
    tick();
    const Debt updated = await(m_debts.update(d.id, changes));
    // The recompute brings remaining down to the new amount.
    // The part takes its new day and amount in place; the debt's entry carries it.
    EXPECT_EQ(writeLog(), (QStringList{"debts~", "debt_installments~", "debts~", "audit_logs+", "queue:debts:update"}));
    EXPECT_EQ(updated.remaining, 800);
    tick();
    await(m_debts.moveInstallment(updated.installments.first().id, QDate(2024, 5, 9)));
    // A moved part is a change of its debt.
    EXPECT_EQ(writeLog(), (QStringList{"debt_installments~", "debts~", "audit_logs+", "queue:debts:update"}));
    tick();
    await(m_debts.cancel(d.id));
    // Cancelling leaves the instalment rows alone and travels as an update of the debt, not as a
    // delete.
    EXPECT_EQ(writeLog(), (QStringList{"debts~", "audit_logs+", "queue:debts:update"}));
}

// One step of a write to break: the step names the test case and appears in failure messages,
// while the other three strings go to injectFailure. The two flags matter to the payment tests
// alone; the debt tests ignore them.
struct Injection {
    const char* step;
    const char* timing;
    const char* table;
    const char* when;
    // Which payment writes reach the step (a new payment; deleting one).
    bool create = true;
    bool remove = true;
};

class DebtCreateFailure : public WritePattern, public ::testing::WithParamInterface<Injection> {};

TEST_P(DebtCreateFailure, leavesNothingWritten) {
    const Customer c = addCustomer();
    // Without this advance the create would have nothing to allocate, and the cases that break the
    // recompute would never fire.
    pay(c.id, 300, mar1);
    const QString before = dump();
    injectFailure(QString::fromLatin1(GetParam().timing), QString::fromLatin1(GetParam().table),
                  QString::fromLatin1(GetParam().when));
    tick();
    EXPECT_THROW(await(m_debts.create(fullDebt(c.id))), DatabaseError) << GetParam().step;
    EXPECT_EQ(dump(), before) << GetParam().step;
    clearFailure();
    // The same input succeeds once the trigger is gone, so the failure above came from the
    // injected step and not from the debt itself.
    await(m_debts.create(fullDebt(c.id)));
    EXPECT_NE(dump(), before);
}

// Goods lines and the debt both insert into sync_queue, so the condition picks out which entry
// fails. Without it the "debt outbox" case would already stop at the goods line's entry, which is
// written earlier.
INSTANTIATE_TEST_SUITE_P(EachStep, DebtCreateFailure, ::testing::Values(
    Injection{"debt row", "BEFORE INSERT", "debts", ""},
    Injection{"goods line", "BEFORE INSERT", "debt_items", ""},
    Injection{"goods line outbox", "BEFORE INSERT", "sync_queue", "NEW.table_name = 'debt_items'"},
    Injection{"instalment", "BEFORE INSERT", "debt_installments", ""},
    Injection{"recompute allocation", "BEFORE INSERT", "payment_allocations", ""},
    Injection{"recompute debt", "BEFORE UPDATE", "debts", ""},
    Injection{"audit", "BEFORE INSERT", "audit_logs", ""},
    Injection{"debt outbox", "BEFORE INSERT", "sync_queue", "NEW.table_name = 'debts'"}),
    borvik::testing::rowNamedBy([](const Injection& i) { return i.step; }));

class PaymentWriteFailure : public WritePattern, public ::testing::WithParamInterface<Injection> {};

TEST_P(PaymentWriteFailure, leavesNothingWrittenAndReportsTheFailure) {
    const Customer c = addCustomer();
    addDebt(c.id, 1000, mar1);
    // Gives the delete below a payment with an allocation and an outbox entry of its own.
    const PaymentResult kept = pay(c.id, 100, mar1);
    const QString before = dump();
    injectFailure(QString::fromLatin1(GetParam().timing), QString::fromLatin1(GetParam().table),
                  QString::fromLatin1(GetParam().when));
    tick();
    // Both writes may run under the same trigger and compare with the same dump, since a failed
    // create must leave nothing behind for the delete to meet.
    if (GetParam().create) {
        EXPECT_THROW(await(m_payments.create(500, c.id, PaymentMethod::card, std::nullopt, mar1)), DatabaseError)
            << GetParam().step;
        EXPECT_EQ(dump(), before) << GetParam().step;
    }
    if (GetParam().remove) {
        EXPECT_THROW(await(m_payments.softDelete(kept.payment.id)), DatabaseError) << GetParam().step;
        EXPECT_EQ(dump(), before) << GetParam().step;
    }
    clearFailure();
}

// The flags follow what each write reaches. A new payment inserts its row, allocation and outbox
// entry, while deleting one updates those that exist, including the entry still waiting from its
// creation. The debt recompute and the audit entry are reached by both, so these cases keep the
// defaults.
INSTANTIATE_TEST_SUITE_P(EachStep, PaymentWriteFailure, ::testing::Values(
    Injection{"payment row", "BEFORE INSERT", "payments", "", true, false},
    Injection{"payment soft delete", "BEFORE UPDATE", "payments", "", false, true},
    Injection{"recompute allocation insert", "BEFORE INSERT", "payment_allocations", "", true, false},
    Injection{"recompute allocation delete", "BEFORE UPDATE", "payment_allocations", "", false, true},
    Injection{"recompute debt", "BEFORE UPDATE", "debts", ""},
    Injection{"audit", "BEFORE INSERT", "audit_logs", ""},
    Injection{"outbox new entry", "BEFORE INSERT", "sync_queue", "NEW.table_name = 'payments'", true, false},
    Injection{"outbox replaced entry", "BEFORE UPDATE", "sync_queue", "NEW.table_name = 'payments'", false, true}),
    borvik::testing::rowNamedBy([](const Injection& i) { return i.step; }));

TEST_F(WritePattern, customerWritesRollBackWhole) {
    const Customer c = addCustomer(QStringLiteral("Vali"), QStringLiteral("+998901112233"));
    const QString before = dump();
    for (const char* table : {"audit_logs", "sync_queue"}) {
        injectFailure(QStringLiteral("BEFORE INSERT"), QString::fromLatin1(table), {});
        EXPECT_THROW(await(m_customers.create(QStringLiteral("Olim"), std::nullopt, std::nullopt, std::nullopt, false)),
                     DatabaseError);
        EXPECT_EQ(dump(), before) << table;
        // Needed inside the loop: the next pass creates a trigger of the same name.
        clearFailure();
    }
    // The customer's entry from its creation is still waiting, so archiving updates that row and a
    // trigger on inserts would not fire.
    injectFailure(QStringLiteral("BEFORE UPDATE"), QStringLiteral("sync_queue"), {});
    EXPECT_THROW(await(m_customers.setArchived(c.id, true)), DatabaseError);
    EXPECT_EQ(dump(), before);
    clearFailure();
}

TEST_F(WritePattern, versionsRiseByOneAndEachChangedRowHasOneEntry) {
    const Customer c = addCustomer();
    EXPECT_EQ(scalar(QStringLiteral("SELECT version FROM customers WHERE id = ?1"), {c.id}), 1);
    Customer edited = c;
    edited.note = QStringLiteral("VIP");
    tick();
    await(m_customers.update(edited));
    tick();
    await(m_customers.setArchived(c.id, true));
    // Created at 1, edited to 2, archived to 3.
    EXPECT_EQ(scalar(QStringLiteral("SELECT version FROM customers WHERE id = ?1"), {c.id}), 3);
    EXPECT_EQ(scalar(QStringLiteral("SELECT is_synced FROM customers WHERE id = ?1"), {c.id}), 0);

    tick();
    const Debt d = addDebt(c.id, 900, mar1, {{QDate(2024, 4, 1), 450}, {QDate(2024, 5, 1), 450}},
                           {{QStringLiteral("Guruch"), 1500, 200, std::nullopt}});
    const QList<Installment> oldParts = d.installments;
    DebtRepository::DebtChanges changes;
    changes.installments = QList<InstallmentDraft>{{QDate(2024, 6, 1), 900}};
    tick();
    const Debt updated = await(m_debts.update(d.id, changes));
    // The debt's version rises although just its schedule was changed.
    EXPECT_EQ(debtRow(d.id).version, 2);
    ASSERT_EQ(updated.installments.size(), 1);
    // The first part takes the new schedule in place; the second is deleted.
    EXPECT_EQ(updated.installments.first().id, oldParts.first().id);
    // Both parts go from 1 to 2, the reused one by its update and the dropped one by its deletion,
    // which keeps the row.
    for (const Installment& part : oldParts) {
        EXPECT_EQ(scalar(QStringLiteral("SELECT version FROM debt_installments WHERE id = ?1"), {part.id}), 2);
    }

    const QList<PendingChange> entries = outbox();
    QHash<QString, PendingChange> byId;
    for (const PendingChange& e : entries) {
        // Checked before the insert, because QHash would silently replace the earlier entry of the
        // same id.
        EXPECT_FALSE(byId.contains(e.id)) << "two entries for " << e.id.toStdString();
        byId.insert(e.id, e);
    }
    // customer, debt (with its schedule), goods line.
    EXPECT_EQ(entries.size(), 3);
    EXPECT_EQ(byId[c.id].op, QStringLiteral("update"));
    // Three writes of the customer end in one entry that carries the latest version and both the
    // note and the archived flag.
    EXPECT_EQ(byId[c.id].version, 3);
    EXPECT_EQ(byId[c.id].data["is_archived"], true);
    EXPECT_EQ(byId[c.id].data["note"], "VIP");
    EXPECT_EQ(byId[d.id].op, QStringLiteral("update"));
    EXPECT_EQ(byId[d.id].version, 2);
    EXPECT_EQ(byId[d.id].data["status"], "open");
    EXPECT_FALSE(byId[d.id].data.contains("remaining"));
    const auto& schedule = byId[d.id].data["installments"];
    // The schedule sent holds the surviving part alone, so the deleted one is conveyed by its
    // absence. Stopping here on a wrong size also guards the indexing below.
    ASSERT_EQ(schedule.size(), 1u);
    EXPECT_EQ(schedule[0]["id"], oldParts.first().id.toStdString());
    EXPECT_EQ(schedule[0]["due_date"], "2024-06-01");
    EXPECT_EQ(schedule[0]["amount"], 900);
    for (const Installment& part : oldParts) EXPECT_FALSE(byId.contains(part.id));
    // Push order: customers, debts, debt_items, debt_installments.
    EXPECT_EQ(entries.first().table, QStringLiteral("customers"));
    EXPECT_EQ(entries[1].table, QStringLiteral("debts"));
    EXPECT_EQ(entries[2].table, QStringLiteral("debt_items"));
    // The quantity is sent as text with three decimals: 1500 thousandths become "1.500", and 1.5
    // times the price of 200 gives the total of 300.
    EXPECT_EQ(entries[2].data["qty"], "1.500");
    EXPECT_EQ(entries[2].data["total"], 300);
}

}  // namespace
}  // namespace borvik
