// The cash book of a busy shop: 200 000 entries over three years in three
// wallets (one in dollars). On the database worker: the first page of the
// cash screen's day list (what every write to an entry re-runs), the head
// figures, the month report and the spending comparisons, as wall time of
// the job seen from the UI thread. On the UI thread: the day list taking a
// page into its model and painting, its CPU time being the UI thread's.

#include "core/utils/clock.h"
#include "core/utils/ids.h"
#include "data/local/app_database.h"
#include "data/local/cash_dao.h"
#include "data/local/cash_rows.h"
#include "features/cash/presentation/cash_day_list.h"
#include "ledger_bench_support.h"

#include <QListView>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace borvik {
namespace {

using bench::RawStatement;

constexpr int kEntries = 200000;
constexpr int kDays = 3 * 365;

struct CashBook {
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<CashDao> dao;
    QDateTime now;

    CashBook() {
        db = std::make_unique<AppDatabase>(openDatabaseAt(dir.filePath(QStringLiteral("cash.sqlite")),
                                                          appConnectionOptions()));
        dao = std::make_unique<CashDao>(*db, QStringLiteral("bench-shop"), QStringLiteral("bench-user"));
        now = Clock::nowUtc();
        const QDateTime first = now.addDays(-kDays);
        db->transaction([dao = *dao, first](Connection& c) {
              const QList<CashAccount> wallets = {
                  dao.insertAccount(c, QStringLiteral("Naqd so'm"), 0, Currency::uzs, AccountKind::cash),
                  dao.insertAccount(c, QStringLiteral("Karta"), 1, Currency::uzs, AccountKind::card),
                  dao.insertAccount(c, QStringLiteral("Naqd dollar"), 2, Currency::usd, AccountKind::cash)};
              QList<CashCategory> income, expense;
              for (int i = 0; i < 5; ++i) {
                  income << dao.insertCategory(c, CashDirection::income, std::nullopt,
                                               QStringLiteral("Kirim %1").arg(i), i);
              }
              for (int i = 0; i < 12; ++i) {
                  expense << dao.insertCategory(c, CashDirection::expense, std::nullopt,
                                                QStringLiteral("Chiqim %1").arg(i), i);
              }
              QRandomGenerator random(27);
              const qint64 span = first.secsTo(Clock::nowUtc());
              for (int i = 0; i < kEntries; ++i) {
                  const bool in = random.bounded(3) == 0;
                  const CashAccount& wallet = wallets[random.bounded(wallets.size())];
                  const bool dollars = wallet.currency == Currency::usd;
                  const QDateTime at = first.addSecs(qint64(double(span) * i / kEntries));
                  const QString id = newId();
                  c.execute(QStringLiteral(
                                "INSERT INTO cash_entries (id, shop_id, created_at, updated_at, account_id, "
                                "category_id, direction, amount, rate_to_uzs, occurred_at, note, version, is_synced) "
                                "VALUES (?1, ?2, ?3, ?3, ?4, ?5, ?6, ?7, ?8, ?3, ?9, 1, 1)"),
                            {id, dao.shopId(), at, wallet.id,
                             (in ? income[random.bounded(income.size())] : expense[random.bounded(expense.size())]).id,
                             in ? QStringLiteral("in") : QStringLiteral("out"),
                             qint64(dollars ? 100 + random.bounded(50000) : 100000 + random.bounded(50000000)),
                             dollars ? SqlValue(qint64(1200000 + random.bounded(100000))) : SqlValue(),
                             i % 4 == 0 ? SqlValue(QStringLiteral("izoh %1").arg(i % 97)) : SqlValue()});
              }
              c.execute(QStringLiteral("DELETE FROM sync_queue"));
          })
            .waitForFinished();
    }

    template <class F>
    auto onWorker(F fn) {
        return db->read([dao = *dao, fn = std::move(fn)](Connection& c) { return fn(dao, c); }).result();
    }
};

CashBook& book() {
    static CashBook b;
    return b;
}

void BM_CashDayListFirstPage(benchmark::State& state) {
    qint64 rows = 0;
    for (auto _ : state) {
        const CashDayPage page =
            book().onWorker([](const CashDao& dao, Connection& c) { return dao.entryPage(c, {}, CashWindow{}); });
        rows = 0;
        for (const CashDayGroup& g : page.groups) rows += g.entries.size();
        benchmark::DoNotOptimize(page.more);
    }
    state.counters["entries"] = double(rows);
}
BENCHMARK(BM_CashDayListFirstPage)->Unit(benchmark::kMillisecond)->UseRealTime();

// The page after 1 000 shown entries: the window then reads all of them.
void BM_CashDayListFifthPage(benchmark::State& state) {
    std::optional<QDate> through;
    for (int i = 0; i < 4; ++i) {
        through = book()
                      .onWorker([through](const CashDao& dao, Connection& c) {
                          return dao.entryPage(c, {}, CashWindow{.through = through});
                      })
                      .lastKey();
    }
    qint64 rows = 0;
    for (auto _ : state) {
        const CashDayPage page = book().onWorker([through](const CashDao& dao, Connection& c) {
            return dao.entryPage(c, {}, CashWindow{.through = through});
        });
        rows = 0;
        for (const CashDayGroup& g : page.groups) rows += g.entries.size();
    }
    state.counters["entries"] = double(rows);
}
BENCHMARK(BM_CashDayListFifthPage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CashSummary(benchmark::State& state) {
    for (auto _ : state) {
        const QDateTime now = book().now;
        benchmark::DoNotOptimize(
            book().onWorker([now](const CashDao& dao, Connection& c) { return dao.summary(c, now); }).monthIn);
    }
}
BENCHMARK(BM_CashSummary)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CashMonthReport(benchmark::State& state) {
    const QDate today = book().now.toLocalTime().date();
    const QDate first(today.year(), today.month(), 1);
    const QDateTime from = first.addMonths(-1).startOfDay();
    const QDateTime to = first.startOfDay();
    qint64 entries = 0;
    for (auto _ : state) {
        entries = book()
                      .onWorker([from, to](const CashDao& dao, Connection& c) { return dao.report(c, from, to); })
                      .entryCount;
    }
    state.counters["entries"] = double(entries);
}
BENCHMARK(BM_CashMonthReport)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CashSpending(benchmark::State& state) {
    const SpendingPeriod period = state.range(0) == 0 ? SpendingPeriod::week : SpendingPeriod::month;
    for (auto _ : state) {
        const QDateTime now = book().now.toLocalTime();
        benchmark::DoNotOptimize(book()
                                     .onWorker([period, now](const CashDao& dao, Connection& c) {
                                         return dao.compareSpending(c, period, now);
                                     })
                                     .currentExpense);
    }
}
BENCHMARK(BM_CashSpending)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floors of the head figures and the month report: the same statements
// the DAO runs (the same sums over the same index), prepared, bound and
// stepped with the C API, every column of every row read, on this thread.
// What the app adds is its worker's hop, the typed rows and the entities.
sqlite3* rawCashBook() {
    static sqlite3* db = [] {
        sqlite3* opened = nullptr;
        sqlite3_open_v2(book().dir.filePath(QStringLiteral("cash.sqlite")).toUtf8().constData(), &opened,
                        SQLITE_OPEN_READONLY, nullptr);
        return opened;
    }();
    return db;
}

void readAllColumns(RawStatement& q, size_t& sink) {
    while (q.step()) {
        for (int i = 0; i < q.columnCount(); ++i) {
            if (q.colIsText(i)) sink += q.colText(i).size();
            else sink += size_t(q.col(i) & 1);
        }
    }
}

void BM_CashSummary_RawBaseline(benchmark::State& state) {
    const std::string balances =
        QStringLiteral(
            "SELECT a.id, a.name, a.kind, a.currency, a.updated_at, a.sort_order, "
            "COALESCE(SUM(CASE WHEN e.direction = 'in' THEN e.amount ELSE -e.amount END), 0) AS balance, "
            "COALESCE(SUM(CASE WHEN e.direction = 'in' THEN e.amount ELSE -e.amount END), 0) AS balance_uzs "
            "FROM cash_accounts a LEFT JOIN cash_entries e ON e.account_id = a.id AND e.deleted_at IS NULL "
            "WHERE a.shop_id = ?1 AND a.deleted_at IS NULL AND a.is_archived = 0 AND NOT %1 GROUP BY a.id "
            "UNION ALL "
            "SELECT a.id, a.name, a.kind, a.currency, a.updated_at, a.sort_order, "
            "COALESCE(SUM(CASE WHEN e.direction = 'in' THEN e.amount ELSE -e.amount END), 0), "
            "COALESCE(SUM(CASE WHEN e.rate_to_uzs >= 100000 THEN (CASE WHEN e.direction = 'in' "
            "THEN e.amount * e.rate_to_uzs / 100 ELSE -(e.amount * e.rate_to_uzs / 100) END) ELSE 0 END), 0) "
            "FROM cash_accounts a LEFT JOIN cash_entries e ON e.account_id = a.id AND e.deleted_at IS NULL "
            "WHERE a.shop_id = ?1 AND a.deleted_at IS NULL AND a.is_archived = 0 AND %1 GROUP BY a.id "
            "ORDER BY sort_order ASC, name ASC")
            .arg(QLatin1String(kDollarWalletSql))
            .toStdString();
    const std::string month =
        QStringLiteral("SELECT COALESCE(SUM(CASE WHEN e.direction = 'in' THEN %1 ELSE 0 END), 0) AS month_in, "
                       "COALESCE(SUM(CASE WHEN e.direction = 'out' THEN %1 ELSE 0 END), 0) AS month_out "
                       "FROM cash_entries e JOIN cash_accounts a ON a.id = e.account_id "
                       "WHERE e.shop_id = ?1 AND e.deleted_at IS NULL AND e.occurred_at >= ?2 AND %2")
            .arg(QLatin1String(kSomValueSql), QLatin1String(kNotAdjustmentSql))
            .toStdString();
    const QDate today = book().now.toLocalTime().date();
    const qint64 monthStart = QDate(today.year(), today.month(), 1).startOfDay().toSecsSinceEpoch();
    const std::string shop = book().dao->shopId().toStdString();
    size_t sink = 0;
    for (auto _ : state) {
        RawStatement wallets(rawCashBook(), balances.c_str());
        wallets.text(1, shop);
        readAllColumns(wallets, sink);
        RawStatement figures(rawCashBook(), month.c_str());
        figures.text(1, shop).integer(2, monthStart);
        readAllColumns(figures, sink);
    }
    benchmark::DoNotOptimize(sink);
}
BENCHMARK(BM_CashSummary_RawBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CashMonthReport_RawBaseline(benchmark::State& state) {
    const QString counted = QStringLiteral(
                                "FROM cash_entries e JOIN cash_accounts a ON a.id = e.account_id "
                                "LEFT JOIN cash_categories cat ON cat.id = e.category_id "
                                "WHERE e.shop_id = ?1 AND e.deleted_at IS NULL AND e.occurred_at >= ?2 "
                                "AND e.occurred_at < ?3 AND %1")
                                .arg(QLatin1String(kNotAdjustmentSql));
    const std::string categories =
        (QStringLiteral("SELECT e.direction AS direction, cat.name AS name, SUM(%1) AS total, COUNT(*) AS entries ")
             .arg(QLatin1String(kSomValueSql)) +
         counted + QStringLiteral(" GROUP BY e.direction, e.category_id ORDER BY total DESC, name ASC"))
            .toStdString();
    const std::string currencies =
        (QStringLiteral("SELECT UPPER(a.currency) = 'USD' AS is_usd, "
                        "COALESCE(SUM(CASE WHEN e.direction = 'in' THEN e.amount ELSE 0 END), 0) AS in_amount, "
                        "COALESCE(SUM(CASE WHEN e.direction = 'out' THEN e.amount ELSE 0 END), 0) AS out_amount, "
                        "COALESCE(SUM(CASE WHEN e.direction = 'in' THEN %1 ELSE 0 END), 0) AS in_uzs, "
                        "COALESCE(SUM(CASE WHEN e.direction = 'out' THEN %1 ELSE 0 END), 0) AS out_uzs ")
             .arg(QLatin1String(kSomValueSql)) +
         counted + QStringLiteral(" GROUP BY is_usd ORDER BY is_usd ASC"))
            .toStdString();
    const QDate today = book().now.toLocalTime().date();
    const QDate first(today.year(), today.month(), 1);
    const qint64 from = first.addMonths(-1).startOfDay().toSecsSinceEpoch();
    const qint64 to = first.startOfDay().toSecsSinceEpoch();
    const std::string shop = book().dao->shopId().toStdString();
    size_t sink = 0;
    for (auto _ : state) {
        for (const std::string* sql : {&categories, &currencies}) {
            RawStatement q(rawCashBook(), sql->c_str());
            q.text(1, shop).integer(2, from).integer(3, to);
            readAllColumns(q, sink);
        }
    }
    benchmark::DoNotOptimize(sink);
}
BENCHMARK(BM_CashMonthReport_RawBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();

// The UI thread's side: a page read beforehand becomes the list's rows and
// the visible ones paint.
void BM_CashDayListShows(benchmark::State& state) {
    const CashDayPage page =
        book().onWorker([](const CashDao& dao, Connection& c) { return dao.entryPage(c, {}, CashWindow{}); });
    for (auto _ : state) {
        QWidget host;
        auto* model = new CashDayRowsModel(&host);
        QListView* list = makeCashDayList(model, CashDayDelegate::Mode::full, {}, {}, &host);
        list->resize(900, 700);
        model->setRows(cashDayRows(page.groups));
        benchmark::DoNotOptimize(list->grab());
    }
}
BENCHMARK(BM_CashDayListShows)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace borvik

int main(int argc, char** argv) {
    // The cash book, outside the measured time.
    return borvik::bench::runWidgetBenchmarks(argc, argv, [] { borvik::book(); });
}
