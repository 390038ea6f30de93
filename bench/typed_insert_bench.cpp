// The typed table layer's insert on the hot path: 100 000 payments in one
// transaction through PaymentsTable::insert, against a raw prepared insert
// of the same columns. Argument 0 writes into a payments table without its
// indices and triggers (the layer's own cost shows), 1 into the table as the
// schema makes it (what an import or a pull pays). Each iteration rolls back, so every
// one starts from an empty table.

#include "data/local/schema.h"
#include "data/local/tables.h"
#include "ledger_bench_support.h"

using namespace borvik;
using namespace borvik::bench;

namespace {

constexpr int kRows = 100000;

struct InsertTarget {
    QTemporaryDir dir;
    std::unique_ptr<Connection> conn;

    explicit InsertTarget(bool withIndices) {
        conn = Connection::open(dir.filePath(QStringLiteral("insert.sqlite")), appConnectionOptions());
        openSchema(*conn);
        if (!withIndices) {
            QStringList drops;
            conn->forEachRow(QStringLiteral("SELECT type, name FROM sqlite_master WHERE type IN ('index', 'trigger') "
                                            "AND tbl_name = 'payments' AND sql IS NOT NULL"),
                             {}, [&](const RowView& row) {
                                 drops << QStringLiteral("DROP %1 \"%2\"").arg(row.text(0).toUpper(), row.text(1));
                             });
            for (const QString& drop : drops) conn->exec(drop);
        }
    }
};

QString idOf(int n) { return QString::fromStdString(rowId(7, n)); }

void BM_TypedInsert(benchmark::State& state) {
    InsertTarget target(state.range(0) != 0);
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    const QString shop = QStringLiteral("bench-shop");
    const QString customer = QString::fromStdString(rowId(1, 0));
    const QString day = QStringLiteral("2026-03-01");
    const PaymentsTable& payments = tables().payments;
    for (auto _ : state) {
        std::optional<Transaction> tx(std::in_place, *target.conn);
        for (int i = 0; i < kRows; ++i) {
            payments.insert(*target.conn,
                            PaymentsCompanion::insert(idOf(i), shop, now, now, customer, qint64(1000 + i), day));
        }
        state.PauseTiming();
        tx.reset();  // rolls back
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_TypedInsert)->Arg(0)->Arg(1)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_TypedInsert_RawBaseline(benchmark::State& state) {
    InsertTarget target(state.range(0) != 0);
    sqlite3* db = target.conn->handle();
    const std::string customer = rowId(1, 0);
    for (auto _ : state) {
        rawExec(db, "BEGIN");
        {
            RawStatement insert(db, "INSERT INTO payments (id, shop_id, created_at, updated_at, customer_id, amount, "
                                    "payment_date) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
            for (int i = 0; i < kRows; ++i) {
                // The same text the typed side binds: ids are made per row there too.
                const std::string id = idOf(i).toStdString();
                insert.text(1, id)
                    .text(2, "bench-shop")
                    .integer(3, 1700000000)
                    .integer(4, 1700000000)
                    .text(5, customer)
                    .integer(6, 1000 + i)
                    .text(7, "2026-03-01")
                    .run();
            }
        }
        state.PauseTiming();
        rawExec(db, "ROLLBACK");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_TypedInsert_RawBaseline)->Arg(0)->Arg(1)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return runBenchmarks(argc, argv); }
