#include "core/utils/checked_math.h"
#include "core/utils/clock.h"
#include "data/local/cash_dao.h"
#include "data/local/cash_rows.h"

// CashDao's statistics: a period's report and the spending comparison. Both
// count the shop's live entries whose wallet row exists (a deleted or
// archived wallet's entries too) and leave the balance adjustments out.

namespace borvik {

namespace {

const QString kCountedEntries = QStringLiteral(
    "FROM cash_entries e JOIN cash_accounts a ON a.id = e.account_id "
    "LEFT JOIN cash_categories cat ON cat.id = e.category_id "
    "WHERE e.shop_id = ?1 AND e.deleted_at IS NULL AND e.occurred_at >= ?2 AND e.occurred_at < ?3 AND %1")
                                        .arg(QLatin1String(kNotAdjustmentSql));

// Two categories named alike stay two rows; a category's name survives its
// deletion; entries without a category (or whose category row is gone)
// share one row of their direction.
const QString kCategoryTotals =
    QStringLiteral("SELECT e.direction AS direction, cat.name AS name, SUM(%1) AS total, COUNT(*) AS entries ")
        .arg(QLatin1String(kSomValueSql)) +
    kCountedEntries + QStringLiteral(" GROUP BY e.direction, e.category_id ORDER BY total DESC, name ASC");

// Grouped by the currency the wallet's text reads as, so that one currency
// is one row however its code was written.
const QString kCurrencyTotals =
    QStringLiteral(
        "SELECT UPPER(a.currency) = 'USD' AS is_usd, "
        "COALESCE(SUM(CASE WHEN e.direction = 'in' THEN e.amount ELSE 0 END), 0) AS in_amount, "
        "COALESCE(SUM(CASE WHEN e.direction = 'out' THEN e.amount ELSE 0 END), 0) AS out_amount, "
        "COALESCE(SUM(CASE WHEN e.direction = 'in' THEN %1 ELSE 0 END), 0) AS in_uzs, "
        "COALESCE(SUM(CASE WHEN e.direction = 'out' THEN %1 ELSE 0 END), 0) AS out_uzs ")
        .arg(QLatin1String(kSomValueSql)) +
    kCountedEntries + QStringLiteral(" GROUP BY is_usd ORDER BY is_usd ASC");


}  // namespace

CashReport CashDao::report(Connection& c, const QDateTime& from, const QDateTime& to) const {
    const SqlParams params{m_shopId, from.toUTC(), to.toUTC()};
    CashReport out;
    c.forEachRow(kCategoryTotals, params, [&](const RowView& row) {
        const std::optional<QString> name = row.optText("name");
        const CategoryTotal total{name.value_or(QString()), row.integer("total"), row.integer("entries")};
        if (row.text("direction") == QLatin1String("in")) {
            out.income.append(total);
            out.totalIn = saturatingAdd(out.totalIn, total.total);
        } else {
            out.expense.append(total);
            out.totalOut = saturatingAdd(out.totalOut, total.total);
        }
        out.entryCount = saturatingAdd(out.entryCount, total.entries);
    });
    c.forEachRow(kCurrencyTotals, params, [&](const RowView& row) {
        out.currencies.append(CurrencyTotal{row.integer("is_usd") != 0 ? Currency::usd : Currency::uzs,
                                            row.integer("in_amount"), row.integer("out_amount"),
                                            row.integer("in_uzs"), row.integer("out_uzs")});
    });
    return out;
}

QFuture<CashReport> CashDao::report(const QDateTime& from, const QDateTime& to) const {
    return readJob([from, to](const CashDao& dao, Connection& c) { return dao.report(c, from, to); });
}

WatchPtr<CashReport> CashDao::watchReport(const QDate& day) const {
    const QDate first(day.year(), day.month(), 1);
    const QDateTime from = first.startOfDay();
    const QDateTime to = first.addMonths(1).startOfDay();
    return m_db->watch({kCashEntriesTable, kCashCategoriesTable, kCashAccountsTable},
                       [dao = *this, from, to](Connection& c) { return dao.report(c, from, to); });
}

SpendingComparison CashDao::compareSpending(Connection& c, SpendingPeriod period, const QDateTime& now) const {
    const SpendingWindows windows = spendingWindows(period, now);
    // Moments are stored in whole seconds: the current span runs to the end
    // of now's second, so that an entry made this very second counts.
    const QDateTime end = now.addMSecs(1000 - now.toMSecsSinceEpoch() % 1000);
    const CashReport current = report(c, windows.currentStart, end);
    const CashReport previous = report(c, windows.previousStart, windows.previousEnd);
    SpendingComparison out;
    out.period = period;
    out.expense = mergeComparisons(current.expense, previous.expense);
    out.income = mergeComparisons(current.income, previous.income);
    out.currentExpense = current.totalOut;
    out.previousExpense = previous.totalOut;
    out.currentIncome = current.totalIn;
    out.previousIncome = previous.totalIn;
    return out;
}

QFuture<SpendingComparison> CashDao::compareSpending(SpendingPeriod period) const {
    return readJob([period](const CashDao& dao, Connection& c) {
        return dao.compareSpending(c, period, Clock::nowUtc().toLocalTime());
    });
}

WatchPtr<SpendingComparison> CashDao::watchSpending(SpendingPeriod period) const {
    // Each run takes its own now, so the windows move on with the writes.
    return m_db->watch({kCashEntriesTable, kCashCategoriesTable}, [dao = *this, period](Connection& c) {
        return dao.compareSpending(c, period, Clock::nowUtc().toLocalTime());
    });
}

}  // namespace borvik
