// Two computers of one owner and the real service, on each store: every kind
// of record edited on both, or deleted on one and edited on the other. The
// computer whose change came second is told exactly what its user changed
// (never a field the user left alone), a lost deletion is told as one, and
// "Apply again" changes those fields alone, on both computers.

#include "data/sync/service_devices.h"
#include "support/test_names.h"

#include "core/errors/app_exception.h"
#include "core/utils/clock.h"
#include "data/local/cash_dao.h"
#include "data/local/personal_dao.h"
#include "data/sync/lost_edits.h"
#include "data/sync/revived_parents.h"

#include <QMap>
#include <QTimeZone>

using namespace borvik;
using namespace borvik::testing;

namespace {

// The owner's shop on computers a and b, with the cash book's defaults and
// one customer, synced to both.
struct Shop {
    Device a;
    Device b;
    std::optional<CashDao> cashA, cashB;
    std::optional<PersonalDao> personalA, personalB;
    QString som;
    QString customer;

    explicit Shop(const QUrl& url) : a(url), b(url) {
        const QString phone = uniquePhone();
        a.signedIn(wait(a.auth->registerShop(QStringLiteral("Baraka"), QStringLiteral("Ali"), phone, kPassword)));
        b.signedIn(wait(b.auth->login(phone, kPassword)));
        cashA.emplace(a.db, a.session.shop.id, a.session.user.id);
        cashB.emplace(b.db, b.session.shop.id, b.session.user.id);
        personalA.emplace(a.db, a.session.shop.id);
        personalB.emplace(b.db, b.session.shop.id);
        wait(cashA->seedDefaults());
        som = cashA->defaultId(QStringLiteral("wallet/cash-uzs"));
        customer = wait(a.customers->create(QStringLiteral("Karim"), std::nullopt, std::nullopt, std::nullopt, false)).id;
    }
    CashDao& cash(Device& d) { return &d == &a ? *cashA : *cashB; }
    PersonalDao& personal(Device& d) { return &d == &a ? *personalA : *personalB; }
    void syncAll() {
        for (Device* d : {&a, &b, &a, &b}) EXPECT_EQ(d->sync().error, nullptr);
    }
    QList<LostEdit> notes(Device& d) {
        const NoteReader reader{d.session.shop.id, d.session.user.id, d.session.user.role == UserRole::owner};
        return wait(d.db.read([reader](Connection& c) { return borvik::LostEdits::read(c, reader); }));
    }
    // The row's columns as stored, but those every write moves and a debt's
    // remaining, which each device derives from its payments.
    QMap<QString, QString> row(Device& d, const QString& table, const QString& id) {
        return wait(d.db.read([table, id](Connection& c) {
            QMap<QString, QString> out;
            Statement s = c.prepare(QStringLiteral("SELECT * FROM \"%1\" WHERE id = ?1").arg(table));
            s.bind(1, id);
            if (!s.step()) return out;
            const QStringList columns = c.columnNames(table);
            for (const QString& column : columns) {
                if (column == QLatin1String("updated_at") || column == QLatin1String("version") ||
                    column == QLatin1String("is_synced") || column == QLatin1String("remaining")) {
                    continue;
                }
                out.insert(column, s.row().isNull(column) ? QStringLiteral("<none>") : s.row().text(column));
            }
            return out;
        }));
    }
};

using Edit = std::function<void(Shop&, Device&, const QString& id, int n)>;
using Erase = std::function<void(Shop&, Device&, const QString& id)>;

// A kind of record: how it is made (on a), two of its fields as its forms
// change them (value n of each), and how it is deleted, when it can be.
struct Kind {
    const char* name;
    const char* table;
    std::function<QString(Shop&)> make;
    const char* x;
    Edit setX;
    const char* y;  // none: the record has one field that can change
    Edit setY;
    Erase erase;  // none: the record is never deleted
};

const QDateTime kMorning(QDate(2026, 12, 15), QTime(9, 0), QTimeZone::utc());

const std::vector<Kind>& kinds() {
    static const std::vector<Kind> all = {
        {"expense", "cash_entries",
         [](Shop& s) {
             NewCashEntry e;
             e.accountId = s.som;
             e.amount = 5000000;
             e.direction = CashDirection::expense;
             e.note = QStringLiteral("Tovar");
             e.occurredAt = kMorning;
             return wait(s.cashA->createEntry(e)).id;
         },
         "amount",
         [](Shop& s, Device& d, const QString& id, int n) {
             CashEntry e = *wait(s.cash(d).findEntry(id));
             e.amount = 1000000 * (n + 1);
             wait(s.cash(d).updateEntry(e));
         },
         "note",
         [](Shop& s, Device& d, const QString& id, int n) {
             CashEntry e = *wait(s.cash(d).findEntry(id));
             e.note = QStringLiteral("Tovar %1").arg(n);
             wait(s.cash(d).updateEntry(e));
         },
         [](Shop& s, Device& d, const QString& id) { wait(s.cash(d).deleteEntry(id)); }},
        {"bill", "cash_scheduled",
         [](Shop& s) {
             NewScheduledPayment bill;
             bill.amount = 10000000;
             bill.title = QStringLiteral("Water");
             bill.dueDate = QDate(2026, 12, 24);
             return wait(s.cashA->createScheduled(bill)).id;
         },
         "amount",
         [](Shop& s, Device& d, const QString& id, int n) {
             ScheduledPayment bill = *wait(s.cash(d).findScheduled(id));
             bill.amount = 20000000 * n;
             wait(s.cash(d).updateScheduled(bill));
         },
         "title",
         [](Shop& s, Device& d, const QString& id, int n) {
             ScheduledPayment bill = *wait(s.cash(d).findScheduled(id));
             bill.title = QStringLiteral("Water %1").arg(n);
             wait(s.cash(d).updateScheduled(bill));
         },
         [](Shop& s, Device& d, const QString& id) { wait(s.cash(d).deleteScheduled(id)); }},
        {"borrowing", "borrowings",
         [](Shop& s) {
             NewBorrowing b;
             b.amount = 100000000;
             b.borrowedDate = QDate(2026, 12, 1);
             b.lenderName = QStringLiteral("Aziz");
             return wait(s.personalA->createBorrowing(b)).id;
         },
         "amount",
         [](Shop& s, Device& d, const QString& id, int n) {
             const Borrowing before = *wait(s.personal(d).findBorrowing(id));
             Borrowing edited = before;
             edited.amount = 200000000 * n;
             wait(s.personal(d).updateBorrowing(edited, before));
         },
         "lender_name",
         [](Shop& s, Device& d, const QString& id, int n) {
             const Borrowing before = *wait(s.personal(d).findBorrowing(id));
             Borrowing edited = before;
             edited.lenderName = QStringLiteral("Aziz %1").arg(n);
             wait(s.personal(d).updateBorrowing(edited, before));
         },
         [](Shop& s, Device& d, const QString& id) { wait(s.personal(d).deleteBorrowing(id)); }},
        {"personal item", "personal_items",
         [](Shop& s) {
             NewPersonalItem item;
             item.title = QStringLiteral("Trip");
             item.kind = PersonalKind::plan;
             return wait(s.personalA->createItem(item)).id;
         },
         "title",
         [](Shop& s, Device& d, const QString& id, int n) {
             PersonalDao& dao = s.personal(d);
             const PersonalItem before = *wait(d.db.read([&dao, id](Connection& c) { return dao.findItem(c, id); }));
             PersonalItem edited = before;
             edited.title = QStringLiteral("Trip %1").arg(n);
             wait(dao.updateItem(edited, before));
         },
         "note",
         [](Shop& s, Device& d, const QString& id, int n) {
             PersonalDao& dao = s.personal(d);
             const PersonalItem before = *wait(d.db.read([&dao, id](Connection& c) { return dao.findItem(c, id); }));
             PersonalItem edited = before;
             edited.note = QStringLiteral("by train %1").arg(n);
             wait(dao.updateItem(edited, before));
         },
         [](Shop& s, Device& d, const QString& id) { wait(s.personal(d).deleteItem(id)); }},
        {"customer", "customers", [](Shop& s) { return s.customer; }, "full_name",
         [](Shop&, Device& d, const QString& id, int n) {
             Customer c = *wait(d.customers->findById(id));
             c.fullName = QStringLiteral("Karim %1").arg(n);
             wait(d.customers->update(c));
         },
         "phone",
         [](Shop&, Device& d, const QString& id, int) {
             Customer c = *wait(d.customers->findById(id));
             c.phone = uniquePhone();
             wait(d.customers->update(c));
         },
         nullptr},
        {"debt", "debts",
         [](Shop& s) {
             DebtRepository::NewDebt debt;
             debt.customerId = s.customer;
             debt.amount = 500000;
             debt.debtDate = QDate(2026, 11, 1);
             debt.description = QStringLiteral("rice");
             return wait(s.a.debts->create(debt)).id;
         },
         "amount",
         [](Shop&, Device& d, const QString& id, int n) {
             DebtRepository::DebtChanges change;
             change.amount = 700000 * n;
             wait(d.debts->update(id, change));
         },
         "description",
         [](Shop&, Device& d, const QString& id, int n) {
             DebtRepository::DebtChanges change;
             change.description = QStringLiteral("rice %1").arg(n);
             wait(d.debts->update(id, change));
         },
         nullptr},
        {"instalment", "debt_installments",
         [](Shop& s) {
             DebtRepository::NewDebt debt;
             debt.customerId = s.customer;
             debt.amount = 600000;
             debt.debtDate = QDate(2026, 11, 1);
             debt.installments = {{QDate(2026, 12, 1), 300000}, {QDate(2027, 1, 1), 300000}};
             const QString id = wait(s.a.debts->create(debt)).id;
             return s.a.text(QStringLiteral("SELECT id FROM debt_installments WHERE debt_id = ?1 ORDER BY due_date"),
                             {id});
         },
         "due_date",
         [](Shop&, Device& d, const QString& id, int n) {
             wait(d.debts->moveInstallment(id, QDate(2026, 12, 10 + n)));
         },
         nullptr, nullptr, nullptr},
    };
    return all;
}

enum class Play { differentFields, sameField, deleteVsEdit, editVsDelete };

QSet<QString> fieldsOf(const QList<LostEdit>& notes) {
    QSet<QString> out;
    for (const LostEdit& note : notes) {
        for (const LostValue& v : note.values) out.insert(v.field);
    }
    return out;
}

class LostEditKinds : public ::testing::TestWithParam<ServiceStore> {};

// Each kind of record on each store is a test of its own, with a service of
// its own: all of them in one test took longer on a busy machine than one
// test may.
struct KindRow {
    ServiceStore store;
    size_t index;
    std::string name;
};

std::vector<KindRow> kindRows() {
    std::vector<KindRow> rows;
    for (const ServiceStore store : serviceStores()) {
        for (size_t i = 0; i < kinds().size(); ++i) {
            rows.push_back({store, i, std::string(store == ServiceStore::sqlite ? "SQLite " : "PostgreSQL ") + kinds()[i].name});
        }
    }
    return rows;
}

class LostEditsOfEachKind : public ::testing::TestWithParam<KindRow> {};

TEST_P(LostEditsOfEachKind, theNoteHoldsTheAuthorsFieldsAndApplyingItAgainChangesThoseAlone) {
    RealService service(GetParam().store);
    const Kind& kind = kinds()[GetParam().index];
    const struct {
        const char* name;
        Play play;
    } plays[] = {{"different fields", Play::differentFields},
                 {"same field", Play::sameField},
                 {"delete vs edit", Play::deleteVsEdit},
                 {"edit vs delete", Play::editVsDelete}};
    for (const auto& play : plays) {
        if (play.play == Play::differentFields && !kind.setY) continue;
        if ((play.play == Play::deleteVsEdit || play.play == Play::editVsDelete) && !kind.erase) continue;
        SCOPED_TRACE(std::string(kind.name) + ", " + play.name);
        Shop shop(service.url());
        const QString table = QString::fromLatin1(kind.table);
        const QString id = kind.make(shop);
        shop.syncAll();
        ASSERT_FALSE(shop.row(shop.b, table, id).isEmpty());

        // a's change reaches the service first; b's was made from the row before it.
        if (play.play == Play::editVsDelete) kind.erase(shop, shop.a, id);
        else kind.setX(shop, shop.a, id, 1);
        ASSERT_EQ(shop.a.sync().applied, 1);
        QString changed;  // the field b's user changed
        if (play.play == Play::differentFields) {
            kind.setY(shop, shop.b, id, 2);
            changed = QString::fromLatin1(kind.y);
        } else if (play.play == Play::deleteVsEdit) {
            kind.erase(shop, shop.b, id);
            changed = LostEdit::kDeleted;
        } else {
            kind.setX(shop, shop.b, id, 2);
            changed = QString::fromLatin1(kind.x);
        }
        const QMap<QString, QString> written = shop.row(shop.b, table, id);
        EXPECT_EQ(shop.b.sync().conflicts, 1);

        // Told exactly what b's user did; a, whose change stayed, is told nothing.
        const QList<LostEdit> notes = shop.notes(shop.b);
        ASSERT_EQ(notes.size(), 1);
        // A part of a schedule changes with its debt: told as the debt's schedule.
        const bool part = table == QLatin1String("debt_installments");
        EXPECT_EQ(fieldsOf(notes), QSet<QString>{part ? QStringLiteral("installments") : changed});
        EXPECT_EQ(notes.front().isDeletion(), play.play == Play::deleteVsEdit);
        // An edit whose record the other computer deleted has nothing kept to show.
        EXPECT_EQ(notes.front().lostToDeletion(), play.play == Play::editVsDelete);
        EXPECT_TRUE(shop.notes(shop.a).isEmpty());
        shop.syncAll();
        const QMap<QString, QString> kept = shop.row(shop.a, table, id);
        EXPECT_EQ(shop.row(shop.b, table, id), kept);

        // Applied again: b's own value, on both, and nothing else moves.
        std::optional<ErrorMessage> failure;
        try {
            wait(borvik::LostEdits(shop.b.db).reapply(notes.front().id, shop.b.session.shop.id,
                                                      shop.b.session.user.id));
        } catch (const AppException& e) {
            failure = e.messageKey();
        }
        shop.syncAll();
        QMap<QString, QString> expected = kept;
        if (play.play == Play::editVsDelete) {
            // Deleted there: the value has nowhere to go, and the note stays to say so.
            EXPECT_EQ(failure, ErrorMessage::recordNotFound);
            EXPECT_EQ(shop.notes(shop.b).size(), 1);
        } else {
            EXPECT_EQ(failure, std::nullopt);
            EXPECT_TRUE(shop.notes(shop.b).isEmpty());
            if (play.play == Play::deleteVsEdit) {
                EXPECT_NE(shop.row(shop.a, table, id).value(QStringLiteral("deleted_at")), QStringLiteral("<none>"));
                expected[QStringLiteral("deleted_at")] = shop.row(shop.a, table, id).value(QStringLiteral("deleted_at"));
            } else {
                expected[changed] = written.value(changed);
            }
        }
        for (Device* d : {&shop.a, &shop.b}) {
            SCOPED_TRACE(d == &shop.a ? "a" : "b");
            EXPECT_EQ(shop.row(*d, table, id), expected);
            EXPECT_TRUE(shop.notes(shop.a).isEmpty());
            EXPECT_EQ(d->text(QStringLiteral("SELECT COUNT(*) FROM sync_queue")), QStringLiteral("0"));
        }
    }
}

// A bill paid on one computer while the other raised its amount. The payer,
// second, is told of the payment alone and pays again with the raised
// amount kept; the one that raised it second is refused: a paid bill is
// history.
TEST_P(LostEditKinds, aBillPaidOnOneComputerAndRaisedOnTheOther) {
    RealService service(GetParam());
    for (const bool payerSecond : {true, false}) {
        SCOPED_TRACE(payerSecond ? "paid second" : "raised second");
        Shop shop(service.url());
        NewScheduledPayment input;
        input.amount = 10000000;
        input.title = QStringLiteral("Water");
        input.dueDate = QDate(2026, 12, 24);
        const QString bill = wait(shop.cashA->createScheduled(input)).id;
        shop.syncAll();
        const auto pay = [&] {
            const ScheduledPayment stored = *wait(shop.cashA->findScheduled(bill));
            return wait(shop.cashA->markScheduledPaid(stored, shop.som, std::nullopt)).id;
        };
        const auto raise = [&] {
            ScheduledPayment stored = *wait(shop.cashB->findScheduled(bill));
            stored.amount = 12000000;
            wait(shop.cashB->updateScheduled(stored));
        };
        QString paidBy;
        if (payerSecond) {
            raise();
            shop.b.sync();
            paidBy = pay();
            EXPECT_EQ(shop.a.sync().conflicts, 1);
        } else {
            paidBy = pay();
            shop.a.sync();
            raise();
            EXPECT_EQ(shop.b.sync().conflicts, 1);
        }
        Device& loser = payerSecond ? shop.a : shop.b;
        const QList<LostEdit> notes = shop.notes(loser);
        ASSERT_EQ(notes.size(), 1);
        EXPECT_EQ(fieldsOf(notes), QSet<QString>{QLatin1String(payerSecond ? "paid_entry_id" : "amount")});
        EXPECT_TRUE(shop.notes(payerSecond ? shop.b : shop.a).isEmpty());
        shop.syncAll();
        std::optional<ErrorMessage> failure;
        try {
            wait(borvik::LostEdits(loser.db).reapply(notes.front().id, loser.session.shop.id, loser.session.user.id));
        } catch (const AppException& e) {
            failure = e.messageKey();
        }
        EXPECT_EQ(failure, payerSecond ? std::nullopt : std::optional(ErrorMessage::validation));
        EXPECT_EQ(shop.notes(loser).size(), payerSecond ? 0 : 1);
        shop.syncAll();
        for (Device* d : {&shop.a, &shop.b}) {
            SCOPED_TRACE(d == &shop.a ? "a" : "b");
            EXPECT_EQ(d->text(QStringLiteral("SELECT amount || ' ' || ifnull(paid_entry_id, 'unpaid') FROM cash_scheduled "
                                             "WHERE id = ?1"),
                              {bill}),
                      QStringLiteral("%1 %2").arg(payerSecond ? 12000000 : 10000000).arg(paidBy));
            EXPECT_EQ(d->text(QStringLiteral("SELECT deleted_at IS NULL FROM cash_entries WHERE id = ?1"), {paidBy}),
                      QStringLiteral("1"));
        }
    }
}

// An expense's moment applied again keeps its kind: a time, not the text
// the wire carries it in.
TEST_P(LostEditKinds, aMomentAppliedAgainStaysATime) {
    RealService service(GetParam());
    Shop shop(service.url());
    NewCashEntry e;
    e.accountId = shop.som;
    e.amount = 5000000;
    e.note = QStringLiteral("Tovar");
    e.occurredAt = kMorning;
    const QString id = wait(shop.cashA->createEntry(e)).id;
    shop.syncAll();
    CashEntry onA = *wait(shop.cashA->findEntry(id));
    onA.occurredAt = kMorning.addSecs(3600);
    wait(shop.cashA->updateEntry(onA));
    shop.a.sync();
    CashEntry onB = *wait(shop.cashB->findEntry(id));
    onB.occurredAt = kMorning.addSecs(7200);
    wait(shop.cashB->updateEntry(onB));
    EXPECT_EQ(shop.b.sync().conflicts, 1);
    const QList<LostEdit> notes = shop.notes(shop.b);
    ASSERT_EQ(notes.size(), 1);
    wait(borvik::LostEdits(shop.b.db).reapply(notes.front().id, shop.b.session.shop.id, shop.b.session.user.id));
    shop.syncAll();
    for (Device* d : {&shop.a, &shop.b}) {
        EXPECT_EQ(d->text(QStringLiteral("SELECT typeof(occurred_at) || ' ' || occurred_at FROM cash_entries WHERE id = ?1"),
                          {id}),
                  QStringLiteral("integer %1").arg(kMorning.addSecs(7200).toSecsSinceEpoch()));
    }
}

// b's note says "yours 2, kept 1"; a then sets 3 and syncs, and b's screen
// follows. "Apply again" pressed on what b saw before writes nothing over
// a's 3: the note shows 3 and asks again, and applied on that, b's value
// goes to both computers.
TEST_P(LostEditKinds, applyAgainAfterALaterChangeOnTheOtherComputerAsksAgain) {
    RealService service(GetParam());
    for (const Kind& kind : kinds()) {
        const QString table = QString::fromLatin1(kind.table);
        if (table != QLatin1String("debts") && table != QLatin1String("personal_items")) continue;
        SCOPED_TRACE(kind.name);
        Shop shop(service.url());
        const QString id = kind.make(shop);
        shop.syncAll();
        const QString field = QString::fromLatin1(kind.x);
        kind.setX(shop, shop.a, id, 1);
        ASSERT_EQ(shop.a.sync().applied, 1);
        kind.setX(shop, shop.b, id, 2);
        const QString mine = shop.row(shop.b, table, id).value(field);
        EXPECT_EQ(shop.b.sync().conflicts, 1);
        const QList<LostEdit> seen = shop.notes(shop.b);
        ASSERT_EQ(seen.size(), 1);

        kind.setX(shop, shop.a, id, 3);
        const QString later = shop.row(shop.a, table, id).value(field);
        shop.syncAll();
        ASSERT_EQ(shop.row(shop.b, table, id).value(field), later);
        std::optional<ErrorMessage> failure;
        try {
            wait(borvik::LostEdits(shop.b.db).reapply(seen.front().id, shop.b.session.shop.id, shop.b.session.user.id,
                                                      true, seen.front().values));
        } catch (const AppException& e) {
            failure = e.messageKey();
        }
        EXPECT_EQ(failure, ErrorMessage::validation);
        shop.syncAll();
        for (Device* d : {&shop.a, &shop.b}) EXPECT_EQ(shop.row(*d, table, id).value(field), later);
        EXPECT_TRUE(shop.notes(shop.a).isEmpty());

        const QList<LostEdit> now = shop.notes(shop.b);
        ASSERT_EQ(now.size(), 1);
        wait(borvik::LostEdits(shop.b.db).reapply(now.front().id, shop.b.session.shop.id, shop.b.session.user.id,
                                                  true, now.front().values));
        shop.syncAll();
        for (Device* d : {&shop.a, &shop.b}) EXPECT_EQ(shop.row(*d, table, id).value(field), mine);
        EXPECT_TRUE(shop.notes(shop.b).isEmpty());
    }
}

// b deleted a borrowing that a changed first; b deletes it again, as its
// own delete does. A repayment a then records of it brings it back, as
// money that moved, and b, where it was deleted, is told so.
TEST_P(LostEditKinds, aBorrowingDeletedAgainIsNotRevivedUntold) {
    RealService service(GetParam());
    Shop shop(service.url());
    NewBorrowing input;
    input.amount = 20000000;
    input.borrowedDate = QDate(2026, 12, 1);
    input.lenderName = QStringLiteral("Bobur");
    const QString id = wait(shop.personalA->createBorrowing(input)).id;
    shop.syncAll();
    const Borrowing before = *wait(shop.personalA->findBorrowing(id));
    Borrowing renamed = before;
    renamed.lenderName = QStringLiteral("Bobur aka");
    wait(shop.personalA->updateBorrowing(renamed, before));
    ASSERT_EQ(shop.a.sync().applied, 1);
    wait(shop.personalB->deleteBorrowing(id));
    EXPECT_EQ(shop.b.sync().conflicts, 1);
    const QList<LostEdit> notes = shop.notes(shop.b);
    ASSERT_EQ(notes.size(), 1);
    ASSERT_TRUE(notes.front().isDeletion());
    wait(borvik::LostEdits(shop.b.db).reapply(notes.front().id, shop.b.session.shop.id, shop.b.session.user.id));
    EXPECT_TRUE(shop.notes(shop.b).isEmpty());

    // a has not heard of it: it records a repayment, and each syncs.
    wait(shop.personalA->addRepayment(5000000, id, QDate(2026, 12, 10)));
    // Each may bring it back before it hears of the other doing so.
    shop.syncAll();
    shop.syncAll();
    for (Device* d : {&shop.a, &shop.b}) {
        SCOPED_TRACE(d == &shop.a ? "a" : "b");
        EXPECT_EQ(shop.row(*d, QStringLiteral("borrowings"), id).value(QStringLiteral("deleted_at")),
                  QStringLiteral("<none>"));
        EXPECT_EQ(d->text(QStringLiteral("SELECT count(*) FROM sync_queue")), QStringLiteral("0"));
    }
    const QList<RevivedBorrowing> told = wait(shop.b.db.read([&](Connection& c) {
        return BorrowingRevival::notices(c, shop.b.session.shop.id, QString());
    }));
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told.front().borrowingId, id);
    EXPECT_EQ(told.front().amount, 5000000);
}

INSTANTIATE_TEST_SUITE_P(On, LostEditKinds, ::testing::ValuesIn(serviceStores()), serviceStoreName);
INSTANTIATE_TEST_SUITE_P(On, LostEditsOfEachKind, ::testing::ValuesIn(kindRows()),
                         rowNamedBy([](const KindRow& row) { return row.name; }));

}  // namespace
