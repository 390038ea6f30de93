/*
 * Checks the calendar in two layers. The plain functions are tested on hand-built lists:
 * calendarMarks turns bills, borrowings, customer names, debts and personal items, in that
 * argument order, into marks keyed by day for one month, and the others shift months and lay out
 * the grid. The screen tests then run CalendarScreen over the cash fixture's database, where debts
 * and bills arrive asynchronously, so they spin until the marks are there before they select a day
 * and read its tiles. The personal lists come from provider overrides instead, and a subclass
 * repeats the screen for a seller's session.
 */
#include "../cash/cash_ui_support.h"
#include "features/calendar/calendar_marks.h"
#include "features/calendar/calendar_providers.h"
#include "features/calendar/presentation/calendar_screen.h"
#include "features/reminders/reminder_sources.h"
#include "l10n/texts/calendar_texts.h"
#include "shared/widgets/app_button.h"
#include "shared/widgets/frame_tile.h"

#include <QLabel>

namespace borvik::testing {
namespace {

namespace calt = texts::calendar;

QDate march(int day) { return QDate(2024, 3, day); }

// Leaves amount and installments at their defaults, so such a debt is marked on its own due date
// with what remains of it. The instalment test fills both in afterwards.
Debt dueDebt(const QString& id, const QString& customerId, std::optional<QDate> due, qint64 remaining,
             DebtStatus status = DebtStatus::open) {
    Debt debt;
    debt.id = id;
    debt.customerId = customerId;
    debt.dueDate = due;
    debt.remaining = remaining;
    debt.status = status;
    return debt;
}

// The id doubles as the title. A bill counts as paid once it has a paidEntryId, so the flag only
// has to fill that in; no entry with that id needs to exist for calendarMarks.
ScheduledPaymentView billOn(const QString& id, const QDate& due, bool paid = false) {
    ScheduledPayment bill;
    bill.id = id;
    bill.title = id;
    bill.amount = 500000;
    bill.dueDate = due;
    if (paid) bill.paidEntryId = QStringLiteral("e-") + id;
    return {bill, std::nullopt};
}

// The id is passed twice, as id and as title, so a mark's refId and its tile's title can both be
// matched against the same word.
PersonalItem item(const QString& id, const QString& kind, const QString& status, const QDate& date,
                  bool yearly = false) {
    return {id, kind, id, status, date, yearly};
}

Borrowing borrowing(const QString& id, qint64 amount, qint64 repaid, std::optional<QDate> due) {
    Borrowing b;
    b.id = id;
    b.lenderName = id;
    b.amount = amount;
    b.repaid = repaid;
    b.dueDate = due;
    return b;
}

// value() gives an empty list for a day without marks, so comparing with an empty list is how a
// test says that a day shows nothing. The order of the refs is the order of the marks and is part
// of what is checked.
QStringList refsOn(const CalendarMonth& marks, const QDate& day) {
    QStringList refs;
    for (const CalendarMark& mark : marks.value(day)) refs << mark.refId;
    return refs;
}

TEST(CalendarMarks, debtsShowInTheirMonthWhileOwedAndNotCancelled) {
    // One debt for each rule: the 31st is the month's last day, 1 April falls just outside it, 50
    // tiyin is still owed while 0 is not, and the cancelled and undated ones have no day to show
    // on.
    const QList<Debt> debts{
        dueDebt("last", "c1", march(31), 10000),  dueDebt("next", "c1", QDate(2024, 4, 1), 10000),
        dueDebt("half", "c1", march(5), 50),      dueDebt("zero", "c1", march(5), 0),
        dueDebt("off", "c1", march(5), 10000, DebtStatus::cancelled), dueDebt("undated", "c1", std::nullopt, 10000),
        dueDebt("stranger", "c9", march(5), 10000),
    };
    // The month is given by a day inside it, here the 17th, and the whole of March must still be
    // covered.
    const CalendarMonth marks = calendarMarks({}, {}, {{"c1", "Ali"}}, debts, {}, march(17));
    EXPECT_EQ(refsOn(marks, march(31)), QStringList{"last"});
    EXPECT_EQ(refsOn(marks, march(5)), (QStringList{"half", "stranger"}));
    // Counts days, not marks: the 31st and the 5th. The debts that must stay out would otherwise
    // add a day or lengthen the list on the 5th.
    EXPECT_EQ(marks.size(), 2);
    EXPECT_EQ(marks.value(march(5))[0].title, "Ali");
    EXPECT_EQ(marks.value(march(5))[0].amount, 50);
    EXPECT_EQ(marks.value(march(5))[1].title, "");  // a customer not among the names
    EXPECT_EQ(refsOn(calendarMarks({}, {}, {}, debts, {}, QDate(2024, 4, 9)), QDate(2024, 4, 1)), QStringList{"next"});
}

// 1 200 000 on three instalments, 500 000 of it paid: the first part is
// covered, the second half; the debt's own due day is not a mark of its own.
TEST(CalendarMarks, aScheduledDebtIsDueOnEachInstalmentsDayForItsUnpaidPart) {
    // Remaining 70 000 000 of 120 000 000 tiyin means 50 000 000 is paid. In date order, January's
    // 40 000 000 is covered in full and the last 10 000 000 goes to February, which leaves 30 000
    // 000 there and all 40 000 000 in March.
    Debt plan = dueDebt("plan", "c1", QDate(2024, 3, 15), 70000000);
    plan.amount = 120000000;
    const auto part = [](const char* id, const QDate& due) {
        return Installment{QString::fromLatin1(id), QStringLiteral("plan"), due, 40000000};
    };
    // Out of order on purpose: the payments cover the earliest first.
    plan.installments = {part("mar", march(15)), part("jan", QDate(2024, 1, 15)), part("feb", QDate(2024, 2, 15))};
    const QList<Debt> debts{plan};
    const QHash<QString, QString> names{{"c1", "Ali"}};
    // January's part is fully covered, so its day gets no mark at all rather than one with a zero
    // amount.
    EXPECT_TRUE(calendarMarks({}, {}, names, debts, {}, QDate(2024, 1, 1)).isEmpty());
    const CalendarMonth february = calendarMarks({}, {}, names, debts, {}, QDate(2024, 2, 1));
    ASSERT_EQ(february.value(QDate(2024, 2, 15)).size(), 1);
    const CalendarMark feb = february.value(QDate(2024, 2, 15)).first();
    EXPECT_EQ(feb.kind, CalendarMarkKind::debtDue);
    EXPECT_EQ(feb.amount, 30000000);
    EXPECT_EQ(feb.title, "Ali");
    // The mark refers to the debt, not to the instalment, so refId is "plan" and not "feb".
    EXPECT_EQ(feb.refId, "plan");
    const CalendarMonth marchMarks = calendarMarks({}, {}, names, debts, {}, march(1));
    EXPECT_EQ(marchMarks.size(), 1);
    EXPECT_EQ(marchMarks.value(march(15)).first().amount, 40000000);
    // Cancelled, nothing is due.
    plan.status = DebtStatus::cancelled;
    EXPECT_TRUE(calendarMarks({}, {}, names, {plan}, {}, march(1)).isEmpty());
}

// Marks on one day come borrowings first, then bills, then personal items, each in the order of
// its own list. A finished plan, a book and an achievement give no mark even with a date, and a
// day that is not yearly stays in its own year, so oldDay of 2023 is absent.
TEST(CalendarMarks, borrowingsBillsAndPersonalItemsFollowTheirOwnRules) {
    const QList<Borrowing> borrowings{borrowing("repaid", 10000, 10000, march(3)),
                                      borrowing("cent", 10000, 9999, march(3)),
                                      borrowing("undated", 10000, 0, std::nullopt)};
    const QList<ScheduledPaymentView> bills{billOn("paid", march(3), true), billOn("due", march(3)),
                                            billOn("april", QDate(2024, 4, 3))};
    const QList<PersonalItem> items{
        item("plan", "plan", "todo", march(3)),           item("done", "plan", "done", march(3)),
        item("book", "book", "want", march(3)),           item("trophy", "achievement", "goal", march(3)),
        item("day", "event", "important", march(3)),      item("bday", "event", "birthday", QDate(1990, 3, 3), true),
        item("oldDay", "event", "important", QDate(2023, 3, 3)),
    };
    const CalendarMonth marks = calendarMarks(bills, borrowings, {}, {}, items, march(1));
    EXPECT_EQ(refsOn(marks, march(3)), (QStringList{"cent", "due", "plan", "day", "bday"}));
    // 10000 borrowed less 9999 repaid: the mark carries the one tiyin still owed, not the sum
    // borrowed.
    EXPECT_EQ(marks.value(march(3))[0].amount, 1);
    EXPECT_EQ(marks.value(march(3))[4].kind, CalendarMarkKind::birthday);
    EXPECT_EQ(marks.value(march(3))[3].kind, CalendarMarkKind::important);
    // A plan has no money in it, so its amount is absent rather than zero.
    EXPECT_FALSE(marks.value(march(3))[2].amount);
}

TEST(CalendarMarks, aYearlyDayFallsOnItsDayFromItsOwnYearOnAnd29FebruaryOnThe28th) {
    // The leap birthday is tried in 2026, where it has to move to the 28th, and in 2028, where the
    // 29th exists again. The two days of May 2025 differ only in the yearly flag, so 2026 tells
    // them apart.
    const QList<PersonalItem> items{item("leap", "event", "birthday", QDate(2000, 2, 29), true),
                                    item("once", "event", "important", QDate(2025, 5, 5)),
                                    item("yearly", "event", "important", QDate(2025, 5, 5), true)};
    const struct {
        QDate month;
        QDate expectedDay;
        QStringList refs;
    } cases[] = {
        {QDate(2026, 2, 1), QDate(2026, 2, 28), {"leap"}},
        {QDate(2028, 2, 1), QDate(2028, 2, 29), {"leap"}},
        {QDate(2025, 5, 1), QDate(2025, 5, 5), {"once", "yearly"}},
        {QDate(2026, 5, 1), QDate(2026, 5, 5), {"yearly"}},
        // A yearly day recurs from its own date on, not in the years before.
        {QDate(2024, 5, 1), QDate(2024, 5, 5), {}},
        {QDate(1999, 2, 1), QDate(1999, 2, 28), {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(refsOn(calendarMarks({}, {}, {}, {}, items, c.month), c.expectedDay), c.refs)
            << c.month.toString(Qt::ISODate).toStdString();
    }
}

TEST(CalendarMarks, anUnpaidMonthlyBillShowsInEveryMonthFromItsDueDayOn) {
    // No anchor day is set here, and the 31st of the due date itself serves: 29 February, 30
    // April, 31 March.
    ScheduledPaymentView rent = billOn("rent", QDate(2024, 1, 31));
    rent.payment.repeatRule = RepeatRule::monthly;
    ScheduledPaymentView loan = billOn("loan", QDate(2024, 2, 29));  // a copy clamped from the 31st
    loan.payment.repeatRule = RepeatRule::monthly;
    // The due date alone would put this bill on the 29th of each later month. The anchor brings it
    // back to the 30th in April and the 31st in March.
    loan.payment.anchorDay = 31;
    ScheduledPaymentView paid = billOn("paid", QDate(2024, 1, 15), true);
    paid.payment.repeatRule = RepeatRule::monthly;
    const QList<ScheduledPaymentView> bills{rent, loan, paid};
    const struct {
        QDate month;
        QHash<QDate, QStringList> days;
    } cases[] = {
        {QDate(2023, 12, 1), {}},
        {QDate(2024, 1, 1), {{QDate(2024, 1, 31), {"rent"}}}},
        {QDate(2024, 2, 1), {{QDate(2024, 2, 29), {"rent", "loan"}}}},
        {QDate(2024, 4, 1), {{QDate(2024, 4, 30), {"rent", "loan"}}}},
        {QDate(2025, 3, 1), {{QDate(2025, 3, 31), {"rent", "loan"}}}},
    };
    for (const auto& c : cases) {
        const CalendarMonth marks = calendarMarks(bills, {}, {}, {}, {}, c.month);
        // The number of days is compared first, since the loop below looks only at expected days
        // and would pass over a mark on some other one, such as the paid bill on the 15th.
        EXPECT_EQ(marks.size(), c.days.size()) << c.month.toString(Qt::ISODate).toStdString();
        for (auto it = c.days.constBegin(); it != c.days.constEnd(); ++it) {
            EXPECT_EQ(refsOn(marks, it.key()), it.value()) << it.key().toString(Qt::ISODate).toStdString();
        }
    }
}

TEST(CalendarMarks, aDayShowsOneDotPerKindInTheOrderTheyCome) {
    // The bill is the first argument, yet the debts' dot comes first: the order is that of the
    // marks on the day, not of the parameters. Two debts give a single dot.
    const CalendarMonth marks = calendarMarks({billOn("bill", march(9))}, {}, {},
                                              {dueDebt("d1", "c", march(9), 1), dueDebt("d2", "c", march(9), 1)},
                                              {item("b", "event", "birthday", march(9))}, march(1));
    EXPECT_EQ(distinctKinds(marks.value(march(9))),
              (QList<CalendarMarkKind>{CalendarMarkKind::debtDue, CalendarMarkKind::billDue, CalendarMarkKind::birthday}));
}

TEST(CalendarMarks, monthsShiftAcrossYearsAndTheGridStartsOnMonday) {
    // The result is the first of the month whatever day goes in, so 31 December plus one month
    // cannot overflow into a shorter month.
    EXPECT_EQ(shiftMonth(QDate(2024, 12, 31), 1), QDate(2025, 1, 1));
    EXPECT_EQ(shiftMonth(QDate(2024, 1, 15), -1), QDate(2023, 12, 1));
    // The second argument is today: it is selected when it lies in the month shown, otherwise the
    // first of that month is.
    EXPECT_EQ(selectedDayAfterShift(QDate(2024, 3, 1), march(15)), march(15));
    EXPECT_EQ(selectedDayAfterShift(QDate(2024, 4, 1), march(15)), QDate(2024, 4, 1));
    // lead is the number of empty cells before the 1st in a week that starts on Monday, and rows
    // is lead plus days over seven, rounded up. September 2024 has 6 + 30 = 36 cells and needs a
    // sixth row; February 2021 has 0 + 28 and fits in four.
    const struct {
        QDate month;
        int lead, days, rows;
    } cases[] = {
        {QDate(2024, 1, 1), 0, 31, 5},   // a Monday
        {QDate(2024, 2, 1), 3, 29, 5},   // leap February from a Thursday
        {QDate(2026, 2, 1), 6, 28, 5},   // from a Sunday
        {QDate(2021, 2, 1), 0, 28, 4},   // four full weeks
        {QDate(2024, 9, 1), 6, 30, 6},
    };
    for (const auto& c : cases) {
        const MonthGridShape shape = monthGridShape(c.month);
        EXPECT_EQ(shape.lead, c.lead) << c.month.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(shape.days, c.days);
        EXPECT_EQ(shape.rows, c.rows);
        EXPECT_EQ(shape.dayAt(0, c.lead), 1);
    }
}

// The owner's app with the personal lists bound to a fixture of their own,
// as the personal-finance feature binds them.
class CalendarScreenTest : public CashUiFixture {
protected:
    // Both controllers get their value before they are handed out, so the personal marks do not
    // depend on the database. The loan of 200000 with 50000 repaid is still owed, and the yearly
    // birthday of 1960 recurs in March 2024, both on the 20th.
    std::vector<ProviderOverride> extraOverrides() override {
        return {overrideWith(borrowingsProvider,
                             [](Ref&) {
                                 auto held = std::make_shared<AsyncController<QList<Borrowing>>>();
                                 held->setValue({borrowing(QStringLiteral("Karim aka"), 200000, 50000, march(20))});
                                 return held;
                             }),
                overrideWith(datedItemsProvider, [](Ref&) {
                    auto held = std::make_shared<AsyncController<QList<PersonalItem>>>();
                    held->setValue({item(QStringLiteral("Onam"), QStringLiteral("event"), QStringLiteral("birthday"),
                                         QDate(1960, 3, 20), true)});
                    return held;
                })};
    }
    // The caller owns the screen, so it goes at the end of the test body, while the fixture's host
    // and container still exist.
    std::unique_ptr<CalendarScreen> open() {
        auto made = std::make_unique<CalendarScreen>(container(), m_host.get());
        made->resize(900, 900);
        made->show();
        return made;
    }
    // Titles of the selected day's tiles, top to bottom; call select() first, or they are those of
    // the day chosen on opening.
    static QStringList titles(const CalendarScreen& screen) {
        QStringList out;
        for (FrameTile* tile : screen.markTiles()) out << tile->title();
        return out;
    }
};

TEST_F(CalendarScreenTest, theOwnerSeesABillBesideADebtsDueDayAndThePersonalMarks) {
    const Customer ali = addCustomer(QStringLiteral("Ali Valiyev"));
    addDebt(ali.id, 300000, march(1), DebtKind::qarz, march(20));
    bill(QStringLiteral("Svet"), march(20), 500000);
    auto screen = open();
    EXPECT_EQ(screen->shownMonth(), march(1));
    EXPECT_EQ(screen->selectedDay(), march(15));
    EXPECT_EQ(screen->emptyDayLine()->text(), calt::nothingOnDay());
    EXPECT_FALSE(screen->emptyDayLine()->isHidden());
    // Debt and bill come from the database, the other two from the overrides. Selecting before all
    // four are in would compare a half-filled list.
    ASSERT_TRUE(spinUntil([&] { return screen->marks().value(march(20)).size() == 4; }));
    screen->select(march(20));
    EXPECT_EQ(titles(*screen), (QStringList{"Ali Valiyev", "Karim aka", "Svet", "Onam"}));
    // dayCells holds the month's days alone, without the blank cells before the 1st, so day n is
    // at index n - 1.
    CalendarDayCell* twentieth = screen->dayCells()[19];
    EXPECT_EQ(twentieth->day(), march(20));
    EXPECT_TRUE(twentieth->isSelectedDay());
    EXPECT_EQ(twentieth->kinds().size(), 4);
    EXPECT_EQ(screen->markTiles()[0]->subtitle(), calt::debtDue());
    EXPECT_EQ(screen->markTiles()[2]->subtitle(), calt::billDue());

    // Paid, the bill leaves the day; its monthly copy would show in April.
    const CashAccount som = wallet(QStringLiteral("Naqd"));
    const QList<ScheduledPaymentView> bills = awaitUi(dao()->db().read([d = *dao()](Connection& c) { return d.scheduled(c); }));
    awaitUi(dao()->markScheduledPaid(bills[0].payment, som.id, std::nullopt));
    // Nothing tells the screen about the payment; it has to notice the change in the database by
    // itself.
    ASSERT_TRUE(spinUntil([&] { return screen->marks().value(march(20)).size() == 3; }));
    EXPECT_EQ(titles(*screen), (QStringList{"Ali Valiyev", "Karim aka", "Onam"}));
}

TEST_F(CalendarScreenTest, movingMonthsSelectsTheFirstDayOrTodayAndFollowsThatMonthsDebts) {
    const Customer ali = addCustomer(QStringLiteral("Ali"));
    addDebt(ali.id, 300000, march(1), DebtKind::qarz, QDate(2024, 4, 2));
    auto screen = open();
    screen->shift(1);
    EXPECT_EQ(screen->shownMonth(), QDate(2024, 4, 1));
    EXPECT_EQ(screen->selectedDay(), QDate(2024, 4, 1));
    ASSERT_TRUE(spinUntil([&] { return screen->marks().value(QDate(2024, 4, 2)).size() == 1; }));
    EXPECT_EQ(screen->dayCells().size(), 30);
    screen->shift(-1);
    // Back in the month of today, the 15th is selected and not the 1st, as it was on opening.
    EXPECT_EQ(screen->selectedDay(), march(15));
    // Checked without waiting: April's marks must be gone as soon as the month changes.
    EXPECT_TRUE(screen->marks().value(QDate(2024, 4, 2)).isEmpty());
}

// Inherits the overrides too, so a loan and a birthday are on offer on the 20th. Their absence
// from the seller's day comes from the role and not from empty lists.
class SellerCalendarTest : public CalendarScreenTest {
protected:
    UserRole sessionRole() const override { return UserRole::seller; }
};

TEST_F(SellerCalendarTest, aSellerSeesTheShopsDebtsAloneAndNoSpecialDayButton) {
    const Customer ali = addCustomer(QStringLiteral("Ali"));
    addDebt(ali.id, 300000, march(1), DebtKind::qarz, march(20));
    auto screen = open();
    ASSERT_TRUE(spinUntil([&] { return !screen->marks().value(march(20)).isEmpty(); }));
    screen->select(march(20));
    EXPECT_EQ(titles(*screen), QStringList{"Ali"});
    EXPECT_TRUE(screen->specialDayButton()->isHidden());
}

}  // namespace
}  // namespace borvik::testing
