/*
 * Names the kinds of personal record, lists the statuses of each, and answers date questions about
 * borrowings and items. Callers pass in the instant, and localDayOf turns it into a local day
 * before any comparison, so nothing here reads the clock. Yearly items go through onYear, which
 * places the stored date in a given year.
 */
#include "domain/entities/personal.h"

#include "core/utils/app_date.h"

#include <algorithm>
#include <array>

namespace borvik {

namespace {

// parsePersonalKind searches only this list: a kind left out of it would be written by toName but
// read back as a plan.
constexpr std::array<PersonalKind, 4> kKinds = {PersonalKind::plan, PersonalKind::book, PersonalKind::achievement,
                                                PersonalKind::event};

// Days are local calendar days: an instant's UTC date is a day off for part
// of every day east or west of Greenwich.
QDate localDayOf(const QDateTime& now) { return now.toLocalTime().date(); }

}  // namespace

QString toName(PersonalKind kind) {
    switch (kind) {
    case PersonalKind::plan: return QStringLiteral("plan");
    case PersonalKind::book: return QStringLiteral("book");
    case PersonalKind::achievement: return QStringLiteral("achievement");
    case PersonalKind::event: return QStringLiteral("event");
    }
    return QStringLiteral("plan");
}

PersonalKind parsePersonalKind(const QString& name) {
    for (PersonalKind kind : kKinds) {
        if (toName(kind) == name) return kind;
    }
    return PersonalKind::plan;
}

QStringList PersonalStatus::of(PersonalKind kind) {
    switch (kind) {
    case PersonalKind::plan: return {QStringLiteral("todo"), QStringLiteral("done")};
    case PersonalKind::book: return {QStringLiteral("want"), QStringLiteral("reading"), QStringLiteral("read")};
    case PersonalKind::achievement: return {QStringLiteral("goal"), QStringLiteral("achieved")};
    case PersonalKind::event: return {QStringLiteral("birthday"), QStringLiteral("important")};
    }
    return {};
}

QString PersonalStatus::initial(PersonalKind kind) { return of(kind).constFirst(); }

bool Borrowing::isOverdue(const QDateTime& now) const {
    // The comparison is strict, so a borrowing due today is not yet overdue.
    return dueDate && !isClosed() && *dueDate < localDayOf(now);
}

std::optional<qint64> Borrowing::daysUntilDue(const QDateTime& now) const {
    if (!dueDate) return std::nullopt;
    return AppDate::daysBetween(localDayOf(now), *dueDate);
}

PersonalItem PersonalItem::copyWith(const QString& newStatus) const {
    PersonalItem copy = *this;
    copy.status = newStatus;
    return copy;
}

QDate PersonalItem::onYear(const QDate& date, int year) {
    return QDate(year, date.month(), std::min(date.day(), QDate(year, date.month(), 1).daysInMonth()));
}

std::optional<QDate> PersonalItem::nextOccurrence(const QDateTime& now) const {
    if (!date) return std::nullopt;
    const QDate today = localDayOf(now);
    if (repeatYearly) {
        // Both years are worked out from the stored date, so a shortened day is not carried on: 29
        // February 2000, asked on 1 March 2027, has passed as 28 February 2027 and gives 29
        // February 2028.
        const QDate thisYear = onYear(*date, today.year());
        return thisYear < today ? onYear(*date, today.year() + 1) : thisYear;
    }
    if (*date < today) return std::nullopt;
    return date;
}

std::optional<int> PersonalItem::ageOn(const QDate& day) const {
    if (!date || !repeatYearly || date->year() < 1900) return std::nullopt;
    // Only the year numbers are subtracted: a date of 20 December 2000 gives 25 for every day of
    // 2025.
    const int years = day.year() - date->year();
    if (years <= 0) return std::nullopt;
    return years;
}

}  // namespace borvik
