/*
 * Turns a report period into a span of days and a bucket size, groups daily cash flow into those
 * buckets, and totals the lists of a report or statement. The totals are computed from the lists
 * on each call rather than stored, so they follow any change to the rows.
 */
#include "domain/entities/report.h"

#include "core/utils/checked_math.h"

#include <QMap>

namespace borvik {

int ReportPeriods::days(ReportPeriod period) {
    switch (period) {
    case ReportPeriod::week:
        return 7;
    case ReportPeriod::month:
        return 30;
    case ReportPeriod::quarter:
        return 90;
    case ReportPeriod::year:
        break;
    }
    return 365;
}

ReportRange ReportPeriods::rangeEndingAt(ReportPeriod period, const QDateTime& now) {
    const QDate today = now.toLocalTime().date();
    // Both ends count, hence one day less than the length: a week ending on 10 March starts on 4
    // March.
    return {today.addDays(-(days(period) - 1)), today};
}

ReportGranularity ReportPeriods::granularity(ReportPeriod period) {
    switch (period) {
    case ReportPeriod::week:
    case ReportPeriod::month:
        return ReportGranularity::day;
    case ReportPeriod::quarter:
        return ReportGranularity::week;
    case ReportPeriod::year:
        break;
    }
    return ReportGranularity::month;
}

QList<CashflowPoint> groupCashflow(const QList<CashflowPoint>& points, ReportGranularity granularity) {
    if (granularity == ReportGranularity::day) {
        return points;
    }
    QMap<QDate, CashflowPoint> buckets;  // ordered by key
    for (const CashflowPoint& p : points) {
        // dayOfWeek runs from 1 for Monday to 7 for Sunday, so Wednesday 5 March 2025 goes back
        // two days to 3 March. The first bucket's day can therefore lie before the first point's
        // day.
        const QDate key = granularity == ReportGranularity::week
                              ? p.day.addDays(-(p.day.dayOfWeek() - 1))
                              : QDate(p.day.year(), p.day.month(), 1);
        // A new key starts as a zeroed point with no day, so the day is set below. Weeks or months
        // without points get no bucket.
        CashflowPoint& bucket = buckets[key];
        bucket.day = key;
        bucket.given = saturatingAdd(bucket.given, p.given);
        bucket.taken = saturatingAdd(bucket.taken, p.taken);
    }
    return buckets.values();
}

namespace {

template <class T, class F>
qint64 sumOf(const QList<T>& list, F field) {
    SaturatingSum sum;
    for (const T& item : list) {
        sum.add(field(item));
    }
    return sum.value();
}

}  // namespace

qint64 LedgerReport::givenTotal() const {
    return sumOf(cashflow, [](const CashflowPoint& p) { return p.given; });
}

qint64 LedgerReport::takenTotal() const {
    return sumOf(cashflow, [](const CashflowPoint& p) { return p.taken; });
}

qint64 LedgerReport::methodTotal() const {
    return sumOf(methods, [](const MethodShare& m) { return m.total; });
}

// Covers the rows alone; the opening balance is not included.
qint64 CustomerStatement::totalDebit() const {
    return sumOf(rows, [](const StatementRow& r) { return r.debit; });
}

qint64 CustomerStatement::totalCredit() const {
    return sumOf(rows, [](const StatementRow& r) { return r.credit; });
}

}  // namespace borvik
