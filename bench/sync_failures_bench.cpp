// The sync block's failures list with 10 000 refused changes of one shop: what
// a change of the queued count costs the UI thread (the list's whole part of
// a reload: comparing the page that arrived, resetting the model when it
// differs, and painting the rows shown), and the database worker's read of
// the page behind it.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QListView>
#include <QTemporaryDir>

#include "event_loop_wait.h"
#include "core/utils/clock.h"
#include "core/utils/ids.h"
#include "data/local/app_database.h"
#include "core/utils/async_step.h"
#include "data/sync/sync_queue_dao.h"
#include "features/sync/presentation/sync_failures_view.h"

using namespace borvik;

namespace {

constexpr int kRefused = 10000;
const QString kShop = QStringLiteral("shop-1");

using bench::wait;

// 10 000 customers of the shop, each queued and refused once for its name.
struct RefusedOutbox {
    QTemporaryDir dir;
    AppDatabase db{openDatabaseAt(dir.filePath(QStringLiteral("failures.sqlite")))};

    RefusedOutbox() {
        SyncQueueDao outbox(db);
        wait(db.transaction([outbox](Connection& c) {
            const qint64 now = Clock::nowUtc().toSecsSinceEpoch();
            for (int i = 0; i < kRefused; ++i) {
                const QString id = newId();
                c.execute(QStringLiteral("INSERT INTO customers (id, shop_id, created_at, updated_at, full_name) "
                                         "VALUES (?1, ?2, ?3, ?3, ?4)"),
                          {id, kShop, now, QStringLiteral("Customer %1").arg(i)});
                outbox.enqueueRow(c, id, QStringLiteral("insert"), QStringLiteral("customers"));
            }
            c.execute(QStringLiteral("UPDATE sync_queue SET attempts = 1, "
                                     "last_error = 'INVALID_DATA: full_name: longer than 200'"));
        }));
    }

    // Another try of one entry: the page's first row changes.
    void refuseAgain() {
        wait(db.transaction([](Connection& c) {
            c.execute(QStringLiteral("UPDATE sync_queue SET attempts = attempts + 1 "
                                     "WHERE id = (SELECT id FROM sync_queue ORDER BY attempts DESC, id LIMIT 1)"));
        }));
    }
    FailurePage page() { return wait(SyncQueueDao(db).failurePage(kShop, SyncFailuresPanel::kPageSize)); }
};

RefusedOutbox& outbox() {
    static RefusedOutbox made;
    return made;
}

SyncFailuresPanel& panel() {
    static SyncFailuresPanel* made = [] {
        auto* p = new SyncFailuresPanel([] { return SyncQueueDao(outbox().db).failurePage(kShop, 100); }, [] {});
        p->resize(480, 600);
        p->showPage(outbox().page());
        p->show();
        return p;
    }();
    return *made;
}

// The UI thread's part of a count change that brought a different page:
// the page compared and shown, and the visible rows painted.
void BM_FailuresCountChangeShown(benchmark::State& state) {
    SyncFailuresPanel& list = panel();
    for (auto _ : state) {
        outbox().refuseAgain();
        FailurePage page = outbox().page();
        QElapsedTimer timer;
        timer.start();
        list.showPage(std::move(page));
        list.view()->viewport()->repaint();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    state.counters["rows_shown"] = list.model().rowCount();
}
BENCHMARK(BM_FailuresCountChangeShown)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same when the count changed but the failures did not: only the compare.
void BM_FailuresCountChangeUnchanged(benchmark::State& state) {
    SyncFailuresPanel& list = panel();
    const FailurePage page = outbox().page();
    list.showPage(page);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        list.showPage(page);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_FailuresCountChangeUnchanged)->UseManualTime()->Unit(benchmark::kMillisecond);

// The database worker's read of the page and the count, off the UI thread.
void BM_FailuresPageRead(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(outbox().page());
}
BENCHMARK(BM_FailuresPageRead)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    outbox();  // written outside the measured time
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
