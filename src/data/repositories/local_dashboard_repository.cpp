#include "data/repositories/local_dashboard_repository.h"

#include "core/utils/app_date.h"
#include "core/utils/checked_math.h"
#include "core/utils/clock.h"
#include "data/local/day_totals.h"
#include "data/local/ledger_sql.h"
#include "data/repositories/customer_balances.h"

#include <algorithm>

namespace borvik {

namespace {

// The day and month figures summed from the rows themselves: what the day
// totals answer, read this way only when a day's total may be clamped.
const QString kTodayPaid = QStringLiteral("SELECT COALESCE(%1, 0) FROM payments WHERE shop_id = ?1 AND %2 "
                                          "AND payment_date = ?2")
                               .arg(ledgerSql::sum(QStringLiteral("amount")), ledgerSql::countedPayment());

const QString kOverdue = QStringLiteral("SELECT COUNT(*) AS count, COALESCE(%1, 0) AS total FROM debts "
                                        "WHERE shop_id = ?1 AND %2")
                             .arg(ledgerSql::sum(QStringLiteral("remaining")), ledgerSql::overdueDebt(QString(), 2));

const QString kMonth = QStringLiteral(
                           "SELECT (SELECT COALESCE(%1, 0) FROM debts "
                           "        WHERE shop_id = ?1 AND %2 AND debt_date >= ?2 AND debt_date <= ?3) AS given, "
                           "       (SELECT COALESCE(%1, 0) FROM payments "
                           "        WHERE shop_id = ?1 AND %3 AND payment_date >= ?2 AND payment_date <= ?3) AS returned")
                           .arg(ledgerSql::sum(QStringLiteral("amount")), ledgerSql::countedDebt(),
                                ledgerSql::countedPayment());

// Each arm is cut to the limit before the two are merged, so the shop-and-day
// indices give the newest days without sorting every debt and payment.
const QString kRecent = QStringLiteral(R"(
SELECT * FROM (
  SELECT * FROM (
    SELECT d.id AS id, d.customer_id AS customer_id, c.full_name AS customer_name,
           d.debt_date AS day, d.created_at AS created_at, d.amount AS amount,
           1 AS is_debt, d.description AS description
    FROM debts d LEFT JOIN customers c ON c.id = d.customer_id
    WHERE d.shop_id = ?1 AND %1
    ORDER BY d.debt_date DESC, d.created_at DESC LIMIT ?2)
  UNION ALL
  SELECT * FROM (
    SELECT p.id AS id, p.customer_id AS customer_id, c.full_name AS customer_name,
           p.payment_date AS day, p.created_at AS created_at, p.amount AS amount,
           0 AS is_debt, p.note AS description
    FROM payments p LEFT JOIN customers c ON c.id = p.customer_id
    WHERE p.shop_id = ?1 AND %2
    ORDER BY p.payment_date DESC, p.created_at DESC LIMIT ?2))
ORDER BY day DESC, created_at DESC
LIMIT ?2)").arg(ledgerSql::countedDebt(QStringLiteral("d.")), ledgerSql::countedPayment(QStringLiteral("p.")));

constexpr int kRecentLimit = 10;
constexpr int kTopLimit = 5;

qint64 integerAt(Connection& c, const QString& sql, const SqlParams& params) {
    const auto v = c.scalar(sql, params);
    return v ? v->toInteger() : 0;
}

// A figure from the day totals, or from the rows (`fallback`) when one of the
// day totals read may be a clamped one.
qint64 totalOf(std::optional<dayTotals::Sum> sum, Connection& c, const QString& fallback, const SqlParams& params) {
    return sum ? sum->total : integerAt(c, fallback, params);
}

// The day and month figures, from the day totals; the debtor figures are
// added from the balances.
DashboardSummary daySummary(Connection& c, const QString& shopId, const QDate& today) {
    using dayTotals::Kind;
    DashboardSummary s;
    const QString todayKey = dayKey(today);
    const SqlParams todayParams{shopId, todayKey};
    s.todayPaid = totalOf(dayTotals::rangeSum(c, Kind::taken, QStringLiteral("day = ?2"), todayParams), c, kTodayPaid,
                          todayParams);
    if (const auto overdue = dayTotals::rangeSum(c, Kind::owed, QStringLiteral("day < ?2"), todayParams)) {
        s.overdueCount = overdue->count;
        s.overdueTotal = overdue->total;
    } else {
        const QueryResult r = c.select(kOverdue, todayParams);
        s.overdueCount = r.row(0).integer(QStringLiteral("count"));
        s.overdueTotal = r.row(0).integer(QStringLiteral("total"));
    }
    const SqlParams monthParams{shopId, dayKey(QDate(today.year(), today.month(), 1)), todayKey};
    const QString month = QStringLiteral("day BETWEEN ?2 AND ?3");
    const auto given = dayTotals::rangeSum(c, Kind::given, month, monthParams);
    const auto returned = dayTotals::rangeSum(c, Kind::taken, month, monthParams);
    if (given && returned) {
        s.monthGiven = given->total;
        s.monthReturned = returned->total;
    } else {
        const QueryResult r = c.select(kMonth, monthParams);
        s.monthGiven = r.row(0).integer(QStringLiteral("given"));
        s.monthReturned = r.row(0).integer(QStringLiteral("returned"));
    }
    return s;
}

}  // namespace

LocalDashboardRepository::LocalDashboardRepository(std::shared_ptr<const LedgerDao> dao) : LocalRepositoryBase(std::move(dao)) {}

WatchPtr<DashboardData> LocalDashboardRepository::watchDashboard() const {
    const QString shopId = dao().shopId();
    return db().watch({QStringLiteral("customers"), QStringLiteral("debts"), QStringLiteral("payments")},
                             [shopId](Connection& c) { return load(c, shopId, Clock::today()); });
}

DashboardData LocalDashboardRepository::load(Connection& c, const QString& shopId, const QDate& today) {
    DashboardData data;
    data.summary = daySummary(c, shopId, today);

    // Positive balances of the shop's live customers (archived included);
    // a soft-deleted or missing customer owes nothing here.
    // Only the few largest become rows of their own; among equal balances the
    // first in the shop's customer order stays.
    SaturatingSum totalDebt;
    qint64 debtorCount = 0;
    QList<TopDebtor> top;
    forEachDebtor(c, shopId, [&](const RowView& row, qint64 balance) {
        totalDebt.add(balance);
        ++debtorCount;
        if (top.size() == kTopLimit && balance <= top.back().balance) return;
        const auto at = std::upper_bound(top.begin(), top.end(), balance,
                                         [](qint64 b, const TopDebtor& d) { return b > d.balance; });
        top.insert(at, {row.text(0), row.text(1), balance});
        if (top.size() > kTopLimit) top.removeLast();
    });
    data.summary.totalDebt = totalDebt.value();
    data.summary.debtorCount = debtorCount;
    data.topDebtors = top;

    data.hasCustomers = integerAt(c,
                                  QStringLiteral("SELECT EXISTS(SELECT 1 FROM customers WHERE shop_id = ?1 AND "
                                                 "deleted_at IS NULL)"),
                                  {shopId}) != 0;

    c.forEachRow(kRecent, {shopId, kRecentLimit}, [&](const RowView& row) {
        RecentEntry e;
        e.customerName = row.optText(QStringLiteral("customer_name")).value_or(QStringLiteral("—"));
        e.day = parseDay(row.text(QStringLiteral("day")));
        e.amount = row.integer(QStringLiteral("amount"));
        e.isDebt = row.integer(QStringLiteral("is_debt")) == 1;
        e.description = row.optText(QStringLiteral("description"));
        data.recent.append(e);
    });

    return data;
}

}  // namespace borvik
