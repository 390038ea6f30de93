/*
 * Checks the short way of placing a new payment against the full recompute of a customer's
 * allocations. A writer asks allocationsCurrent whether the customer is marked, inserts the
 * payment, and passes that answer to allocateNewPayment; the tests then compare the stored rows
 * with what recomputeAllocations would leave. Fixed cases cover the writes that take a mark away
 * and the orderings that are hard to place, and a random mix of writes covers their combinations.
 * The last tests prepare the allocation statements and reopen a database whose marks, triggers or
 * index were changed.
 */
#include "../ledger_test_support.h"

#include "core/errors/app_exception.h"
#include "core/utils/app_date.h"
#include "data/local/schema.h"

#include <QTemporaryDir>

#include <functional>
#include <random>

namespace borvik {
namespace {

using testing::await;

// Thrown to make a transaction roll back. Having a type of its own, it can be caught without
// hiding a real failure of the code inside the transaction.
struct RolledBack : std::exception {};

// A new payment is spread with only the payments after it while the
// customer's allocations are marked as the full spread's result. The full
// recompute stays the judge: a marked customer's rows, and any customer's
// rows after a local write, are exactly what a recompute would leave.
class NewPaymentPlacement : public testing::LedgerFixture {
protected:
    // Binds the values, so nulls and fractional numbers reach the table with their own type
    // instead of being written into the SQL text.
    void execWith(const QString& sql, const SqlParams& params) {
        run([&](Connection& c) { c.execute(sql, params); });
    }

    // The customer's live allocation rows (through its payments, duplicates
    // kept) and its debts' remaining and status.
    static QStringList stateOf(Connection& c, const QString& customer) {
        // Both queries have a fixed order, so two lists can be compared directly. The join leaves
        // out a share whose payment is not stored.
        QStringList out;
        c.forEachRow(QStringLiteral("SELECT a.payment_id, a.debt_id, a.amount FROM payment_allocations a "
                                    "JOIN payments p ON p.id = a.payment_id "
                                    "WHERE p.customer_id = ?1 AND a.deleted_at IS NULL ORDER BY 1, 2, 3"),
                     {customer}, [&](const RowView& r) {
                         out << QStringLiteral("%1>%2=%3").arg(r.text(0), r.text(1)).arg(r.integer(2));
                     });
        // Deleted and cancelled debts are listed too, so a recompute that changed one of them
        // would show.
        c.forEachRow(QStringLiteral("SELECT id, remaining, status FROM debts WHERE customer_id = ?1 ORDER BY id"),
                     {customer}, [&](const RowView& r) {
                         out << QStringLiteral("%1:%2:%3").arg(r.text(0)).arg(r.integer(1)).arg(r.text(2));
                     });
        return out;
    }

    // The customer's state as stored, and as the full recompute makes it
    // (in a transaction that is then rolled back).
    std::pair<QStringList, QStringList> storedAndFull(const QString& customer) {
        // The pair is filled by reference before the throw, so it survives the rollback, while the
        // rows and the mark return to what they were. Another exception is not caught here and
        // fails the test.
        std::pair<QStringList, QStringList> out;
        try {
            await(m_db.transaction([&](Connection& c) {
                out.first = stateOf(c, customer);
                m_dao->recomputeAllocations(c, customer);
                out.second = stateOf(c, customer);
                throw RolledBack();
            }));
        } catch (const RolledBack&) {
        }
        return out;
    }

    bool marked(const QString& customer) {
        return run([&](Connection& c) { return m_dao->allocationsCurrent(c, customer); });
    }

    // Unlike the recompute in storedAndFull this one is committed, and it leaves an ordinary
    // customer marked.
    void recompute(const QString& customer) {
        await(m_db.transaction([&](Connection& c) { m_dao->recomputeAllocations(c, customer); }));
    }

    std::optional<QString> customerOf(const QString& table, const QString& id) {
        // A table name cannot be bound as a parameter, so it is put into the text. An empty result
        // stands for no such row. Callers ask before their write, since the write may move or
        // remove the row.
        const QString found = text(QStringLiteral("SELECT customer_id FROM \"%1\" WHERE id = ?1").arg(table), {id});
        return found.isEmpty() ? std::nullopt : std::optional<QString>(found);
    }

    // A customer with two debts and a payment on the first, and another
    // customer with one of each; both marked.
    struct Small {
        QString customer, debt, payment, allocation, other;
        // %1 customer, %2 its first debt, %3 its payment, %4 that
        // payment's allocation row, %5 the other customer.
        QString fill(const char* sql) const {
            QString out = QString::fromLatin1(sql);
            const QString* values[] = {&customer, &debt, &payment, &allocation, &other};
            // Replaces by number because a statement may use some of the markers and not others.
            // Chained arg calls fill the lowest marker left, so a statement with '%2' alone would
            // get the customer's id in the debt's place. "%%1" with 2 filled in gives the text
            // "%2".
            for (int i = 0; i < 5; ++i) out.replace(QStringLiteral("%%1").arg(i + 1), *values[i]);
            return out;
        }
    };
    Small markedPair() {
        Small s;
        s.customer = addCustomer().id;
        s.other = addCustomer(QStringLiteral("Vali")).id;
        s.debt = addDebt(s.customer, 100, QDate(2024, 3, 1)).id;
        addDebt(s.customer, 100, QDate(2024, 3, 2));
        // The 50 fits into the first debt of 100, so the payment has a single allocation row for
        // the next query to find, and the second debt stays untouched.
        s.payment = pay(s.customer, 50, QDate(2024, 3, 3)).payment.id;
        s.allocation = text(QStringLiteral("SELECT id FROM payment_allocations WHERE payment_id = ?1"), {s.payment});
        addDebt(s.other, 100, QDate(2024, 3, 1));
        pay(s.other, 10, QDate(2024, 3, 3));
        return s;
    }
};

TEST_F(NewPaymentPlacement, eachWriteTheSpreadDependsOnTakesTheMarkAway) {
    struct Case {
        const char* what;
        const char* sql;
        // True where the row ends up with the other customer, whose spread then changes as well.
        bool otherToo;
    };
    // The replace cases differ from a plain update or delete: SQLite runs delete triggers for a
    // row displaced by REPLACE only when recursive_triggers is on, yet the former owner must lose
    // the mark as well as the new one. In the case pulled over the stored row, the insert turns
    // into an update of remaining.
    const Case unmarking[] = {
        {"debt amount", "UPDATE debts SET amount = 90 WHERE id = '%2'", false},
        {"debt remaining", "UPDATE debts SET remaining = 1 WHERE id = '%2'", false},
        {"debt status", "UPDATE debts SET status = 'cancelled' WHERE id = '%2'", false},
        {"debt day", "UPDATE debts SET debt_date = '2024-01-01' WHERE id = '%2'", false},
        {"debt creation", "UPDATE debts SET created_at = 5 WHERE id = '%2'", false},
        {"debt deletion", "UPDATE debts SET deleted_at = 5 WHERE id = '%2'", false},
        {"debt shop", "UPDATE debts SET shop_id = 'shop-2' WHERE id = '%2'", false},
        {"debt moved", "UPDATE debts SET customer_id = '%5' WHERE id = '%2'", true},
        {"debt removed", "DELETE FROM debts WHERE id = '%2'", false},
        {"debt added",
         "INSERT INTO debts (id, shop_id, created_at, updated_at, customer_id, amount, remaining, debt_date) "
         "VALUES ('d-new', 'shop-1', 1, 1, '%1', 5, 5, '2024-01-01')",
         false},
        {"debt replaced by another customer's",
         "INSERT OR REPLACE INTO debts (id, shop_id, created_at, updated_at, customer_id, amount, remaining, "
         "debt_date) VALUES ('%2', 'shop-1', 1, 1, '%5', 5, 5, '2024-01-01')",
         true},
        {"debt pulled over the stored one",
         "INSERT INTO debts (id, shop_id, created_at, updated_at, customer_id, amount, remaining, debt_date) "
         "VALUES ('%2', 'shop-1', 1, 1, '%1', 100, 100, '2024-03-01') "
         "ON CONFLICT (id) DO UPDATE SET remaining = excluded.remaining",
         false},
        {"payment amount", "UPDATE payments SET amount = 60 WHERE id = '%3'", false},
        {"payment day", "UPDATE payments SET payment_date = '2024-01-01' WHERE id = '%3'", false},
        {"payment creation", "UPDATE payments SET created_at = 5 WHERE id = '%3'", false},
        {"payment deletion", "UPDATE payments SET deleted_at = 5 WHERE id = '%3'", false},
        {"payment moved", "UPDATE payments SET customer_id = '%5' WHERE id = '%3'", true},
        {"payment removed", "DELETE FROM payments WHERE id = '%3'", false},
        {"payment added",
         "INSERT INTO payments (id, shop_id, created_at, updated_at, customer_id, amount, payment_date) "
         "VALUES ('p-new', 'shop-1', 1, 1, '%1', 5, '2024-01-01')",
         false},
        {"payment replaced by another customer's",
         "REPLACE INTO payments (id, shop_id, created_at, updated_at, customer_id, amount, payment_date) "
         "VALUES ('%3', 'shop-1', 1, 1, '%5', 5, '2024-01-01')",
         true},
        {"allocation amount", "UPDATE payment_allocations SET amount = 1 WHERE id = '%4'", false},
        {"allocation deleted", "UPDATE payment_allocations SET deleted_at = 5 WHERE id = '%4'", false},
        {"allocation removed", "DELETE FROM payment_allocations WHERE id = '%4'", false},
        {"duplicate allocation pulled",
         "INSERT INTO payment_allocations (id, shop_id, created_at, updated_at, payment_id, debt_id, amount) "
         "VALUES ('a-new', 'shop-1', 1, 1, '%3', '%2', 50)",
         false},
    };
    for (const Case& k : unmarking) {
        SCOPED_TRACE(k.what);
        // A fresh pair for each statement, since the one before has taken marks away.
        const Small s = markedPair();
        // Without this, a customer who was not marked to begin with would pass the checks below.
        ASSERT_TRUE(marked(s.customer));
        ASSERT_TRUE(marked(s.other));
        exec(s.fill(k.sql));
        EXPECT_FALSE(marked(s.customer));
        // The other customer must keep the mark unless the write touched it; clearing the whole
        // marks table on each write would fail here.
        EXPECT_EQ(marked(s.other), !k.otherToo);
    }

    // What the spread never reads leaves the mark, so that the sync's
    // bookkeeping does not send the next payment through a full recompute.
    const char* keeping[] = {
        "UPDATE debts SET description = 'flour', is_synced = 1, version = 3 WHERE id = '%2'",
        "UPDATE payments SET note = 'cash', is_synced = 1 WHERE id = '%3'",
    };
    for (const char* sql : keeping) {
        SCOPED_TRACE(sql);
        const Small s = markedPair();
        exec(s.fill(sql));
        EXPECT_TRUE(marked(s.customer));
    }
}

TEST_F(NewPaymentPlacement, aMarkedCustomersNewPaymentIsSpreadFromTheStoredRows) {
    const Customer c = addCustomer();
    const Debt a = addDebt(c.id, 100, QDate(2024, 3, 1));
    const Debt b = addDebt(c.id, 100, QDate(2024, 3, 2));
    // Goes wholly to A and leaves 50 there; B keeps its 100.
    const PaymentResult later = pay(c.id, 50, QDate(2024, 3, 5));
    // A mark set by hand over rows that are not the full spread's: only a
    // spread that starts from the stored remaining (10 on A, where the rows
    // give 50) and gives back the later payment's share (50 on A) ends so.
    exec(QStringLiteral("UPDATE debts SET remaining = 10 WHERE id = '%1'").arg(a.id));
    // Comes after the update, which itself takes the mark away.
    exec(QStringLiteral("INSERT INTO allocation_marks (customer_id, shop_id) VALUES ('%1', 'shop-1')").arg(c.id));
    // Giving the later payment's 50 back to the stored 10 makes 60 on A. This payment takes 30 of
    // it, the later one gets the other 30 and its last 20 go to B, which ends at 80. A full
    // recompute would instead put 30 and 50 on A, leave 20 there and keep B at 100.
    const PaymentResult earlier = pay(c.id, 30, QDate(2024, 3, 4));
    const QString p = earlier.payment.id, q = later.payment.id;
    QStringList expected{QStringLiteral("%1>%2=30").arg(p, a.id), QStringLiteral("%1>%2=30").arg(q, a.id),
                         QStringLiteral("%1>%2=20").arg(q, b.id)};
    // The ids are generated, so their order is not known when the list is written.
    expected.sort();
    EXPECT_EQ(liveAllocations(), expected);
    EXPECT_EQ(debtRow(a.id).status, QStringLiteral("closed"));
    EXPECT_EQ(debtRow(b.id).remaining, 80);
    // Placing a payment the short way keeps the customer marked, so the next payment can go the
    // same way.
    EXPECT_TRUE(marked(c.id));
}

TEST_F(NewPaymentPlacement, paymentsNotLastRowsSqlCannotOrderAndDoubtfulMarksGetTheFullSpread) {
    // The customer has debts of 1 and 5 March and a payment of 10 March;
    // setup runs after it (%1 the customer), then a new
    // payment is written as the repository writes it: the mark read first,
    // the row inserted, then placed.
    struct Case {
        // Shown in the trace when a case fails.
        const char* what;
        const char* setup;
        // Also decides the order among payments of the same day and second.
        const char* id;
        const char* day;
        qint64 secondsAfter;  // the new payment's creation, after the first's
        // The setup's writes take the mark away; the recompute makes the spread anew, so that the
        // rows themselves, and not just a missing mark, are what the placement has to deal with.
        // The last two cases leave it out because a recompute would repair what they set up.
        bool recomputeAfterSetup;
    };
    // The odd debts have one order as stored text or numbers and another as values. '2024-02-31'
    // sorts before 1 March as text, but counted on from the start of February it is 2 March.
    // '2024-3-4' sorts after '2024-03-05' as text, though it is the earlier day. 1000.2 and 1000.7
    // put d-b first, but as whole seconds they tie and the id puts d-a first. A four-byte UTF-8 id
    // sorts after a three-byte one, yet its UTF-16 surrogates sort before the other's unit.
    const Case cases[] = {
        {"an ordinary latest payment", "", "p-new", "2024-03-11", 1, false},
        {"back-dated", "", "p-new", "2024-03-02", 1, false},
        {"same day, earlier second", "", "p-new", "2024-03-10", -1, false},
        {"same day and second, smaller id", "", "0", "2024-03-10", 0, false},
        {"same day and second, larger id", "", "z", "2024-03-10", 0, false},
        {"a later payment pulled and spread",
         "INSERT INTO payments (id, shop_id, created_at, updated_at, customer_id, amount, payment_date) "
         "VALUES ('p-late', 'shop-1', 1, 1, '%1', 70, '2024-04-01')",
         "p-new", "2024-03-11", 1, true},
        {"a debt day that parses but sorts otherwise as text",
         "INSERT INTO debts (id, shop_id, created_at, updated_at, customer_id, amount, remaining, debt_date) "
         "VALUES ('d-odd', 'shop-1', 1, 1, '%1', 70, 70, '2024-02-31')",
         "p-new", "2024-03-11", 1, true},
        {"a debt day without leading zeros",
         "INSERT INTO debts (id, shop_id, created_at, updated_at, customer_id, amount, remaining, debt_date) "
         "VALUES ('d-odd', 'shop-1', 1, 1, '%1', 70, 70, '2024-3-4')",
         "p-new", "2024-03-11", 1, true},
        {"debts created at fractions of one second",
         "INSERT INTO debts (id, shop_id, created_at, updated_at, customer_id, amount, remaining, debt_date) "
         "VALUES ('d-b', 'shop-1', 1000.2, 1, '%1', 100, 100, '2024-03-01'), "
         "('d-a', 'shop-1', 1000.7, 1, '%1', 100, 100, '2024-03-01')",
         "p-new", "2024-03-11", 1, true},
        {"debt ids that order otherwise as UTF-8 and UTF-16",
         "INSERT INTO debts (id, shop_id, created_at, updated_at, customer_id, amount, remaining, debt_date) "
         "VALUES ('\xF0\x9F\x98\x80', 'shop-1', 1, 1, '%1', 100, 100, '2024-03-01'), "
         "('\xEF\xBD\x81', 'shop-1', 1, 1, '%1', 100, 100, '2024-03-01')",
         "p-new", "2024-03-11", 1, true},
        // Pulled before its payment, the share unmarked no one.
        {"a pulled share already naming the new payment",
         "INSERT INTO payment_allocations (id, shop_id, created_at, updated_at, payment_id, debt_id, amount) "
         "VALUES ('a-early', 'shop-1', 1, 1, 'p-new', 'elsewhere', 10)",
         "p-new", "2024-03-11", 1, false},
        {"a mark made for another shop",
         "UPDATE debts SET remaining = 3 WHERE customer_id = '%1';"
         "INSERT INTO allocation_marks VALUES ('%1', 'shop-2')",
         "p-new", "2024-03-11", 1, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const Customer c = addCustomer();
        addDebt(c.id, 100, QDate(2024, 3, 1));
        addDebt(c.id, 100, QDate(2024, 3, 5));
        // Leaves 40 on the first debt. An ordinary latest payment of 80 then puts 40 on each debt.
        // Back-dated to 2 March it comes first instead: it puts its 80 on the first debt, and this
        // payment is split 20 and 40. The debts end the same either way, so it takes the
        // comparison of the shares to tell the two apart.
        const PaymentResult first = pay(c.id, 60, QDate(2024, 3, 10));
        // Read as UTF-8 because one setup has ids outside Latin-1. An empty setup is skipped.
        if (*k.setup) exec(QString::fromUtf8(k.setup).replace(QLatin1String("%1"), c.id));
        if (k.recomputeAfterSetup) recompute(c.id);
        await(m_db.transaction([&](Connection& conn) {
            // Has to come before the insert: a payment added to a marked customer takes the mark
            // away, so asking afterwards would give false and send each case through the full
            // recompute.
            const bool current = m_dao->allocationsCurrent(conn, c.id);
            conn.execute(QStringLiteral("INSERT INTO payments (id, shop_id, created_at, updated_at, customer_id, "
                                        "amount, payment_date) VALUES (?1, 'shop-1', ?2, ?2, ?3, 80, ?4)"),
                         {QString::fromLatin1(k.id), first.payment.createdAt.toSecsSinceEpoch() + k.secondsAfter, c.id,
                          QString::fromLatin1(k.day)});
            // Runs in the transaction that inserted the row, so the payment and its shares are
            // committed together.
            m_dao->allocateNewPayment(conn, c.id, QString::fromLatin1(k.id), current);
        }));
        // Compares the shares as well as the debts, against a recompute made from the same rows.
        const auto [stored, full] = storedAndFull(c.id);
        EXPECT_EQ(stored, full);
        // The next case uses fixed ids such as 'p-new' and 'd-odd' again, and they would clash
        // with the rows of this one.
        exec(QStringLiteral("DELETE FROM payment_allocations; DELETE FROM payments; DELETE FROM debts"));
    }
}

TEST_F(NewPaymentPlacement, aNewPaymentBeforeSameSecondPaymentsEndsAsTheFullSpread) {
    // Debts of 100 on 1 and 5 March; payments "a" and "z" made in one
    // second of 10 March, and then "m" of the same second, which the spread
    // places between them.
    struct Case {
        const char* what;
        const char* a;  // amounts as SQL literals
        const char* z;
        // Bound as an integer, while a and z are put into the SQL as written, which lets them be
        // negative or fractional.
        qint64 m;
    };
    // With 20 and 30, a new 40 or 50 stays on the first debt along with the others, while 60
    // pushes 10 of z to the second debt. With 90 and 30, z first has 10 on the first debt and 20
    // on the second; the new 10 takes its place, and z moves wholly to the second. With 150 and
    // 100, z has 50 on the second debt and 50 over; the new 20 cuts that to 30 and leaves 70 over.
    const Case cases[] = {
        {"all three on the first debt", "20", "30", 40},
        {"the new payment fills the first debt", "20", "30", 50},
        {"the new payment reaches the second debt", "20", "30", 60},
        {"the later payment began on the debt before", "90", "30", 10},
        {"all on the second debt", "130", "20", 10},
        {"the later payment reaches the second debt", "60", "50", 10},
        {"a later payment of nothing", "20", "0", 40},
        {"a later payment below nothing", "20", "-30", 40},
        {"a later payment stored as a real number", "20", "30.5", 40},
        {"an advance before and after", "150", "100", 20},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const Customer c = addCustomer();
        addDebt(c.id, 100, QDate(2024, 3, 1));
        addDebt(c.id, 100, QDate(2024, 3, 5));
        // The day and second are equal, so the ids alone order the payments: a, then m, then z.
        exec(QStringLiteral("INSERT INTO payments (id, shop_id, created_at, updated_at, customer_id, amount, "
                            "payment_date) VALUES ('a', 'shop-1', 1710000000, 1, '%1', %2, '2024-03-10'), "
                            "('z', 'shop-1', 1710000000, 1, '%1', %3, '2024-03-10')")
                 .arg(c.id, QString::fromLatin1(k.a), QString::fromLatin1(k.z)));
        // The rows were inserted directly, which leaves the customer unmarked and the payments
        // without shares.
        recompute(c.id);
        // Makes sure the case starts from a marked customer; otherwise it would show nothing but
        // the full recompute.
        ASSERT_TRUE(marked(c.id));
        await(m_db.transaction([&](Connection& conn) {
            const bool current = m_dao->allocationsCurrent(conn, c.id);
            conn.execute(QStringLiteral("INSERT INTO payments (id, shop_id, created_at, updated_at, customer_id, "
                                        "amount, payment_date) VALUES ('m', 'shop-1', 1710000000, 1, ?1, ?2, "
                                        "'2024-03-10')"),
                         {c.id, k.m});
            m_dao->allocateNewPayment(conn, c.id, QStringLiteral("m"), current);
        }));
        const auto [stored, full] = storedAndFull(c.id);
        EXPECT_EQ(stored, full);
        // The mark has to be there afterwards whichever way the payment was placed, the odd
        // amounts included.
        EXPECT_TRUE(marked(c.id));
        // The ids a, m and z are used again by the next case.
        exec(QStringLiteral("DELETE FROM payment_allocations; DELETE FROM payments; DELETE FROM debts"));
    }
}

// Random local writes of every kind and pulled rows (some of them odd: a
// duplicate share, a share of a payment still to come, a day or instant SQL
// cannot order), with and without the sync engine's repair after them.
class RandomWrites : public NewPaymentPlacement {
protected:
    std::mt19937 m_rng;
    // Ids of deleted and cancelled rows stay in these lists, so later steps can meet them; a row
    // removed outright leaves its list.
    QStringList m_customerIds, m_debtIds, m_paymentIds;
    QStringList m_awaited;  // payment ids that pulled shares name first
    // Moved forward by steps of the latest kind alone. A back-dated step may draw a later day
    // without changing it, so it is not strictly the last payment day stored.
    QDate m_latest{2024, 1, 1};
    // Not reset between seeds: the rows of earlier seeds stay in the database, and a repeated id
    // would write over one of them.
    int m_pulled = 0;
    int m_whileMarked = 0;  // payments that met a marked customer

    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }
    // A percent of 0 is never met and 100 always is.
    bool chance(int percent) { return pick(1, 100) <= percent; }
    // The list must not be empty.
    const QString& any(const QStringList& list) { return list[pick(0, int(list.size()) - 1)]; }
    // Zero in one draw of twenty, otherwise a multiple of 10 up to 600; round tens make it common
    // for payments to fill a debt exactly.
    qint64 amount() { return chance(5) ? 0 : qint64(pick(1, 60)) * 10; }
    // 1 January to 10 February 2024, a short span, so that many rows share a day.
    QDate day() { return QDate(2024, 1, 1).addDays(pick(0, 40)); }
    // One counter serves debts, payments and shares, so a pulled id is not used for two rows.
    QString pulledId() { return QStringLiteral("pulled-%1").arg(++m_pulled, 6, 10, QLatin1Char('0')); }

    // One write; the customer a local write went to, whose rows must then
    // be the full spread's whatever came before.
    std::optional<QString> step(QString& what) {
        // The first three steps make customers, which the later steps rely on when they draw one.
        if (m_customerIds.size() < 3) {
            what = QStringLiteral("customer");
            m_customerIds << addCustomer(QStringLiteral("C%1").arg(m_customerIds.size())).id;
            return std::nullopt;
        }
        struct Kind {
            const char* what;
            std::function<std::optional<QString>()> write;
        };
        // Wraps a step that returns nothing so that it reports no local write. Such a step may
        // leave a customer unspread, and that customer is then checked only while marked.
        const auto none = [](auto f) {
            return [f] {
                f();
                return std::optional<QString>();
            };
        };
        // The entries are drawn with equal chance, so repeating one gives it weight: three of the
        // thirteen are latest payments, the kind the short way is meant for.
        const Kind kinds[] = {
            {"debt", [&] { return addDebtStep(); }},
            {"debt", [&] { return addDebtStep(); }},
            {"latest payment", [&] { return addPaymentStep(true); }},
            {"latest payment", [&] { return addPaymentStep(true); }},
            {"latest payment", [&] { return addPaymentStep(true); }},
            {"back-dated payment", [&] { return addPaymentStep(false); }},
            {"payment deleted", [&] { return deletePaymentStep(); }},
            {"debt edited", [&] { return editDebtStep(); }},
            {"debt cancelled", [&] { return cancelDebtStep(); }},
            {"pulled debt", none([&] { pullDebtStep(); })},
            {"pulled payment", none([&] { pullPaymentStep(); })},
            {"pulled share", none([&] { pullShareStep(); })},
            {"row removed", none([&] { removeRowStep(); })},
        };
        const Kind& kind = kinds[pick(0, int(std::size(kinds)) - 1)];
        what = QString::fromLatin1(kind.what);
        std::optional<QString> local;
        // A refused write leaves local empty, so the step counts as no local write. Exceptions of
        // other types are not caught and fail the test.
        try {
            local = kind.write();
        } catch (const AppException&) {
            what += QStringLiteral(" (refused)");  // an edit or cancel of a debt with payments
        }
        return local;
    }

    std::optional<QString> addDebtStep() {
        const QString customer = any(m_customerIds);
        m_debtIds << addDebt(customer, amount(), day()).id;
        return customer;
    }

    std::optional<QString> addPaymentStep(bool latest) {
        const QString customer = any(m_customerIds);
        QDate when = day();
        if (latest) {
            // With the latest day at 5 February, a draw of 20 January leaves it there, and in 70
            // of 100 cases the payment is dated 5 February. A draw of 8 February moves it, and the
            // payment gets that day either way.
            m_latest = std::max(m_latest, when);
            if (chance(70)) when = m_latest;
        }
        // Asked before the payment is created, since this is the state the placement starts from.
        // The test checks the total at its end.
        if (marked(customer)) ++m_whileMarked;
        // One in five shares the creation second of the write before.
        if (!chance(20)) tick();
        m_paymentIds
            << await(m_payments.create(amount(), customer, PaymentMethod::cash, std::nullopt, when)).payment.id;
        return customer;
    }

    std::optional<QString> deletePaymentStep() {
        if (m_paymentIds.isEmpty()) return std::nullopt;
        const QString id = any(m_paymentIds);
        // Looked up first and returned after the write, so the caller knows whose rows must now
        // equal the full spread.
        const std::optional<QString> customer = customerOf(QStringLiteral("payments"), id);
        tick();
        await(m_payments.softDelete(id));
        return customer;
    }

    std::optional<QString> editDebtStep() {
        if (m_debtIds.isEmpty()) return std::nullopt;
        const QString id = any(m_debtIds);
        const std::optional<QString> customer = customerOf(QStringLiteral("debts"), id);
        DebtRepository::DebtChanges changes;
        // May be 0, since amount() gives that now and then.
        changes.amount = amount();
        tick();
        await(m_debts.update(id, changes));
        return customer;
    }

    std::optional<QString> cancelDebtStep() {
        if (m_debtIds.isEmpty()) return std::nullopt;
        const QString id = any(m_debtIds);
        const std::optional<QString> customer = customerOf(QStringLiteral("debts"), id);
        tick();
        await(m_debts.cancel(id));
        return customer;
    }

    void maybeRepair(const std::optional<QString>& customer) {
        // Half the pulls go without a repair, so later local writes meet customers whose rows are
        // out of date and must still end at the full spread.
        if (customer && chance(50)) recompute(*customer);
    }

    void pullDebtStep() {
        const bool change = !m_debtIds.isEmpty() && chance(50);
        const QString id = change ? any(m_debtIds) : pulledId();
        const QString customer = any(m_customerIds);
        // One roll, so a pulled debt has at most one oddity: 0 cancels it, 1 deletes it, 2 writes
        // the day without leading zeros, such as 2024-1-7, and 3 gives it a creation time at half
        // a second.
        const int roll = pick(0, 9);
        const QString dayText = roll == 2 ? QStringLiteral("2024-1-%1").arg(pick(1, 9)) : dayKey(day());
        const SqlValue created =
            roll == 3 ? SqlValue(1710000000.5 + pick(0, 100)) : SqlValue(qint64(1710000000 + pick(0, 100)));
        const qint64 value = amount();
        // The amount is bound to remaining too, so pulling over a stored debt also overwrites what
        // its payments had left open.
        execWith(
            QStringLiteral("INSERT INTO debts (id, shop_id, created_at, updated_at, customer_id, amount, "
                           "remaining, debt_date, status, deleted_at) VALUES (?1, 'shop-1', ?2, 1, ?3, ?4, ?4, "
                           "?5, ?6, ?7) ON CONFLICT (id) DO UPDATE SET created_at = excluded.created_at, "
                           "customer_id = excluded.customer_id, amount = excluded.amount, "
                           "remaining = excluded.remaining, debt_date = excluded.debt_date, "
                           "status = excluded.status, deleted_at = excluded.deleted_at"),
            {id, created, customer, value, dayText, roll == 0 ? QStringLiteral("cancelled") : QStringLiteral("open"),
             roll == 1 ? SqlValue(qint64(1711000000)) : SqlValue()});
        if (!change) m_debtIds << id;
        // Only the new customer may be repaired. If the debt moved, its former customer is left as
        // it is and must have lost the mark through the write itself.
        maybeRepair(customer);
    }

    void pullPaymentStep() {
        const bool awaited = !m_awaited.isEmpty() && chance(40);
        const bool change = !awaited && !m_paymentIds.isEmpty() && chance(40);
        // An awaited id already has a share in the table, so here the payment arrives after its
        // share. It is taken from the queue, which means it arrives once.
        const QString id = awaited ? m_awaited.takeFirst() : change ? any(m_paymentIds) : pulledId();
        const QString customer = any(m_customerIds);
        execWith(QStringLiteral("INSERT INTO payments (id, shop_id, created_at, updated_at, customer_id, amount, "
                                "payment_date, deleted_at) VALUES (?1, 'shop-1', ?2, 1, ?3, ?4, ?5, ?6) "
                                "ON CONFLICT (id) DO UPDATE SET created_at = excluded.created_at, "
                                "customer_id = excluded.customer_id, amount = excluded.amount, "
                                "payment_date = excluded.payment_date, deleted_at = excluded.deleted_at"),
                 {id, qint64(1710000000 + pick(0, 100)), customer, amount(), dayKey(day()),
                  chance(10) ? SqlValue(qint64(1711000000)) : SqlValue()});
        // An awaited id counts as new here: until now it stood in m_awaited and not in this list.
        if (!change) m_paymentIds << id;
        maybeRepair(customer);
    }

    // A second live row of a pair already here (one payment made on two
    // devices), a share of any payment on any debt, or a share of a payment
    // that has not arrived yet.
    void pullShareStep() {
        QString payment, debt;
        const int roll = pick(0, 2);
        if (roll == 0) {
            payment = text(QStringLiteral("SELECT payment_id FROM payment_allocations WHERE deleted_at IS NULL "
                                          "ORDER BY id LIMIT 1 OFFSET ?1"),
                           {qint64(pick(0, 20))});
            // The offset may lie past the last live share, and the step then does nothing.
            if (payment.isEmpty()) return;
            // Takes a debt this payment already has a share on, so the row inserted below is a
            // second live one for the same pair.
            debt = text(QStringLiteral("SELECT debt_id FROM payment_allocations WHERE deleted_at IS NULL AND "
                                       "payment_id = ?1 LIMIT 1"),
                        {payment});
        } else {
            if (m_debtIds.isEmpty()) return;
            // Drawn without regard to the payment's customer, so a share may join the debt of one
            // customer to the payment of another.
            debt = any(m_debtIds);
            if (roll == 1 && m_paymentIds.isEmpty()) return;
            payment = roll == 1 ? any(m_paymentIds) : pulledId();
            if (roll == 2) m_awaited << payment;
        }
        execWith(QStringLiteral("INSERT INTO payment_allocations (id, shop_id, created_at, updated_at, payment_id, "
                                "debt_id, amount) VALUES (?1, 'shop-1', ?2, 1, ?3, ?4, ?5)"),
                 {pulledId(), qint64(1700000000 + pick(0, 100)), payment, debt, qint64(pick(1, 30)) * 10});
        // For a payment still to come no customer is found, so no repair follows.
        maybeRepair(customerOf(QStringLiteral("payments"), payment));
    }

    void removeRowStep() {
        const bool debt = chance(50);
        QStringList& ids = debt ? m_debtIds : m_paymentIds;
        if (ids.isEmpty()) return;
        const QString id = ids.takeAt(pick(0, int(ids.size()) - 1));
        const QString table = debt ? QStringLiteral("debts") : QStringLiteral("payments");
        // Has to be read before the row is deleted. The delete below names the row alone and not
        // its shares.
        const std::optional<QString> customer = customerOf(table, id);
        execWith(QStringLiteral("DELETE FROM %1 WHERE id = ?1").arg(table), {id});
        maybeRepair(customer);
    }
};

TEST_F(RandomWrites, markedCustomersAndLocalWritesAlwaysHoldTheFullSpread) {
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        SCOPED_TRACE(seed);
        m_rng.seed(seed);
        // The lists start empty for each seed while the rows of the seeds before stay in the
        // database, so a run works only with its own customers.
        m_customerIds.clear();
        m_debtIds.clear();
        m_paymentIds.clear();
        m_awaited.clear();
        QStringList trace;
        for (int i = 0; i < 250; ++i) {
            QString what;
            const std::optional<QString> local = step(what);
            trace << what;
            // Goes through all the customers of this run and not just the one written to, because
            // a write may also harm another customer, as when a row moves.
            for (const QString& customer : m_customerIds) {
                // An empty local differs from any id, so after a pull, a removal or a refused
                // write only marked customers are compared. An unmarked one may be out of date,
                // since its next payment gets the full recompute.
                if (customer != local && !marked(customer)) continue;
                // Rolled back inside, so checking does not repair the rows that the next steps
                // start from.
                const auto [stored, full] = storedAndFull(customer);
                // The text lists the steps of this seed up to the failure.
                ASSERT_EQ(stored, full) << "after " << trace.join(QStringLiteral(", ")).toStdString();
            }
        }
    }
    // The mix reaches the spread from the new payment on often, not by luck.
    EXPECT_GT(m_whileMarked, 150);
}

// ---- the marks' table on open

// Preparing them ahead of a payment swallows failures (the payment reports
// its own), so a text the schema cannot compile would only show as a slow
// first payment.
TEST(AllocationStatements, allPrepareAgainstTheSchema) {
    auto c = Connection::open(QStringLiteral(":memory:"));
    openSchema(*c);
    EXPECT_NO_THROW(LedgerDao::prepareAllocationStatements(*c));
}

TEST(AllocationMarksOnOpen, aMissingOrChangedTriggerOrIndexUnmarksEveryone) {
    struct Case {
        const char* what;
        const char* damage;
        // Whether the mark written before the damage is still there after the next open.
        bool keeps;
    };
    // The remade trigger keeps its name but its body does nothing, so opening has to compare what
    // a trigger says and not merely that one with that name exists.
    const Case cases[] = {
        {"nothing changed", "", true},
        {"a trigger dropped", "DROP TRIGGER allocation_marks_debts_update", false},
        {"a trigger made otherwise",
         "DROP TRIGGER allocation_marks_payments_insert;"
         "CREATE TRIGGER allocation_marks_payments_insert AFTER INSERT ON payments BEGIN SELECT 1; END",
         false},
        {"the open debts' index dropped", "DROP INDEX ix_debts_open_by_day", false},
        {"the table dropped", "DROP TABLE allocation_marks", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // A file is needed because the database is closed and opened again, which one in memory
        // would not survive.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ledger.sqlite"));
        {
            // The block ends this connection before the file is opened again below, so the second
            // openSchema meets the damage as a new start would.
            auto c = Connection::open(path);
            openSchema(*c);
            c->exec(QStringLiteral("INSERT INTO allocation_marks VALUES ('c1', 'shop-1')"));
            if (*k.damage) c->exec(QString::fromLatin1(k.damage));
        }
        auto c = Connection::open(path);
        openSchema(*c);
        // In the last case the table itself was dropped, so the count also shows that opening made
        // it again, empty.
        EXPECT_EQ(c->scalar(QStringLiteral("SELECT COUNT(*) FROM allocation_marks"))->toInteger(), k.keeps ? 1 : 0);
        // The triggers are whole again: a new debt takes the mark away.
        c->exec(
            QStringLiteral("INSERT INTO allocation_marks VALUES ('c2', 'shop-1') ON CONFLICT DO NOTHING;"
                           "INSERT INTO payments (id, shop_id, created_at, updated_at, customer_id, amount, "
                           "payment_date) VALUES ('p', 'shop-1', 1, 1, 'c2', 5, '2024-01-01')"));
        // The insert above goes through the very trigger one case replaced with an empty body, so
        // it shows that opening restored it.
        EXPECT_FALSE(c->scalar(QStringLiteral("SELECT 1 FROM allocation_marks WHERE customer_id = 'c2'")).has_value());
    }
}

}  // namespace
}  // namespace borvik
