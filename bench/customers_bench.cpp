// The customers list (all customers, by balance) on a generated ledger,
// against the plain reads that give the same rows.

#include "ledger_bench_support.h"

using namespace borvik;
using namespace borvik::bench;

namespace {

void BM_CustomersList(benchmark::State& state) {
    AppSide app(sharedLedger());
    const auto filter = CustomerFilter(state.range(0));
    for (auto _ : state) {
        auto rows = app.db->read([dao = app.dao, filter](Connection& c) {
                              return dao->customerList(c, filter, QString(), CustomerSort::balance);
                          }).result();
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_CustomersList)->Arg(int(CustomerFilter::all))->Arg(int(CustomerFilter::debtors))
    ->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_CustomersList_RawBaseline(benchmark::State& state) {
    RawSide raw(sharedLedger());
    const bool debtorsOnly = CustomerFilter(state.range(0)) == CustomerFilter::debtors;
    for (auto _ : state) {
        auto figures = rawCustomerFigures(raw.db, sharedLedger().shopId);
        std::vector<std::pair<const std::string*, const RawCustomerFigures*>> rows;
        for (const auto& [id, f] : figures) {
            if (!debtorsOnly || f.balance() > 0) {
                rows.emplace_back(&id, &f);
            }
        }
        const size_t n = std::min<size_t>(500, rows.size());
        std::partial_sort(rows.begin(), rows.begin() + n, rows.end(), [](const auto& a, const auto& b) {
            return a.second->balance() != b.second->balance() ? a.second->balance() > b.second->balance()
                                                              : a.second->name < b.second->name;
        });
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_CustomersList_RawBaseline)->Arg(int(CustomerFilter::all))->Arg(int(CustomerFilter::debtors))
    ->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return runBenchmarks(argc, argv); }
