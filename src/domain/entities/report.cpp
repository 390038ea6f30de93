#include "domain/entities/report.h"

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
        const QDate key = granularity == ReportGranularity::week
                              ? p.day.addDays(-(p.day.dayOfWeek() - 1))
                              : QDate(p.day.year(), p.day.month(), 1);
        CashflowPoint& bucket = buckets[key];
        bucket.day = key;
        bucket.given += p.given;
        bucket.taken += p.taken;
    }
    return buckets.values();
}

qint64 LedgerReport::debtTotal() const {
    qint64 sum = 0;
    for (const DebtorRow& d : debtors) {
        sum += d.balance;
    }
    return sum;
}

qint64 LedgerReport::givenTotal() const {
    qint64 sum = 0;
    for (const CashflowPoint& p : cashflow) {
        sum += p.given;
    }
    return sum;
}

qint64 LedgerReport::takenTotal() const {
    qint64 sum = 0;
    for (const CashflowPoint& p : cashflow) {
        sum += p.taken;
    }
    return sum;
}

qint64 LedgerReport::methodTotal() const {
    qint64 sum = 0;
    for (const MethodShare& m : methods) {
        sum += m.total;
    }
    return sum;
}

qint64 CustomerStatement::totalDebit() const {
    qint64 sum = 0;
    for (const StatementRow& r : rows) {
        sum += r.debit;
    }
    return sum;
}

qint64 CustomerStatement::totalCredit() const {
    qint64 sum = 0;
    for (const StatementRow& r : rows) {
        sum += r.credit;
    }
    return sum;
}

}  // namespace borvik
