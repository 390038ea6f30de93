// The UI thread's own work when a ledger screen opens and when a search
// letter is typed, on the benchmark ledger. The queries run beforehand (on
// the database worker in the app); each benchmark hands their results to the
// screen through its holder and measures building, the model merge, layout
// and the first paint of the visible rows.

#include "features/root/root_providers.h"
#include "features/auth/session_providers.h"
#include "data/repositories/local_customer_repository.h"
#include "data/repositories/local_dashboard_repository.h"
#include "data/repositories/local_debt_repository.h"
#include "data/repositories/local_payment_repository.h"
#include "features/home/presentation/home_screen.h"
#include "features/ledger/customers_model.h"
#include "features/ledger/ledger_rows.h"
#include "features/ledger/ledger_providers.h"
#include "features/ledger/presentation/customers_screen.h"
#include "features/ledger/presentation/debts_screen.h"
#include "features/ledger/presentation/payments_screen.h"
#include "core/utils/clock.h"
#include "ledger_bench_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>

#include <benchmark/benchmark.h>

namespace borvik {
namespace {

using bench::AppSide;
using bench::sharedLedger;

// Waits for the first value of a watched query by running this thread's event loop in slices of up
// to 5 ms, so that results delivered as events can arrive while it waits. The watch is held by
// value, which keeps it alive for the whole wait. After 120 seconds without a value it throws, so
// no benchmark goes on with empty data.
template <class T>
T firstValue(WatchPtr<T> watch) {
    QElapsedTimer timer;
    timer.start();
    while (!watch->hasValue() && timer.elapsed() < 120000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Looks at the value again and not at the timer, so a result that came in during the last
    // slice still counts even if the time limit has passed.
    if (!watch->hasValue()) throw std::runtime_error("query gave no value");
    return watch->value();
}

// The query results of the benchmark ledger, read once.
struct Results {
    QList<CustomerListItem> customers;
    QList<CustomerListItem> customersMatchingA;
    DebtPage debts;          // the first page, as the screen opens
    DebtPage debtsDeep;      // 1 000 rows loaded, then the next page
    PaymentPage payments;
    DashboardData dashboard;
};

// The initialiser runs once, on the first call, and its AppSide and repositories are gone when it
// returns; only the values read stay. All callers get the same object, so a benchmark that wants
// different rows has to change a copy.
Results& results() {
    static Results r = [] {
        AppSide app(sharedLedger());
        LocalCustomerRepository customers(app.dao);
        LocalDebtRepository debts(app.dao);
        LocalPaymentRepository payments(app.dao);
        LocalDashboardRepository dashboard(app.dao);
        Results out;
        out.customers = firstValue(customers.watchCustomers());
        out.customersMatchingA = firstValue(customers.watchCustomers(CustomerFilter::all, QStringLiteral("a")));
        out.debts = firstValue(debts.watchDebts(std::nullopt));
        out.debtsDeep = firstValue(debts.watchDebts(std::nullopt, DebtFilter::all, ListWindow{.pageSize = 1000}));
        // The first read is there for its last key: lastKey() is taken from it before the
        // assignment replaces it with the longer list. BM_DebtsNextPage relies on this second
        // result holding the loaded rows followed by the next page.
        out.debtsDeep = firstValue(
            debts.watchDebts(std::nullopt, DebtFilter::all, ListWindow{.through = out.debtsDeep.lastKey()}));
        out.payments = firstValue(payments.watchPayments(std::nullopt));
        out.dashboard = firstValue(dashboard.watchDashboard());
        return out;
    }();
    return r;
}

// Overrides a holder with a controller that already has its value, so a screen finds its data
// while it is being built and no query is waited for. The lambda keeps its own copy of the value,
// so the override does not depend on the argument living on.
template <class Controller, class T>
ProviderOverride ready(const Provider<Controller>& holder, T value) {
    return overrideWith(holder, [value](Ref&) {
        auto controller = new Controller();
        controller->setValue(value);
        return controller;
    });
}

// Adds a signed-in owner to the given overrides, on top of the list data. The shop id is that of
// the shared ledger, the one the results were read from.
std::unique_ptr<ProviderContainer> containerWith(std::vector<ProviderOverride> overrides) {
    auto auth = std::make_shared<AsyncController<std::optional<Session>>>();
    Session session;
    session.user.id = QStringLiteral("bench-user");
    session.user.role = UserRole::owner;
    session.shop.id = QString::fromStdString(sharedLedger().shopId);
    session.shop.name = QStringLiteral("Bench");
    auth->setValue(session);
    overrides.push_back(overrideWithValue(authControllerProvider, auth));
    return std::make_unique<ProviderContainer>(std::move(overrides));
}

// The container is made once, before the loop; each pass builds a new host and screen. The host is
// a local of the loop body, so tearing it down is part of the measured time too.
template <class Screen, class Make>
void openScreen(benchmark::State& state, std::vector<ProviderOverride> overrides, Make make) {
    auto container = containerWith(std::move(overrides));
    for (auto _ : state) {
        QWidget host;
        host.resize(1280, 860);
        Screen* screen = make(*container, &host);
        // The host has no layout to size its child, so the screen gets its size directly.
        screen->resize(1280, 860);
        // The host is never shown; grab() is what forces the layout and paints the screen into a
        // pixmap.
        benchmark::DoNotOptimize(screen->grab());
    }
}

void BM_OpenCustomersScreen(benchmark::State& state) {
    openScreen<CustomersScreen>(state, {ready(customerListProvider, results().customers)},
                                [](ProviderContainer& c, QWidget* host) { return new CustomersScreen(c, host); });
    state.counters["rows"] = double(results().customers.size());
}
BENCHMARK(BM_OpenCustomersScreen)->Unit(benchmark::kMillisecond);

// A search letter: the new result merges into the shown list, which repaints.
void BM_CustomersSearchLetter(benchmark::State& state) {
    CustomersModel model;
    QListView view;
    view.setModel(&model);
    view.resize(800, 700);
    for (auto _ : state) {
        // Puts the full list back outside the measured time. Without this, every pass after the
        // first would merge the matching rows into the same rows and find nothing to change.
        state.PauseTiming();
        model.setRows(results().customers);
        state.ResumeTiming();
        model.setRows(results().customersMatchingA);
        benchmark::DoNotOptimize(view.grab());
    }
    state.counters["rows"] = double(results().customersMatchingA.size());
}
BENCHMARK(BM_CustomersSearchLetter)->Unit(benchmark::kMillisecond);

// The names holder gets an empty hash, so the rows are built with no customer names to find.
void BM_OpenDebtsScreen(benchmark::State& state) {
    openScreen<DebtsScreen>(state,
                            {ready(debtListProvider({std::nullopt, DebtFilter::all}), results().debts),
                             ready(customerNamesProvider, QHash<QString, QString>())},
                            [](ProviderContainer& c, QWidget* host) { return new DebtsScreen(c, host); });
    state.counters["rows"] = double(results().debts.debts.size());
}
BENCHMARK(BM_OpenDebtsScreen)->Unit(benchmark::kMillisecond);

// Scrolled near the end of 1 000 loaded entries: the next page merges into
// the shown list, which repaints.
void BM_DebtsNextPage(benchmark::State& state) {
    const QList<Debt>& all = results().debtsDeep.debts;
    // Cuts one page off the end, so what the measured step adds is exactly the last kPageSize
    // entries. With 1 000 entries plus a full page in the list, 1 000 remain here.
    const QList<Debt> loaded = all.mid(0, all.size() - ListWindow::kPageSize);
    DebtsModel model;
    QListView view;
    view.setModel(&model);
    // Lets the view take one row's size for all of them instead of asking for the size of each
    // row.
    view.setUniformItemSizes(true);
    view.resize(1280, 700);
    for (auto _ : state) {
        state.PauseTiming();
        // Emptying the model first means the shorter list goes into an empty model and is not
        // merged against the longer one left by the previous pass. The scroll position is set
        // again afterwards, since clearing the rows loses it.
        model.setRows({});
        model.setRows(loaded);
        view.scrollToBottom();
        state.ResumeTiming();
        model.setRows(all);
        benchmark::DoNotOptimize(view.grab());
    }
    state.counters["rows"] = double(all.size());
}
BENCHMARK(BM_DebtsNextPage)->Unit(benchmark::kMillisecond);

// One loaded entry changes (a payment lowers what remains): the list merges
// it in place.
void BM_DebtsOneRowChanges(benchmark::State& state) {
    const QList<Debt>& all = results().debtsDeep.debts;
    QList<Debt> changed = all;
    // Writing through the index detaches this list from the shared results, so the original keeps
    // its amount and the two lists differ in one entry.
    changed[all.size() / 2].remaining -= 1;
    DebtsModel model;
    QListView view;
    view.setModel(&model);
    view.setUniformItemSizes(true);
    view.resize(1280, 700);
    model.setRows(all);
    bool flip = false;
    for (auto _ : state) {
        // The first pass sets the changed list, the second the original, and so on. Each call
        // therefore meets a model that differs in one row, with no need to pause the timer for a
        // reset.
        model.setRows((flip = !flip) ? changed : all);
        benchmark::DoNotOptimize(view.grab());
    }
    state.counters["rows"] = double(all.size());
}
BENCHMARK(BM_DebtsOneRowChanges)->Unit(benchmark::kMillisecond);

void BM_OpenPaymentsScreen(benchmark::State& state) {
    openScreen<PaymentsScreen>(state, {ready(paymentListProvider(std::nullopt), results().payments)},
                               [](ProviderContainer& c, QWidget* host) { return new PaymentsScreen(c, host); });
    qint64 rows = 0;
    // Each day counts one row more than its payments: days with 3 and 2 payments give 4 + 3 = 7.
    for (const PaymentDayGroup& group : results().payments.days) rows += group.items.size() + 1;
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_OpenPaymentsScreen)->Unit(benchmark::kMillisecond);

// The database worker's side of the two paged lists: one run of the watched
// query of the first page (what each write to the table re-runs), with the
// count and total of the whole filter.
AppSide& appSide() {
    // Stays open for the rest of the process, and both query benchmarks fetch it before their
    // loops, so opening it is not measured.
    static AppSide side(sharedLedger());
    return side;
}

void BM_DebtsFirstPageQuery(benchmark::State& state) {
    const DebtFilter filter = DebtFilter(state.range(0));
    AppSide& app = appSide();
    const QDate today = Clock::today();
    for (auto _ : state) {
        // result() blocks until the read has finished, so the lambda can capture locals by
        // reference.
        DebtPage page = app.db->read([&](Connection& c) {
                                   return LocalDebtRepository::debtPage(*app.dao, c, std::nullopt, filter, today, {});
                               }).result();
        benchmark::DoNotOptimize(page);
        state.counters["count"] = double(page.count);
    }
    // Indexed by the filter's number, so the order must match the enumerators of DebtFilter,
    // counted from 0. A new filter needs its name at the same position.
    static const char* const names[] = {"all", "open", "partial", "closed", "cancelled", "overdue"};
    state.SetLabel(names[int(filter)]);
}
// DenseRange includes both ends, giving one run for each number from all to overdue.
BENCHMARK(BM_DebtsFirstPageQuery)
    ->DenseRange(int(DebtFilter::all), int(DebtFilter::overdue))
    ->Unit(benchmark::kMillisecond);

void BM_PaymentsFirstPageQuery(benchmark::State& state) {
    AppSide& app = appSide();
    for (auto _ : state) {
        PaymentPage page = app.db->read([&](Connection& c) {
                                      return LocalPaymentRepository::paymentPage(*app.dao, c, std::nullopt, {});
                                  }).result();
        benchmark::DoNotOptimize(page);
    }
}
BENCHMARK(BM_PaymentsFirstPageQuery)->Unit(benchmark::kMillisecond);

void BM_OpenHomeScreen(benchmark::State& state) {
    openScreen<HomeScreen>(state, {ready(dashboardProvider, results().dashboard)},
                           [](ProviderContainer& c, QWidget* host) { return new HomeScreen(c, nullptr, host); });
}
BENCHMARK(BM_OpenHomeScreen)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace borvik

// No application object exists yet at this point, and firstValue needs one to process events, so
// the preparation is handed over as a callback and not called here.
int main(int argc, char** argv) {
    // The ledger and its queries, outside the measured time.
    return borvik::bench::runWidgetBenchmarks(argc, argv, [] { borvik::results(); });
}
