// Recording a payment for a customer with 500 open debts: the payment row,
// the allocation recompute, the audit entry and the outbox entry in one
// transaction, against the plain write of one payment and one allocation.

#include "data/repositories/local_payment_repository.h"
#include "ledger_bench_support.h"

#include <chrono>

using namespace borvik;
using namespace borvik::bench;

namespace {

// A fixed count keeps the customer's history the same size from run to run:
// each payment adds one row that the next recompute reads.
constexpr int kPayments = 200;

// Wall time of each write, reported as the median and the 99th percentile
// (counters "p50_ms" and "p99_ms") beside the mean.
class Percentiles {
public:
    void start() { m_started = std::chrono::steady_clock::now(); }
    void stop() {
        m_ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_started).count());
    }
    void report(benchmark::State& state) {
        if (m_ms.empty()) {
            return;
        }
        std::sort(m_ms.begin(), m_ms.end());
        state.counters["p50_ms"] = m_ms[m_ms.size() / 2];
        state.counters["p99_ms"] = m_ms[std::min(m_ms.size() - 1, m_ms.size() * 99 / 100)];
    }

private:
    std::chrono::steady_clock::time_point m_started;
    std::vector<double> m_ms;
};

void BM_RecordPayment(benchmark::State& state) {
    AppSide app(sharedLedger());
    LocalPaymentRepository repo(app.dao);
    const QString customer = QString::fromStdString(sharedLedger().bigCustomer);
    Percentiles percentiles;
    for (auto _ : state) {
        percentiles.start();
        PaymentResult r = repo.create(1000, customer, PaymentMethod::cash, std::nullopt, sharedLedger().today).result();
        percentiles.stop();
        benchmark::DoNotOptimize(r);
    }
    percentiles.report(state);
}
BENCHMARK(BM_RecordPayment)->Iterations(kPayments)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_RecordPayment_RawBaseline(benchmark::State& state) {
    RawSide raw(sharedLedger(), true);
    // The customer's running totals, when the file keeps them: one update of
    // the payments' sum, as written by hand.
    const bool keepsTotals = [&] {
        RawStatement table(raw.db, "SELECT 1 FROM sqlite_master WHERE name = 'customer_totals'");
        return table.step();
    }();
    const std::string shop = sharedLedger().shopId;
    const std::string day = dayKey(sharedLedger().today).toStdString();
    static int n = 0;  // ids stay unique across repetitions
    Percentiles percentiles;
    for (auto _ : state) {
        percentiles.start();
        ++n;
        rawExec(raw.db, "BEGIN");
        RawStatement insert(raw.db, "INSERT INTO payments (id, shop_id, created_at, updated_at, customer_id, amount, "
                                    "payment_date) VALUES (?1, ?2, 1700000000, 1700000000, ?3, 1000, ?4)");
        insert.text(1, rowId(9, n)).text(2, shop).text(3, sharedLedger().bigCustomer).text(4, day).run();
        RawStatement oldest(raw.db, "SELECT id FROM debts WHERE customer_id = ?1 AND deleted_at IS NULL "
                                    "AND status IN ('open', 'partial') ORDER BY debt_date LIMIT 1");
        oldest.text(1, sharedLedger().bigCustomer);
        oldest.step();
        const std::string debtId = oldest.colText(0);
        RawStatement allocate(raw.db, "INSERT INTO payment_allocations (id, shop_id, created_at, updated_at, "
                                      "payment_id, debt_id, amount) VALUES (?1, ?2, 1700000000, 1700000000, ?3, ?4, 1000)");
        allocate.text(1, rowId(10, n)).text(2, shop).text(3, rowId(9, n)).text(4, debtId).run();
        RawStatement update(raw.db, "UPDATE debts SET remaining = remaining - 1000, status = 'partial' WHERE id = ?1");
        update.text(1, debtId).run();
        if (keepsTotals) {
            RawStatement totals(raw.db, "UPDATE customer_totals SET paid_total = paid_total + 1000, "
                                        "paid_last_at = 1700000000, last_payment_day = max(coalesce(last_payment_day, ''), ?2) "
                                        "WHERE customer_id = ?1");
            totals.text(1, sharedLedger().bigCustomer).text(2, day).run();
        }
        rawExec(raw.db, "COMMIT");
        percentiles.stop();
    }
    percentiles.report(state);
}
BENCHMARK(BM_RecordPayment_RawBaseline)->Iterations(kPayments)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return runBenchmarks(argc, argv); }
