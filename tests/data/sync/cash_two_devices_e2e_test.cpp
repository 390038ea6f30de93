// The cash book of one shop on two devices that work offline and then meet
// through the real service: the money both show is what the owner counted.

#include "data/sync/service_devices.h"
#include "support/test_names.h"

#include "core/utils/clock.h"
#include "core/utils/ids.h"
#include "data/local/cash_dao.h"
#include "data/sync/lost_edits.h"

#include <QTimeZone>

using namespace borvik;
using namespace borvik::testing;

namespace {

// Two devices of one owner, each with its cash book, the defaults seeded and
// synced to both.
struct TwoDevices {
    RealService service;
    Device first{service.url()};
    Device second{service.url()};
    std::optional<CashDao> firstCash;
    std::optional<CashDao> secondCash;
    QString som;  // the so'm cash wallet, alike on both

    TwoDevices() {
        const QString phone = uniquePhone();
        first.signedIn(
            wait(first.auth->registerShop(QStringLiteral("Baraka"), QStringLiteral("Ali"), phone, kPassword)));
        second.signedIn(wait(second.auth->login(phone, kPassword)));
        firstCash.emplace(first.db, first.session.shop.id, first.session.user.id);
        secondCash.emplace(second.db, second.session.shop.id, second.session.user.id);
        wait(firstCash->seedDefaults());
        som = firstCash->defaultId(QStringLiteral("wallet/cash-uzs"));
        syncBoth();
    }
    CashDao& cashOf(Device& device) { return &device == &first ? *firstCash : *secondCash; }
    // Each device syncs, and the first once more to take what the second sent.
    void syncBoth() {
        for (Device* device : {&first, &second, &first}) {
            const SyncOutcome outcome = device->sync();
            EXPECT_EQ(outcome.error, nullptr);
            EXPECT_EQ(outcome.rejected, 0);
        }
    }
    AccountBalance balanceOf(Device& device, const QString& wallet) {
        CashDao& cash = cashOf(device);
        const CashSummary summary = wait(device.db.read([&](Connection& c) { return cash.summary(c, Clock::nowUtc()); }));
        for (const AccountBalance& balance : summary.accounts) {
            if (balance.account.id == wallet) return balance;
        }
        ADD_FAILURE() << "no wallet " << wallet.toStdString();
        return {};
    }
    CashAccount wallet(Device& device) {
        CashDao& cash = cashOf(device);
        return *wait(cash.findAccount(som));
    }
};

}  // namespace

// "Naqd so'm" at 350 000 on both; offline each device sets what is actually
// in the drawer. The same count made twice is one count; two counts that
// differ are one in the balance and both shown.
TEST(CashOnTwoDevices, countsOfOneDrawerMadeFromOneBalanceAreCountedOnce) {
    struct Case {
        const char* name;
        qint64 firstCount;
        qint64 secondCount;
        qint64 balance;
        QList<qint64> shown;
    };
    const Case cases[] = {
        {"same count", 100000000, 100000000, 100000000, {}},
        {"counts differ", 100000000, 110000000, 0, {100000000, 110000000}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TwoDevices shop;
        NewCashEntry income;
        income.accountId = shop.som;
        income.amount = 35000000;
        income.direction = CashDirection::income;
        income.occurredAt = Clock::nowUtc();
        wait(shop.firstCash->createEntry(income));
        shop.syncBoth();
        ASSERT_EQ(shop.balanceOf(shop.second, shop.som).balance, 35000000);

        shop.service.stop();
        wait(shop.firstCash->adjustBalance(shop.wallet(shop.first), k.firstCount, std::nullopt, 35000000));
        wait(shop.secondCash->adjustBalance(shop.wallet(shop.second), k.secondCount, std::nullopt, 35000000));
        shop.service.start();
        shop.syncBoth();

        for (Device* device : {&shop.first, &shop.second}) {
            const AccountBalance balance = shop.balanceOf(*device, shop.som);
            // One of the counts, never the two differences added.
            if (k.balance != 0) EXPECT_EQ(balance.balance, k.balance);
            else EXPECT_TRUE(balance.balance == k.firstCount || balance.balance == k.secondCount) << balance.balance;
            EXPECT_EQ(balance.disagreeingCounts, k.shown);
            // The list keeps both adjustments; the one the other count stands
            // for is marked and left out of the day's total, which adds up
            // to the balance (nothing but income that day).
            CashDao& cash = shop.cashOf(*device);
            const QList<CashDayGroup> days =
                wait(device->db.read([&](Connection& c) { return cash.entries(c, CashQuery{shop.som}); }));
            ASSERT_EQ(days.size(), 1);
            EXPECT_EQ(days[0].totalIn(), balance.balance);
            QList<bool> marked;
            for (const CashEntryView& view : days[0].entries) {
                if (view.entry.note == QString::fromLatin1(kAdjustmentName)) marked << view.countedAgain;
            }
            EXPECT_EQ(marked.size(), 2);
            EXPECT_EQ(marked.count(true), 1);
        }
        EXPECT_EQ(shop.balanceOf(shop.first, shop.som).balance, shop.balanceOf(shop.second, shop.som).balance);

        // A count made after both have met is the wallet's balance, and the
        // disagreement is settled by it.
        const qint64 seen = shop.balanceOf(shop.first, shop.som).balance;
        {
            // Made later than the two, as an owner's next count is (rows
            // keep whole seconds).
            FixedClock later(Clock::nowUtc().addSecs(2));
            wait(shop.firstCash->adjustBalance(shop.wallet(shop.first), 90000000, std::nullopt, seen));
        }
        shop.syncBoth();
        for (Device* device : {&shop.first, &shop.second}) {
            const AccountBalance balance = shop.balanceOf(*device, shop.som);
            EXPECT_EQ(balance.balance, 90000000);
            EXPECT_TRUE(balance.disagreeingCounts.isEmpty());
        }
    }
}

namespace {

ScheduledPayment monthlyBill(CashDao& cash, const QString& title, qint64 amount, const QDate& due) {
    NewScheduledPayment input;
    input.amount = amount;
    input.dueDate = due;
    input.repeatRule = RepeatRule::monthly;
    input.title = title;
    return wait(cash.createScheduled(input));
}

QList<ScheduledPaymentView> billsOf(Device& device, CashDao& cash) {
    return wait(device.db.read([&](Connection& c) { return cash.scheduled(c); }));
}

}  // namespace

// Offline, one device deletes "Internet 30 April" and the other pays it. In
// whichever order they sync, both end alike: the payment keeps its bill
// (shown paid by it) and a copy for May stands only when the bill does.
TEST(CashOnTwoDevices, aBillDeletedOnOneDeviceAndPaidOnTheOtherKeepsItsPayment) {
    for (const bool deleterFirst : {true, false}) {
        SCOPED_TRACE(deleterFirst ? "the deleting device syncs first" : "the paying device syncs first");
        TwoDevices shop;
        const ScheduledPayment internet =
            monthlyBill(*shop.firstCash, QStringLiteral("Internet"), 15000000, QDate(2026, 4, 30));
        shop.syncBoth();

        shop.service.stop();
        wait(shop.firstCash->deleteScheduled(internet.id));
        const CashEntry paid = wait(shop.secondCash->markScheduledPaid(internet, shop.som, std::nullopt));
        shop.service.start();
        Device& a = deleterFirst ? shop.first : shop.second;
        Device& b = deleterFirst ? shop.second : shop.first;
        for (Device* device : {&a, &b, &a}) EXPECT_EQ(device->sync().error, nullptr);

        QStringList seen;
        for (Device* device : {&shop.first, &shop.second}) {
            SCOPED_TRACE(device == &shop.first ? "deleting device" : "paying device");
            EXPECT_EQ(device->text(QStringLiteral("SELECT deleted_at IS NULL FROM cash_entries WHERE id = ?1"),
                                   {paid.id}),
                      QStringLiteral("1"));
            bool paymentShown = false;
            bool billLive = false;
            QStringList shown;
            for (const ScheduledPaymentView& view : billsOf(*device, shop.cashOf(*device))) {
                shown << QStringLiteral("%1 %2 %3 %4")
                             .arg(view.payment.title, view.payment.dueDate.toString(Qt::ISODate),
                                  view.payment.paidEntryId.value_or(QStringLiteral("unpaid")))
                             .arg(view.paidAfterDeleted);
                if (view.payment.paidEntryId == paid.id) {
                    paymentShown = true;
                    billLive = !view.paidAfterDeleted;
                }
            }
            EXPECT_TRUE(paymentShown) << shown.join(QStringLiteral("; ")).toStdString();
            // A May copy only from a bill that stands.
            const bool copyShown = shown.contains(QStringLiteral("Internet 2026-05-30 unpaid 0"));
            EXPECT_EQ(copyShown, billLive) << shown.join(QStringLiteral("; ")).toStdString();
            seen << shown.join(QStringLiteral("; "));
        }
        EXPECT_EQ(seen.value(0), seen.value(1));
    }
}

// Offline, one device raises "Rent 31.03" to 2 100 000 and pays it; the
// other pays the old 2 000 000 and reaches the service first. The raise was
// made without seeing that payment, so the bill stays as the service took it
// and the raising device holds its lost edit: the copy for 30 April asks for
// the accepted 2 000 000 on both, never a mix, and both payments are shown.
TEST(CashOnTwoDevices, theNextCopyOfARepeatingBillFollowsItsLatestVersion) {
    TwoDevices shop;
    const ScheduledPayment rent = monthlyBill(*shop.firstCash, QStringLiteral("Rent"), 200000000, QDate(2026, 3, 31));
    shop.syncBoth();

    shop.service.stop();
    const ScheduledPayment raised = wait(shop.secondCash->updateScheduled(rent.copyWith({.amount = 210000000})));
    wait(shop.secondCash->markScheduledPaid(raised, shop.som, std::nullopt));
    wait(shop.firstCash->markScheduledPaid(rent, shop.som, std::nullopt));
    shop.service.start();
    shop.syncBoth();

    for (Device* device : {&shop.first, &shop.second}) {
        SCOPED_TRACE(device == &shop.first ? "paid the old amount" : "raised it");
        QStringList bills;
        for (const ScheduledPaymentView& view : billsOf(*device, shop.cashOf(*device))) {
            bills << QStringLiteral("%1 %2 %3 %4")
                         .arg(view.payment.dueDate.toString(Qt::ISODate))
                         .arg(view.payment.amount)
                         .arg(view.payment.isPaid() ? QStringLiteral("paid") : QStringLiteral("unpaid"))
                         .arg(view.paidMoreThanOnce ? QStringLiteral("twice?") : QString());
        }
        EXPECT_EQ(bills, (QStringList{QStringLiteral("2026-04-30 200000000 unpaid "),
                                      QStringLiteral("2026-03-31 200000000 paid twice?")}));
    }
    const QString lostRaise =
        QStringLiteral("SELECT count(*) FROM sync_lost_edits WHERE table_name = 'cash_scheduled'");
    EXPECT_EQ(shop.first.text(lostRaise), QStringLiteral("0"));
    EXPECT_NE(shop.second.text(lostRaise), QStringLiteral("0"));
    const QString copyId = shop.first.text(
        QStringLiteral("SELECT id FROM cash_scheduled WHERE paid_entry_id IS NULL AND deleted_at IS NULL"));
    const ScheduledPayment copy = *wait(shop.firstCash->findScheduled(copyId));
    EXPECT_EQ(wait(shop.firstCash->markScheduledPaid(copy, shop.som, std::nullopt)).amount, 200000000);
    // Its own next copy is made from what it asked.
    EXPECT_EQ(shop.first.text(QStringLiteral("SELECT amount FROM cash_scheduled WHERE due_date = '2026-05-31'")),
              QStringLiteral("200000000"));
}

namespace {

struct CountCase {
    const char* name;
    qint64 expenseAt;                 // seconds after the start
    std::optional<qint64> secondCount;  // the second device's count, 60 s after the first's
    qint64 balance;
    std::optional<qint64> expenseInside;  // the count it is inside, seconds after the first
    bool firstCountInside;
    // The second device counts again once the devices have met, 120 s
    // after the first count, having seen it and the expense inside it.
    std::optional<qint64> countAfterMeeting = std::nullopt;
};
const CountCase kCountCases[] = {
    {"expense before the count, arriving after it", 300, std::nullopt, 100000000, 0, false},
    {"expense after the count", 400, std::nullopt, 95000000, std::nullopt, false},
    {"two counts, the later one saw the expense", 300, 104000000, 104000000, std::nullopt, true},
    // Typed in today for a day long before the count, still offline.
    {"expense ten days before the count, arriving after it", -10 * 86400, std::nullopt, 100000000, 0, false},
    {"expense a year before the count, arriving after it", -365 * 86400, std::nullopt, 100000000, 0, false},
    // The expense stays out of the balance: the next count saw it already
    // inside the first.
    {"a count after the devices met, the expense inside the first", 300, std::nullopt, 99000000, 120, false,
     99000000},
    {"a count after the devices met, the expense long before", -10 * 86400, std::nullopt, 99000000, 120, false,
     99000000},
};

// Each row on each order of syncing is a test of its own: every one starts a
// service and registers a shop, which on a busy machine adds up past what one
// test may take.
struct CountRow {
    CountCase k;
    bool counterFirst;
    std::string name;
};

std::vector<CountRow> countRows() {
    std::vector<CountRow> rows;
    for (const CountCase& k : kCountCases) {
        for (const bool counterFirst : {true, false}) {
            rows.push_back({k, counterFirst,
                            std::string(k.name) + (counterFirst ? ", counting device syncs first" : ", other first")});
        }
    }
    return rows;
}

class CashCountOnTwoDevices : public ::testing::TestWithParam<CountRow> {};

}  // namespace

// "Naqd so'm" at 1 100 000 on both. Offline, the second device records an
// expense of 50 000 and the first counts the drawer; the second may count it
// too, having seen its expense. In whichever order they sync, both show the
// latest count plus what is dated after it: an expense dated before a count
// that never saw it was already out of the counted drawer, is marked inside
// that count and is not taken off again, and the day figures add up to the
// balance.
TEST_P(CashCountOnTwoDevices, aCountFixesTheBalanceAtItsMoment) {
    const CountCase& k = GetParam().k;
    const bool counterFirst = GetParam().counterFirst;
    TwoDevices shop;
    // Whole seconds, as rows keep them.
    const QDateTime start =
        QDateTime::fromSecsSinceEpoch(Clock::nowUtc().toSecsSinceEpoch() - 900, QTimeZone::utc());
    NewCashEntry income;
    income.accountId = shop.som;
    income.amount = 110000000;
    income.direction = CashDirection::income;
    // Before every expense of the cases.
    income.occurredAt = start.addSecs(-400 * 86400);
    wait(shop.firstCash->createEntry(income));
    shop.syncBoth();

    shop.service.stop();
    NewCashEntry expense;
    expense.accountId = shop.som;
    expense.amount = 5000000;
    expense.direction = CashDirection::expense;
    expense.note = QStringLiteral("Non");
    expense.occurredAt = start.addSecs(k.expenseAt);
    const CashEntry spent = wait(shop.secondCash->createEntry(expense));
    const QDateTime countedAt = start.addSecs(333);
    {
        FixedClock clock(countedAt);
        wait(shop.firstCash->adjustBalance(shop.wallet(shop.first), 100000000, std::nullopt, 110000000));
        if (k.secondCount) {
            clock.set(countedAt.addSecs(60));
            wait(shop.secondCash->adjustBalance(shop.wallet(shop.second), *k.secondCount, std::nullopt,
                                                105000000));
        }
    }
    shop.service.start();
    Device& a = counterFirst ? shop.first : shop.second;
    Device& b = counterFirst ? shop.second : shop.first;
    for (Device* device : {&a, &b, &a}) EXPECT_EQ(device->sync().error, nullptr);
    if (k.countAfterMeeting) {
        FixedClock clock(countedAt.addSecs(120));
        wait(shop.secondCash->adjustBalance(shop.wallet(shop.second), *k.countAfterMeeting, std::nullopt,
                                            100000000));
        for (Device* device : {&a, &b, &a}) EXPECT_EQ(device->sync().error, nullptr);
    }

    for (Device* device : {&shop.first, &shop.second}) {
        SCOPED_TRACE(device == &shop.first ? "first device" : "second device");
        EXPECT_EQ(shop.balanceOf(*device, shop.som).balance, k.balance);
        CashDao& cash = shop.cashOf(*device);
        const QList<CashDayGroup> days =
            wait(device->db.read([&](Connection& c) { return cash.entries(c, CashQuery{shop.som}); }));
        qint64 byDays = 0;
        std::optional<QDateTime> expenseInside;
        std::optional<QDateTime> firstCountInside;
        for (const CashDayGroup& day : days) {
            byDays += day.totalIn() - day.totalOut();
            for (const CashEntryView& view : day.entries) {
                if (view.entry.id == spent.id) expenseInside = view.insideCountAt;
                if (view.entry.occurredAt == countedAt) firstCountInside = view.insideCountAt;
            }
        }
        EXPECT_EQ(byDays, k.balance);
        EXPECT_EQ(expenseInside.has_value(), k.expenseInside.has_value());
        if (expenseInside && k.expenseInside) EXPECT_EQ(*expenseInside, countedAt.addSecs(*k.expenseInside));
        EXPECT_EQ(firstCountInside.has_value(), k.firstCountInside);
        if (firstCountInside) EXPECT_EQ(*firstCountInside, countedAt.addSecs(60));
    }

    // An expense typed in later but dated before the count is inside
    // it too; one dated after it is taken off.
    NewCashEntry earlier = expense;
    earlier.occurredAt = countedAt.addSecs(-10);
    wait(shop.firstCash->createEntry(earlier));
    EXPECT_EQ(shop.balanceOf(shop.first, shop.som).balance, k.balance);
    NewCashEntry later = expense;
    later.occurredAt = Clock::nowUtc();
    wait(shop.firstCash->createEntry(later));
    EXPECT_EQ(shop.balanceOf(shop.first, shop.som).balance, k.balance - 5000000);
}

INSTANTIATE_TEST_SUITE_P(Table, CashCountOnTwoDevices, ::testing::ValuesIn(countRows()),
                         borvik::testing::rowNamedBy([](const CountRow& row) { return row.name; }));

// The same bill, deleted on the first device and paid on the second: the
// deleting device says it was its own deletion, the paying one that another
// device deleted it. "Keep the payment" on either settles it on both: the
// bill stays deleted, its expense stays, and nothing asks to be checked.
TEST(CashOnTwoDevices, aDeletedButPaidBillIsSettledByKeepingItsPayment) {
    for (const bool keptOnDeleter : {true, false}) {
        SCOPED_TRACE(keptOnDeleter ? "kept on the deleting device" : "kept on the paying device");
        TwoDevices shop;
        const ScheduledPayment internet =
            monthlyBill(*shop.firstCash, QStringLiteral("Internet"), 15000000, QDate(2026, 4, 30));
        shop.syncBoth();

        shop.service.stop();
        wait(shop.firstCash->deleteScheduled(internet.id));
        const CashEntry paid = wait(shop.secondCash->markScheduledPaid(internet, shop.som, std::nullopt));
        shop.service.start();
        shop.syncBoth();

        const auto marked = [&](Device& device) -> std::optional<ScheduledPaymentView> {
            for (const ScheduledPaymentView& view : billsOf(device, shop.cashOf(device))) {
                if (view.paidAfterDeleted) return view;
            }
            return std::nullopt;
        };
        const std::optional<ScheduledPaymentView> onDeleter = marked(shop.first);
        const std::optional<ScheduledPaymentView> onPayer = marked(shop.second);
        ASSERT_TRUE(onDeleter && onPayer);
        EXPECT_TRUE(onDeleter->deletedHere);
        EXPECT_FALSE(onPayer->deletedHere);

        Device& keeper = keptOnDeleter ? shop.first : shop.second;
        const ScheduledPaymentView& shown = keptOnDeleter ? *onDeleter : *onPayer;
        wait(shop.cashOf(keeper).keepBillPayment(shown.payment.id, *shown.payment.paidEntryId));
        shop.syncBoth();
        for (Device* device : {&shop.first, &shop.second}) {
            SCOPED_TRACE(device == &shop.first ? "deleting device" : "paying device");
            EXPECT_FALSE(marked(*device).has_value());
            EXPECT_EQ(device->text(QStringLiteral("SELECT deleted_at IS NULL FROM cash_entries WHERE id = ?1"),
                                   {paid.id}),
                      QStringLiteral("1"));
            EXPECT_EQ(device->text(QStringLiteral("SELECT deleted_at IS NOT NULL FROM cash_scheduled WHERE id = ?1"),
                                   {internet.id}),
                      QStringLiteral("1"));
        }
    }
}

namespace {

QList<LostEdit> notesOf(Device& device) {
    const NoteReader reader{device.session.shop.id, device.session.user.id, true};
    return wait(device.db.read([reader](Connection& c) { return LostEdits::read(c, reader); }));
}

// What a device lists of its bills, as "title due paid|unpaid".
QStringList billLines(Device& device, CashDao& cash) {
    QStringList lines;
    for (const ScheduledPaymentView& view : billsOf(device, cash)) {
        lines << QStringLiteral("%1 %2 %3")
                     .arg(view.payment.title, view.payment.dueDate.toString(Qt::ISODate),
                          view.payment.isPaid() ? QStringLiteral("paid") : QStringLiteral("unpaid"));
    }
    return lines;
}

}  // namespace

// Offline, the first device deletes the monthly "Internet" of 24 December
// and the second pays it, which makes the January copy. The deletion first:
// the first device keeps the payment. The payment first: the first device
// deletes again. Either way the bill stays deleted with its January on both,
// nothing asks to be paid, the expense stays, and the paying device's note
// says its payment was kept.
TEST(DeletedBillsOnTwoDevices, aRepeatingBillDeletedWhilePaidElsewhereStaysDeletedWithItsNextMonths) {
    for (const bool deletionFirst : {true, false}) {
        SCOPED_TRACE(deletionFirst ? "the deletion first, then Keep the payment" : "the payment first, then Delete again");
        TwoDevices shop;
        const ScheduledPayment internet =
            monthlyBill(*shop.firstCash, QStringLiteral("Internet"), 15000000, QDate(2026, 12, 24));
        shop.syncBoth();

        shop.service.stop();
        wait(shop.firstCash->deleteScheduled(internet.id));
        const CashEntry paid = wait(shop.secondCash->markScheduledPaid(internet, shop.som, std::nullopt));
        shop.service.start();
        Device& a = deletionFirst ? shop.first : shop.second;
        Device& b = deletionFirst ? shop.second : shop.first;
        for (Device* device : {&a, &b, &a}) EXPECT_EQ(device->sync().error, nullptr);

        if (deletionFirst) {
            wait(shop.firstCash->keepBillPayment(internet.id, paid.id));
        } else {
            std::optional<QString> deletion;
            for (const LostEdit& note : notesOf(shop.first)) {
                if (note.entityId == internet.id && note.isDeletion()) deletion = note.id;
            }
            ASSERT_TRUE(deletion) << "the deleting device is offered Delete again";
            wait(LostEdits(shop.first.db).reapply(*deletion, shop.first.session.shop.id, shop.first.session.user.id, true));
        }
        shop.syncBoth();

        for (Device* device : {&shop.first, &shop.second}) {
            SCOPED_TRACE(device == &shop.first ? "deleting device" : "paying device");
            EXPECT_EQ(billLines(*device, shop.cashOf(*device)), QStringList());
            EXPECT_FALSE(wait(shop.cashOf(*device).findScheduled(derivedId(internet.id, QStringLiteral("next")))));
            EXPECT_EQ(device->text(QStringLiteral("SELECT deleted_at IS NULL FROM cash_entries WHERE id = ?1"), {paid.id}),
                      QStringLiteral("1"));
        }
        if (deletionFirst) {
            bool told = false;
            for (const LostEdit& note : notesOf(shop.second)) {
                if (note.entityId != internet.id) continue;
                told = true;
                EXPECT_TRUE(note.paymentKept());
            }
            EXPECT_TRUE(told);
        }
    }
}

// "Naqd so'm": 1 000 000 in, "Taksi" 20 000 out, counted at 800 000 on the
// first device; both have met. On the second, Taksi becomes 10 000, or is
// deleted. The balance moves by the change on both devices, and it is the
// sum of the day figures there, with the wallet filter and without.
TEST(CountedEntriesOnTwoDevices, anExpenseACountSawChangedOnTheOtherDeviceMovesTheBalanceOnBoth) {
    struct Case {
        const char* name;
        std::optional<qint64> newAmount;  // none: deleted
        qint64 balance;
    };
    const Case cases[] = {
        {"edited to 10 000", 1000000, 81000000},
        {"deleted", std::nullopt, 82000000},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TwoDevices shop;
        const QDateTime start = Clock::nowUtc();
        NewCashEntry income;
        income.accountId = shop.som;
        income.amount = 100000000;
        income.direction = CashDirection::income;
        income.occurredAt = start.addSecs(-7200);
        wait(shop.firstCash->createEntry(income));
        NewCashEntry taksi = income;
        taksi.amount = 2000000;
        taksi.direction = CashDirection::expense;
        taksi.note = QStringLiteral("Taksi");
        taksi.occurredAt = start.addSecs(-3600);
        const CashEntry spent = wait(shop.firstCash->createEntry(taksi));
        wait(shop.firstCash->adjustBalance(shop.wallet(shop.first), 80000000, std::nullopt, 98000000));
        shop.syncBoth();
        ASSERT_EQ(shop.balanceOf(shop.second, shop.som).balance, 80000000);

        if (k.newAmount) {
            CashEntry edited = *wait(shop.secondCash->findEntry(spent.id));
            edited.amount = *k.newAmount;
            wait(shop.secondCash->updateEntry(edited));
        } else {
            wait(shop.secondCash->deleteEntry(spent.id));
        }
        for (Device* device : {&shop.second, &shop.first}) EXPECT_EQ(device->sync().error, nullptr);

        for (Device* device : {&shop.first, &shop.second}) {
            SCOPED_TRACE(device == &shop.first ? "counting device" : "editing device");
            EXPECT_EQ(shop.balanceOf(*device, shop.som).balance, k.balance);
            CashDao& cash = shop.cashOf(*device);
            for (const CashQuery& query : {CashQuery{shop.som}, CashQuery{}}) {
                const QList<CashDayGroup> days =
                    wait(device->db.read([&](Connection& c) { return cash.entries(c, query); }));
                qint64 byDays = 0;
                for (const CashDayGroup& day : days) byDays += day.totalIn() - day.totalOut();
                EXPECT_EQ(byDays, k.balance) << (query.accountId ? "with the wallet filter" : "without");
            }
        }
    }
}

// Amounts past ten million so'm in the columns a count and a bill paid in
// another currency add: the drawer counted at 15 000 000 and a 12 000 000
// so'm bill paid from the dollar wallet reach the other device whole, each
// with its so'm figure, and nothing waits refused in either outbox.
TEST(CashOnTwoDevices, aLargeCountAndALargeBillPaidInDollarsReachTheOtherDevice) {
    TwoDevices shop;
    const QString dollars = shop.firstCash->defaultId(QStringLiteral("wallet/cash-usd"));
    const ScheduledPayment rent =
        monthlyBill(*shop.firstCash, QStringLiteral("Ijara"), 1'200'000'000, QDate(2026, 4, 30));
    shop.syncBoth();

    const std::optional<CashEntry> count =
        wait(shop.firstCash->adjustBalance(shop.wallet(shop.first), 1'500'000'000, std::nullopt, 0));
    ASSERT_TRUE(count);
    const CashEntry paid = wait(shop.firstCash->markScheduledPaid(rent, dollars, 1'285'000));
    shop.syncBoth();

    for (Device* device : {&shop.first, &shop.second}) {
        SCOPED_TRACE(device == &shop.first ? "counting device" : "other device");
        EXPECT_EQ(device->text(QStringLiteral("SELECT COUNT(*) FROM sync_queue")), QStringLiteral("0"));
        const AccountBalance drawer = shop.balanceOf(*device, shop.som);
        EXPECT_EQ(drawer.balance, 1'500'000'000);
        EXPECT_EQ(drawer.balanceUzs, 1'500'000'000);
        EXPECT_EQ(device->text(QStringLiteral("SELECT counted || ' ' || counted_uzs FROM cash_entries WHERE id = ?1"),
                               {count->id}),
                  QStringLiteral("1500000000 1500000000"));
        EXPECT_EQ(device->text(QStringLiteral("SELECT uzs_value FROM cash_entries WHERE id = ?1 AND deleted_at IS NULL"),
                               {paid.id}),
                  QStringLiteral("1200000000"));
        bool rentPaid = false;
        for (const ScheduledPaymentView& view : billsOf(*device, shop.cashOf(*device))) {
            if (view.payment.id == rent.id) rentPaid = view.payment.paidEntryId == paid.id;
        }
        EXPECT_TRUE(rentPaid);
    }
}
