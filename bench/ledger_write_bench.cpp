// Recording a payment for a customer with 500 open debts: the repository's
// one transaction (insert, recompute, audit, outbox, result) against a raw
// SQLite insert of the payment row alone on the same kind of file.

#include "core/utils/ids.h"
#include "data/local/app_database.h"
#include "data/local/ledger_dao.h"
#include "data/repositories/local_customer_repository.h"
#include "data/repositories/local_debt_repository.h"
#include "data/repositories/local_payment_repository.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <ctime>

using namespace borvik;

namespace {

struct Ledger {
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;
    std::shared_ptr<LedgerDao> dao;
    QString customerId;

    explicit Ledger(int openDebts) {
        ConnectionOptions options;
        options.writeAheadLog = true;
        db = std::make_unique<AppDatabase>(openDatabaseAt(dir.filePath(QStringLiteral("bench.sqlite")), options));
        dao = std::make_shared<LedgerDao>(*db, QStringLiteral("shop"), QStringLiteral("user"));
        LocalCustomerRepository customers(dao);
        customerId = customers.create(QStringLiteral("Ali"), std::nullopt, std::nullopt, std::nullopt, false).result().id;
        LocalDebtRepository debts(dao);
        for (int i = 0; i < openDebts; ++i) {
            DebtRepository::NewDebt debt;
            debt.amount = 100000;
            debt.customerId = customerId;
            debt.debtDate = QDate(2024, 1, 1).addDays(i % 300);
            debts.create(debt).waitForFinished();
        }
    }
};

void BM_PaymentOnOpenDebts(benchmark::State& state) {
    Ledger ledger(int(state.range(0)));
    LocalPaymentRepository payments(ledger.dao);
    for (auto _ : state) {
        const PaymentResult result =
            payments.create(5000, ledger.customerId, PaymentMethod::cash, std::nullopt, QDate(2024, 12, 1)).result();
        benchmark::DoNotOptimize(result.balance);
        // Keep the ledger as it was: each measured payment meets the same debts.
        state.PauseTiming();
        payments.softDelete(result.payment.id).waitForFinished();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PaymentOnOpenDebts)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RawPaymentInsert(benchmark::State& state) {
    Ledger ledger(0);
    for (auto _ : state) {
        ledger.db
            ->transaction([&](Connection& c) {
                c.execute(QStringLiteral("INSERT INTO payments (id, shop_id, created_at, updated_at, customer_id, "
                                         "amount, payment_date) VALUES (?1, 'shop', 1, 1, ?2, 5000, '2024-12-01')"),
                          {newId(), ledger.customerId});
            })
            .waitForFinished();
    }
}
BENCHMARK(BM_RawPaymentInsert)->Unit(benchmark::kMillisecond)->UseRealTime();

// The recompute alone, timed on the database worker (no commit, no hand-over
// between threads): 500 debts, 300 of them paid by one payment, nothing to write.
void BM_RecomputeUnchanged(benchmark::State& state) {
    Ledger ledger(int(state.range(0)));
    LocalPaymentRepository payments(ledger.dao);
    payments.create(30000000, ledger.customerId, PaymentMethod::cash, std::nullopt, QDate(2024, 12, 1)).waitForFinished();
    for (auto _ : state) {
        const double seconds = ledger.db
                                   ->read([&](Connection& c) {
                                       // Thread CPU time: other work on a busy machine
                                       // does not count against the recompute.
                                       timespec start{}, end{};
                                       clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
                                       ledger.dao->recomputeAllocations(c, ledger.customerId);
                                       clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
                                       return double(end.tv_sec - start.tv_sec) +
                                              double(end.tv_nsec - start.tv_nsec) / 1e9;
                                   })
                                   .result();
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_RecomputeUnchanged)->Arg(500)->Unit(benchmark::kMicrosecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
