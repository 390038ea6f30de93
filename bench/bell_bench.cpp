// The notifications page with 1 000 and 4 000 lost-edit notes of the
// signed-in owner: what the UI thread does, and how long the user waits, when
// the page opens until its rows are shown (the newest notes read on the
// database worker included), when one note is dismissed until its row has left
// the list, and when "Show all" lists them all. Beside the totals, each
// benchmark reports its longest stretch of UI work: the most UI-thread CPU
// time one turn of the event loop took, the time the window could not answer.
// The opening and the dismissal each have a floor: the same rows read with the
// SQLite C API on the calling thread (the newest page and the count) and as
// many plain widgets built.
//
// The CPU column is the UI thread's own (the benchmark thread's CPU clock),
// the time column the wall clock.

#include "core/router/router_provider.h"
#include "core/utils/clock.h"
#include "core/utils/ids.h"
#include "data/local/app_database.h"
#include "data/sync/lost_edits.h"
#include "data/sync/sync_queue_dao.h"
#include "features/auth/session_providers.h"
#include "features/ledger/lost_edit_providers.h"
#include "features/reminders/notifications_items.h"
#include "features/reminders/presentation/lost_notes_list.h"
#include "features/reminders/presentation/notifications_bell.h"
#include "features/reminders/reminder_providers.h"
#include "features/reminders/reminder_sources.h"
#include "features/root/root_providers.h"
#include "features/sync/sync_providers.h"
#include "startup/app_composition.h"
#include "event_loop_wait.h"
#include "ledger_bench_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <stdexcept>

#include <time.h>

namespace borvik {
namespace {

using bench::RawStatement;
using bench::wait;

constexpr int kNotes = 4000;        // the owner's
constexpr int kFewerNotes = 1000;   // a second owner's
constexpr int kOthersNotes = 500;   // a seller's, which the owners' pages leave out
constexpr int kCustomers = 400;     // each with one debt
const QString kShop = QStringLiteral("shop-1");
const QString kOwner = QStringLiteral("owner-1");
const QString kSecondOwner = QStringLiteral("owner-2");
const QString kSeller = QStringLiteral("seller-1");
constexpr int kWidth = 900;
constexpr int kHeight = 860;

// The clock of the whole process: each note is noted a second after the one
// before, so the newest are a known order.
FixedClock& benchClock() {
    static FixedClock fixed(QDateTime(QDate(2026, 12, 1), QTime(9, 0), Qt::UTC));
    return fixed;
}

// One lost value of the i-th note, as the sync notes it: the record's data
// as this device pushed it, and as the service kept it.
struct Lost {
    QString table;
    QString entityId;
    nlohmann::ordered_json mine;
    nlohmann::json kept;
};

// The note the sync writes when the service kept other values than the
// author's edit of the record, made from no row the service had.
void noteLost(Connection& c, const QString& author, const Lost& lost, const QDateTime& madeAt) {
    PendingChange change;
    change.table = lost.table;
    change.op = QStringLiteral("update");
    change.id = lost.entityId;
    change.updatedAt = madeAt;
    change.data = lost.mine;
    LostEdits::note(c, kShop, author, change, lost.kept);
}

// The shop's file: 400 customers with a debt each, then the notes, written
// the way the sync writes them, in one transaction.
struct NotedShop {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("bell.sqlite"));
    std::shared_ptr<AppDatabase> db =
        std::make_shared<AppDatabase>(openDatabaseAt(path, appConnectionOptions()));
    QStringList customers;
    QStringList debts;

    NotedShop() {
        benchClock();
        for (int i = 0; i < kCustomers; ++i) {
            customers << newId();
            debts << newId();
        }
        wait(db->transaction([this](Connection& c) {
            const qint64 created = Clock::nowUtc().toSecsSinceEpoch();
            for (int i = 0; i < kCustomers; ++i) {
                c.execute(QStringLiteral("INSERT INTO customers (id, shop_id, created_at, updated_at, full_name, phone) "
                                         "VALUES (?1, ?2, ?3, ?3, ?4, ?5)"),
                          {customers[i], kShop, created, QStringLiteral("Mijoz %1").arg(i),
                           QStringLiteral("+99890%1").arg(1000000 + i)});
                c.execute(QStringLiteral("INSERT INTO debts (id, shop_id, created_at, updated_at, customer_id, number, "
                                         "amount, remaining, description, debt_date, created_by) "
                                         "VALUES (?1, ?2, ?3, ?3, ?4, 1, 5000000, 5000000, 'Un, shakar', '2026-11-20', ?5)"),
                          {debts[i], kShop, created, customers[i], kOwner});
            }
            const QDateTime since = Clock::nowUtc();
            int owners = 0;
            for (int i = 0; owners < kNotes; ++i) {
                benchClock().advanceSecs(1);
                // Every ninth note is the seller's.
                const bool sellers = i % 9 == 8 && i / 9 < kOthersNotes;
                const Lost lost = noteOf(i);
                noteLost(c, sellers ? kSeller : kOwner, lost, since);
                if (!sellers) ++owners;
            }
            for (int i = 0; i < kFewerNotes; ++i) {
                benchClock().advanceSecs(1);
                noteLost(c, kSecondOwner, noteOf(i), since);
            }
        }));
    }

    // A third of the notes each: a customer's phone, a debt's amount, a cash
    // expense's amount (a record without an owner to name).
    Lost noteOf(int i) const {
        Lost lost;
        const int record = i % kCustomers;
        switch (i % 3) {
        case 0:
            lost.table = QStringLiteral("customers");
            lost.entityId = customers[record];
            lost.mine = {{"full_name", QStringLiteral("Mijoz %1").arg(record).toStdString()},
                         {"phone", QStringLiteral("+99893%1").arg(2000000 + i).toStdString()}};
            lost.kept = {{"full_name", QStringLiteral("Mijoz %1").arg(record).toStdString()},
                         {"phone", QStringLiteral("+99890%1").arg(1000000 + record).toStdString()}};
            break;
        case 1:
            lost.table = QStringLiteral("debts");
            lost.entityId = debts[record];
            lost.mine = {{"amount", 6000000 + i * 100}, {"description", "Un, shakar"}};
            lost.kept = {{"amount", 5000000}, {"description", "Un, shakar"}};
            break;
        default:
            lost.table = QStringLiteral("cash_entries");
            lost.entityId = QStringLiteral("entry-%1").arg(i);
            lost.mine = {{"amount", 1500000 + i * 100}, {"note", "Tovar"}};
            lost.kept = {{"amount", 2000000}, {"note", "Tovar"}};
            break;
        }
        return lost;
    }

    // Another note of the owner, the newest, as the sync would write it.
    void noteOneMore() {
        static int next = 1000000;
        const Lost lost = noteOf(next++);
        benchClock().advanceSecs(1);
        const QDateTime since = Clock::nowUtc();
        wait(db->transaction([lost, since](Connection& c) {
            noteLost(c, kOwner, lost, since);
        }));
    }
};

NotedShop& shop() {
    static NotedShop made;
    return made;
}

// The app as composed, signed in as the shop's owner over the noted file,
// with no service to sync with.
std::unique_ptr<ProviderContainer> ownersApp(const QString& owner = kOwner) {
    auto auth = std::make_shared<AsyncController<std::optional<Session>>>();
    Session session;
    session.user.id = owner;
    session.user.fullName = QStringLiteral("Dilnoza Karimova");
    session.user.role = UserRole::owner;
    session.shop.id = kShop;
    session.shop.name = QStringLiteral("Baraka");
    auth->setValue(session);
    std::vector<ProviderOverride> overrides = appComposition(nullptr);
    overrides.push_back(overrideWithValue(databaseProvider, shop().db));
    overrides.push_back(overrideWithValue(authControllerProvider, auth));
    overrides.push_back(overrideWithValue(routerOnboardingSeenProvider, std::make_shared<std::optional<bool>>()));
    overrides.push_back(overrideWithValue(syncServiceProvider, std::make_shared<SyncServiceRef>()));
    return std::make_unique<ProviderContainer>(std::move(overrides));
}

// The UI thread's work in turns of the event loop: its CPU time in all, and
// the longest turn, in which the window could answer nothing else.
struct UiTurns {
    double totalMs = 0;
    double longestMs = 0;

    static double threadCpuMs() {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
    }
    // One stretch of work without a turn of the event loop between.
    template <class Work>
    void run(Work work) {
        const double start = threadCpuMs();
        work();
        const double spent = threadCpuMs() - start;
        totalMs += spent;
        longestMs = std::max(longestMs, spent);
    }
};

// Runs the event loop until `done`, turn by turn, sleeping while nothing
// happens (a timer wakes it now and then to check), so the UI thread's CPU
// time is the work; each turn is counted in `turns` when given.
template <class Done>
void waitFor(Done done, UiTurns* turns = nullptr) {
    const QDeadlineTimer deadline(60000);
    QTimer wake;
    wake.start(20);
    while (!done()) {
        if (deadline.hasExpired()) throw std::runtime_error("the page did not show what was waited for");
        const auto turn = [] { QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents); };
        if (turns) {
            turns->run(turn);
        } else {
            turn();
        }
    }
}

// The page's list of notes.
LostNotesView* notesList(QWidget* screen) {
    auto* list = screen->findChild<LostNotesView*>(QStringLiteral("lostEditsList"));
    if (!list) throw std::runtime_error("the page has no list of lost edits");
    return list;
}
// Rows shown: in the list and laid out, none still to join.
int rowsShown(LostNotesView* list) {
    return list->notes()->filling() ? -1 : list->notes()->rowCount();
}

// Whether every row the page shows has joined the list: the last row that
// has reaches down past the page's bottom, or none is still to join.
bool rowsInSightShown(LostNotesView* list) {
    LostNotesModel* model = list->notes();
    if (!model->filling()) return true;
    QScrollArea* area = nullptr;
    for (QWidget* up = list->parentWidget(); up && !area; up = up->parentWidget()) {
        area = qobject_cast<QScrollArea*>(up);
    }
    if (!area || model->rowCount() == 0) return false;
    const QRect last = list->visualRect(model->index(model->rowCount() - 1, 0));
    return list->viewport()->mapTo(area->viewport(), last.bottomLeft()).y() >= area->viewport()->height();
}

// The frame after a change: the layout work the change posted, then the
// visible part painted.
void paint(QWidget* page) {
    QCoreApplication::sendPostedEvents();
    benchmark::DoNotOptimize(page->grab());
}

void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void report(benchmark::State& state, const UiTurns& turns, int iterations) {
    state.counters["longest_turn_ms"] = benchmark::Counter(turns.longestMs);
    state.counters["ui_cpu_ms"] = benchmark::Counter(iterations ? turns.totalMs / iterations : 0);
}

// What the page shows besides the notes, loaded as the app has it by the time
// the bell is pressed: the reminders, bills, borrowings and special days.
void loadOtherBlocks(ProviderContainer& app) {
    app.read(notificationItemsProvider);
    waitFor([&] {
        return app.read(remindersProvider)->state().hasValue() && app.read(upcomingPaymentsProvider)->state().hasValue() &&
               app.read(borrowingsProvider)->state().hasValue() && app.read(datedItemsProvider)->state().hasValue();
    });
}

const QString& ownerWith(int notes) { return notes == kNotes ? kOwner : kSecondOwner; }

// The page opened, until its rows are shown and painted. First argument: the
// owner's notes (1 000 or 4 000). Second, `0`: the first look of a session,
// the notes read as the page opens (the user waits for the worker's read);
// `1`: the page of notes already held, as the bell's badge keeps it once it
// has been read.
void BM_OpenNotifications(benchmark::State& state) {
    const int notesOfOwner = int(state.range(0));
    const bool held = state.range(1) == 1;
    qint64 notes = 0;
    UiTurns turns;
    UiTurns rest;
    for (auto _ : state) {
        state.PauseTiming();
        auto app = ownersApp(ownerWith(notesOfOwner));
        loadOtherBlocks(*app);
        if (held) waitFor([&] { return app->read(lostEditsProvider)->state().hasValue(); });
        auto host = std::make_unique<QWidget>();
        host->resize(kWidth, kHeight);
        host->show();
        settle();
        state.ResumeTiming();

        NotificationsScreen* screen = nullptr;
        turns.run([&] {
            screen = new NotificationsScreen(*app, host.get());
            screen->resize(kWidth, kHeight);
            screen->show();
        });
        LostNotesView* list = notesList(screen);
        waitFor([&] { return list->notes()->rowCount() > 0; }, &turns);
        turns.run([&] { paint(screen); });

        state.PauseTiming();
        if (!rowsInSightShown(list)) throw std::runtime_error("the first frame left out rows in sight");
        // The rows out of sight, joining after the first frame.
        waitFor([&] { return rowsShown(list) == kBellNotes; }, &rest);
        rest.run([&] { paint(screen); });
        notes = app->read(lostEditsProvider)->state().value()->total;
        host.reset();
        app.reset();
        settle();
        state.ResumeTiming();
    }
    state.SetLabel(held ? "page held" : "page read on opening");
    state.counters["rows"] = kBellNotes;
    state.counters["notes"] = double(notes);
    report(state, turns, int(state.iterations()));
    state.counters["rest_longest_turn_ms"] = benchmark::Counter(rest.longestMs);
    state.counters["rest_ui_cpu_ms"] =
        benchmark::Counter(state.iterations() ? rest.totalMs / double(state.iterations()) : 0);
}
BENCHMARK(BM_OpenNotifications)
    ->Args({kFewerNotes, 0})
    ->Args({kFewerNotes, 1})
    ->Args({kNotes, 0})
    ->Args({kNotes, 1})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The newest note dismissed, until its row has left the page (and the next
// note joined at the end) and the page is painted; the note is noted again
// between iterations, so the owner always has 4 000.
void BM_DismissNote(benchmark::State& state) {
    auto app = ownersApp();
    QWidget host;
    host.resize(kWidth, kHeight);
    host.show();
    auto* screen = new NotificationsScreen(*app, &host);
    screen->resize(kWidth, kHeight);
    screen->show();
    LostNotesView* list = notesList(screen);
    LostNotesModel* model = list->notes();
    waitFor([&] { return rowsShown(list) == kBellNotes; });
    UiTurns turns;
    for (auto _ : state) {
        state.PauseTiming();
        const QString newest = model->item(0).id;
        settle();
        state.ResumeTiming();

        turns.run([&] { list->press(0, LostNoteAction::dismiss); });
        waitFor([&] { return model->rowOf(newest) < 0; }, &turns);
        turns.run([&] { paint(screen); });

        state.PauseTiming();
        if (rowsShown(list) != kBellNotes) throw std::runtime_error("the page lost more than the dismissed row");
        const QString top = model->item(0).id;
        shop().noteOneMore();
        waitFor([&] { return model->item(0).id != top; });
        settle();
        state.ResumeTiming();
    }
    state.counters["rows"] = model->rowCount();
    state.counters["notes"] = double(app->read(lostEditsProvider)->state().value()->total);
    report(state, turns, int(state.iterations()));
}
BENCHMARK(BM_DismissNote)->UseRealTime()->Unit(benchmark::kMillisecond);

// "Show all" pressed on the opened page, until all the owner's rows (1 000
// or 4 000) are listed, laid out and the page is painted. One press an
// iteration, on a page opened anew.
void BM_ShowAllNotes(benchmark::State& state) {
    const int notesOfOwner = int(state.range(0));
    UiTurns turns;
    for (auto _ : state) {
        state.PauseTiming();
        auto app = ownersApp(ownerWith(notesOfOwner));
        loadOtherBlocks(*app);
        auto host = std::make_unique<QWidget>();
        host->resize(kWidth, kHeight);
        host->show();
        auto* screen = new NotificationsScreen(*app, host.get());
        screen->resize(kWidth, kHeight);
        screen->show();
        LostNotesView* list = notesList(screen);
        waitFor([&] { return rowsShown(list) == kBellNotes; });
        paint(screen);
        auto* showAll = screen->findChild<QAbstractButton*>(QStringLiteral("showAllLost"));
        if (!showAll) throw std::runtime_error("the page has no \"Show all\"");
        settle();
        state.ResumeTiming();

        turns.run([&] { showAll->click(); });
        waitFor([&] { return rowsShown(list) == notesOfOwner; }, &turns);
        // The list's last layout, which sizes it to all its rows.
        turns.run([&] {
            list->doItemsLayout();
            paint(screen);
        });

        state.PauseTiming();
        if (list->visualRect(list->notes()->index(notesOfOwner - 1, 0)).bottom() >= list->height()) {
            throw std::runtime_error("the list does not hold its last row");
        }
        host.reset();
        app.reset();
        settle();
        state.ResumeTiming();
    }
    state.counters["rows"] = notesOfOwner;
    report(state, turns, int(state.iterations()));
}
BENCHMARK(BM_ShowAllNotes)->Arg(kFewerNotes)->Arg(kNotes)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// ---- The floor: the same rows straight from SQLite, plain widgets ----

// The raw connection, opened as the app opens its own, on the same file.
struct RawShop {
    sqlite3* db = nullptr;
    RawShop() {
        sqlite3_open_v2(shop().path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        bench::rawExec(db, bench::cachePragma().toUtf8().constData());
    }
    ~RawShop() { sqlite3_close(db); }
};

RawShop& raw() {
    static RawShop made;
    return made;
}

struct RawNote {
    std::string id, table, entityId, lost, owner;
    sqlite3_int64 notedAt = 0;
};

// The owner's newest notes with whose record each is (in one statement), and
// how many the owner has.
struct RawPage {
    std::vector<RawNote> notes;
    sqlite3_int64 total = 0;
};

RawPage readRawPage() {
    static RawStatement page(
        raw().db,
        "SELECT e.id, e.table_name, e.entity_id, e.lost, e.noted_at, coalesce(cu.full_name, dc.full_name) "
        "FROM sync_lost_edits e "
        "LEFT JOIN customers cu ON e.table_name = 'customers' AND cu.id = e.entity_id "
        "LEFT JOIN debts d ON e.table_name = 'debts' AND d.id = e.entity_id "
        "LEFT JOIN customers dc ON dc.id = d.customer_id "
        "WHERE e.shop_id = ?1 AND (e.user_id = ?2 OR e.user_id IS NULL) "
        "ORDER BY e.noted_at DESC, e.rowid DESC LIMIT ?3");
    static RawStatement count(raw().db,
                              "SELECT COUNT(*) FROM sync_lost_edits WHERE shop_id = ?1 AND (user_id = ?2 OR user_id IS NULL)");
    RawPage out;
    page.text(1, kShop.toStdString()).text(2, kOwner.toStdString()).integer(3, kBellNotes);
    while (page.step()) {
        out.notes.push_back({page.colText(0), page.colText(1), page.colText(2), page.colText(3), page.colText(5),
                             page.col(4)});
    }
    page.reset();
    count.text(1, kShop.toStdString()).text(2, kOwner.toStdString());
    count.step();
    out.total = count.col(0);
    count.reset();
    return out;
}

// A plain row: who, what was lost, and a button.
QWidget* plainRow(const RawNote& note, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    auto* text = new QVBoxLayout;
    text->addWidget(new QLabel(QString::fromStdString(note.table + " · " + note.owner), row));
    text->addWidget(new QLabel(QString::fromStdString(note.lost), row));
    h->addLayout(text, 1);
    h->addWidget(new QPushButton(QStringLiteral("Dismiss"), row));
    return row;
}

// The page: a scrolled column of a header, the rows and a "Show all" button.
struct PlainPage {
    QScrollArea* scroll = nullptr;
    QVBoxLayout* column = nullptr;
    std::vector<std::pair<std::string, QWidget*>> rows;

    PlainPage(const RawPage& page, QWidget* host) {
        scroll = new QScrollArea(host);
        scroll->setWidgetResizable(true);
        auto* content = new QWidget;
        column = new QVBoxLayout(content);
        column->addWidget(new QLabel(QStringLiteral("Lost edits"), content));
        for (const RawNote& note : page.notes) {
            QWidget* row = plainRow(note, content);
            rows.emplace_back(note.id, row);
            column->addWidget(row);
        }
        column->addWidget(new QPushButton(QStringLiteral("Show all"), content));
        column->addStretch(1);
        scroll->setWidget(content);
        scroll->resize(kWidth, kHeight);
        scroll->show();
    }
    // The rows of notes that went leave; those that came join in the page's order.
    void follow(const RawPage& page) {
        QWidget* content = scroll->widget();
        std::erase_if(rows, [&](const auto& shown) {
            const bool stays = std::any_of(page.notes.begin(), page.notes.end(),
                                           [&](const RawNote& n) { return n.id == shown.first; });
            if (!stays) {
                column->removeWidget(shown.second);
                shown.second->hide();
                shown.second->deleteLater();
            }
            return !stays;
        });
        for (size_t i = 0; i < page.notes.size(); ++i) {
            if (i < rows.size() && rows[i].first == page.notes[i].id) continue;
            QWidget* row = plainRow(page.notes[i], content);
            rows.insert(rows.begin() + qsizetype(i), {page.notes[i].id, row});
            column->insertWidget(int(i) + 1, row);
        }
    }
};

void BM_OpenNotifications_RawBaseline(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto host = std::make_unique<QWidget>();
        host->resize(kWidth, kHeight);
        host->show();
        settle();
        state.ResumeTiming();

        const RawPage page = readRawPage();
        PlainPage shown(page, host.get());
        paint(shown.scroll);

        state.PauseTiming();
        if (shown.rows.size() != size_t(kBellNotes)) throw std::runtime_error("the floor read another page");
        host.reset();
        settle();
        state.ResumeTiming();
    }
    state.counters["rows"] = kBellNotes;
    state.counters["notes"] = double(readRawPage().total);
}
BENCHMARK(BM_OpenNotifications_RawBaseline)->UseRealTime()->Unit(benchmark::kMillisecond);

// The newest note deleted, the page read again, its row gone and the next
// one added; the note is put back between iterations.
void BM_DismissNote_RawBaseline(benchmark::State& state) {
    QWidget host;
    host.resize(kWidth, kHeight);
    host.show();
    PlainPage shown(readRawPage(), &host);
    RawStatement forget(raw().db, "DELETE FROM sync_lost_edits WHERE id = ?1 AND shop_id = ?2 AND "
                                  "(user_id = ?3 OR user_id IS NULL)");
    RawStatement putBack(raw().db, "INSERT INTO sync_lost_edits (id, shop_id, table_name, entity_id, lost, noted_at, "
                                   "user_id) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    settle();
    for (auto _ : state) {
        state.PauseTiming();
        const RawNote newest = readRawPage().notes.front();
        state.ResumeTiming();

        forget.text(1, newest.id).text(2, kShop.toStdString()).text(3, kOwner.toStdString()).run();
        shown.follow(readRawPage());
        paint(shown.scroll);

        state.PauseTiming();
        if (shown.rows.size() != size_t(kBellNotes) || shown.rows.front().first == newest.id) {
            throw std::runtime_error("the floor's page did not follow the dismissal");
        }
        putBack.text(1, newest.id).text(2, kShop.toStdString()).text(3, newest.table).text(4, newest.entityId);
        putBack.text(5, newest.lost).integer(6, newest.notedAt).text(7, kOwner.toStdString()).run();
        shown.follow(readRawPage());
        settle();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(shown.rows.size());
    state.counters["notes"] = double(readRawPage().total);
}
BENCHMARK(BM_DismissNote_RawBaseline)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace borvik

int main(int argc, char** argv) {
    // The notes are written outside the measured time.
    return borvik::bench::runWidgetBenchmarks(argc, argv, [] { borvik::shop(); });
}
