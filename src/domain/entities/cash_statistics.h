#pragma once

#include "domain/entities/cash_entities.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace borvik {

// The income and expense statistics of the cash book, all in so'm by the
// rate rule and all leaving the balance adjustments out.

// One category of one direction in a period. Entries without a category
// share the empty name, which the screens show as "Uncategorised".
struct CategoryTotal {
    QString name;
    qint64 total = 0;
    qint64 entries = 0;
    bool operator==(const CategoryTotal&) const = default;
};

// The entries of one wallet currency in a period: raw amounts in that
// currency's minor units and their so'm values.
struct CurrencyTotal {
    Currency currency = Currency::uzs;
    qint64 inAmount = 0;
    qint64 outAmount = 0;
    qint64 inUzs = 0;
    qint64 outUzs = 0;
    bool operator==(const CurrencyTotal&) const = default;
};

// A period's income and expense by category (largest first) and by currency.
struct CashReport {
    QList<CategoryTotal> income;
    QList<CategoryTotal> expense;
    QList<CurrencyTotal> currencies;
    qint64 totalIn = 0;
    qint64 totalOut = 0;
    qint64 entryCount = 0;

    // The period's entries lie in wallets of more than one currency.
    bool isMixedCurrency() const { return currencies.size() > 1; }
};

enum class SpendingPeriod { week, month };

// One category now and in the same span of the previous period.
struct CategoryComparison {
    QString name;
    qint64 current = 0;
    qint64 previous = 0;
    bool operator==(const CategoryComparison&) const = default;
};

// This week or month so far against the same span of the one before.
struct SpendingComparison {
    SpendingPeriod period = SpendingPeriod::month;
    QList<CategoryComparison> expense;
    QList<CategoryComparison> income;
    qint64 currentExpense = 0;
    qint64 previousExpense = 0;
    qint64 currentIncome = 0;
    qint64 previousIncome = 0;

    // (current − previous) / previous expense; nothing when nothing was spent before.
    std::optional<double> expensePercent() const;
    // All four totals are 0: nothing to compare.
    bool isEmpty() const;
};

// The two spans a comparison sets side by side, in local time: the current
// one runs from currentStart to now, the previous one from previousStart
// to previousEnd, which is as far into it as now is into the current one
// and never later than currentStart.
struct SpendingWindows {
    QDateTime currentStart;
    QDateTime previousEnd;
    QDateTime previousStart;
};

// The week starts on Monday. Days are counted as calendar days, so a
// change of clocks never moves a window's start off midnight.
SpendingWindows spendingWindows(SpendingPeriod period, const QDateTime& now);

// Joins two category lists by name (rows of one name add up), in the order
// names first appear (the current list's, then the previous one's), then
// sorts by the size of the change, largest first, keeping that order
// among equal changes.
QList<CategoryComparison> mergeComparisons(const QList<CategoryTotal>& current, const QList<CategoryTotal>& previous);

}  // namespace borvik
