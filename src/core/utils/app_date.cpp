#include "core/utils/app_date.h"

#include "core/utils/clock.h"
#include "l10n/texts/dates_texts.h"

#include <QLocale>
#include <QStringList>

namespace borvik {

namespace {

bool readInt(const QString& text, qint64& value) {
    qsizetype i = 0;
    bool negative = false;
    if (!text.isEmpty() && (text.at(0) == QLatin1Char('-') || text.at(0) == QLatin1Char('+'))) {
        negative = text.at(0) == QLatin1Char('-');
        i = 1;
    }
    if (i >= text.size() || text.size() - i > 9) {
        return false;
    }
    value = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return false;
        }
        value = value * 10 + (c.unicode() - '0');
    }
    if (negative) {
        value = -value;
    }
    return true;
}

}  // namespace

DayKeyFormatError::DayKeyFormatError(const QString& text)
    : std::runtime_error(("Invalid day key: " + text).toStdString()) {}

QString dayKey(const QDate& day) {
    return QStringLiteral("%1-%2-%3")
        .arg(day.year(), 4, 10, QLatin1Char('0'))
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.day(), 2, 10, QLatin1Char('0'));
}

QDate parseDay(const QString& key) {
    // Stored keys are almost always "YYYY-MM-DD": read those without
    // splitting, since every mapped row and every recompute reads days.
    if (key.size() == 10 && key.at(4) == QLatin1Char('-') && key.at(7) == QLatin1Char('-')) {
        const auto digit = [&key](int i) { return key.at(i).unicode() - u'0'; };
        bool plain = true;
        for (int i : {0, 1, 2, 3, 5, 6, 8, 9}) plain = plain && digit(i) >= 0 && digit(i) <= 9;
        if (plain) {
            const int year = digit(0) * 1000 + digit(1) * 100 + digit(2) * 10 + digit(3);
            const int month = digit(5) * 10 + digit(6);
            const int day = digit(8) * 10 + digit(9);
            if (QDate::isValid(year, month, day)) return QDate(year, month, day);
        }
    }
    // A leading "-" would be a negative year; keys are never written so, and
    // splitting on "-" reads it as an empty part, which is refused.
    const QStringList parts = key.split(QLatin1Char('-'));
    if (parts.size() < 3) {
        throw DayKeyFormatError(key);
    }
    qint64 year = 0;
    qint64 month = 0;
    qint64 day = 0;
    if (!readInt(parts.at(0), year) || !readInt(parts.at(1), month) || !readInt(parts.at(2), day)) {
        throw DayKeyFormatError(key);
    }
    // Roll over like a calendar: month 13 is January of the next year,
    // day 0 the last day of the month before.
    const QDate first(int(year), 1, 1);
    const QDate result = first.isValid() ? first.addMonths(int(month - 1)).addDays(day - 1) : QDate();
    if (!result.isValid()) {
        throw DayKeyFormatError(key);
    }
    return result;
}

QDateTime AppDate::startOfDay(const QDateTime& value) {
    // Instants here are UTC: the day is the one the clock on the wall shows,
    // and a day whose midnight was skipped by a clock change starts at its
    // first moment.
    return value.toLocalTime().date().startOfDay();
}

qint64 AppDate::daysBetween(const QDate& a, const QDate& b) {
    return a.daysTo(b);
}

qint64 AppDate::daysBetween(const QDateTime& a, const QDateTime& b) {
    return a.date().daysTo(b.date());
}

QString AppDate::day(const QDate& date, const QString& localeTag) {
    return QLocale(localeTag).toString(date, QStringLiteral("dd.MM.yyyy"));
}

QString AppDate::clock(const QDateTime& instant, const QString& localeTag) {
    return QLocale(localeTag).toString(instant.toLocalTime(), QStringLiteral("HH:mm"));
}

QString AppDate::dayTimeLabel(const QDateTime& instant, const QString& localeTag) {
    const QDateTime local = instant.toLocalTime();
    const QString hhmm = clock(instant, localeTag);
    if (local.date().daysTo(Clock::today()) == 0) {
        return hhmm;
    }
    return day(local.date(), localeTag) + QLatin1Char(' ') + hhmm;
}

QString AppDate::dayShort(const QDate& date, const QString& localeTag) {
    if (date.year() == Clock::today().year()) {
        return QLocale(localeTag).toString(date, QStringLiteral("d MMMM"));
    }
    return day(date, localeTag);
}

QString AppDate::dayHeader(const QDate& date, L10nKind kind, const QString& localeTag) {
    const qint64 n = date.daysTo(Clock::today());
    if (n == 0) {
        return texts::dates::today.in(kind);
    }
    if (n == 1) {
        return texts::dates::yesterday.in(kind);
    }
    return dayShort(date, localeTag);
}

}  // namespace borvik
