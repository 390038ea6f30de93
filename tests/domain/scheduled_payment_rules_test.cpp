/*
 * Pins down the rules for scheduled bills: when a bill falls due, how many days remain, where the
 * next monthly copy lands and what the bill costs in the other currency. The monthly rules work as
 * a pair: monthlyAnchorDay recovers the intended day of the month from a bill and the copy before
 * it, and nextMonthlyDue places that day in the following month, shortened where the month is too
 * short. Dates are counted as local calendar days, and money is held in whole minor units.
 */
#include <gtest/gtest.h>

#include "core/errors/app_exception.h"
#include "domain/entities/scheduled_payment.h"

#include <limits>

using namespace borvik;

namespace {

QDate day(int y, int m, int d) { return QDate(y, m, d); }

// Without a time the bill is due at 09:00. Hour and minute are read separately, each with its own
// fallback: "7" has no minutes and gives 07:00, while "x:15" loses only its hour and gives 09:15.
TEST(ScheduledPaymentRules, dueMomentKeepsTheDayAcrossLeapYearsAndMonthEnds) {
    const struct {
        QDate due;
        std::optional<QString> time;
        QDateTime expected;
    } cases[] = {
        {day(2024, 2, 29), std::nullopt, QDateTime(day(2024, 2, 29), QTime(9, 0))},
        {day(2024, 2, 29), QStringLiteral("23:59"), QDateTime(day(2024, 2, 29), QTime(23, 59))},
        {day(2023, 2, 28), QStringLiteral("00:00"), QDateTime(day(2023, 2, 28), QTime(0, 0))},
        {day(2024, 12, 31), QStringLiteral("18:30"), QDateTime(day(2024, 12, 31), QTime(18, 30))},
        {day(2025, 1, 31), QStringLiteral("7"), QDateTime(day(2025, 1, 31), QTime(7, 0))},
        {day(2024, 4, 30), QStringLiteral("x:15"), QDateTime(day(2024, 4, 30), QTime(9, 15))},
    };
    for (const auto& c : cases) {
        ScheduledPayment bill;
        bill.dueDate = c.due;
        bill.dueTime = c.time;
        EXPECT_EQ(bill.dueAt(), c.expected) << c.due.toString(Qt::ISODate).toStdString() << " "
                                            << c.time.value_or("none").toStdString();
    }
}

// Days are the difference between two dates, not elapsed hours divided by 24. From 23:00 on 28
// February 2024 to the start of 1 March is only 25 hours, yet the answer is 2.
TEST(ScheduledPaymentRules, daysUntilCountsCalendarDaysAcrossMonthEndsLeapDaysAndClockChanges) {
    const struct {
        QDateTime now;  // local
        QDate due;
        qint64 days;
    } cases[] = {
        {QDateTime(day(2024, 2, 28), QTime(23, 0)), day(2024, 3, 1), 2},   // leap year: 29 February between
        {QDateTime(day(2023, 2, 28), QTime(23, 0)), day(2023, 3, 1), 1},
        {QDateTime(day(2024, 12, 31), QTime(12, 0)), day(2025, 1, 1), 1},
        {QDateTime(day(2024, 1, 31), QTime(0, 0)), day(2024, 1, 30), -1},
        // The days of the clock changes in zones that have them (23 and 25 hours long).
        {QDateTime(day(2024, 3, 9), QTime(23, 30)), day(2024, 3, 11), 2},
        {QDateTime(day(2024, 3, 31), QTime(0, 30)), day(2024, 4, 1), 1},
        {QDateTime(day(2024, 11, 2), QTime(0, 10)), day(2024, 11, 4), 2},
        {QDateTime(day(2024, 10, 27), QTime(23, 50)), day(2024, 10, 27), 0},
    };
    for (const auto& c : cases) {
        ScheduledPayment bill;
        bill.dueDate = c.due;
        EXPECT_EQ(bill.daysUntil(c.now), c.days) << c.now.toString(Qt::ISODate).toStdString();
        // A bill due today has 0 days left and is not overdue; it becomes so on the next calendar
        // day.
        EXPECT_EQ(bill.isOverdue(c.now), c.days < 0);
    }
}

// The day is taken from the anchor, not from the current due date, and capped at the length of the
// next month. With anchor 31, 29 February 2024 leads to 31 March; going by the due date alone
// would give 29 March.
TEST(ScheduledPaymentRules, theNextMonthlyDueFallsOnTheAnchorDayOrTheMonthsLastDay) {
    const struct {
        QDate due;
        int anchor;
        QDate next;
    } cases[] = {
        {day(2025, 1, 31), 31, day(2025, 2, 28)},
        {day(2024, 1, 31), 31, day(2024, 2, 29)},
        {day(2024, 2, 29), 31, day(2024, 3, 31)},  // back to the 31st after February
        {day(2025, 2, 28), 30, day(2025, 3, 30)},
        {day(2025, 2, 28), 29, day(2025, 3, 29)},
        {day(2025, 2, 28), 28, day(2025, 3, 28)},  // a bill of the 28th stays there
        {day(2024, 3, 31), 31, day(2024, 4, 30)},
        {day(2024, 4, 30), 31, day(2024, 5, 31)},
        {day(2024, 12, 15), 15, day(2025, 1, 15)},
        {day(2024, 12, 31), 31, day(2025, 1, 31)},
        {day(2027, 1, 29), 29, day(2027, 2, 28)},
        {day(2028, 1, 29), 29, day(2028, 2, 29)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nextMonthlyDue(c.due, c.anchor), c.next)
            << c.due.toString(Qt::ISODate).toStdString() << " on " << c.anchor;
    }
}

// The earlier copy counts only if the bill sits on the last day of its month and the earlier day
// is higher. 28 February after 31 January therefore gives 31, but 27 February gives 27, and 31
// March after 28 February keeps its own 31.
TEST(ScheduledPaymentRules, theAnchorIsReadFromTheCopyBeforeOnlyWhenTheDayWasClamped) {
    const struct {
        QDate due;
        std::optional<QDate> previous;
        int anchor;
    } cases[] = {
        {day(2025, 2, 28), day(2025, 1, 31), 31},
        {day(2025, 2, 28), day(2025, 1, 30), 30},
        {day(2024, 2, 29), day(2024, 1, 31), 31},
        {day(2024, 4, 30), day(2024, 3, 31), 31},
        {day(2025, 2, 28), day(2025, 1, 28), 28},
        {day(2025, 2, 28), std::nullopt, 28},       // the first bill of its chain
        {day(2025, 2, 27), day(2025, 1, 31), 27},   // not the month's last day: moved by hand
        {day(2025, 3, 31), day(2025, 2, 28), 31},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(monthlyAnchorDay(c.due, c.previous), c.anchor) << c.due.toString(Qt::ISODate).toStdString();
    }
}

TEST(ScheduledPaymentRules, aBillOfThe31stWalksTheYearWithoutDrifting) {
    QDate due = day(2024, 1, 31);
    std::optional<QDate> previous;
    QList<QDate> walked;
    // Fourteen steps take the bill through both a leap February and an ordinary one, and on to the
    // March after each.
    for (int i = 0; i < 14; ++i) {
        // The anchor must be worked out before previous and due move on. One earlier copy is
        // enough to remember the 31st, as no two months shorter than 31 days follow each other: 30
        // April looks back to 31 March, and 30 June to 31 May.
        const QDate next = nextMonthlyDue(due, monthlyAnchorDay(due, previous));
        previous = due;
        due = next;
        walked << due;
    }
    const QList<QDate> expected{day(2024, 2, 29), day(2024, 3, 31), day(2024, 4, 30), day(2024, 5, 31),
                                day(2024, 6, 30), day(2024, 7, 31), day(2024, 8, 31), day(2024, 9, 30),
                                day(2024, 10, 31), day(2024, 11, 30), day(2024, 12, 31), day(2025, 1, 31),
                                day(2025, 2, 28), day(2025, 3, 31)};
    EXPECT_EQ(walked, expected);
}

// The rate is in tiyin for a whole dollar, while amounts are in tiyin or cents, hence the factor
// of 100. From so'm, 500000 * 100 / 1280000 = 39.06 gives 39 cents; from dollars, 12345 * 1265050
// / 100 = 156170422.5 rounds up to 156170423.
TEST(ScheduledPaymentRules, aBillIsConvertedToTheWalletsCurrencyAtTheRateNeverCopied) {
    const struct {
        qint64 amount;
        Currency from;
        qint64 rate;  // tiyin per dollar
        qint64 converted;
    } cases[] = {
        {500000, Currency::uzs, 1280000, 39},          // 5 000 so'm at 12 800: 0.39 dollars
        {1280000, Currency::uzs, 1280000, 100},        // exactly one dollar
        {6400, Currency::uzs, 1280000, 1},             // half a cent rounds up
        {1, Currency::uzs, 1280000, 0},
        {100, Currency::usd, 1280000, 1280000},        // one dollar is 12 800 so'm
        {12345, Currency::usd, 1265050, 156170423},    // 123.45 dollars at 12 650.50
    };
    for (const auto& c : cases) {
        EXPECT_EQ(convertBillAmount(c.amount, c.from, c.rate), c.converted) << c.amount << " at " << c.rate;
    }
    // A result that does not fit in 64 bits is reported by an exception rather than wrapping round
    // to a wrong amount.
    EXPECT_THROW(convertBillAmount(std::numeric_limits<qint64>::max(), Currency::usd, 1280000),
                 AmountTooLargeException);
}

}  // namespace
