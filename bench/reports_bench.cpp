// A year's period report and a customer's whole-history statement on a
// generated ledger, against the plain reads that give the same figures.

#include "data/repositories/local_report_repository.h"
#include "ledger_bench_support.h"

using namespace borvik;
using namespace borvik::bench;

namespace {

void BM_YearReport(benchmark::State& state) {
    AppSide app(sharedLedger());
    LocalReportRepository repo(app.dao);
    for (auto _ : state) {
        LedgerReport r = repo.load(ReportPeriod::year).result();
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_YearReport)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_YearReport_RawBaseline(benchmark::State& state) {
    RawSide raw(sharedLedger());
    const std::string shop = sharedLedger().shopId;
    const std::string to = dayKey(sharedLedger().today).toStdString();
    const std::string from = dayKey(sharedLedger().today.addDays(-364)).toStdString();
    for (auto _ : state) {
        // Debtors: balances, the top 200, their rows.
        const auto balances = rawBalances(raw.db);
        std::vector<std::pair<qint64, std::string>> owing;
        RawStatement ids(raw.db, "SELECT id FROM customers WHERE shop_id = ?1 AND deleted_at IS NULL");
        ids.text(1, shop);
        while (ids.step()) {
            const auto it = balances.find(ids.colText(0));
            if (it != balances.end() && it->second > 0) {
                owing.emplace_back(it->second, it->first);
            }
        }
        const size_t n = std::min<size_t>(200, owing.size());
        std::partial_sort(owing.begin(), owing.begin() + n, owing.end(), std::greater<>());
        RawStatement customer(raw.db, "SELECT * FROM customers WHERE id = ?1");
        for (size_t i = 0; i < n; ++i) {
            customer.text(1, owing[i].second);
            customer.step();
            customer.reset();
        }
        // Overdue remaining, cash flow per day and payment methods of the year.
        RawStatement overdue(raw.db, "SELECT due_date, remaining FROM debts WHERE shop_id = ?1 "
                                     "AND deleted_at IS NULL AND status IN ('open', 'partial') AND due_date <= ?2");
        overdue.text(1, shop).text(2, to);
        qint64 late = 0;
        while (overdue.step()) {
            late += overdue.col(1);
        }
        RawStatement given(raw.db, "SELECT debt_date, SUM(amount) FROM debts WHERE shop_id = ?1 AND deleted_at IS NULL "
                                   "AND status <> 'cancelled' AND debt_date BETWEEN ?2 AND ?3 GROUP BY debt_date");
        given.text(1, shop).text(2, from).text(3, to);
        while (given.step()) {
        }
        RawStatement taken(raw.db, "SELECT payment_date, method, SUM(amount) FROM payments WHERE shop_id = ?1 "
                                   "AND deleted_at IS NULL AND payment_date BETWEEN ?2 AND ?3 "
                                   "GROUP BY payment_date, method");
        taken.text(1, shop).text(2, from).text(3, to);
        while (taken.step()) {
        }
        benchmark::DoNotOptimize(late);
    }
}
BENCHMARK(BM_YearReport_RawBaseline)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Statement(benchmark::State& state) {
    AppSide app(sharedLedger());
    LocalReportRepository repo(app.dao);
    const QString customer = QString::fromStdString(sharedLedger().statementCustomer);
    for (auto _ : state) {
        auto s = repo.statement(customer, QDate(2000, 1, 1), sharedLedger().today).result();
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_Statement)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Statement_RawBaseline(benchmark::State& state) {
    RawSide raw(sharedLedger());
    const std::string to = dayKey(sharedLedger().today).toStdString();
    for (auto _ : state) {
        RawStatement customer(raw.db, "SELECT * FROM customers WHERE id = ?1 AND shop_id = ?2 AND deleted_at IS NULL");
        customer.text(1, sharedLedger().statementCustomer).text(2, sharedLedger().shopId);
        customer.step();
        RawStatement debts(raw.db, "SELECT debt_date, amount, description, number FROM debts WHERE customer_id = ?1 "
                                   "AND deleted_at IS NULL AND status <> 'cancelled' AND debt_date <= ?2");
        debts.text(1, sharedLedger().statementCustomer).text(2, to);
        qint64 balance = 0;
        while (debts.step()) {
            balance += debts.col(1);
        }
        RawStatement payments(raw.db, "SELECT payment_date, amount, note FROM payments WHERE customer_id = ?1 "
                                      "AND deleted_at IS NULL AND payment_date <= ?2");
        payments.text(1, sharedLedger().statementCustomer).text(2, to);
        while (payments.step()) {
            balance -= payments.col(1);
        }
        benchmark::DoNotOptimize(balance);
    }
}
BENCHMARK(BM_Statement_RawBaseline)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

// The ledger export's data (all customers, 20 000 debts, 20 000 payments and
// the debtors): a one-off action, measured for reference without a baseline.
void BM_ExportBundle(benchmark::State& state) {
    AppSide app(sharedLedger());
    LocalReportRepository repo(app.dao);
    for (auto _ : state) {
        ExportBundle b = repo.exportBundle().result();
        benchmark::DoNotOptimize(b);
    }
}
BENCHMARK(BM_ExportBundle)->Iterations(3)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return runBenchmarks(argc, argv); }
