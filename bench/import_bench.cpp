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

QByteArray csvInput() {
    QByteArray csv = "Mijoz;Telefon;Summa;Sana;Turi;Izoh\n";
    for (int i = 0; i < kRows; ++i) {
        const int customer = i % 5000;
        csv += "Mijoz " + QByteArray::number(customer) + ";+998 90 " + QByteArray::number(1000000 + customer) + ";"
               + QByteArray::number(1000 + i) + " 000;" + QByteArray::number(1 + i % 28) + ".03.2024;qemdo;row "
               + QByteArray::number(i) + "\n";
    }
    return csv;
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
        db->transaction([dao](Connection& c) {
              for (int i = 0; i < 1000; ++i) {
                  LocalCustomerRepository::create(*dao, c, QStringLiteral("Mijoz %1").arg(i),
                                                  QStringLiteral("+99890%1").arg(1000000 + i), std::nullopt,
                                                  std::nullopt, true);
              }
              return 0;
          })
            .waitForFinished();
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

}  // namespace
}  // namespace borvik::bench

int main(int argc, char** argv) { return borvik::bench::runBenchmarks(argc, argv); }
