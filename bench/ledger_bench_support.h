#pragma once

// A generated ledger for the benchmarks and the raw-SQLite side of each
// comparison. The ledger is written once per benchmark process into a
// temporary file: the schema by the app's own schema step, the rows by plain
// SQLite inserts in one transaction.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <initializer_list>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <algorithm>
#include <vector>

#include "core/utils/app_date.h"
#include "core/utils/checked_math.h"
#include "data/local/app_database.h"
#include "data/local/id_index.h"
#include "data/local/ledger_dao.h"
#include "data/local/schema.h"

#include <optional>
#include <string_view>

namespace borvik::bench {

// The ledger's size: 10 000 customers unless BORVIK_BENCH_CUSTOMERS=<n>
// asks for another; always ten debts and twenty payments per customer.
inline int benchCustomers() {
    const int asked = qEnvironmentVariableIntValue("BORVIK_BENCH_CUSTOMERS");
    return asked > 0 ? asked : 10000;
}
inline const int kCustomers = benchCustomers();
inline const int kDebts = kCustomers * 10;
inline const int kPayments = kCustomers * 20;
inline constexpr int kBigCustomerDebts = 500;

// The page cache and memory map of both sides: the app's own settings
// (appConnectionOptions) unless BORVIK_BENCH_CACHE_MB=<n> or
// BORVIK_BENCH_MMAP_MB=<n> ask for others (BORVIK_BENCH_CACHE_MB=2 is
// SQLite's default cache).
inline QString cachePragma() {
    const int mb = qEnvironmentVariableIntValue("BORVIK_BENCH_CACHE_MB");
    const qint64 kib = mb > 0 ? qint64(mb) * 1024 : appConnectionOptions().cacheSizeKiB;
    const qint64 mmap = qEnvironmentVariableIsSet("BORVIK_BENCH_MMAP_MB")
                            ? qint64(qEnvironmentVariableIntValue("BORVIK_BENCH_MMAP_MB")) << 20
                            : appConnectionOptions().mmapSizeBytes;
    QString pragmas;
    if (kib > 0) pragmas += QStringLiteral("PRAGMA cache_size = -%1;").arg(kib);
    pragmas += QStringLiteral("PRAGMA mmap_size = %1;").arg(mmap);
    return pragmas;
}

// A thin owner of a raw sqlite3 statement.
class RawStatement {
public:
    RawStatement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK) {
            throw std::runtime_error(sqlite3_errmsg(db));
        }
    }
    ~RawStatement() { sqlite3_finalize(m_stmt); }
    RawStatement(const RawStatement&) = delete;
    RawStatement& operator=(const RawStatement&) = delete;

    RawStatement& text(int i, const std::string& v) {
        sqlite3_bind_text(m_stmt, i, v.data(), int(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    RawStatement& integer(int i, sqlite3_int64 v) {
        sqlite3_bind_int64(m_stmt, i, v);
        return *this;
    }
    RawStatement& null(int i) {
        sqlite3_bind_null(m_stmt, i);
        return *this;
    }
    bool step() {
        const int rc = sqlite3_step(m_stmt);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            throw std::runtime_error(sqlite3_errmsg(sqlite3_db_handle(m_stmt)));
        }
        return rc == SQLITE_ROW;
    }
    void run() {
        while (step()) {
        }
        reset();
    }
    void reset() {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
    sqlite3_int64 col(int i) const { return sqlite3_column_int64(m_stmt, i); }
    std::string colText(int i) const {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i));
        return p ? std::string(p, size_t(sqlite3_column_bytes(m_stmt, i))) : std::string();
    }
    // The column's text in place, valid until the next step.
    std::string_view colView(int i) const {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i));
        return p ? std::string_view(p, size_t(sqlite3_column_bytes(m_stmt, i))) : std::string_view();
    }
    std::optional<sqlite3_int64> colOpt(int i) const {
        return colNull(i) ? std::nullopt : std::optional<sqlite3_int64>(col(i));
    }
    // The result column named `name`, or -1.
    int columnIndex(const char* name) const {
        for (int i = 0; i < columnCount(); ++i) {
            if (std::string_view(sqlite3_column_name(m_stmt, i)) == name) return i;
        }
        return -1;
    }
    bool colNull(int i) const { return sqlite3_column_type(m_stmt, i) == SQLITE_NULL; }
    bool colIsText(int i) const { return sqlite3_column_type(m_stmt, i) == SQLITE_TEXT; }
    int columnCount() const { return sqlite3_column_count(m_stmt); }

private:
    sqlite3_stmt* m_stmt = nullptr;
};

inline void rawExec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : "sqlite error";
        sqlite3_free(error);
        throw std::runtime_error(message);
    }
}

// Drops every trigger of the file (on a raw connection, which lacks the
// app's SQL functions that they call).
inline void dropTriggers(sqlite3* db) {
    std::vector<std::string> names;
    {
        RawStatement triggers(db, "SELECT name FROM sqlite_master WHERE type = 'trigger'");
        while (triggers.step()) {
            names.push_back(triggers.colText(0));
        }
    }
    for (const std::string& name : names) {
        rawExec(db, ("DROP TRIGGER \"" + name + "\"").c_str());
    }
}

inline std::string rowId(int table, int index) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%08x-0000-4000-8000-%012x", unsigned(table), unsigned(index));
    return buf;
}

// A ledger file of a benchmark's own at `path`: the app's schema, then
// `fill` writes its rows with the C API in one transaction (triggers
// dropped, so no outbox), and the app opens it once more, which makes the
// triggers again. `customers` customers "Mijoz <i>" of `shop` come first,
// with the ids rowId(1, i).
template <class Fill>
void buildOwnLedger(const QString& path, const std::string& shop, int customers, Fill fill) {
    {
        auto connection = Connection::open(path);
        openSchema(*connection);
    }
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    dropTriggers(db);
    rawExec(db, "PRAGMA synchronous = OFF; BEGIN");
    {
        RawStatement customer(db, "INSERT INTO customers (id, shop_id, created_at, updated_at, full_name) "
                                  "VALUES (?1, ?2, 1600000000, 1600000000, ?3)");
        for (int i = 0; i < customers; ++i) {
            customer.text(1, rowId(1, i)).text(2, shop).text(3, "Mijoz " + std::to_string(i)).run();
        }
        fill(db);
    }
    rawExec(db, "COMMIT; PRAGMA journal_mode = WAL");
    sqlite3_close(db);
    auto connection = Connection::open(path);
    openSchema(*connection);
}

// The ledger of one shop: by default 10 000 customers, 100 000 debts, 200 000 payments.
// Customer 0 has 500 open debts and no payments (the payment benchmark's
// customer); the others share the rest at random (fixed seed).
struct GeneratedLedger {
    QTemporaryDir dir;
    QString path;
    std::string shopId = "bench-shop";
    QDate today = QDate::currentDate();
    std::string bigCustomer = rowId(1, 0);
    std::string statementCustomer = rowId(1, 1);

    GeneratedLedger() {
        path = dir.filePath(QStringLiteral("ledger.sqlite"));
        {
            auto connection = Connection::open(path);
            openSchema(*connection);
        }
        sqlite3* db = nullptr;
        sqlite3_open(path.toUtf8().constData(), &db);
        // The rows go in as an older file's would, without whatever the
        // schema keeps up to date on each write; the app's open below makes
        // that again from the rows.
        dropTriggers(db);
        // Millions of rows at 100 000 customers: the indices of the three
        // tables are made once after the rows (a sort each) instead of taking
        // every row at a random place, with a page cache large enough for the
        // sorts. Nothing here needs to survive a crash.
        rawExec(db, "PRAGMA cache_size = -524288; PRAGMA synchronous = OFF");
        std::vector<std::string> indices;
        {
            RawStatement stored(db, "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL "
                                    "AND tbl_name IN ('customers', 'debts', 'payments')");
            while (stored.step()) {
                const std::string name = stored.colText(0);
                indices.push_back(stored.colText(1));
                stored.reset();  // the schema cannot change under a running read
                rawExec(db, ("DROP INDEX \"" + name + "\"").c_str());
            }
        }
        rawExec(db, "BEGIN");
        std::mt19937 rng(20240315);
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        const qint64 baseCreated = 1600000000;
        auto key = [&](int daysAgo) { return dayKey(today.addDays(-daysAgo)).toStdString(); };

        RawStatement customer(db,
                              "INSERT INTO customers (id, shop_id, created_at, updated_at, full_name, phone, "
                              "is_archived) VALUES (?1, ?2, ?3, ?3, ?4, ?5, ?6)");
        static const char* const names[] = {"Aziz", "Botir", "Charos", "Dilnoza", "Eldor", "Farrux",
                                            "Gulnora", "Hasan", "Iroda", "Jamshid", "Kamola", "Lola"};
        for (int i = 0; i < kCustomers; ++i) {
            customer.text(1, rowId(1, i))
                .text(2, shopId)
                .integer(3, baseCreated + i)
                .text(4, std::string(names[i % 12]) + " " + std::to_string(i))
                .text(5, "+99890" + std::to_string(1000000 + i))
                .integer(6, i % 50 == 0 ? 1 : 0)
                .run();
        }

        RawStatement debt(db,
                          "INSERT INTO debts (id, shop_id, created_at, updated_at, customer_id, kind, amount, "
                          "remaining, description, debt_date, due_date, status) "
                          "VALUES (?1, ?2, ?3, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
        for (int i = 0; i < kDebts; ++i) {
            const bool big = i < kBigCustomerDebts;
            const int owner = big ? 0 : pick(1, kCustomers - 1);
            const qint64 amount = qint64(pick(100, 50000)) * 100 + pick(0, 99);
            const int roll = pick(0, 99);
            const char* status = big || roll < 50 ? "open" : roll < 70 ? "partial" : roll < 95 ? "closed" : "cancelled";
            const qint64 remaining = std::string(status) == "closed" ? 0
                                     : std::string(status) == "partial" ? amount / 2
                                                                        : amount;
            const int age = big ? kBigCustomerDebts - i : pick(0, 1095);
            debt.text(1, rowId(2, i))
                .text(2, shopId)
                .integer(3, baseCreated + 100000 + i)
                .text(4, rowId(1, owner))
                .text(5, i % 3 ? "qemdo" : "qarz")
                .integer(6, amount)
                .integer(7, remaining)
                .text(8, "goods")
                .text(9, key(age));
            if (pick(0, 9) < 7) {
                debt.text(10, key(age - pick(7, 90)));
            } else {
                debt.null(10);
            }
            debt.text(11, status).run();
        }

        RawStatement payment(db,
                             "INSERT INTO payments (id, shop_id, created_at, updated_at, customer_id, amount, "
                             "payment_date, method) VALUES (?1, ?2, ?3, ?3, ?4, ?5, ?6, ?7)");
        static const char* const methods[] = {"cash", "cash", "cash", "card", "transfer", "other"};
        for (int i = 0; i < kPayments; ++i) {
            payment.text(1, rowId(3, i))
                .text(2, shopId)
                .integer(3, baseCreated + 400000 + i)
                .text(4, rowId(1, pick(1, kCustomers - 1)))
                .integer(5, qint64(pick(50, 20000)) * 100)
                .text(6, key(pick(0, 1095)))
                .text(7, methods[pick(0, 5)])
                .run();
        }
        for (const std::string& index : indices) {
            rawExec(db, index.c_str());
        }
        // No ANALYZE: the app never runs it, so plans here are the ones users get.
        rawExec(db, "COMMIT");
        // The app's own file runs in write-ahead-log mode; the mode stays with the file.
        rawExec(db, "PRAGMA journal_mode = WAL");
        sqlite3_close(db);
        {
            auto connection = Connection::open(path);
            openSchema(*connection);
        }
        // BORVIK_BENCH_KEEP=<file> keeps a copy for looking at query plans.
        const QString keep = qEnvironmentVariable("BORVIK_BENCH_KEEP");
        if (!keep.isEmpty()) {
            QFile::remove(keep);
            QFile::copy(path, keep);
        }
    }
};

// The one ledger of this benchmark process, generated on first use.
inline GeneratedLedger& sharedLedger() {
    static GeneratedLedger ledger;
    return ledger;
}

// The app's side: AppDatabase over the generated file and a session's dao.
struct AppSide {
    std::unique_ptr<AppDatabase> db;
    std::shared_ptr<const LedgerDao> dao;

    explicit AppSide(const GeneratedLedger& ledger)
        : db(std::make_unique<AppDatabase>(openDatabaseAt(ledger.path, appConnectionOptions()))),
          dao(std::make_shared<const LedgerDao>(*db, QString::fromStdString(ledger.shopId),
                                                QStringLiteral("bench-user"))) {
        const QString pragma = cachePragma();
        db->read([pragma](Connection& c) {
              if (!pragma.isEmpty()) {
                  c.exec(pragma);
              }
          }).waitForFinished();
    }
};

// A raw connection for the baselines. A baseline that writes gets a copy
// of the file of its own without triggers (ownCopy), so that it does only
// the writes it states.
struct RawSide {
    sqlite3* db = nullptr;
    QString copy;
    explicit RawSide(const GeneratedLedger& ledger, bool ownCopy = false) {
        QString path = ledger.path;
        if (ownCopy) {
            copy = ledger.dir.filePath(QStringLiteral("raw-copy.sqlite"));
            QFile::remove(copy);
            // The ledger was closed with its log checkpointed into the file.
            QFile::copy(ledger.path, copy);
            path = copy;
        }
        // Opened as the app opens its connection: used by one thread, so
        // without SQLite's mutex on every call.
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (ownCopy) {
            dropTriggers(db);
        }
        const QString pragma = cachePragma();
        if (!pragma.isEmpty()) {
            rawExec(db, pragma.toUtf8().constData());
        }
    }
    ~RawSide() {
        sqlite3_close(db);
        if (!copy.isEmpty()) {
            QFile::remove(copy);
        }
    }
};

// A row's columns copied out, as the app's mapping of a whole row takes
// them: each text as its bytes, each number as an integer.
struct RawRow {
    std::vector<std::string> texts;  // empty for a number or NULL
    std::vector<qint64> numbers;     // 0 for a text or NULL

    void copy(const RawStatement& q) {
        const int n = q.columnCount();
        texts.resize(size_t(n));
        numbers.resize(size_t(n));
        for (int i = 0; i < n; ++i) {
            if (q.colIsText(i)) texts[size_t(i)] = q.colView(i);
            else numbers[size_t(i)] = q.colNull(i) ? 0 : q.col(i);
        }
    }
};

// A JSON array of the ids, the parameter of the app's "IN (SELECT value FROM
// json_each(?1))" reads of the rows it lists.
inline std::string rawJsonArray(const std::vector<std::string_view>& ids) {
    std::string out = "[";
    for (const std::string_view id : ids) {
        if (out.size() > 1) out += ',';
        out += '"';
        for (const char ch : id) {
            if (ch == '"' || ch == '\\') {
                out += '\\';
                out += ch;
            } else if (static_cast<unsigned char>(ch) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(static_cast<unsigned char>(ch)));
                out += escaped;
            } else {
                out += ch;
            }
        }
        out += '"';
    }
    return out + "]";
}

// The debtors as the app finds them (forEachDebtor in
// customer_balances.cpp): the maintained totals of the customers who owe,
// matched in memory against the shop's live customers (archived ones too),
// in the order of the shop's customer index. `visit(statement, balance)`
// sees the customer's id (column 0) and full name (column 1). The
// statements stay prepared, as in the app's statement cache.
class RawDebtorScan {
public:
    explicit RawDebtorScan(sqlite3* db)
        : m_owing(db, "SELECT customer_id, debt_total, paid_total FROM customer_totals "
                      "WHERE debt_total > paid_total"),
          m_customers(db, "SELECT id, full_name FROM customers WHERE shop_id = ?1 AND deleted_at IS NULL") {}

    template <class Visit>
    void run(const std::string& shop, Visit visit) {
        IdIndex<qint64> owing;
        while (m_owing.step()) owing.add(m_owing.colView(0), saturatingSub(m_owing.col(1), m_owing.col(2)));
        m_owing.reset();
        if (owing.empty()) return;
        owing.seal();
        m_customers.text(1, shop);
        while (m_customers.step()) {
            if (const qint64* balance = owing.find(m_customers.colView(0))) visit(m_customers, *balance);
        }
        m_customers.reset();
    }

private:
    RawStatement m_owing;
    RawStatement m_customers;
};

// The count and total of one kind's day totals over a range of days, for
// shop ?1 and the days' parameters from ?2 on: the rows the app's
// dayTotals::rangeSum reads, summed here as it sums them. The app reads
// the debts themselves instead when one of the totals sits at an end of the
// 64-bit range; the generated ledger holds none, and `clamped` says so.
class RawDaySum {
public:
    RawDaySum(sqlite3* db, const char* kind, const char* dayCondition)
        : m_q(db, (std::string("SELECT count, total FROM day_totals WHERE shop_id = ?1 AND kind = '") + kind +
                   "' AND " + dayCondition)
                      .c_str()) {}

    struct Sum {
        qint64 count = 0;
        qint64 total = 0;
        bool clamped = false;
    };
    template <class... Days>
    Sum run(const std::string& shop, const Days&... days) {
        m_q.text(1, shop);
        int i = 2;
        (m_q.text(i++, days), ...);
        Sum out;
        while (m_q.step()) {
            const qint64 total = m_q.col(1);
            out.count += m_q.col(0);
            out.total = saturatingAdd(out.total, total);
            out.clamped = out.clamped || total == std::numeric_limits<qint64>::max() ||
                          total == std::numeric_limits<qint64>::min();
        }
        m_q.reset();
        return out;
    }

private:
    RawStatement m_q;
};

// An empty text, or the reason the app's figures and the baseline's differ:
// a baseline that computes other figures is no floor.
inline std::string firstDifference(std::initializer_list<std::pair<const char*, bool>> checks) {
    for (const auto& [what, same] : checks) {
        if (!same) return std::string("the baseline's figures differ from the app's: ") + what;
    }
    return {};
}

// Prints, after the usual table, each benchmark's time over its baseline's
// ("<name>" over "<name>_RawBaseline").
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                const double toMs = benchmark::GetTimeUnitMultiplier(benchmark::kMillisecond) /
                                    benchmark::GetTimeUnitMultiplier(run.time_unit);
                // With --benchmark_repetitions the fastest repetition counts:
                // it is the one least disturbed by the rest of the machine.
                const Times t{run.GetAdjustedRealTime() * toMs, run.GetAdjustedCPUTime() * toMs};
                auto [it, added] = m_ms.try_emplace(run.benchmark_name(), t);
                if (!added && t.real < it->second.real) {
                    it->second = t;
                }
            }
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        // Real time decides; process CPU time (all threads) is shown beside it
        // because it moves less when the machine is busy.
        std::printf("\n%-40s %10s %10s %7s %10s %10s %7s\n", "benchmark", "ms", "raw ms", "ratio", "cpu ms",
                    "raw cpu", "ratio");
        for (const auto& [name, ms] : m_ms) {
            const auto slash = name.find('/');
            const std::string base = name.substr(0, slash);
            if (base.size() > 12 && base.compare(base.size() - 12, 12, "_RawBaseline") == 0) {
                continue;
            }
            const std::string rest = slash == std::string::npos ? std::string() : name.substr(slash);
            const auto raw = m_ms.find(base + "_RawBaseline" + rest);
            if (raw == m_ms.end()) {
                continue;
            }
            std::printf("%-40s %10.3f %10.3f %7.2f %10.3f %10.3f %7.2f%s\n", name.c_str(), ms.real,
                        raw->second.real, ms.real / raw->second.real, ms.cpu, raw->second.cpu,
                        ms.cpu / raw->second.cpu, ms.real > 50.0 ? "  OVER 50 ms" : "");
        }
    }

private:
    struct Times {
        double real = 0;
        double cpu = 0;
    };
    std::map<std::string, Times> m_ms;
};

// A program that builds widgets: offscreen unless a display is set; `prepare`
// makes its data (and reads its queries) outside the measured time.
template <class Prepare>
int runWidgetBenchmarks(int argc, char** argv, Prepare prepare) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    prepare();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

inline int runBenchmarks(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace borvik::bench
