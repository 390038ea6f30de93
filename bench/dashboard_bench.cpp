// The home dashboard on a generated ledger, against the plain reads that give
// the same figures.

#include "data/repositories/local_dashboard_repository.h"
#include "data/local/ledger_sql.h"
#include "ledger_bench_support.h"

#include <tuple>

using namespace borvik;
using namespace borvik::bench;

namespace {

void BM_Dashboard(benchmark::State& state) {
    AppSide app(sharedLedger());
    const QString shop = QString::fromStdString(sharedLedger().shopId);
    const QDate today = sharedLedger().today;
    for (auto _ : state) {
        DashboardData d = app.db->read([&](Connection& c) { return LocalDashboardRepository::load(c, shop, today); })
                              .result();
        benchmark::DoNotOptimize(d);
    }
}
BENCHMARK(BM_Dashboard)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

// One of the latest debts and payments as the dashboard shows it.
struct RawRecent {
    std::string customerName, day, description;
    qint64 amount = 0;
    bool isDebt = false;
    bool named = false, described = false;
};

struct RawDashboard {
    qint64 todayPaid = 0, overdueCount = 0, overdueTotal = 0, monthGiven = 0, monthReturned = 0;
    qint64 totalDebt = 0, debtorCount = 0;
    bool clamped = false;  // a day total at an end of the range: the app would read the rows instead
    std::vector<std::tuple<qint64, std::string, std::string>> top;  // balance, id, name
    bool hasCustomers = false;
    std::vector<RawRecent> recent;
};

// The reads of LocalDashboardRepository::load with the C API: the day
// totals of today's payments, of the owed debts due before today and of the
// month's debts and payments; the debtors from the customers' maintained
// totals, matched in memory against the shop's customers, keeping the five
// largest (the first in the shop's customer order among equal balances);
// whether the shop has a customer; and the ten latest debts and payments by
// the app's own statement. The statements stay prepared, as in the app's
// statement cache.
class RawDashboardReads {
public:
    explicit RawDashboardReads(sqlite3* db)
        : m_todayPaid(db, "taken", "day = ?2"),
          m_overdue(db, "owed", "day < ?2"),
          m_given(db, "given", "day BETWEEN ?2 AND ?3"),
          m_returned(db, "taken", "day BETWEEN ?2 AND ?3"),
          m_debtors(db),
          m_hasCustomers(db, "SELECT EXISTS(SELECT 1 FROM customers WHERE shop_id = ?1 AND deleted_at IS NULL)"),
          m_recent(db, recentSql().c_str()) {}

    RawDashboard run(const std::string& shop, const std::string& today, const std::string& monthStart) {
        RawDashboard d;
        const auto paid = m_todayPaid.run(shop, today);
        const auto overdue = m_overdue.run(shop, today);
        const auto given = m_given.run(shop, monthStart, today);
        const auto returned = m_returned.run(shop, monthStart, today);
        d.todayPaid = paid.total;
        d.overdueCount = overdue.count;
        d.overdueTotal = overdue.total;
        d.monthGiven = given.total;
        d.monthReturned = returned.total;
        d.clamped = paid.clamped || overdue.clamped || given.clamped || returned.clamped;

        SaturatingSum total;
        m_debtors.run(shop, [&](const RawStatement& row, qint64 balance) {
            total.add(balance);
            ++d.debtorCount;
            if (d.top.size() == kTop && balance <= std::get<0>(d.top.back())) return;
            const auto at = std::upper_bound(d.top.begin(), d.top.end(), balance,
                                             [](qint64 b, const auto& t) { return b > std::get<0>(t); });
            d.top.emplace(at, balance, std::string(row.colView(0)), std::string(row.colView(1)));
            if (d.top.size() > kTop) d.top.pop_back();
        });
        d.totalDebt = total.value();

        m_hasCustomers.text(1, shop);
        d.hasCustomers = m_hasCustomers.step() && m_hasCustomers.col(0) != 0;
        m_hasCustomers.reset();

        m_recent.text(1, shop).integer(2, 10);
        while (m_recent.step()) {
            RawRecent& e = d.recent.emplace_back();
            e.named = !m_recent.colNull(2);
            e.customerName = m_recent.colView(2);
            e.day = m_recent.colView(3);
            e.amount = m_recent.col(5);
            e.isDebt = m_recent.col(6) == 1;
            e.described = !m_recent.colNull(7);
            e.description = m_recent.colView(7);
        }
        m_recent.reset();
        return d;
    }

private:
    static constexpr size_t kTop = 5;

    // The app's statement of the latest rows: each arm cut to the limit
    // through its shop-and-day index before the two are merged.
    static std::string recentSql() {
        return QStringLiteral(R"(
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
LIMIT ?2)")
            .arg(ledgerSql::countedDebt(QStringLiteral("d.")), ledgerSql::countedPayment(QStringLiteral("p.")))
            .toStdString();
    }

    RawDaySum m_todayPaid, m_overdue, m_given, m_returned;
    RawDebtorScan m_debtors;
    RawStatement m_hasCustomers;
    RawStatement m_recent;
};

struct DashboardDays {
    std::string today, monthStart;
    DashboardDays() {
        const QDate today = sharedLedger().today;
        this->today = dayKey(today).toStdString();
        monthStart = dayKey(QDate(today.year(), today.month(), 1)).toStdString();
    }
};

// Whether the baseline shows the figures and rows the app shows.
std::string dashboardDifference() {
    AppSide app(sharedLedger());
    const QString shop = QString::fromStdString(sharedLedger().shopId);
    const QDate today = sharedLedger().today;
    const DashboardData a =
        app.db->read([&](Connection& c) { return LocalDashboardRepository::load(c, shop, today); }).result();
    RawSide raw(sharedLedger());
    RawDashboardReads twin(raw.db);
    const DashboardDays days;
    const RawDashboard b = twin.run(sharedLedger().shopId, days.today, days.monthStart);
    bool topSame = size_t(a.topDebtors.size()) == b.top.size();
    for (size_t i = 0; topSame && i < b.top.size(); ++i) {
        const TopDebtor& t = a.topDebtors[qsizetype(i)];
        topSame = t.balance == std::get<0>(b.top[i]) && t.id.toStdString() == std::get<1>(b.top[i]) &&
                  t.fullName.toStdString() == std::get<2>(b.top[i]);
    }
    bool recentSame = size_t(a.recent.size()) == b.recent.size();
    for (size_t i = 0; recentSame && i < b.recent.size(); ++i) {
        const RecentEntry& e = a.recent[qsizetype(i)];
        const RawRecent& r = b.recent[i];
        recentSame = e.amount == r.amount && e.isDebt == r.isDebt && dayKey(e.day).toStdString() == r.day &&
                     e.customerName.toStdString() == (r.named ? r.customerName : std::string("—")) &&
                     e.description.has_value() == r.described &&
                     e.description.value_or(QString()).toStdString() == r.description;
    }
    return firstDifference({{"a day total at an end of the range", !b.clamped},
                            {"today's payments", a.summary.todayPaid == b.todayPaid},
                            {"the overdue debts", a.summary.overdueCount == b.overdueCount &&
                                                      a.summary.overdueTotal == b.overdueTotal},
                            {"the month's figures", a.summary.monthGiven == b.monthGiven &&
                                                        a.summary.monthReturned == b.monthReturned},
                            {"the debtors' total", a.summary.totalDebt == b.totalDebt &&
                                                       a.summary.debtorCount == b.debtorCount},
                            {"the largest debtors", topSame},
                            {"whether the shop has customers", a.hasCustomers == b.hasCustomers},
                            {"the latest rows", recentSame}});
}

void BM_Dashboard_RawBaseline(benchmark::State& state) {
    static const std::string difference = dashboardDifference();
    if (!difference.empty()) {
        state.SkipWithError(difference.c_str());
        return;
    }
    RawSide raw(sharedLedger());
    RawDashboardReads twin(raw.db);
    const DashboardDays days;
    for (auto _ : state) {
        RawDashboard d = twin.run(sharedLedger().shopId, days.today, days.monthStart);
        benchmark::DoNotOptimize(d);
    }
}
BENCHMARK(BM_Dashboard_RawBaseline)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return runBenchmarks(argc, argv); }
