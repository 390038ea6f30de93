// Importing 50 000 rows of debts from a CSV file: reading, planning and
// writing them in one transaction into a file database with the app's
// schema and settings (1 000 customers already there, 4 000 created).

#include "data/import/import_plan.h"
#include "data/import/import_writer.h"
#include "data/import/sheet_reader.h"
#include "ledger_bench_support.h"

#include "data/repositories/local_customer_repository.h"

namespace borvik::bench {
namespace {

constexpr int kRows = 50000;

// `rows` rows for 5 000 customers; `note` makes the descriptions differ
// from another file's, so that no row repeats one of its debts.
QByteArray csvInput(int rows = kRows, const QByteArray& note = "row ") {
    QByteArray csv = "Mijoz;Telefon;Summa;Sana;Turi;Izoh\n";
    for (int i = 0; i < rows; ++i) {
        const int customer = i % 5000;
        csv += "Mijoz " + QByteArray::number(customer) + ";+998 90 " + QByteArray::number(1000000 + customer) + ";"
               + QByteArray::number(1000 + i) + " 000;" + QByteArray::number(1 + i % 28) + ".03.2024;qemdo;" + note
               + QByteArray::number(i) + "\n";
    }
    return csv;
}

// A fresh file with 1 000 customers and, when `before` is not empty, the
// debts of that file imported.
void prepareLedger(AppDatabase& db, const std::shared_ptr<const LedgerDao>& dao, const QByteArray& before) {
    db.transaction([dao](Connection& c) {
          for (int i = 0; i < 1000; ++i) {
              LocalCustomerRepository::create(*dao, c, QStringLiteral("Mijoz %1").arg(i),
                                              QStringLiteral("+99890%1").arg(1000000 + i), std::nullopt, std::nullopt,
                                              true);
          }
          return 0;
      })
        .waitForFinished();
    if (!before.isEmpty()) ImportWriter(dao).write(planImport(readSheet(before))).waitForFinished();
}

void BM_Import50k(benchmark::State& state) {
    const QByteArray csv = csvInput();
    QTemporaryDir dir;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = dir.filePath(QStringLiteral("import%1.sqlite").arg(round++));
        auto db = std::make_unique<AppDatabase>(openDatabaseAt(path, appConnectionOptions()));
        auto dao = std::make_shared<const LedgerDao>(*db, QStringLiteral("shop"), QStringLiteral("user"));
        prepareLedger(*db, dao, {});
        state.ResumeTiming();

        const ImportPlan plan = planImport(readSheet(csv));
        const ImportResult result = ImportWriter(dao).write(plan).result();
        benchmark::DoNotOptimize(result);

        state.PauseTiming();
        if (result.debts != kRows || result.newCustomers != 4000) state.SkipWithError("unexpected import result");
        dao.reset();
        db.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = kRows;
}
BENCHMARK(BM_Import50k)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same 50 000 rows into a ledger that already has range(0) debts (of
// the same 5 000 customers): on either side of the number at which the
// import builds the debts' indices again instead of adding to them.
void BM_Import50kOnto(benchmark::State& state) {
    const QByteArray csv = csvInput();
    const QByteArray before = csvInput(int(state.range(0)), "earlier ");
    QTemporaryDir dir;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = dir.filePath(QStringLiteral("onto%1.sqlite").arg(round++));
        auto db = std::make_unique<AppDatabase>(openDatabaseAt(path, appConnectionOptions()));
        auto dao = std::make_shared<const LedgerDao>(*db, QStringLiteral("shop"), QStringLiteral("user"));
        prepareLedger(*db, dao, before);
        state.ResumeTiming();

        const ImportResult result = ImportWriter(dao).write(planImport(readSheet(csv))).result();
        benchmark::DoNotOptimize(result);

        state.PauseTiming();
        if (result.debts != kRows || result.newCustomers != 0) state.SkipWithError("unexpected import result");
        dao.reset();
        db.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = kRows;
}
BENCHMARK(BM_Import50kOnto)->Arg(40000)->Arg(60000)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace borvik::bench

int main(int argc, char** argv) { return borvik::bench::runBenchmarks(argc, argv); }
