// Recording a payment for a customer with 500 open debts: the payment row,
// the allocation recompute, the audit entry and the outbox entry in one
// transaction, against the same rows written by hand: one payment, one
// allocation, the debt's remaining and status, the kept totals, the audit
// entry and the outbox entry.

#include "data/repositories/local_payment_repository.h"
#include "ledger_bench_support.h"

#include <chrono>
#include <cstdint>
#include <random>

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
    // The customer's running totals and the days' totals, when the file
    // keeps them: each kept up to date by hand as the app keeps them.
    const auto fileHas = [&](const char* table) {
        RawStatement found(raw.db, "SELECT 1 FROM sqlite_master WHERE name = ?1");
        found.text(1, table);
        return found.step();
    };
    const bool keepsTotals = fileHas("customer_totals");
    const bool keepsDays = fileHas("day_totals");
    const std::string shop = sharedLedger().shopId;
    const std::string customer = sharedLedger().bigCustomer;
    const std::string day = dayKey(sharedLedger().today).toStdString();
    // Row ids as the app makes them: random version 4 UUIDs, so that each
    // new row lands at a random place in its table's key, as the app's do
    // (ids counted up would all go to the end of the same few pages).
    static std::mt19937_64 random(20261214);
    const auto newRowId = [] {
        const std::uint64_t high = (random() & ~std::uint64_t(0xF000)) | 0x4000;
        const std::uint64_t low = (random() & ~(std::uint64_t(3) << 62)) | (std::uint64_t(2) << 62);
        char buf[40];
        std::snprintf(buf, sizeof buf, "%08llx-%04llx-%04llx-%04llx-%012llx",
                      static_cast<unsigned long long>(high >> 32), static_cast<unsigned long long>((high >> 16) & 0xFFFF),
                      static_cast<unsigned long long>(high & 0xFFFF), static_cast<unsigned long long>(low >> 48),
                      static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFull));
        return std::string(buf);
    };
    Percentiles percentiles;
    for (auto _ : state) {
        percentiles.start();
        const sqlite3_int64 now = std::chrono::duration_cast<std::chrono::seconds>(
                                      std::chrono::system_clock::now().time_since_epoch())
                                      .count();
        const std::string paymentId = newRowId();
        rawExec(raw.db, "BEGIN IMMEDIATE");
        RawStatement insert(raw.db, "INSERT INTO payments (id, shop_id, created_at, updated_at, customer_id, amount, "
                                    "payment_date, method, created_by) VALUES (?1, ?2, ?3, ?3, ?4, 1000, ?5, 'cash', "
                                    "'bench-user')");
        insert.text(1, paymentId).text(2, shop).integer(3, now).text(4, customer).text(5, day).run();
        RawStatement oldest(raw.db, "SELECT id, due_date FROM debts WHERE customer_id = ?1 AND deleted_at IS NULL "
                                    "AND status IN ('open', 'partial') ORDER BY debt_date LIMIT 1");
        oldest.text(1, customer);
        oldest.step();
        const std::string debtId = oldest.colText(0);
        const bool due = !oldest.colNull(1);
        const std::string dueDay = oldest.colText(1);
        // Done with the row: a statement still on a row at COMMIT keeps its
        // read open, and the commit's automatic checkpoint then fails with
        // SQLITE_LOCKED, so the log would never be copied into the file.
        oldest.reset();
        RawStatement allocate(raw.db, "INSERT INTO payment_allocations (id, shop_id, created_at, updated_at, "
                                      "payment_id, debt_id, amount) VALUES (?1, ?2, ?3, ?3, ?4, ?5, 1000)");
        allocate.text(1, newRowId()).text(2, shop).integer(3, now).text(4, paymentId).text(5, debtId).run();
        RawStatement update(raw.db, "UPDATE debts SET remaining = remaining - 1000, status = 'partial', "
                                    "updated_at = ?2, is_synced = 0 WHERE id = ?1");
        update.text(1, debtId).integer(2, now).run();
        if (keepsTotals) {
            RawStatement totals(raw.db, "UPDATE customer_totals SET paid_total = paid_total + 1000, "
                                        "paid_last_at = ?3, last_payment_day = max(coalesce(last_payment_day, ''), ?2) "
                                        "WHERE customer_id = ?1");
            totals.text(1, customer).text(2, day).integer(3, now).run();
        }
        if (keepsDays) {
            RawStatement taken(raw.db, "INSERT INTO day_totals (shop_id, kind, day, method, count, total) "
                                       "VALUES (?1, 'taken', ?2, 'cash', 1, 1000) "
                                       "ON CONFLICT DO UPDATE SET count = count + 1, total = total + 1000");
            taken.text(1, shop).text(2, day).run();
            if (due) {
                RawStatement owed(raw.db, "UPDATE day_totals SET total = total - 1000 "
                                          "WHERE shop_id = ?1 AND kind = 'owed' AND day = ?2 AND method = ''");
                owed.text(1, shop).text(2, dueDay).run();
            }
        }
        // The activity log's entry and the outbox's entry, their JSON
        // written by hand.
        char auditData[160];
        std::snprintf(auditData, sizeof auditData,
                      R"({"customer_id":"%s","amount":1000,"payment_date":"%s","method":"cash"})", customer.c_str(),
                      day.c_str());
        RawStatement audit(raw.db, "INSERT INTO audit_logs (id, shop_id, created_at, updated_at, user_id, entity_type, "
                                   "entity_id, action, new_data) VALUES (?1, ?2, ?3, ?3, 'bench-user', 'payment', ?4, "
                                   "'create', ?5)");
        audit.text(1, newRowId()).text(2, shop).integer(3, now).text(4, paymentId).text(5, auditData).run();
        char outboxData[512];
        std::snprintf(outboxData, sizeof outboxData,
                      R"({"op":"insert","version":1,"updated_at":"%lld","data":{"id":"%s","shop_id":"%s",)"
                      R"("created_at":%lld,"updated_at":%lld,"deleted_at":null,"customer_id":"%s","amount":1000,)"
                      R"("payment_date":"%s","method":"cash","note":null,"created_by":"bench-user"}})",
                      static_cast<long long>(now), paymentId.c_str(), shop.c_str(), static_cast<long long>(now),
                      static_cast<long long>(now), customer.c_str(), day.c_str());
        RawStatement outbox(raw.db, "INSERT INTO sync_queue (table_name, op, entity_id, payload, created_at) "
                                    "VALUES ('payments', 'insert', ?1, ?2, ?3) ON CONFLICT (table_name, entity_id) "
                                    "DO UPDATE SET op = excluded.op, payload = excluded.payload, attempts = 0, "
                                    "last_error = NULL");
        outbox.text(1, paymentId).text(2, outboxData).integer(3, now).run();
        rawExec(raw.db, "COMMIT");
        percentiles.stop();
    }
    percentiles.report(state);
}
BENCHMARK(BM_RecordPayment_RawBaseline)->Iterations(kPayments)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return runBenchmarks(argc, argv); }
