// The local database under a shop-sized ledger: 10 000 customers, 100 000
// debts and 200 000 payments in a file with the full schema, WAL on.
// Each typed operation is set beside the same work done with the raw C API.

#include "data/local/schema.h"
#include "data/local/tables.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace borvik;

namespace {

constexpr int kCustomers = 10'000;
constexpr int kDebts = 100'000;
constexpr int kPayments = 200'000;

// Pads n with zeros to 35 digits after the kind letter, so every id here is 36 characters long:
// idOf('c', 1) is 'c', then 34 zeros, then '1'. The leading letter keeps the kinds apart, which
// the cleanup by prefix in the insert benchmarks relies on.
QString idOf(char kind, int n) { return QStringLiteral("%1%2").arg(QLatin1Char(kind)).arg(n, 35, 10, QLatin1Char('0')); }

struct Ledger {
    // Declared before conn, so it is destroyed after it: the connection closes before the
    // directory holding its file is removed.
    QTemporaryDir dir;
    std::unique_ptr<Connection> conn;

    Ledger() {
        ConnectionOptions options;
        options.writeAheadLog = true;
        conn = Connection::open(dir.filePath("borvik.sqlite"), options);
        openSchema(*conn);
        const AllTables& t = tables();
        const QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
        // One transaction spans all 310 000 inserts; without it each row would pay for a commit of
        // its own.
        Transaction tx(*conn);
        for (int i = 0; i < kCustomers; ++i) {
            t.customers.insert(*conn, CustomersCompanion::insert(idOf('c', i), "shop", now, now, "Customer"));
        }
        for (int i = 0; i < kDebts; ++i) {
            // Offsets run from 0 to 364, so the days go from 2024-01-01 to 2024-12-30, 2024 being
            // a leap year.
            const QString day = QDate(2024, 1, 1).addDays(i % 365).toString(Qt::ISODate);
            // The modulo deals debts out evenly, ten to a customer: customer 0 gets debts 0, 10
            // 000, up to 90 000, whose amounts add up to 1 450 000. Payments are dealt the same
            // way, twenty to a customer.
            t.debts.insert(*conn, DebtsCompanion::insert(idOf('d', i), "shop", now, now, idOf('c', i % kCustomers),
                                                         100'000 + i, 100'000 + i, day));
        }
        for (int i = 0; i < kPayments; ++i) {
            const QString day = QDate(2024, 1, 1).addDays(i % 365).toString(Qt::ISODate);
            t.payments.insert(*conn, PaymentsCompanion::insert(idOf('p', i), "shop", now, now,
                                                               idOf('c', i % kCustomers), 20'000, day));
        }
        tx.commit();
        // Runs once the rows are in, since the planner statistics it gathers describe the tables
        // as they stand.
        conn->exec("ANALYZE");
    }
};

// Built on the first call and shared by every benchmark in the process. Each one calls it before
// its timing loop, which keeps the filling out of the figures, and one that adds rows has to
// remove them, because the others count on kPayments rows.
Ledger& ledger() {
    static Ledger instance;
    return instance;
}

// Debts and payments are summed in separate subqueries because joining both to the customer would
// pair them up: ten debts and twenty payments would give 200 rows and inflate both sums. SUM over
// no rows is NULL, so COALESCE keeps a customer without debts or payments from getting a NULL
// balance.
const QString kBalances = QStringLiteral(
    "SELECT c.id, "
    "COALESCE((SELECT SUM(d.amount) FROM debts d WHERE d.customer_id = c.id AND d.deleted_at IS NULL "
    "AND d.status <> 'cancelled'), 0) - "
    "COALESCE((SELECT SUM(p.amount) FROM payments p WHERE p.customer_id = c.id AND p.deleted_at IS NULL), 0) "
    "AS balance FROM customers c WHERE c.shop_id = ?1 AND c.deleted_at IS NULL");

void BM_TypedSelectOneCustomersDebts(benchmark::State& state) {
    Ledger& l = ledger();
    const DebtsTable& debts = tables().debts;
    int n = 0;
    for (auto _ : state) {
        // Moves to the next customer each iteration, wrapping after 10 000, so the same ten debts
        // are not read over and over.
        auto rows = debts.select(*l.conn, debts.customerId.equals(idOf('c', n++ % kCustomers)) && debts.deletedAt.isNull(),
                                 {debts.debtDate.asc()});
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_TypedSelectOneCustomersDebts);

void BM_TypedMapAllPayments(benchmark::State& state) {
    Ledger& l = ledger();
    for (auto _ : state) {
        auto rows = tables().payments.select(*l.conn);
        benchmark::DoNotOptimize(rows);
    }
    state.SetItemsProcessed(state.iterations() * kPayments);
}
BENCHMARK(BM_TypedMapAllPayments)->Unit(benchmark::kMillisecond);

void BM_TypedStreamAllPayments(benchmark::State& state) {
    Ledger& l = ledger();
    for (auto _ : state) {
        qint64 sum = 0;
        tables().payments.forEach(*l.conn, {}, {}, [&](const PaymentRow& row) { sum += row.amount; });
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kPayments);
}
BENCHMARK(BM_TypedStreamAllPayments)->Unit(benchmark::kMillisecond);

void BM_RawStepAllPayments(benchmark::State& state) {
    Ledger& l = ledger();
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(l.conn->handle(), "SELECT * FROM payments", -1, &stmt, nullptr);
    for (auto _ : state) {
        qint64 sum = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const auto* id = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            // Column 8 is counted from zero in the order SELECT * returns, so a schema change that
            // moves columns changes what is summed. Adding the id's first byte makes use of the
            // text read, and makes this total differ from the typed one.
            sum += sqlite3_column_int64(stmt, 8) + (id ? id[0] : 0);
        }
        sqlite3_reset(stmt);
        benchmark::DoNotOptimize(sum);
    }
    sqlite3_finalize(stmt);
    state.SetItemsProcessed(state.iterations() * kPayments);
}
BENCHMARK(BM_RawStepAllPayments)->Unit(benchmark::kMillisecond);

void BM_AllCustomerBalances(benchmark::State& state) {
    Ledger& l = ledger();
    for (auto _ : state) {
        qint64 owed = 0;
        l.conn->forEachRow(kBalances, {"shop"}, [&](const RowView& row) { owed += row.integer(1); });
        benchmark::DoNotOptimize(owed);
    }
}
BENCHMARK(BM_AllCustomerBalances)->Unit(benchmark::kMillisecond);

void BM_TypedInsertPaymentCommitted(benchmark::State& state) {
    Ledger& l = ledger();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    int n = 0;
    for (auto _ : state) {
        Transaction tx(*l.conn);
        tables().payments.insert(*l.conn, PaymentsCompanion::insert(idOf('x', n++), "shop", now, now, idOf('c', 1),
                                                                    100, "2024-06-01"));
        tx.commit();
    }
    // The library may call this function several times while it settles on an iteration count, and
    // n restarts at 0 each time, so rows left behind would collide with the next call's ids.
    l.conn->execute("DELETE FROM payments WHERE id LIKE 'x%'");
}
BENCHMARK(BM_TypedInsertPaymentCommitted)->Unit(benchmark::kMicrosecond);

void BM_RawInsertPaymentCommitted(benchmark::State& state) {
    Ledger& l = ledger();
    sqlite3* db = l.conn->handle();
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO payments (id, shop_id, created_at, updated_at, customer_id, amount, payment_date) "
                       "VALUES (?1, 'shop', 1, 1, ?2, 100, '2024-06-01')",
                       -1, &stmt, nullptr);
    const QByteArray customer = idOf('c', 1).toUtf8();
    int n = 0;
    for (auto _ : state) {
        const QByteArray id = idOf('y', n++).toUtf8();
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        // SQLITE_TRANSIENT has SQLite take its own copy, as id lives only until the end of the
        // iteration.
        sqlite3_bind_text(stmt, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 2, customer.constData(), int(customer.size()), SQLITE_TRANSIENT);
        sqlite3_step(stmt);
        // A stepped statement must be reset before the next iteration can bind to it again.
        sqlite3_reset(stmt);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(stmt);
    l.conn->execute("DELETE FROM payments WHERE id LIKE 'y%'");
}
BENCHMARK(BM_RawInsertPaymentCommitted)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
