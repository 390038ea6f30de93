// The home dashboard on a generated ledger, against the plain reads that give
// the same figures.

#include "data/repositories/local_dashboard_repository.h"
#include "ledger_bench_support.h"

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

void BM_Dashboard_RawBaseline(benchmark::State& state) {
    RawSide raw(sharedLedger());
    const std::string shop = sharedLedger().shopId;
    const std::string today = dayKey(sharedLedger().today).toStdString();
    const std::string monthStart = dayKey(QDate(sharedLedger().today.year(), sharedLedger().today.month(), 1)).toStdString();
    for (auto _ : state) {
        const auto balances = rawBalances(raw.db);
        qint64 total = 0;
        qint64 count = 0;
        std::vector<std::pair<qint64, std::string>> top;
        RawStatement customers(raw.db, "SELECT id, full_name FROM customers WHERE shop_id = ?1 AND deleted_at IS NULL");
        customers.text(1, shop);
        while (customers.step()) {
            const auto it = balances.find(customers.colText(0));
            if (it != balances.end() && it->second > 0) {
                total += it->second;
                ++count;
                top.emplace_back(it->second, customers.colText(1));
            }
        }
        std::partial_sort(top.begin(), top.begin() + std::min<size_t>(5, top.size()), top.end(),
                          std::greater<>());
        RawStatement sums(raw.db,
                          "SELECT (SELECT SUM(amount) FROM payments WHERE shop_id = ?1 AND deleted_at IS NULL "
                          "AND payment_date = ?2), "
                          "(SELECT COUNT(*) FROM debts WHERE shop_id = ?1 AND deleted_at IS NULL "
                          "AND due_date < ?2 AND status IN ('open', 'partial')), "
                          "(SELECT SUM(amount) FROM debts WHERE shop_id = ?1 AND deleted_at IS NULL "
                          "AND status <> 'cancelled' AND debt_date BETWEEN ?3 AND ?2), "
                          "(SELECT SUM(amount) FROM payments WHERE shop_id = ?1 AND deleted_at IS NULL "
                          "AND payment_date BETWEEN ?3 AND ?2)");
        sums.text(1, shop).text(2, today).text(3, monthStart);
        sums.step();
        RawStatement recentDebts(raw.db, "SELECT amount, debt_date FROM debts WHERE shop_id = ?1 "
                                         "ORDER BY debt_date DESC LIMIT 10");
        recentDebts.text(1, shop);
        while (recentDebts.step()) {
        }
        RawStatement recentPayments(raw.db, "SELECT amount, payment_date FROM payments WHERE shop_id = ?1 "
                                            "ORDER BY payment_date DESC LIMIT 10");
        recentPayments.text(1, shop);
        while (recentPayments.step()) {
        }
        benchmark::DoNotOptimize(total + count + sums.col(0));
    }
}
BENCHMARK(BM_Dashboard_RawBaseline)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return runBenchmarks(argc, argv); }
