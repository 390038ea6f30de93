/*
 * Checks personal items and money borrowed from others, where the answer hangs on which calendar
 * day it is. That day is the instant's local day in the process's zone, so ScopedZone switches the
 * zone and puts it back afterwards. A test that needs a given zone must create it before building
 * local times with localAt.
 */
#include "domain/entities/personal.h"

#include <QByteArray>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <ctime>

namespace borvik::testing {
namespace {

// Runs a block in a named zone whatever TZ the suite was started with, so the
// daylight-saving cases run in a zone that has it.
class ScopedZone {
public:
    // An unset TZ and an empty one both read as an empty array, so m_had records which it was.
    // Both members are filled before TZ is overwritten, and tzset makes the C library take up the
    // new value.
    explicit ScopedZone(const char* zone) : m_saved(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", zone);
        tzset();
    }
    // TZ belongs to the whole process, so it is put back for the tests that follow. If it was
    // unset it is removed, because an empty TZ means UTC and not the system's zone.
    ~ScopedZone() {
        if (m_had) qputenv("TZ", m_saved);
        else qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray m_saved;
    bool m_had;
};

QDateTime localAt(int y, int m, int d, int h, int min) { return QDateTime(QDate(y, m, d), QTime(h, min)); }

PersonalItem eventOn(std::optional<QDate> date, bool yearly) {
    PersonalItem item;
    item.id = QStringLiteral("i");
    item.kind = QStringLiteral("event");
    item.title = QStringLiteral("Onam");
    item.status = QStringLiteral("birthday");
    item.date = date;
    item.repeatYearly = yearly;
    return item;
}

TEST(PersonalKinds, namesStatusesAndFallback) {
    EXPECT_EQ(parsePersonalKind(QStringLiteral("book")), PersonalKind::book);
    EXPECT_EQ(parsePersonalKind(QStringLiteral("recipe")), PersonalKind::plan);
    // Case matters: "Event" is not event and falls to plan, as "recipe" does.
    EXPECT_EQ(parsePersonalKind(QStringLiteral("Event")), PersonalKind::plan);
    const struct {
        PersonalKind kind;
        const char* initial;
        int count;
    } cases[] = {{PersonalKind::plan, "todo", 2},
                 {PersonalKind::book, "want", 3},
                 {PersonalKind::achievement, "goal", 2},
                 {PersonalKind::event, "birthday", 2}};
    for (const auto& c : cases) {
        EXPECT_EQ(parsePersonalKind(toName(c.kind)), c.kind);
        EXPECT_EQ(PersonalStatus::initial(c.kind), QLatin1String(c.initial));
        EXPECT_EQ(PersonalStatus::of(c.kind).size(), c.count);
    }
}

TEST(PersonalItem, nextOccurrenceAcrossLeapYearsAndMonthEnds) {
    // A yearly item gives its first date on or after today, worked out from the original date each
    // time. That is why 29 February shows as the 28th in 2026 and is back on the 29th in 2028. A
    // one-time item gives its own date through the end of that day and then nothing.
    const struct {
        std::optional<QDate> date;
        bool yearly;
        QDateTime now;
        std::optional<QDate> expected;
        const char* what;
    } cases[] = {
        {QDate(2024, 2, 29), true, localAt(2025, 3, 1, 10, 0), QDate(2026, 2, 28), "29 Feb after 28 Feb"},
        {QDate(2024, 2, 29), true, localAt(2025, 2, 28, 8, 0), QDate(2025, 2, 28), "29 Feb on 28 Feb"},
        {QDate(2024, 2, 29), true, localAt(2027, 3, 1, 0, 0), QDate(2028, 2, 29), "back on 29 Feb in a leap year"},
        {QDate(2023, 12, 31), true, localAt(2025, 12, 31, 23, 59), QDate(2025, 12, 31), "today counts, late"},
        {QDate(2023, 12, 31), true, localAt(2026, 1, 1, 0, 0), QDate(2026, 12, 31), "the year's turn"},
        {QDate(1990, 5, 10), true, localAt(2025, 5, 10, 9, 0), QDate(2025, 5, 10), "the day itself"},
        {QDate(1990, 5, 10), true, localAt(2025, 5, 11, 0, 0), QDate(2026, 5, 10), "the day after"},
        {QDate(2025, 5, 10), false, localAt(2025, 5, 9, 23, 59), QDate(2025, 5, 10), "one-time, ahead"},
        {QDate(2025, 5, 10), false, localAt(2025, 5, 10, 23, 59), QDate(2025, 5, 10), "one-time, today"},
        {QDate(2025, 5, 10), false, localAt(2025, 5, 11, 0, 0), std::nullopt, "one-time, past"},
        {std::nullopt, true, localAt(2025, 5, 11, 0, 0), std::nullopt, "no date"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(eventOn(c.date, c.yearly).nextOccurrence(c.now), c.expected) << c.what;
    }
}

// An instant's local day, not its UTC day: 20:00 UTC on 10 May is already
// 11 May in Tashkent and still 10 May in New York.
TEST(PersonalItem, nextOccurrenceTakesNowsLocalDay) {
    const QDateTime instant(QDate(2025, 5, 10), QTime(20, 0), Qt::UTC);
    const PersonalItem item = eventOn(QDate(1990, 5, 10), true);
    {
        // Here it is 01:00 on 11 May, so this year's 10 May is over. The inner block ends this
        // zone before the next one is set.
        ScopedZone zone("Asia/Tashkent");
        EXPECT_EQ(item.nextOccurrence(instant), QDate(2026, 5, 10));
    }
    {
        // Here it is 16:00 on 10 May, so today still counts.
        ScopedZone zone("America/New_York");
        EXPECT_EQ(item.nextOccurrence(instant), QDate(2025, 5, 10));
    }
}

TEST(PersonalItem, ageOnCountsCalendarYearsOfYearlyItems) {
    // The age is the difference of the years: 2025 - 1990 = 35, and 29 February 2024 gives 1 on 28
    // February 2025. An age of 100 is given, while 101 and 0 give none.
    const struct {
        std::optional<QDate> date;
        bool yearly;
        QDate day;
        std::optional<int> expected;
    } cases[] = {
        {QDate(1990, 5, 10), true, QDate(2025, 5, 10), 35},
        {QDate(1990, 5, 10), true, QDate(2026, 5, 10), 36},
        {QDate(2024, 2, 29), true, QDate(2025, 2, 28), 1},
        {QDate(1900, 1, 1), true, QDate(2000, 1, 1), 100},
        {QDate(1899, 12, 31), true, QDate(2000, 12, 31), std::nullopt},
        {QDate(2025, 11, 1), true, QDate(2025, 11, 1), std::nullopt},  // entered ahead: no age this year
        {QDate(1990, 5, 10), false, QDate(2025, 5, 10), std::nullopt},
        {std::nullopt, true, QDate(2025, 5, 10), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(eventOn(c.date, c.yearly).ageOn(c.day), c.expected) << c.day.toString(Qt::ISODate).toStdString();
    }
}

Borrowing borrowingOf(qint64 amount, qint64 repaid, std::optional<QDate> due) {
    Borrowing b;
    b.id = QStringLiteral("b");
    b.lenderName = QStringLiteral("Ali");
    b.amount = amount;
    b.repaid = repaid;
    b.borrowedDate = QDate(2024, 1, 1);
    b.dueDate = due;
    return b;
}

TEST(Borrowing, leftClosedAndOverdue) {
    // At half past midnight a borrowing due the day before is already overdue, while one due today
    // is not.
    const QDateTime now = localAt(2024, 6, 5, 0, 30);
    // What is left stops at zero: 100 000 - 130 000 gives 0, not -30 000. A borrowing closes when
    // nothing is left and then is not overdue, even with a due day in the past.
    const struct {
        qint64 amount, repaid;
        std::optional<QDate> due;
        qint64 left;
        bool closed, overdue;
        const char* what;
    } cases[] = {
        {100000, 40000, QDate(2024, 6, 4), 60000, false, true, "open, due yesterday"},
        {100000, 40000, QDate(2024, 6, 5), 60000, false, false, "open, due today"},
        {100000, 0, std::nullopt, 100000, false, false, "no due day"},
        {100000, 100000, QDate(2024, 6, 1), 0, true, false, "repaid in full"},
        {100000, 99999, QDate(2024, 6, 1), 1, false, true, "one tiyin left"},
        // Two devices repaid the same rest, or the amount was edited down.
        {100000, 130000, QDate(2024, 6, 1), 0, true, false, "repaid beyond the amount"},
    };
    for (const auto& c : cases) {
        const Borrowing b = borrowingOf(c.amount, c.repaid, c.due);
        EXPECT_EQ(b.left(), c.left) << c.what;
        EXPECT_GE(b.left(), 0) << c.what;
        EXPECT_EQ(b.isClosed(), c.closed) << c.what;
        EXPECT_EQ(b.isOverdue(now), c.overdue) << c.what;
    }
}

// Whole calendar days: around the spring change New York's day has 23 hours,
// and an instant count divided by 24 hours comes out a day short.
TEST(Borrowing, daysUntilDueCountsCalendarDaysAcrossDaylightSaving) {
    ScopedZone zone("America/New_York");
    // Stops the test if the zone did not take effect: in New York 10 March 2024 lasts 23 hours,
    // and without that change the cases below would prove nothing about it.
    ASSERT_EQ(localAt(2024, 3, 11, 0, 0).toSecsSinceEpoch() - localAt(2024, 3, 10, 0, 0).toSecsSinceEpoch(), 23 * 3600)
        << "the zone was not applied";
    // From 23:30 on 9 March to the start of 11 March is only 23.5 hours, yet the dates lie 2
    // apart.
    const struct {
        QDateTime now;
        QDate due;
        qint64 expected;
    } cases[] = {
        {localAt(2024, 3, 9, 23, 30), QDate(2024, 3, 11), 2},
        {localAt(2024, 3, 10, 0, 0), QDate(2024, 3, 11), 1},
        {localAt(2024, 3, 10, 23, 59), QDate(2024, 3, 11), 1},
        {localAt(2024, 11, 2, 23, 0), QDate(2024, 11, 4), 2},
        {localAt(2024, 3, 11, 9, 0), QDate(2024, 3, 11), 0},
        {localAt(2024, 3, 12, 0, 1), QDate(2024, 3, 10), -2},
        {localAt(2024, 2, 28, 12, 0), QDate(2024, 3, 1), 2},  // leap day between
        {localAt(2023, 2, 28, 12, 0), QDate(2023, 3, 1), 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(borrowingOf(100, 0, c.due).daysUntilDue(c.now), c.expected) << c.now.toString(Qt::ISODate).toStdString();
        // The same moment in UTC can carry another date: 23:30 on 9 March is 04:30 on 10 March.
        // The day must be taken after turning it to local time, or this case would give 1 instead
        // of 2.
        EXPECT_EQ(borrowingOf(100, 0, c.due).daysUntilDue(c.now.toUTC()), c.expected) << "as a UTC instant";
    }
    EXPECT_FALSE(borrowingOf(100, 0, std::nullopt).daysUntilDue(localAt(2024, 3, 10, 0, 0)).has_value());
}

}  // namespace
}  // namespace borvik::testing
