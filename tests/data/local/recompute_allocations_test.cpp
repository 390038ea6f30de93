/*
 * Checks how a customer's payments are shared out over that customer's debts: payments in date
 * order fill the oldest debts first, and money that finds no debt stays unapplied. The tests build
 * their data through the fixture's helpers, then read debts, allocation rows and balances back
 * from the database. Adding a debt, paying and deleting a payment bring the shares up to date by
 * themselves; after a change made with raw SQL, the recompute is called directly or left to the
 * next payment.
 */
#include "../ledger_test_support.h"

#include "core/utils/ids.h"

namespace borvik {
namespace {

using testing::await;

class RecomputeAllocations : public testing::LedgerFixture {
protected:
    // The dates rise from left to right, so a debt dated feb28 goes before the others even when it
    // is added last.
    const QDate feb28{2024, 2, 28}, mar1{2024, 3, 1}, mar5{2024, 3, 5}, mar10{2024, 3, 10}, mar12{2024, 3, 12};

    // Builds the text form used to compare with liveAllocations(). The two ids are filled in by
    // one call, and the amount then takes the one placeholder left, %3.
    QString line(const PaymentResult& p, const Debt& d, qint64 amount) {
        return QStringLiteral("%1>%2=%3").arg(p.payment.id, d.id).arg(amount);
    }
};

TEST_F(RecomputeAllocations, followsPaymentsAndABackDatedDebtOldestFirst) {
    const Customer c = addCustomer();
    const Debt a = addDebt(c.id, 100000, mar1);
    const Debt b = addDebt(c.id, 50000, mar5);

    // 120000 closes A (100000) and puts the other 20000 on B, which leaves 30000 of B's 50000. The
    // balance is debts less payments: 150000 - 120000 = 30000.
    const PaymentResult p1 = pay(c.id, 120000, mar10);
    EXPECT_EQ(p1.unapplied, 0);
    EXPECT_EQ(p1.balance, 30000);
    EXPECT_EQ(debtRow(a.id).status, QStringLiteral("closed"));
    EXPECT_EQ(debtRow(b.id).remaining, 30000);
    EXPECT_EQ(debtRow(b.id).status, QStringLiteral("partial"));

    // B takes 30000 of the 40000 and no debt is left for the other 10000. That money still counts
    // in the balance, which falls below zero: 150000 - 160000 = -10000.
    const PaymentResult p2 = pay(c.id, 40000, mar12);
    EXPECT_EQ(p2.unapplied, 10000);
    EXPECT_EQ(p2.balance, -10000);
    EXPECT_EQ(debtRow(b.id).status, QStringLiteral("closed"));

    // At this point P2 has one allocation, the one on B. Its id is kept to show later that the
    // recompute updates a pair's row in place instead of replacing it.
    const QString p2bRow = text(QStringLiteral("SELECT id FROM payment_allocations WHERE payment_id = ?1"),
                                {p2.payment.id});
    // The new debt goes first and shifts all the shares. P1 gives 30000 to it and 90000 to A; P2
    // gives A its last 10000 and B 30000, so 20000 of B stays unpaid.
    const Debt back = addDebt(c.id, 30000, feb28);
    QStringList expected{line(p1, back, 30000), line(p1, a, 90000), line(p2, a, 10000), line(p2, b, 30000)};
    expected.sort();
    EXPECT_EQ(liveAllocations(), expected);
    EXPECT_EQ(debtRow(a.id).status, QStringLiteral("closed"));
    EXPECT_EQ(debtRow(back.id).status, QStringLiteral("closed"));
    EXPECT_EQ(debtRow(b.id).remaining, 20000);
    EXPECT_EQ(debtRow(b.id).status, QStringLiteral("partial"));
    // (P2, B) kept its row; (P1, B) was soft-deleted, not removed.
    EXPECT_EQ(text(QStringLiteral("SELECT id FROM payment_allocations WHERE payment_id = ?1 AND debt_id = ?2 "
                                  "AND deleted_at IS NULL"),
                   {p2.payment.id, b.id}),
              p2bRow);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM payment_allocations WHERE deleted_at IS NOT NULL")), 1);
    // Derived writes raise no version and queue nothing.
    EXPECT_EQ(debtRow(a.id).version, 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT MAX(version) FROM payment_allocations")), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM sync_queue WHERE table_name = 'payment_allocations'")), 0);
}

TEST_F(RecomputeAllocations, aSecondRunWritesNothing) {
    const Customer c = addCustomer();
    addDebt(c.id, 100000, mar1);
    addDebt(c.id, 50000, mar5);
    pay(c.id, 120000, mar10);
    // With debts and payments unchanged, the recompute must find its rows already right and touch
    // none of them. Rewriting equal values would count as changes here.
    const int changes = changesMadeBy([dao = m_dao, id = c.id](Connection& conn) { dao->recomputeAllocations(conn, id); });
    EXPECT_EQ(changes, 0);
}

TEST_F(RecomputeAllocations, sameDayDebtsGoByCreationThenId) {
    const Customer c = addCustomer();
    const Debt later = addDebt(c.id, 100, mar1);
    // Make the second debt older in creation time than the first.
    const Debt earlier = addDebt(c.id, 100, mar1);
    // Moving the time back by 100 puts this debt first even if both were created within the same
    // second. The payment below then closes it with 100 and leaves 50 for the other.
    exec(QStringLiteral("UPDATE debts SET created_at = created_at - 100 WHERE id = '%1'").arg(earlier.id));
    pay(c.id, 150, mar5);
    EXPECT_EQ(debtRow(earlier.id).status, QStringLiteral("closed"));
    EXPECT_EQ(debtRow(later.id).remaining, 50);

    // Equal seconds: the smaller id first.
    exec(QStringLiteral("UPDATE debts SET created_at = 1000"));
    // The raw update does not share the payment out again, so the recompute is called by hand.
    run([dao = m_dao, id = c.id](Connection& conn) { dao->recomputeAllocations(conn, id); });
    // Which id is smaller differs from run to run, so the expected order is worked out here
    // instead of being fixed.
    const QString first = std::min(later.id, earlier.id);
    const QString second = std::max(later.id, earlier.id);
    EXPECT_EQ(debtRow(first).status, QStringLiteral("closed"));
    EXPECT_EQ(debtRow(second).remaining, 50);
}

TEST_F(RecomputeAllocations, cancelledDebtLosesItsSharesButKeepsItsOwnRemainingAndStatus) {
    const Customer c = addCustomer();
    const Debt a = addDebt(c.id, 100, mar1);
    const Debt b = addDebt(c.id, 100, mar5);
    pay(c.id, 150, mar10);
    // A pull brings the cancellation of a debt that still has shares here.
    exec(QStringLiteral("UPDATE debts SET status = 'cancelled', remaining = 7 WHERE id = '%1'").arg(a.id));
    // Before this, A held 100 of the payment and B 50. With A cancelled, B takes 100 and 50 stays
    // unapplied, so one live row remains. The 7 matches no sum of these shares; finding it
    // afterwards shows that the recompute left A's row alone.
    run([dao = m_dao, id = c.id](Connection& conn) { dao->recomputeAllocations(conn, id); });
    EXPECT_EQ(debtRow(a.id).status, QStringLiteral("cancelled"));
    EXPECT_EQ(debtRow(a.id).remaining, 7);
    EXPECT_EQ(debtRow(b.id).status, QStringLiteral("closed"));
    EXPECT_EQ(liveAllocations().size(), 1);
    // The cancelled debt no longer counts as owed, while the payment counts in full.
    EXPECT_EQ(await(m_dao->balanceOf(c.id)), 100 - 150);
}

TEST_F(RecomputeAllocations, deletingAPaymentReopensWhatItPaid) {
    const Customer c = addCustomer();
    const Debt a = addDebt(c.id, 100, mar1);
    const Debt b = addDebt(c.id, 100, mar5);
    const PaymentResult p1 = pay(c.id, 120, mar10);
    pay(c.id, 30, mar12);
    // P1 had paid 100 on A and 20 on B, and P2 30 on B. Without P1, P2's 30 moves to the older A,
    // which leaves A at 70 and B untouched at 100.
    await(m_payments.softDelete(p1.payment.id));
    EXPECT_EQ(debtRow(a.id).remaining, 70);
    EXPECT_EQ(debtRow(a.id).status, QStringLiteral("partial"));
    EXPECT_EQ(debtRow(b.id).remaining, 100);
    EXPECT_EQ(debtRow(b.id).status, QStringLiteral("open"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM payment_allocations WHERE payment_id = ?1 AND deleted_at "
                                    "IS NULL"),
                     {p1.payment.id}),
              0);
}

TEST_F(RecomputeAllocations, zeroPaymentsAndZeroDebts) {
    const Customer c = addCustomer();
    // A debt of nothing is closed from the start, without a payment.
    const Debt zero = addDebt(c.id, 0, mar1);
    EXPECT_EQ(debtRow(zero.id).status, QStringLiteral("closed"));
    EXPECT_EQ(debtRow(zero.id).remaining, 0);
    const PaymentResult none = pay(c.id, 0, mar5);
    EXPECT_TRUE(none.allocations.isEmpty());
    EXPECT_EQ(none.unapplied, 0);
}

TEST_F(RecomputeAllocations, foldsDuplicateLiveRowsOfOnePair) {
    const Customer c = addCustomer();
    const Debt a = addDebt(c.id, 100, mar1);
    const Debt b = addDebt(c.id, 100, mar5);
    const PaymentResult p = pay(c.id, 80, mar10);
    // A pull brings a second live row for the same (payment, debt) pair.
    exec(QStringLiteral("INSERT INTO payment_allocations (id, shop_id, created_at, updated_at, payment_id, debt_id, "
                        "amount) VALUES ('%1', 'shop-1', 1, 1, '%2', '%3', 80)")
             .arg(newId(), p.payment.id, a.id));
    // This payment sets off the recompute that folds the two rows of 80. Were both counted, A
    // would seem overpaid at 160; counted once, A lacks 20, so Q gives 20 to A and 30 to B.
    const PaymentResult q = pay(c.id, 50, mar12);
    QStringList expected{QStringLiteral("%1>%2=80").arg(p.payment.id, a.id),
                         QStringLiteral("%1>%2=20").arg(q.payment.id, a.id),
                         QStringLiteral("%1>%2=30").arg(q.payment.id, b.id)};
    expected.sort();
    EXPECT_EQ(liveAllocations(), expected);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COALESCE(SUM(amount), 0) FROM payment_allocations WHERE payment_id = ?1 "
                                    "AND deleted_at IS NULL"),
                     {p.payment.id}),
              80);
    const auto withAllocations = await(m_payments.findWithAllocations(p.payment.id));
    ASSERT_TRUE(withAllocations.has_value());
    EXPECT_EQ(withAllocations->allocations.size(), 1);
    EXPECT_EQ(q.unapplied, 0);
    EXPECT_EQ(debtRow(b.id).remaining, 70);
}

}  // namespace
}  // namespace borvik

namespace borvik {
namespace {

// Typed rows and custom SQL results map to the same entities.
TEST_F(RecomputeAllocations, typedAndColumnMappersAgree) {
    const Customer c = addCustomer(QStringLiteral("Ali"), QStringLiteral("+1"));
    const Debt d = addDebt(c.id, 100, mar1, {{QDate(2024, 4, 1), 100}}, {{QStringLiteral("Un"), 1000, 100, {}}});
    const PaymentResult p = pay(c.id, 40, mar5);
    // The lambda uses the test's own variables by reference, so it has to finish before the test
    // returns.
    run([&](Connection& conn) {
        const Customer typed = LedgerRows::customerFromRow(m_db.customers().selectSingle(conn));
        EXPECT_EQ(typed.phone, c.phone);
        EXPECT_EQ(typed.createdAt, c.createdAt);
        const Debt debt = LedgerRows::debtFromRow(m_db.debts().selectSingle(conn));
        // The payment of 40 leaves 60 of 100, hence the partial status.
        EXPECT_EQ(debt.remaining, 60);
        EXPECT_EQ(debt.status, DebtStatus::partial);
        EXPECT_EQ(debt.kind, DebtKind::qemdo);
        EXPECT_EQ(debt.debtDate, mar1);
        EXPECT_EQ(LedgerRows::debtItemFromRow(m_db.debtItems().selectSingle(conn)).total, 100);
        EXPECT_EQ(LedgerRows::installmentFromRow(m_db.debtInstallments().selectSingle(conn)).dueDate, QDate(2024, 4, 1));
        const Payment payment = LedgerRows::paymentFromRow(m_db.payments().selectSingle(conn));
        EXPECT_EQ(payment.paymentDate, mar5);
        EXPECT_EQ(payment.createdAt, p.payment.createdAt);
        EXPECT_EQ(LedgerRows::allocationFromRow(m_db.paymentAllocations().selectSingle(conn)).debtId, d.id);
    });
}

}  // namespace
}  // namespace borvik
