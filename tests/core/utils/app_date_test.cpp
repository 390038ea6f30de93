/*
 * Checks how calendar days are written as keys, read back, counted and labelled for display. Keys
 * and day counts depend on dates alone, while the start of a day and the labels also depend on the
 * local time zone, and the labels on the current moment. Those tests therefore set a zone for each
 * row or hold the clock at a fixed noon.
 */
#include "core/utils/app_date.h"
#include "core/utils/clock.h"

#include <gtest/gtest.h>

#include "core/utils/qt_print.h"
#include "support/scoped_zone.h"
#include "support/test_names.h"

using namespace borvik;

namespace {

// Four digits is the least width of a year, not a limit: year 5 becomes 0005, while 12345 keeps
// all five digits.
TEST(DayKey, padsYearMonthAndDay) {
    EXPECT_EQ(dayKey(QDate(5, 1, 2)), QStringLiteral("0005-01-02"));
    EXPECT_EQ(dayKey(QDate(2024, 3, 7)), QStringLiteral("2024-03-07"));
    EXPECT_EQ(dayKey(QDate(12345, 12, 31)), QStringLiteral("12345-12-31"));
}

struct ParseDayCase {
    const char* key;
    QDate day;
};

class ParseDay : public ::testing::TestWithParam<ParseDayCase> {};

// Month and day may run past their range and carry over. 2024-02-30 is one day past the 29th of a
// leap February and gives 1 March, month 13 gives January of the next year, and day 0 gives the
// last day of the month before. Text after a third dash is ignored.
TEST_P(ParseDay, readsAndRollsOver) {
    EXPECT_EQ(parseDay(QString::fromUtf8(GetParam().key)), GetParam().day);
}

INSTANTIATE_TEST_SUITE_P(Table, ParseDay, ::testing::Values(
    ParseDayCase{"2024-1-5", QDate(2024, 1, 5)},
    ParseDayCase{"2024-03-07", QDate(2024, 3, 7)},
    ParseDayCase{"2024-02-30", QDate(2024, 3, 1)},
    ParseDayCase{"2023-02-29", QDate(2023, 3, 1)},
    ParseDayCase{"2024-13-01", QDate(2025, 1, 1)},
    ParseDayCase{"2024-03-00", QDate(2024, 2, 29)},
    ParseDayCase{"2024-03-07-extra", QDate(2024, 3, 7)},
    ParseDayCase{"0005-01-02", QDate(5, 1, 2)}),
    borvik::testing::rowNamedBy([](const ParseDayCase& c) { return c.key; }));

// Three numeric parts in ASCII digits are required. The time suffix is refused because it is
// joined to the day, unlike the "-extra" row above, which has its own dash. The Arabic-Indic three
// is refused although it is a digit, and year 0 because QDate has no such year.
TEST(ParseDay, refusesTextThatIsNotADayKey) {
    for (const char* bad : {"", "2024", "2024-03", "2024-03-x", "a-b-c", "2024-03-07T00:00", "2024/03/07",
                            "2024-\u0663-07", "0000-01-01"}) {
        EXPECT_THROW(parseDay(QString::fromUtf8(bad)), DayKeyFormatError) << bad;
    }
}

TEST(ParseDay, roundTripsEveryDayOfALeapYear) {
    for (QDate d(2024, 1, 1); d.year() == 2024; d = d.addDays(1)) {
        ASSERT_EQ(parseDay(dayKey(d)), d);
    }
}

TEST(AppDate, countsCalendarDaysAcrossDaylightSavingChanges) {
    // New York moves its clocks on 10 March and 3 November 2024; a day there
    // is 23 or 25 hours long, and still one day.
    EXPECT_EQ(AppDate::daysBetween(QDate(2024, 3, 9), QDate(2024, 3, 11)), 2);
    // The result is signed: a second date before the first gives a negative count.
    EXPECT_EQ(AppDate::daysBetween(QDate(2024, 11, 4), QDate(2024, 11, 2)), -2);
    // These two are 24 hours 45 minutes apart on the clock, so whole elapsed days would give 1;
    // counting dates gives 2.
    const QDateTime lateEvening(QDate(2024, 3, 9), QTime(23, 30));
    const QDateTime earlyMorning(QDate(2024, 3, 11), QTime(0, 15));
    EXPECT_EQ(AppDate::daysBetween(lateEvening, earlyMorning), 2);
    EXPECT_EQ(AppDate::daysBetween(earlyMorning, lateEvening), -2);
}

TEST(AppDate, startOfDayKeepsTheValuesOwnFields) {
    const QDateTime t(QDate(2024, 5, 6), QTime(17, 45, 3));
    const QDateTime start = AppDate::startOfDay(t);
    EXPECT_EQ(start.date(), QDate(2024, 5, 6));
    EXPECT_EQ(start.time(), QTime(0, 0));
}

// Every instant here is UTC: its day is the one on the wall clock, which far
// from UTC is another than the UTC date.
TEST(AppDate, startOfDayOfAUtcInstantIsTheStartOfItsLocalDay) {
    const auto utc = [](int y, int m, int d, int h, int min) { return QDateTime(QDate(y, m, d), QTime(h, min), Qt::UTC); };
    const struct {
        const char* zone;
        QDateTime instant;
        QDate localDay;
    } cases[] = {
        {"Pacific/Chatham", utc(2025, 3, 15, 12, 0), QDate(2025, 3, 16)},  // 01:45 +13:45
        {"Pacific/Chatham", utc(2025, 6, 15, 10, 0), QDate(2025, 6, 15)},  // 22:45 +12:45
        {"America/New_York", utc(2025, 3, 16, 2, 0), QDate(2025, 3, 15)},  // 22:00 EDT
        {"America/New_York", utc(2025, 11, 2, 4, 30), QDate(2025, 11, 2)}, // 00:30 EDT, the day clocks go back
        {"Asia/Tashkent", utc(2025, 12, 31, 19, 0), QDate(2026, 1, 1)},
    };
    for (const auto& c : cases) {
        // Both startOfDay calls below use local time, so the row's zone has to be in place before
        // either of them runs.
        borvik::testing::ScopedZone zone(c.zone);
        const QDateTime start = AppDate::startOfDay(c.instant);
        const std::string at = std::string(c.zone) + " " + c.instant.toString(Qt::ISODate).toStdString();
        // QDateTime equality compares instants, whatever time spec each side carries. The next two
        // checks convert to local time to make sure that instant reads as midnight of the expected
        // day. For Tashkent, five hours ahead, 19:00 UTC on 31 December is already midnight of 1
        // January.
        EXPECT_EQ(start, c.localDay.startOfDay()) << at;
        EXPECT_EQ(start.toLocalTime().date(), c.localDay) << at;
        EXPECT_EQ(start.toLocalTime().time(), QTime(0, 0)) << at;
    }
}

// The clock is never passed to AppDate: it replaces the current time for as long as the fixture
// lives, and each test gets a new fixture. m_today must stay the local date of that moment.
class AppDateLabels : public ::testing::Test {
protected:
    // Noon local time on 15 June 2025.
    FixedClock m_clock{QDateTime(QDate(2025, 6, 15), QTime(12, 0)).toUTC()};
    const QDate m_today{2025, 6, 15};
};

// The kind picks the words for today and yesterday, while the separate locale argument picks the
// month name. Tomorrow has no word of its own and shows as day and month; a day of another year is
// written in digits with its year.
TEST_F(AppDateLabels, dayHeaderNamesTodayAndYesterdayInEachLanguage) {
    struct Case {
        QDate day;
        L10nKind kind;
        const char* text;
    };
    const Case cases[] = {
        {m_today, L10nKind::uz, "Bugun"},
        {m_today, L10nKind::ru, "Сегодня"},
        {m_today, L10nKind::en, "Today"},
        {m_today.addDays(-1), L10nKind::uz, "Kecha"},
        {m_today.addDays(-1), L10nKind::ru, "Вчера"},
        {m_today.addDays(-1), L10nKind::en, "Yesterday"},
        {m_today.addDays(1), L10nKind::en, "16 June"},
        {m_today.addDays(-2), L10nKind::en, "13 June"},
        {QDate(2024, 12, 31), L10nKind::en, "31.12.2024"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AppDate::dayHeader(c.day, c.kind, QStringLiteral("en")), QString::fromUtf8(c.text))
            << c.day.toString().toStdString();
    }
}

TEST_F(AppDateLabels, dayShortUsesMonthNameOnlyInTheCurrentYear) {
    EXPECT_EQ(AppDate::dayShort(QDate(2025, 3, 7), QStringLiteral("en")), QStringLiteral("7 March"));
    EXPECT_EQ(AppDate::dayShort(QDate(2024, 3, 7), QStringLiteral("en")), QStringLiteral("07.03.2024"));
}

// The values go in as UTC, so 09:05 comes out only if the label converts back to local time.
// Another day gets its full numeric date even within the current year, unlike the day header.
TEST_F(AppDateLabels, dayTimeLabelShowsTheDayOnlyForOtherDays) {
    const QDateTime sameDay = QDateTime(m_today, QTime(9, 5)).toUTC();
    const QDateTime earlier = QDateTime(m_today.addDays(-3), QTime(9, 5)).toUTC();
    const QDateTime later = QDateTime(m_today.addDays(1), QTime(9, 5)).toUTC();
    EXPECT_EQ(AppDate::dayTimeLabel(sameDay, QStringLiteral("en")), QStringLiteral("09:05"));
    EXPECT_EQ(AppDate::dayTimeLabel(earlier, QStringLiteral("en")), QStringLiteral("12.06.2025 09:05"));
    EXPECT_EQ(AppDate::dayTimeLabel(later, QStringLiteral("en")), QStringLiteral("16.06.2025 09:05"));
}

}  // namespace
