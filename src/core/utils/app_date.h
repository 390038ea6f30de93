#pragma once

#include "l10n/l10n_kind.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <stdexcept>

namespace borvik {

// A stored day key that is not three integers joined by "-".
class DayKeyFormatError : public std::runtime_error {
public:
    explicit DayKeyFormatError(const QString& text);
};

// The one pair of routines for every date-only column: "YYYY-MM-DD" (year at
// least 4 digits, month and day 2). parseDay reads the first three "-"
// separated integers and lets an out-of-range month or day roll over
// (2024-02-30 is 1 March 2024); anything else throws DayKeyFormatError.
QString dayKey(const QDate& day);
QDate parseDay(const QString& key);

// Day, clock and relative-day labels. Calendar days are counted with
// QDate::daysTo, so a daylight-saving change never shifts a day.
class AppDate {
public:
    // The start of the local day the value falls on: an instant in UTC is
    // taken on the wall clock's day, not UTC's.
    static QDateTime startOfDay(const QDateTime& value);
    // Signed whole calendar days from a's date to b's date.
    static qint64 daysBetween(const QDate& a, const QDate& b);
    static qint64 daysBetween(const QDateTime& a, const QDateTime& b);

    // "dd.MM.yyyy".
    static QString day(const QDate& date, const QString& localeTag);
    // Local "HH:mm" of an instant.
    static QString clock(const QDateTime& instant, const QString& localeTag);
    // Local "HH:mm" when the instant falls on today, else the day and the clock.
    static QString dayTimeLabel(const QDateTime& instant, const QString& localeTag);
    // "d MMMM" in the current year, else day().
    static QString dayShort(const QDate& date, const QString& localeTag);
    // Today / yesterday in the catalogue's language, else dayShort().
    static QString dayHeader(const QDate& date, L10nKind kind, const QString& localeTag);
};

}  // namespace borvik
