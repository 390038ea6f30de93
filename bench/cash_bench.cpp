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

// Spread over 1 095 days this makes about 183 entries a day.
constexpr int kEntries = 200000;
constexpr int kDays = 3 * 365;

// The order of the members matters for teardown: the DAO goes first, then the database it was made
// from, and the temporary folder last, once nothing holds the file open.
struct CashBook {
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<CashDao> dao;
    QDateTime now;

    CashBook() {
        db = std::make_unique<AppDatabase>(openDatabaseAt(dir.filePath(QStringLiteral("cash.sqlite")),
                                                          appConnectionOptions()));
        dao = std::make_unique<CashDao>(*db, QStringLiteral("bench-shop"), QStringLiteral("bench-user"));
        // Kept as the book's own present. The benchmarks and their floors derive their months from
        // it and not from the clock, so both sides ask for the same period however long the run
        // takes.
        now = Clock::nowUtc();
        const QDateTime first = now.addDays(-kDays);
        // One transaction holds all the inserts, so there is a single commit and not 200 000. The
        // job takes its own copy of the DAO, and waitForFinished below keeps the constructor from
        // returning before the book is complete.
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
              // A fixed seed repeats the same wallets, categories and amounts. The draws inside
              // the braced parameter list happen from left to right, as the language guarantees
              // for such lists, so the order of the parameters is part of the data. The ids come
              // from newId and not from this generator.
              QRandomGenerator random(27);
              const qint64 span = first.secsTo(Clock::nowUtc());
              for (int i = 0; i < kEntries; ++i) {
                  // One entry in three, on average, is income; its category is then drawn from the
                  // matching list, so direction and category agree.
                  const bool in = random.bounded(3) == 0;
                  const CashAccount& wallet = wallets[random.bounded(wallets.size())];
                  const bool dollars = wallet.currency == Currency::usd;
                  // Entries are evenly spaced, about 473 seconds apart: 94 608 000 seconds over
                  // 200 000 entries. Entry 100 000 falls halfway, and since i stays below kEntries
                  // the last one lies just before the present.
                  const QDateTime at = first.addSecs(qint64(double(span) * i / kEntries));
                  const QString id = newId();
                  // Written as plain SQL, with ?3 serving as creation, update and occurrence time.
                  // Dollar entries carry a rate from 1 200 000 to 1 299 999, above the 100 000
                  // below which the head figures count an entry as 0 in so'm; so'm entries have a
                  // null rate. Every fourth entry has a note, with 97 different texts.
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
              // Whatever the inserts put into the queue is dropped in the same transaction, so the
              // measured book starts with that table empty.
              c.execute(QStringLiteral("DELETE FROM sync_queue"));
          })
            .waitForFinished();
    }

    // Runs fn on the database worker with a copy of the DAO and blocks until its value is back. A
    // benchmark that calls it therefore times the hop both ways together with the read, and fn
    // must return something that can outlive the connection's job.
    template <class F>
    auto onWorker(F fn) {
        return db->read([dao = *dao, fn = std::move(fn)](Connection& c) { return fn(dao, c); }).result();
    }
};

// Built on the first call and kept for the whole process. main calls it ahead of the benchmarks;
// the raw connection below also goes through it, so the file exists before it is opened.
CashBook& book() {
    static CashBook b;
    return b;
}

void BM_CashDayListFirstPage(benchmark::State& state) {
    qint64 rows = 0;
    for (auto _ : state) {
        const CashDayPage page =
            book().onWorker([](const CashDao& dao, Connection& c) { return dao.entryPage(c, {}, CashWindow{}); });
        // Starts again on each pass, so the counter reports the entries of one page.
        rows = 0;
        for (const CashDayGroup& g : page.groups) rows += g.entries.size();
        benchmark::DoNotOptimize(page.more);
    }
    state.counters["entries"] = double(rows);
}
// The calling thread mostly waits here, so wall time and not its CPU time decides the number of
// iterations.
BENCHMARK(BM_CashDayListFirstPage)->Unit(benchmark::kMillisecond)->UseRealTime();

// The page after 1 000 shown entries: the window then reads all of them.
void BM_CashDayListFifthPage(benchmark::State& state) {
    std::optional<QDate> through;
    // Walks to the fifth page as a user would by scrolling. The first round asks with no day, the
    // next three each pass the key the previous page ended on, and the key of the fourth page is
    // what the timed read starts from. The walk itself is not timed.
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
        // One figure is enough to keep the result in use: the worker has built the whole summary
        // before result() hands it over.
        benchmark::DoNotOptimize(
            book().onWorker([now](const CashDao& dao, Connection& c) { return dao.summary(c, now); }).monthIn);
    }
}
BENCHMARK(BM_CashSummary)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CashMonthReport(benchmark::State& state) {
    const QDate today = book().now.toLocalTime().date();
    // The report covers the last full calendar month in local time, so its size does not depend on
    // how far the current month has come. With a present of 15 March it runs from 1 February to 1
    // March, and in January addMonths steps back into December of the year before.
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
    // Argument 0 measures the week comparison, and any other value the month; the registration
    // below runs 0 and 1.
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
// the DAO runs (the same sums over the same index; the app's are already
// single passes over what they must read), prepared once as the app's
// statement cache keeps them, bound and stepped with the C API on this
// thread over a connection opened as the app's (one thread, its page
// cache), every column of every row copied out. What the app adds is its
// worker's hop, the typed rows and the entities.
sqlite3* rawCashBook() {
    // Opened once and left open for the process, because the statements of both floors are
    // prepared on it. NOMUTEX turns off SQLite's own locking of the connection, so it must stay on
    // the one benchmark thread.
    static sqlite3* db = [] {
        sqlite3* opened = nullptr;
        sqlite3_open_v2(book().dir.filePath(QStringLiteral("cash.sqlite")).toUtf8().constData(), &opened,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
        bench::rawExec(opened, bench::cachePragma().toUtf8().constData());
        return opened;
    }();
    return db;
}

// Every row of a statement, each column copied out.
std::vector<bench::RawRow> readAllRows(RawStatement& q) {
    std::vector<bench::RawRow> rows;
    while (q.step()) rows.emplace_back().copy(q);
    // The reset has to come before the next run: SQLite refuses new bindings on a statement that
    // is still being stepped. It also ends the read the statement held open.
    q.reset();
    return rows;
}

class RawCashSummary {
public:
    // The wallets are read in two halves that the dollar condition separates. A so'm wallet's
    // balance is already its so'm value; a dollar wallet also sums each entry at that entry's own
    // rate, divided per entry and truncated: 150 at 1 200 001 gives 1 800 001. The deleted_at test
    // sits in the ON clause, so a wallet with no live entries keeps its row, and COALESCE turns
    // its null sum into 0.
    RawCashSummary()
        : m_wallets(rawCashBook(),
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
                        .toUtf8()
                        .constData()),
          m_month(rawCashBook(),
                  QStringLiteral("SELECT COALESCE(SUM(CASE WHEN e.direction = 'in' THEN %1 ELSE 0 END), 0) AS month_in, "
                                 "COALESCE(SUM(CASE WHEN e.direction = 'out' THEN %1 ELSE 0 END), 0) AS month_out "
                                 "FROM cash_entries e JOIN cash_accounts a ON a.id = e.account_id "
                                 "WHERE e.shop_id = ?1 AND e.deleted_at IS NULL AND e.occurred_at >= ?2 AND %2")
                      .arg(QLatin1String(kSomValueSql), QLatin1String(kNotAdjustmentSql))
                      .toUtf8()
                      .constData()) {}

    struct Figures {
        // The comparison with the app picks figures by these positions, for example numbers[6] for
        // the balance, so a change to the SELECT list must be carried over there.
        std::vector<bench::RawRow> wallets;  // id, name, kind, currency, updated_at, sort_order, balance, balance_uzs
        std::vector<bench::RawRow> month;    // month_in, month_out
    };
    // Binds and reads the two statements in turn. The month has a start but no end, which gives
    // the current month because the seeding puts no entry after the present.
    Figures run(const std::string& shop, qint64 monthStart) {
        Figures f;
        m_wallets.text(1, shop);
        f.wallets = readAllRows(m_wallets);
        m_month.text(1, shop).integer(2, monthStart);
        f.month = readAllRows(m_month);
        return f;
    }

private:
    RawStatement m_wallets;
    RawStatement m_month;
};

// The month report as two groupings over the same entries: by direction and category, and by
// dollars or not. Both statements take their FROM and WHERE from counted(), so they cannot drift
// apart in which entries they count.
class RawCashReport {
public:
    // counted() is static, so calling it here does not touch members that are not built yet. The
    // first statement groups by category id and not by name, which keeps two categories of the
    // same name apart. The second yields at most two rows, with is_usd 0 ahead of 1.
    RawCashReport()
        : m_categories(rawCashBook(), (QStringLiteral("SELECT e.direction AS direction, cat.name AS name, SUM(%1) AS "
                                                      "total, COUNT(*) AS entries ")
                                           .arg(QLatin1String(kSomValueSql)) +
                                       counted() +
                                       QStringLiteral(" GROUP BY e.direction, e.category_id ORDER BY total DESC, name ASC"))
                                          .toUtf8()
                                          .constData()),
          m_currencies(
              rawCashBook(),
              (QStringLiteral("SELECT UPPER(a.currency) = 'USD' AS is_usd, "
                              "COALESCE(SUM(CASE WHEN e.direction = 'in' THEN e.amount ELSE 0 END), 0) AS in_amount, "
                              "COALESCE(SUM(CASE WHEN e.direction = 'out' THEN e.amount ELSE 0 END), 0) AS out_amount, "
                              "COALESCE(SUM(CASE WHEN e.direction = 'in' THEN %1 ELSE 0 END), 0) AS in_uzs, "
                              "COALESCE(SUM(CASE WHEN e.direction = 'out' THEN %1 ELSE 0 END), 0) AS out_uzs ")
                   .arg(QLatin1String(kSomValueSql)) +
               counted() + QStringLiteral(" GROUP BY is_usd ORDER BY is_usd ASC"))
                  .toUtf8()
                  .constData()) {}

    struct Figures {
        std::vector<bench::RawRow> categories;  // direction, name, total, entries
        std::vector<bench::RawRow> currencies;  // is_usd, in_amount, out_amount, in_uzs, out_uzs
    };
    Figures run(const std::string& shop, qint64 from, qint64 to) {
        Figures f;
        m_categories.text(1, shop).integer(2, from).integer(3, to);
        f.categories = readAllRows(m_categories);
        m_currencies.text(1, shop).integer(2, from).integer(3, to);
        f.currencies = readAllRows(m_currencies);
        return f;
    }

private:
    // Takes ?1 as the shop, ?2 as the first second and ?3 as the second just past the end; run()
    // binds both statements in that order. The category is joined with LEFT JOIN, so entries
    // without one stay in the totals under a null name.
    static QString counted() {
        return QStringLiteral("FROM cash_entries e JOIN cash_accounts a ON a.id = e.account_id "
                              "LEFT JOIN cash_categories cat ON cat.id = e.category_id "
                              "WHERE e.shop_id = ?1 AND e.deleted_at IS NULL AND e.occurred_at >= ?2 "
                              "AND e.occurred_at < ?3 AND %1")
            .arg(QLatin1String(kNotAdjustmentSql));
    }

    RawStatement m_categories;
    RawStatement m_currencies;
};

// The month of the head figures and the month of the report, as the
// benchmarks ask the app for them.
qint64 summaryMonthStart() {
    // The month begins at local midnight, then becomes seconds for the raw statement. startOfDay
    // gives the first valid moment where a clock change skips midnight.
    const QDate today = book().now.toLocalTime().date();
    return QDate(today.year(), today.month(), 1).startOfDay().toSecsSinceEpoch();
}
std::pair<QDateTime, QDateTime> reportMonth() {
    const QDate today = book().now.toLocalTime().date();
    const QDate first(today.year(), today.month(), 1);
    return {first.addMonths(-1).startOfDay(), first.startOfDay()};
}

// Whether the floor's head figures are the app's.
std::string cashSummaryDifference() {
    const QDateTime now = book().now;
    const CashSummary a = book().onWorker([now](const CashDao& dao, Connection& c) { return dao.summary(c, now); });
    RawCashSummary twin;
    const RawCashSummary::Figures b = twin.run(book().dao->shopId().toStdString(), summaryMonthStart());
    // The sizes are compared first, and the loop condition stops at the first mismatch, so no
    // index goes past the shorter list. Rows are paired by position, so the wallets' order is
    // checked along with their figures.
    bool walletsSame = size_t(a.accounts.size()) == b.wallets.size();
    for (size_t i = 0; walletsSame && i < b.wallets.size(); ++i) {
        const AccountBalance& x = a.accounts[qsizetype(i)];
        walletsSame = x.account.id.toStdString() == b.wallets[i].texts[0] && x.balance == b.wallets[i].numbers[6] &&
                      x.balanceUzs == b.wallets[i].numbers[7];
    }
    // An empty string means the two sides agree. The size test ahead of month[0] guards the index;
    // an aggregate without GROUP BY gives exactly one row.
    return bench::firstDifference({{"the wallets' balances", walletsSame},
                                   {"the month's figures", b.month.size() == 1 && a.monthIn == b.month[0].numbers[0] &&
                                                               a.monthOut == b.month[0].numbers[1]}});
}

// Whether the floor's month report is the app's.
std::string cashReportDifference() {
    const auto [from, to] = reportMonth();
    const CashReport a =
        book().onWorker([from, to](const CashDao& dao, Connection& c) { return dao.report(c, from, to); });
    RawCashReport twin;
    const RawCashReport::Figures b =
        twin.run(book().dao->shopId().toStdString(), from.toSecsSinceEpoch(), to.toSecsSinceEpoch());
    // The app reports totals where the floor has category rows, so the rows are folded first:
    // amounts by direction, the entry counts together, and the number of income rows. For rows in
    // 300, in 200 and out 50 this gives in 500, out 50 and two income rows.
    qint64 in = 0, out = 0, entries = 0, incomeRows = 0;
    for (const bench::RawRow& row : b.categories) {
        const bool income = row.texts[0] == "in";
        (income ? in : out) += row.numbers[2];
        incomeRows += income;
        entries += row.numbers[3];
    }
    bool currenciesSame = size_t(a.currencies.size()) == b.currencies.size();
    for (size_t i = 0; currenciesSame && i < b.currencies.size(); ++i) {
        // Paired by position as well: n[0] is is_usd, and the remaining numbers follow the order
        // of the SELECT list.
        const CurrencyTotal& x = a.currencies[qsizetype(i)];
        const std::vector<qint64>& n = b.currencies[i].numbers;
        currenciesSame = (x.currency == Currency::usd) == (n[0] != 0) && x.inAmount == n[1] && x.outAmount == n[2] &&
                         x.inUzs == n[3] && x.outUzs == n[4];
    }
    // Categories are matched by how many rows each direction has, and their amounts through the
    // totals.
    return bench::firstDifference(
        {{"the categories", a.income.size() == incomeRows &&
                                size_t(a.income.size() + a.expense.size()) == b.categories.size()},
         {"the totals", a.totalIn == in && a.totalOut == out && a.entryCount == entries},
         {"the currencies", currenciesSame}});
}

void BM_CashSummary_RawBaseline(benchmark::State& state) {
    // Checked once per process, since the library may call this function several times while it
    // settles the iteration count. Being static, the text also outlives the skip below. A floor
    // that disagrees with the app reports an error and no time.
    static const std::string difference = cashSummaryDifference();
    if (!difference.empty()) {
        state.SkipWithError(difference.c_str());
        return;
    }
    // Prepared ahead of the loop, so a timed pass consists of binding, stepping and copying out.
    RawCashSummary twin;
    const qint64 monthStart = summaryMonthStart();
    const std::string shop = book().dao->shopId().toStdString();
    for (auto _ : state) {
        RawCashSummary::Figures f = twin.run(shop, monthStart);
        benchmark::DoNotOptimize(f);
    }
}
BENCHMARK(BM_CashSummary_RawBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CashMonthReport_RawBaseline(benchmark::State& state) {
    static const std::string difference = cashReportDifference();
    if (!difference.empty()) {
        state.SkipWithError(difference.c_str());
        return;
    }
    RawCashReport twin;
    // The same bounds the app's benchmark uses, turned into seconds for the statements inside the
    // loop.
    const auto [from, to] = reportMonth();
    const std::string shop = book().dao->shopId().toStdString();
    for (auto _ : state) {
        RawCashReport::Figures f = twin.run(shop, from.toSecsSinceEpoch(), to.toSecsSinceEpoch());
        benchmark::DoNotOptimize(f);
    }
}
BENCHMARK(BM_CashMonthReport_RawBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();

// The UI thread's side: a page read beforehand becomes the list's rows and
// the visible ones paint.
void BM_CashDayListShows(benchmark::State& state) {
    const CashDayPage page =
        book().onWorker([](const CashDao& dao, Connection& c) { return dao.entryPage(c, {}, CashWindow{}); });
    for (auto _ : state) {
        // The model and the list are children of this host, so both are deleted when it leaves
        // scope at the end of the pass. Building and tearing down the widgets is therefore part of
        // the measured time.
        QWidget host;
        auto* model = new CashDayRowsModel(&host);
        QListView* list = makeCashDayList(model, CashDayDelegate::Mode::full, {}, {}, &host);
        // The fixed size decides how many rows are visible and so how many are painted.
        list->resize(900, 700);
        // Set after the view is attached, so the view's own reaction to the new rows is timed too.
        model->setRows(cashDayRows(page.groups));
        // grab() renders the list into a pixmap without a window on screen, which forces layout
        // and painting within the pass.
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
