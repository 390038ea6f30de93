#include <gtest/gtest.h>

#include "core/errors/app_exception.h"
#include "domain/entities/scheduled_payment.h"
#include "support/scoped_zone.h"

#include <limits>

using namespace borvik;
using borvik::testing::ScopedZone;

namespace {

QDate day(int y, int m, int d) { return QDate(y, m, d); }

// In a zone without daylight saving and in one with it.
constexpr const char* kZones[] = {"Asia/Tashkent", "America/New_York"};

TEST(ScheduledPaymentRules, dueMomentKeepsTheDayAcrossLeapYearsAndMonthEnds) {
    const struct {
        QDate due;
        std::optional<QString> time;
        QTime expected;
    } cases[] = {
        {day(2024, 2, 29), std::nullopt, QTime(9, 0)},
        {day(2024, 2, 29), QStringLiteral("23:59"), QTime(23, 59)},
        {day(2023, 2, 28), QStringLiteral("00:00"), QTime(0, 0)},
        {day(2024, 12, 31), QStringLiteral("18:30"), QTime(18, 30)},
        {day(2025, 1, 31), QStringLiteral("7"), QTime(7, 0)},
        {day(2024, 4, 30), QStringLiteral("x:15"), QTime(9, 15)},
        // The days New York's clocks change (23 and 25 hours long).
        {day(2024, 3, 10), std::nullopt, QTime(9, 0)},
        {day(2024, 3, 10), QStringLiteral("23:59"), QTime(23, 59)},
        {day(2024, 11, 3), QStringLiteral("00:00"), QTime(0, 0)},
        {day(2024, 11, 3), QStringLiteral("18:30"), QTime(18, 30)},
    };
    for (const char* zone : kZones) {
        ScopedZone in(zone);
        for (const auto& c : cases) {
            ScheduledPayment bill;
            bill.dueDate = c.due;
            bill.dueTime = c.time;
            EXPECT_EQ(bill.dueAt(), QDateTime(c.due, c.expected))
                << zone << " " << c.due.toString(Qt::ISODate).toStdString() << " " << c.time.value_or("none").toStdString();
        }
    }
}

// On the days the clocks change the due moment is the wall-clock time of
// that day, never an hour off and never an invalid moment: a time the spring
// change skips falls after the skip.
TEST(ScheduledPaymentRules, dueMomentAcrossDaylightSavingIsTheDaysWallClockTime) {
    ScopedZone zone("America/New_York");
    ASSERT_EQ(QDateTime(day(2024, 3, 10), QTime(0, 0)).secsTo(QDateTime(day(2024, 3, 11), QTime(0, 0))), 23 * 3600)
        << "the zone was not applied";
    const auto utc = [](int y, int m, int d, int h, int min) {
        return QDateTime(QDate(y, m, d), QTime(h, min), Qt::UTC);
    };
    const struct {
        QDate due;
        std::optional<QString> time;
        QDateTime expected;  // UTC
    } cases[] = {
        {day(2024, 3, 10), std::nullopt, utc(2024, 3, 10, 13, 0)},          // 09:00 EDT
        {day(2024, 3, 10), QStringLiteral("01:59"), utc(2024, 3, 10, 6, 59)},  // EST, before the change
        {day(2024, 3, 10), QStringLiteral("02:30"), utc(2024, 3, 10, 7, 30)},  // skipped: 03:30 EDT
        {day(2025, 3, 9), QStringLiteral("02:00"), utc(2025, 3, 9, 7, 0)},     // skipped: 03:00 EDT
        {day(2024, 3, 10), QStringLiteral("03:00"), utc(2024, 3, 10, 7, 0)},
        {day(2024, 11, 3), std::nullopt, utc(2024, 11, 3, 14, 0)},          // 09:00 EST
        {day(2024, 11, 3), QStringLiteral("23:59"), utc(2024, 11, 4, 4, 59)},
        {day(2024, 11, 2), QStringLiteral("23:59"), utc(2024, 11, 3, 3, 59)},  // EDT, the day before
    };
    for (const auto& c : cases) {
        ScheduledPayment bill;
        bill.dueDate = c.due;
        bill.dueTime = c.time;
        const QDateTime due = bill.dueAt();
        const std::string what = c.due.toString(Qt::ISODate).toStdString() + " " + c.time.value_or("none").toStdString();
        ASSERT_TRUE(due.isValid()) << what;
        EXPECT_EQ(due.toUTC(), c.expected) << what << " gave " << due.toUTC().toString(Qt::ISODate).toStdString();
        EXPECT_EQ(due.date(), c.due) << what;
        EXPECT_EQ(bill.daysUntil(due), 0) << what;
    }
    // The hour the autumn change repeats: 01:30 that day, in either reading.
    ScheduledPayment autumn;
    autumn.dueDate = day(2024, 11, 3);
    autumn.dueTime = QStringLiteral("01:30");
    const QDateTime repeated = autumn.dueAt();
    EXPECT_EQ(repeated.date(), day(2024, 11, 3));
    EXPECT_EQ(repeated.time(), QTime(1, 30));
    EXPECT_TRUE(repeated.toUTC() == utc(2024, 11, 3, 5, 30) || repeated.toUTC() == utc(2024, 11, 3, 6, 30))
        << repeated.toUTC().toString(Qt::ISODate).toStdString();
}

TEST(ScheduledPaymentRules, daysUntilCountsCalendarDaysAcrossMonthEndsLeapDaysAndClockChanges) {
    const struct {
        QDate nowDay;  // now, local
        QTime nowTime;
        QDate due;
        qint64 days;
    } cases[] = {
        {day(2024, 2, 28), QTime(23, 0), day(2024, 3, 1), 2},   // leap year: 29 February between
        {day(2023, 2, 28), QTime(23, 0), day(2023, 3, 1), 1},
        {day(2024, 12, 31), QTime(12, 0), day(2025, 1, 1), 1},
        {day(2024, 1, 31), QTime(0, 0), day(2024, 1, 30), -1},
        // Around New York's changes: 10 March 2024 has 23 hours, 3 November
        // 25, so instants divided by 24 hours come out a day off.
        {day(2024, 3, 9), QTime(23, 30), day(2024, 3, 11), 2},
        {day(2024, 3, 10), QTime(0, 0), day(2024, 3, 11), 1},
        {day(2024, 3, 10), QTime(23, 59), day(2024, 3, 11), 1},
        {day(2024, 3, 11), QTime(0, 1), day(2024, 3, 10), -1},
        {day(2024, 3, 12), QTime(0, 1), day(2024, 3, 10), -2},
        {day(2024, 11, 2), QTime(0, 10), day(2024, 11, 4), 2},
        {day(2024, 11, 3), QTime(0, 30), day(2024, 11, 4), 1},
        {day(2024, 11, 3), QTime(23, 30), day(2024, 11, 4), 1},
        {day(2024, 11, 4), QTime(23, 59), day(2024, 11, 3), -1},
        // Europe's changes, on other days.
        {day(2024, 3, 31), QTime(0, 30), day(2024, 4, 1), 1},
        {day(2024, 10, 27), QTime(23, 50), day(2024, 10, 27), 0},
    };
    for (const char* zone : kZones) {
        ScopedZone in(zone);
        for (const auto& c : cases) {
            // Made in the zone: a local date-time is read in the zone it was made in.
            const QDateTime now(c.nowDay, c.nowTime);
            ScheduledPayment bill;
            bill.dueDate = c.due;
            const std::string what = std::string(zone) + " " + now.toString(Qt::ISODate).toStdString();
            EXPECT_EQ(bill.daysUntil(now), c.days) << what;
            // The same moment given as a UTC instant counts the same days.
            EXPECT_EQ(bill.daysUntil(now.toUTC()), c.days) << what << " as UTC";
            EXPECT_EQ(bill.isOverdue(now), c.days < 0) << what;
        }
    }
}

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
    for (int i = 0; i < 14; ++i) {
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
    EXPECT_THROW(convertBillAmount(std::numeric_limits<qint64>::max(), Currency::usd, 1280000),
                 AmountTooLargeException);
}

}  // namespace
