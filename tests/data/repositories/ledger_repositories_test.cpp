/*
 * Tests the customer, debt and payment repositories on a real ledger database supplied by
 * LedgerFixture. Most tests write through one repository and then look at the effect from several
 * sides: the returned object, the stored row, the newest audit entry and, for refused calls, a
 * dump of the data that must equal the one taken before. Payments tie the parts together, since
 * they are spread over a customer's debts from the oldest on and so change what remains, the
 * status, the balance and what may still be edited. Live lists are awaited with waitUntil before
 * their value is read.
 */
#include "../ledger_test_support.h"

#include "core/errors/app_exception.h"

namespace borvik {
namespace {

using testing::await;
using testing::waitUntil;

class LedgerRepositories : public testing::LedgerFixture {
protected:
    // In rising order, so tests can choose which debt is the older one and so receives a payment
    // first.
    const QDate mar1{2024, 3, 1}, mar5{2024, 3, 5}, mar10{2024, 3, 10};

    // The newest entry has the highest rowid, so this gives the audit of the last write to that
    // entity; call it before another write adds a newer one. auditBefore reads the state before
    // the change from the same entry.
    QString auditAfter(const QString& entityId) {
        return text(QStringLiteral("SELECT new_data FROM audit_logs WHERE entity_id = ?1 ORDER BY rowid DESC LIMIT 1"),
                    {entityId});
    }
    QString auditBefore(const QString& entityId) {
        return text(QStringLiteral("SELECT old_data FROM audit_logs WHERE entity_id = ?1 ORDER BY rowid DESC LIMIT 1"),
                    {entityId});
    }
    qint64 count(const QString& table) {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table));
    }
};

// ---- customers

TEST_F(LedgerRepositories, customerPhoneRuleAndItsEscapes) {
    const QString phone = QStringLiteral("+998901234567");
    const Customer first = addCustomer(QStringLiteral("  Ali  "), phone);
    EXPECT_EQ(first.fullName, QStringLiteral("Ali"));
    // The stored name is trimmed, while the audit keeps the text as it was entered.
    EXPECT_EQ(auditAfter(first.id), QStringLiteral("{\"full_name\":\"  Ali  \",\"phone\":\"+998901234567\"}"));

    // The last argument says whether a phone already in use is accepted. Without it the second
    // customer is refused; with it both may hold the same number.
    EXPECT_THROW(await(m_customers.create(QStringLiteral("Vali"), phone, std::nullopt, std::nullopt, false)),
                 CustomerPhoneExistsException);
    const Customer twin = await(m_customers.create(QStringLiteral("Vali"), phone, std::nullopt, std::nullopt, true));
    EXPECT_EQ(twin.phone, phone);
    // An empty phone is not treated as taken and needs no permission.
    const Customer blank = await(m_customers.create(QStringLiteral("G'ani"), QString(), std::nullopt, std::nullopt, false));
    EXPECT_EQ(blank.phone, QString());
    // The given id is left out of the search, so that a customer does not collide with itself.
    // Here the other twin still holds the number, whichever of the two is left out.
    EXPECT_TRUE(await(m_customers.phoneTaken(phone, first.id)));
    EXPECT_TRUE(await(m_customers.phoneTaken(phone, twin.id)));
    EXPECT_FALSE(await(m_customers.phoneTaken(QStringLiteral("+998901234568"))));

    // Archiving leaves the phone alone, so a shared phone does not block it
    // (both twins can go to the archive and come back); an edit that keeps
    // the shared phone without allowing it is still refused.
    tick();
    await(m_customers.setArchived(first.id, true));
    await(m_customers.setArchived(twin.id, true));
    EXPECT_TRUE(await(m_customers.findById(first.id))->isArchived);
    EXPECT_TRUE(await(m_customers.findById(twin.id))->isArchived);
    await(m_customers.setArchived(twin.id, false));
    EXPECT_FALSE(await(m_customers.findById(twin.id))->isArchived);
    // The dump is taken right before the refused call, so any row written before the exception
    // would show as a difference.
    const QString before = dump();
    EXPECT_THROW(await(m_customers.update(twin.copyWith({.note = QStringLiteral("x")}))), CustomerPhoneExistsException);
    EXPECT_EQ(dump(), before);
}

TEST_F(LedgerRepositories, customerUpdateOfNothingStillCountsAsAChange) {
    const Customer c = addCustomer();
    tick();
    const Customer same = await(m_customers.update(c));
    // The version goes up and an audit entry is written even though no field differs; the entry is
    // then an empty object, as it lists changed fields only.
    EXPECT_EQ(scalar(QStringLiteral("SELECT version FROM customers WHERE id = ?1"), {c.id}), 2);
    EXPECT_EQ(auditAfter(c.id), QStringLiteral("{}"));
    EXPECT_EQ(same.updatedAt, Clock::nowUtc());

    Customer changed = c.copyWith({.phone = QStringLiteral("+1"), .note = QStringLiteral("Сосед \"Qo'shni\"")});
    // The new tags are saved, as the last check shows, but the audit text expected below does not
    // mention them.
    changed.tags = {QStringLiteral("vip")};
    tick();
    const Customer saved = await(m_customers.update(changed));
    // Compact JSON, keys in snapshot order, non-ASCII text as it is.
    EXPECT_EQ(auditAfter(c.id), QStringLiteral("{\"phone\":\"+1\",\"note\":\"Сосед \\\"Qo'shni\\\"\"}"));
    EXPECT_EQ(saved.tags, QStringList{QStringLiteral("vip")});
}

TEST_F(LedgerRepositories, customerOfAnotherShopOrDeletedIsNotFound) {
    const Customer c = addCustomer();
    // Uses the same database under another shop id, so the customer's row exists and only the shop
    // keeps it out of reach.
    const auto otherDao = std::make_shared<LedgerDao>(m_db, QStringLiteral("shop-2"), m_user);
    LocalCustomerRepository other(otherDao);
    const QString before = dump();
    LocalPaymentRepository otherPayments(otherDao);
    EXPECT_THROW(await(other.update(c)), CustomerNotFoundException);
    EXPECT_THROW(await(other.setArchived(c.id, true)), CustomerNotFoundException);
    EXPECT_THROW(await(otherPayments.create(100, c.id, PaymentMethod::cash, std::nullopt, QDate(2024, 3, 1))),
                 CustomerNotFoundException);
    EXPECT_EQ(dump(), before);
    // From here the customer belongs to the right shop but is marked as deleted, and must be
    // refused with the same exception for an update, a payment and a debt.
    exec(QStringLiteral("UPDATE customers SET deleted_at = 1"));
    const QString deleted = dump();
    EXPECT_THROW(await(m_customers.update(c)), CustomerNotFoundException);
    EXPECT_THROW(pay(c.id, 100, QDate(2024, 3, 1)), CustomerNotFoundException);
    EXPECT_THROW(addDebt(c.id, 100, QDate(2024, 3, 1)), CustomerNotFoundException);
    EXPECT_EQ(dump(), deleted);
    EXPECT_FALSE(await(m_customers.findById(c.id)).has_value());
    // Shows that the dump does react to a changed column, which gives the equal dumps above their
    // meaning.
    EXPECT_NE(before, deleted);
}

TEST_F(LedgerRepositories, customersListFiltersAndSorts) {
    const Customer debtor = addCustomer(QStringLiteral("Zafar"));
    const Customer advance = addCustomer(QStringLiteral("nodira"), QStringLiteral("+998 ab"));
    const Customer settled = addCustomer(QStringLiteral("Botir"));
    addDebt(debtor.id, 500, mar1);
    // A cancelled debt adds nothing to the balance, so this customer ends at 0, between the debtor
    // at 500 and the one paid 200 in advance.
    const Debt cancelled = addDebt(settled.id, 700, mar5);
    await(m_debts.cancel(cancelled.id));
    pay(advance.id, 200, mar5);

    auto all = m_customers.watchCustomers();
    ASSERT_TRUE(waitUntil([&] { return all->hasValue(); }));
    ASSERT_EQ(all->value().size(), 3);
    EXPECT_EQ(all->value()[0].customer.id, debtor.id);
    EXPECT_EQ(all->value()[0].balance, 500);
    EXPECT_EQ(all->value()[1].customer.id, settled.id);
    EXPECT_EQ(all->value()[1].balance, 0);
    EXPECT_EQ(all->value()[1].lastDebtDay, mar5);  // a cancelled debt still dates activity
    EXPECT_EQ(all->value()[2].balance, -200);
    EXPECT_EQ(all->value()[2].lastPaymentDay, mar5);

    // The watches cover one side of the balance each, the name order and the search. "  AB " has
    // to be trimmed and matched without regard to case to find the phone ending in "ab".
    auto debtors = m_customers.watchCustomers(CustomerFilter::debtors);
    auto advances = m_customers.watchCustomers(CustomerFilter::advance);
    auto byName = m_customers.watchCustomers(CustomerFilter::all, {}, CustomerSort::name);
    auto search = m_customers.watchCustomers(CustomerFilter::all, QStringLiteral("  AB "));
    ASSERT_TRUE(waitUntil([&] {
        return debtors->hasValue() && advances->hasValue() && byName->hasValue() && search->hasValue();
    }));
    ASSERT_EQ(debtors->value().size(), 1);
    EXPECT_EQ(debtors->value()[0].customer.id, debtor.id);
    ASSERT_EQ(advances->value().size(), 1);
    EXPECT_EQ(advances->value()[0].customer.id, advance.id);
    ASSERT_EQ(byName->value().size(), 3);
    EXPECT_EQ(byName->value()[0].customer.fullName, QStringLiteral("Botir"));
    // In code order 'Z' comes before 'n', so "nodira" in second place, ahead of "Zafar", shows
    // that case is ignored.
    EXPECT_EQ(byName->value()[1].customer.fullName, QStringLiteral("nodira"));
    ASSERT_EQ(search->value().size(), 1);
    EXPECT_EQ(search->value()[0].customer.id, advance.id);

    // The list follows later writes.
    pay(debtor.id, 500, mar10);
    // The payment brings the balance from 500 to 0. The object obtained earlier must drop the
    // customer by itself; the list is not requested again.
    ASSERT_TRUE(waitUntil([&] { return debtors->value().isEmpty(); }));
}

TEST_F(LedgerRepositories, customerDetailLeavesCancelledDebtsOutOfTheActivity) {
    const Customer c = addCustomer();
    const Debt d = addDebt(c.id, 300, mar1);
    await(m_debts.cancel(d.id));
    pay(c.id, 100, mar5);
    auto detail = m_customers.watchDetail(c.id);
    ASSERT_TRUE(waitUntil([&] { return detail->hasValue(); }));
    // The cancelled debt is still listed among the debts, but the activity holds only the payment.
    // The totals agree with that: nothing given, 100 paid, a balance of -100.
    EXPECT_EQ(detail->value().debts.size(), 1);
    ASSERT_EQ(detail->value().activity.size(), 1);
    EXPECT_NE(detail->value().activity[0].payment(), nullptr);
    EXPECT_EQ(detail->value().balance, -100);
    EXPECT_EQ(detail->value().totalGiven(), 0);
    EXPECT_EQ(detail->value().totalPaid(), 100);
}

// ---- debts

TEST_F(LedgerRepositories, debtCreateStoresLinesScheduleAndAdvance) {
    const Customer c = addCustomer();
    pay(c.id, 1000, mar1);
    // The line totals, 1.5 * 10000 = 15000 and 2 * 333 = 666, add up to the amount, and so do the
    // two instalments. The instalments are passed latest first to show that they come back by due
    // date.
    const Debt d = addDebt(c.id, 15666, mar5, {{QDate(2024, 4, 30), 7000}, {QDate(2024, 3, 31), 8666}},
                           {{QStringLiteral("Shakar"), 1500, 10000, QStringLiteral("kg")},
                            {QStringLiteral("Sovun"), 2000, 333, std::nullopt}});
    ASSERT_EQ(d.items.size(), 2);
    // The order of the lines is not promised here, so the totals are sorted before they are
    // compared.
    QList<qint64> totals{d.items[0].total, d.items[1].total};
    std::sort(totals.begin(), totals.end());
    EXPECT_EQ(totals, (QList<qint64>{666, 15000}));
    ASSERT_EQ(d.installments.size(), 2);
    EXPECT_EQ(d.installments[0].dueDate, QDate(2024, 3, 31));
    // The earlier payment of 1000 had no debt to go to and waited as an advance. Creating the debt
    // uses it at once: 15666 - 1000 = 14666, so the debt starts as partial.
    EXPECT_EQ(d.remaining, 14666);
    EXPECT_EQ(d.status, DebtStatus::partial);
    EXPECT_EQ(d.createdAt, Clock::nowUtc());
    EXPECT_EQ(auditAfter(d.id), QStringLiteral("{\"customer_id\":\"%1\",\"kind\":\"qemdo\",\"amount\":15666,"
                                               "\"debt_date\":\"2024-03-05\",\"due_date\":null,\"installments\":2}")
                                    .arg(c.id));
    // The queued debt carries the status the recompute gave it.
    for (const PendingChange& e : outbox()) {
        if (e.id == d.id) {
            EXPECT_EQ(e.data["status"], "partial");
        }
    }
    EXPECT_THROW(addDebt(QStringLiteral("missing"), 1, mar1), CustomerNotFoundException);
}

TEST_F(LedgerRepositories, debtLineTotalThatOverflowsIsRefused) {
    const Customer c = addCustomer();
    const QString before = dump();
    // The quantity is in thousandths, so 2000 means two units, and twice the largest 64-bit value
    // does not fit. The refusal must leave no part of the debt behind.
    EXPECT_THROW(addDebt(c.id, 1, mar1, {}, {{QStringLiteral("x"), std::numeric_limits<qint64>::max(), 2000, {}}}),
                 AmountTooLargeException);
    EXPECT_EQ(dump(), before);
}

// The total is quantity in thousandths times price, divided by 1000 and cut toward zero: 1500 *
// 333 = 499500 gives 499, and 2500 * -7 = -17500 gives -17. Only the final result has to fit in 64
// bits. 999 thousandths of the largest price is accepted although the product before the division
// is far too large, while 1001 thousandths is refused.
TEST(LineTotal, isQuantityTimesPriceTruncatedOrRefused) {
    constexpr qint64 top = std::numeric_limits<qint64>::max();
    constexpr qint64 bottom = std::numeric_limits<qint64>::min();
    struct Case {
        const char* name;
        qint64 qtyMilli;
        qint64 price;
        std::optional<qint64> total;  // none: refused
    };
    const Case cases[] = {
        {"oneAndAHalfUnits", 1500, 333, 499},
        {"negativeQuantityTruncatesTowardZero", -1500, 333, -499},
        {"negativePrice", 2500, -7, -17},
        {"fractionOfAUnit", 1, 999, 0},
        {"oneUnitAtTheLargestPrice", 1000, top, top},
        {"partOfAUnitAtTheLargestPrice", 999, top, 9214148664817921031},
        {"hugeQuantityOfACheapItem", top, 1, 9223372036854775},
        {"oneUnitAtTheSmallestPrice", 1000, bottom, bottom},
        {"justOverTheTop", 1001, top, std::nullopt},
        {"justUnderTheBottom", 1001, bottom, std::nullopt},
        {"bothHuge", top, 2000, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.total) {
            EXPECT_EQ(LocalDebtRepository::lineTotal(c.qtyMilli, c.price), *c.total);
        } else {
            EXPECT_THROW(LocalDebtRepository::lineTotal(c.qtyMilli, c.price), AmountTooLargeException);
        }
    }
}

TEST_F(LedgerRepositories, debtUpdateRules) {
    const Customer c = addCustomer();
    DebtRepository::NewDebt input;
    input.amount = 1000;
    input.customerId = c.id;
    input.debtDate = mar1;
    input.description = QStringLiteral("Un");
    input.dueDate = QDate(2024, 4, 1);
    const Debt d = await(m_debts.create(input));
    pay(c.id, 400, mar5);

    // The 400 paid has gone to this debt, and from then on its amount may not change.
    DebtRepository::DebtChanges lock;
    lock.amount = 2000;
    EXPECT_THROW(await(m_debts.update(d.id, lock)), DebtAmountLockedException);

    // Giving the amount the debt already has is not a change and passes the lock. clearDueDate
    // wins over the due date set beside it, so the date ends up empty, and the audit names that
    // field alone.
    DebtRepository::DebtChanges same;
    same.amount = 1000;
    same.clearDueDate = true;
    same.dueDate = QDate(2024, 5, 1);
    tick();
    const Debt cleared = await(m_debts.update(d.id, same));
    EXPECT_FALSE(cleared.dueDate.has_value());
    EXPECT_EQ(cleared.description, QStringLiteral("Un"));
    EXPECT_EQ(auditAfter(d.id), QStringLiteral("{\"due_date\":null}"));

    // A debt that holds part of a payment cannot be cancelled either. An unknown id gives the
    // general exception, as there is no special one for debts.
    EXPECT_THROW(await(m_debts.cancel(d.id)), DebtHasPaymentsException);
    EXPECT_THROW(await(m_debts.update(QStringLiteral("missing"), same)), UnknownException);
}

TEST_F(LedgerRepositories, debtAmountChangeRunsTheRecomputeAndShowsTheStatus) {
    const Customer c = addCustomer();
    const Debt d = addDebt(c.id, 1000, mar1);
    const Debt other = addDebt(c.id, 1000, mar5);
    pay(c.id, 500, mar5);
    // The older debt holds the payment; the newer can change its amount.
    DebtRepository::DebtChanges changes;
    // With nothing left to pay, a debt of 0 is closed by the recompute. The audit records that
    // status together with the amount, so both belong to one entry.
    changes.amount = 0;
    tick();
    const Debt zero = await(m_debts.update(other.id, changes));
    EXPECT_EQ(zero.status, DebtStatus::closed);
    EXPECT_EQ(auditAfter(other.id), QStringLiteral("{\"amount\":0,\"status\":\"closed\"}"));
    // The 500 paid stays on the older debt; changing the newer one must not move it.
    EXPECT_EQ(debtRow(d.id).remaining, 500);
}

TEST_F(LedgerRepositories, cancelAndAlreadyCancelled) {
    const Customer c = addCustomer();
    const Debt d = addDebt(c.id, 1000, mar1);
    tick();
    const Debt cancelled = await(m_debts.cancel(d.id));
    EXPECT_EQ(cancelled.status, DebtStatus::cancelled);
    // Cancelling leaves the remaining sum as it was, so that sum must not be read as money owed
    // without looking at the status. The balance at the end is 0 despite it.
    EXPECT_EQ(cancelled.remaining, 1000);
    EXPECT_EQ(auditAfter(d.id), QStringLiteral("{\"status\":\"cancelled\"}"));
    EXPECT_EQ(auditBefore(d.id), QStringLiteral("{\"customer_id\":\"%1\",\"kind\":\"qemdo\",\"status\":\"open\"}").arg(c.id))
        << "names what it cancelled, and whose";
    EXPECT_THROW(await(m_debts.cancel(d.id)), DebtAlreadyCancelledException);
    // Even a change that sets no field is refused, so the status is checked before the content.
    EXPECT_THROW(await(m_debts.update(d.id, {})), DebtAlreadyCancelledException);
    const auto found = await(m_debts.findWithAllocations(d.id));
    ASSERT_TRUE(found.has_value());
    EXPECT_TRUE(found->allocations.isEmpty());
    EXPECT_EQ(await(m_customers.balanceOf(c.id)), 0);
}

TEST_F(LedgerRepositories, moveInstallmentAuditsUnderTheDebtAndRefusesDeletedParts) {
    const Customer c = addCustomer();
    const Debt d = addDebt(c.id, 100, mar1, {{QDate(2024, 4, 1), 50}, {QDate(2024, 5, 1), 50}});
    const Installment part = d.installments[0];
    tick();
    await(m_debts.moveInstallment(part.id, QDate(2024, 4, 20)));
    EXPECT_EQ(scalar(QStringLiteral("SELECT version FROM debt_installments WHERE id = ?1"), {part.id}), 2);
    // The entry is filed under the debt's id, not the instalment's, so it appears in the history
    // of the debt. The check on part.id below confirms that no second entry exists there.
    EXPECT_EQ(auditAfter(d.id), QStringLiteral("{\"installment_due_date\":\"2024-04-20\"}"));
    EXPECT_EQ(auditBefore(d.id),
              QStringLiteral("{\"customer_id\":\"%1\",\"kind\":\"qemdo\",\"installment_due_date\":\"2024-04-01\"}")
                  .arg(c.id));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM audit_logs WHERE entity_id = ?1"), {part.id}), 0);

    DebtRepository::DebtChanges replace;
    // Setting an empty list removes both instalments. The id kept in `part` now names a removed
    // row, and moving it must fail just as an id that never existed does.
    replace.installments = QList<InstallmentDraft>{};
    tick();
    const Debt bare = await(m_debts.update(d.id, replace));
    EXPECT_TRUE(bare.installments.isEmpty());
    const QString before = dump();
    EXPECT_THROW(await(m_debts.moveInstallment(part.id, QDate(2024, 6, 1))), UnknownException);
    EXPECT_THROW(await(m_debts.moveInstallment(QStringLiteral("missing"), QDate(2024, 6, 1))), UnknownException);
    EXPECT_EQ(dump(), before);
}

// An instalment of a debt cancelled meanwhile is not moved: refused as any
// change of a cancelled debt is, and nothing is written or queued.
TEST_F(LedgerRepositories, moveInstallmentOfACancelledDebtIsRefused) {
    const Customer c = addCustomer();
    const Debt d = addDebt(c.id, 100, mar1, {{QDate(2024, 4, 1), 50}, {QDate(2024, 5, 1), 50}});
    tick();
    await(m_debts.cancel(d.id));
    const QString before = dump();
    // `d` is the copy returned at creation, so the instalment's id is still at hand after the debt
    // has been cancelled.
    EXPECT_THROW(await(m_debts.moveInstallment(d.installments[0].id, QDate(2024, 6, 1))), DebtAlreadyCancelledException);
    EXPECT_EQ(dump(), before);
}

TEST_F(LedgerRepositories, debtsListOverdueFilter) {
    const Customer c = addCustomer();
    // Creates a debt with the given due date. `close` sets the status straight in the table, with
    // no payment involved, so only the status can keep that debt out of the overdue list.
    auto debtDue = [&](const QDate& due, bool close) {
        DebtRepository::NewDebt input;
        input.amount = 100;
        input.customerId = c.id;
        input.debtDate = mar1;
        input.dueDate = due;
        tick();
        const Debt d = await(m_debts.create(input));
        if (close) exec(QStringLiteral("UPDATE debts SET status = 'closed' WHERE id = '%1'").arg(d.id));
        return d;
    };
    const QDate today = Clock::today();
    const Debt yesterday = debtDue(today.addDays(-1), false);
    // A debt due today is not overdue yet; that begins the day after. The one due three days ago
    // is left out because it is closed.
    debtDue(today, false);
    debtDue(today.addDays(-3), true);
    auto overdue = m_debts.watchDebts(std::nullopt, DebtFilter::overdue);
    ASSERT_TRUE(waitUntil([&] { return overdue->hasValue(); }));
    ASSERT_EQ(overdue->value().debts.size(), 1);
    EXPECT_EQ(overdue->value().debts[0].id, yesterday.id);
}

// ---- paged lists

// Walks a list page by page as a view scrolling to its end does, calling
// `between` after each page; returns the final window's ids.
template <class PageOf>
QStringList walkPages(PageOf pageOf, int pageSize, const std::function<void()>& between = {}) {
    ListWindow window{.pageSize = pageSize};
    QStringList ids;
    // Limits the walk, so that a key which fails to advance ends in a reported failure and not in
    // an endless loop.
    for (int guard = 0; guard < 100; ++guard) {
        const auto [rows, more, last] = pageOf(window);
        // A larger window only ever adds rows after the ones already shown
        // (or above them, for rows written meanwhile).
        for (const QString& id : ids) EXPECT_TRUE(rows.contains(id)) << id.toStdString() << " left the list";
        ids = rows;
        if (!more) return ids;
        window.through = last;
        if (between) between();
    }
    ADD_FAILURE() << "the pages never end";
    return ids;
}

TEST_F(LedgerRepositories, debtPagesWalkEveryEntryOnceThroughTiesAndNewRows) {
    const Customer c = addCustomer();
    for (int i = 0; i < 7; ++i) addDebt(c.id, 100 + i, mar5);
    // Seven entries of one day and one creation second: only the id tells
    // them apart, so a bound on day and time alone would skip or repeat.
    exec(QStringLiteral("UPDATE debts SET created_at = (SELECT MIN(created_at) FROM debts)"));
    addDebt(c.id, 200, mar10);
    addDebt(c.id, 300, mar1);
    int added = 0;
    // With pages of 3 the first window holds 3 rows. The debt written then lands above them, so
    // the next window has 4 known rows plus 3 new ones, 7 in all, and the last reaches all 10.
    const QStringList ids = walkPages(
        [&](const ListWindow& window) {
            const DebtPage page = run([&](Connection& conn) {
                return LocalDebtRepository::debtPage(*m_dao, conn, std::nullopt, DebtFilter::all, mar10, window);
            });
            QStringList rows;
            for (const Debt& d : page.debts) rows << d.id;
            return std::tuple(rows, page.more, page.lastKey());
        },
        3, [&] {
            // Written while the user scrolls: one above the loaded rows.
            if (added++ == 0) addDebt(c.id, 400, QDate(2024, 3, 12));
        });
    // The same three keys, read without paging, give the order the joined pages must match
    // exactly.
    QStringList expected;
    run([&](Connection& conn) {
        conn.forEachRow(QStringLiteral("SELECT id FROM debts ORDER BY debt_date DESC, created_at DESC, id DESC"), {},
                        [&](const RowView& row) { expected << row.text(0); });
    });
    EXPECT_EQ(expected.size(), 10);
    EXPECT_EQ(ids, expected);
}

TEST_F(LedgerRepositories, aDebtPageCountsAndTotalsTheWholeFilterBeyondItsRows) {
    const Customer c = addCustomer();
    addDebt(c.id, 100000, mar1);
    const Debt partly = addDebt(c.id, 200000, mar5);
    const Debt cancelled = addDebt(c.id, 5000000, mar10);
    await(m_debts.cancel(cancelled.id));
    pay(c.id, 150000, mar10);  // closes the first, leaves 150 000 of the second
    // The page size is 1 throughout, so count and remaining have to come from the whole filter and
    // not from the rows returned. The cancelled debt is counted but its 5000000 is left out of the
    // sum.
    const struct {
        const char* name;
        DebtFilter filter;
        qint64 count;
        qint64 remaining;
    } cases[] = {
        {"all", DebtFilter::all, 3, 150000},
        {"partial", DebtFilter::partial, 1, 150000},
        {"cancelledCountButOweNothing", DebtFilter::cancelled, 1, 0},
        {"none", DebtFilter::open, 0, 0},
    };
    for (const auto& k : cases) {
        const DebtPage page = run([&](Connection& conn) {
            return LocalDebtRepository::debtPage(*m_dao, conn, std::nullopt, k.filter, mar10, ListWindow{.pageSize = 1});
        });
        EXPECT_EQ(page.count, k.count) << k.name;
        EXPECT_EQ(page.remaining, k.remaining) << k.name;
        EXPECT_EQ(page.debts.size(), std::min<qint64>(k.count, 1)) << k.name;
        EXPECT_EQ(page.more, k.count > 1) << k.name;
    }
    EXPECT_EQ(debtRow(partly.id).remaining, 150000);
}

TEST_F(LedgerRepositories, aPaymentDayCutByThePageShowsTheWholeDaysTotal) {
    const Customer c = addCustomer();
    // Each amount fills its own decimal places, so a wrong total shows which payment is missing:
    // 321 needs all three of that day.
    pay(c.id, 1, mar10);
    pay(c.id, 20, mar10);
    pay(c.id, 300, mar10);
    pay(c.id, 4000, mar5);
    const auto pageOf = [&](const ListWindow& window) {
        return run([&](Connection& conn) { return LocalPaymentRepository::paymentPage(*m_dao, conn, std::nullopt, window); });
    };
    const PaymentPage first = pageOf(ListWindow{.pageSize = 2});
    ASSERT_EQ(first.days.size(), 1);
    EXPECT_EQ(first.days[0].items.size(), 2);
    EXPECT_EQ(first.days[0].total(), 321);
    EXPECT_TRUE(first.more);

    // Keeps the two rows already shown and adds two more, so the day that was cut is now complete
    // and the older day follows.
    const PaymentPage all = pageOf(ListWindow{.through = first.lastKey(), .pageSize = 2});
    ASSERT_EQ(all.days.size(), 2);
    EXPECT_EQ(all.days[0].items.size(), 3);
    EXPECT_EQ(all.days[0].total(), 321);
    EXPECT_EQ(all.days[1].total(), 4000);
    EXPECT_FALSE(all.more);

    const QStringList ids = walkPages(
        [&](const ListWindow& window) {
            const PaymentPage page = pageOf(window);
            QStringList rows;
            for (const PaymentDayGroup& day : page.days) {
                for (const PaymentListItem& item : day.items) rows << item.payment.id;
            }
            return std::tuple(rows, page.more, page.lastKey());
        },
        1);
    EXPECT_EQ(ids.size(), 4);
    // Four rows and four distinct ids together mean that no payment was skipped and none appeared
    // twice.
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), 4);
}

// ---- payments

TEST_F(LedgerRepositories, paymentResultShowsWhereTheMoneyWent) {
    const Customer c = addCustomer();
    const Debt older = addDebt(c.id, 300000, mar1);
    const Debt newer = addDebt(c.id, 400000, mar5);
    // The older debt is filled first: 300000 closes it, and the other 200000 goes to the newer
    // one, leaving 200000 of its 400000 still owed.
    const PaymentResult r = pay(c.id, 500000, mar10);
    ASSERT_EQ(r.allocations.size(), 2);
    EXPECT_EQ(r.allocations[0].debtId, older.id);
    EXPECT_EQ(r.allocations[0].amount, 300000);
    EXPECT_EQ(r.allocations[1].debtId, newer.id);
    EXPECT_EQ(r.allocations[1].amount, 200000);
    EXPECT_EQ(r.unapplied, 0);
    EXPECT_EQ(r.balance, 200000);
    EXPECT_EQ(r.payment.amount, 500000);
    EXPECT_EQ(debtRow(older.id).status, QStringLiteral("closed"));
    EXPECT_EQ(debtRow(newer.id).status, QStringLiteral("partial"));

    // Only 200000 is still owed, so 50000 finds no debt. It is reported as unapplied and shows as
    // a negative balance, which is an advance.
    const PaymentResult extra = pay(c.id, 250000, mar10);
    EXPECT_EQ(extra.unapplied, 50000);
    EXPECT_EQ(extra.balance, -50000);
    EXPECT_THROW(pay(QStringLiteral("missing"), 1, mar1), CustomerNotFoundException);

    await(m_payments.softDelete(extra.payment.id));
    // A payment already deleted counts as missing, so the second attempt fails.
    EXPECT_THROW(await(m_payments.softDelete(extra.payment.id)), UnknownException);
    // Picks the delete entry by its action. Its old data keeps customer, amount, day and method,
    // so the history can still say what was removed.
    EXPECT_EQ(text(QStringLiteral("SELECT old_data FROM audit_logs WHERE entity_id = ?1 AND action = 'delete'"),
                   {extra.payment.id}),
              QStringLiteral("{\"customer_id\":\"%1\",\"amount\":250000,\"payment_date\":\"2024-03-10\","
                             "\"method\":\"cash\"}")
                  .arg(c.id));
}

TEST_F(LedgerRepositories, paymentsListGroupsByDayNewestFirst) {
    const Customer c = addCustomer();
    const PaymentResult early = pay(c.id, 1, mar5);
    const PaymentResult a = pay(c.id, 2, mar10);
    const PaymentResult b = pay(c.id, 3, mar10);
    const PaymentResult orphan = pay(c.id, 4, mar1);
    // Points the payment at a customer that does not exist. It must stay in the list, with a dash
    // in place of the name, instead of vanishing.
    exec(QStringLiteral("UPDATE payments SET customer_id = 'gone' WHERE id = '%1'").arg(orphan.payment.id));
    auto list = m_payments.watchPayments(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return list->hasValue(); }));
    const QList<PaymentDayGroup>& days = list->value().days;
    ASSERT_EQ(days.size(), 3);
    EXPECT_EQ(days[0].day, mar10);
    ASSERT_EQ(days[0].items.size(), 2);
    // Within a day the payment made later comes first, so b stands before a.
    EXPECT_EQ(days[0].items[0].payment.id, b.payment.id);
    EXPECT_EQ(days[0].items[1].payment.id, a.payment.id);
    EXPECT_EQ(days[0].items[0].customerName, QStringLiteral("Ali"));
    EXPECT_EQ(days[0].total(), 5);
    EXPECT_EQ(days[1].items[0].payment.id, early.payment.id);
    EXPECT_EQ(days[2].items[0].customerName, QStringLiteral("\u2014"));
}

}  // namespace
}  // namespace borvik
