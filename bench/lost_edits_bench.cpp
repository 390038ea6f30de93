// Conflicts settled while a pull is applied, against the same pull without
// them. A second computer of the shop holds 10 000 expenses, an activity log
// of 300 000 entries and, on the measured side, a queued edit of each
// expense made before the first computer changed them all: each pulled row
// then takes the place of a queued change, and its author is told what was
// lost. The floor is the same pull into the same file without the queued
// edits: the same 10 000 rows of the same table applied by the same engine.
// Both go through the real service over loopback.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>

#include "core/utils/clock.h"
#include "core/utils/ids.h"
#include "data/local/app_database.h"
#include "data/local/cash_dao.h"
#include "data/local/token_store.h"
#include "data/remote/api_client.h"
#include "data/remote/sync_api.h"
#include "data/repositories/auth_repository_impl.h"
#include "data/sync/sync_queue_dao.h"
#include "data/sync/sync_service.h"
#include "event_loop_wait.h"
#include "network/qt_http_transport.h"
#include "platform/in_memory_secure_storage.h"

using namespace borvik;

namespace {

using bench::wait;

constexpr int kRows = 10000;
constexpr int kLogEntries = 300000;

// One installation whose file can be swapped for a copy between runs; its
// keyring and session stay.
struct Computer {
    explicit Computer(const QUrl& url) {
        tokens = std::make_shared<TokenStore>(&storage);
        api = std::make_shared<ApiClient>([] {}, tokens, url, ApiClient::Timeouts{10000, 300000}, qtHttpTransport());
        auth = std::make_unique<AuthRepositoryImpl>(api, tokens);
    }
    void open(const QString& file) {
        engine.reset();
        db.reset();
        db = std::make_shared<AppDatabase>(openDatabaseAt(file));
        engine = std::make_unique<SyncService>(std::make_shared<SyncApi>(api, QStringLiteral("1.4.1+8")), db,
                                               session.shop.id, session.user.id);
    }
    void close() {
        engine.reset();
        db.reset();
    }
    InMemorySecureStorage storage;
    std::shared_ptr<TokenStore> tokens;
    std::shared_ptr<ApiClient> api;
    std::unique_ptr<AuthRepositoryImpl> auth;
    Session session;
    std::shared_ptr<AppDatabase> db;
    std::unique_ptr<SyncService> engine;
};

// The shop, made once per process: the service, the first computer that
// wrote and then changed every expense, and the second computer's two files
// from before that change (without and with its own queued edits).
struct Shop {
    QTemporaryDir dir;
    QProcess service;
    std::unique_ptr<Computer> first;
    std::unique_ptr<Computer> second;
    QString plain;
    QString queued;

    Shop() {
        service.start(QStringLiteral(BORVIK_SERVICE_BIN),
                      {QStringLiteral("--data"), dir.path(), QStringLiteral("--port"), QStringLiteral("0")});
        service.waitForStarted();
        while (!service.canReadLine()) service.waitForReadyRead(100);
        const QUrl url(QString::fromUtf8(service.readLine()).trimmed());
        first = std::make_unique<Computer>(url);
        second = std::make_unique<Computer>(url);
        const QString phone = QStringLiteral("+998901112244");
        first->session = wait(first->auth->registerShop(QStringLiteral("Shop"), QStringLiteral("Owner"), phone,
                                                        QStringLiteral("secret12")));
        second->session = wait(second->auth->login(phone, QStringLiteral("secret12")));
        first->open(dir.filePath(QStringLiteral("first.sqlite")));
        CashDao cash(*first->db, first->session.shop.id, first->session.user.id);
        wait(cash.seedDefaults());
        const QString wallet = cash.defaultId(QStringLiteral("wallet/cash-uzs"));
        QStringList ids;
        QFuture<CashEntry> last;
        for (int i = 0; i < kRows; ++i) {
            NewCashEntry entry;
            entry.accountId = wallet;
            entry.amount = 100000 + i;
            entry.note = QStringLiteral("Tovar %1").arg(i);
            entry.occurredAt = QDateTime(QDate(2026, 12, 1), QTime(9, 0), QTimeZone::utc()).addSecs(i);
            last = cash.createEntry(entry);
        }
        wait(last);
        wait(first->engine->sync());

        plain = dir.filePath(QStringLiteral("plain.sqlite"));
        second->open(plain);
        wait(second->engine->sync());
        // A mature shop's activity log.
        const QString shop = second->session.shop.id;
        wait(second->db->transaction([shop](Connection& c) {
            const QDateTime at = QDateTime(QDate(2025, 1, 1), QTime(9, 0), QTimeZone::utc());
            for (int i = 0; i < kLogEntries; ++i) {
                c.execute(QStringLiteral("INSERT INTO audit_logs (id, shop_id, created_at, updated_at, entity_type, "
                                         "entity_id, action, old_data, new_data) VALUES (?1, ?2, ?3, ?3, 'debts', ?4, "
                                         "'update', '{\"amount\":1}', '{\"amount\":2}')"),
                          {newId(), shop, at.addSecs(i), newId()});
            }
        }));
        ids = wait(second->db->read([](Connection& c) {
            QStringList out;
            c.forEachRow(QStringLiteral("SELECT id FROM cash_entries WHERE bill_id IS NULL AND counted IS NULL"), {},
                         [&](const RowView& row) { out << row.text(0); });
            return out;
        }));
        second->close();

        // The second computer's own edit of each expense, made offline and
        // held back (parked), so the pull meets it before any push does.
        queued = dir.filePath(QStringLiteral("queued.sqlite"));
        QFile::copy(plain, queued);
        second->open(queued);
        CashDao secondCash(*second->db, second->session.shop.id, second->session.user.id);
        QFuture<CashEntry> edited;
        for (const QString& id : ids) {
            CashEntry entry = *wait(secondCash.findEntry(id));
            entry.note = entry.note.value_or(QString()) + QStringLiteral(" (b)");
            edited = secondCash.updateEntry(entry);
        }
        wait(edited);
        wait(second->db->transaction([](Connection& c) {
            c.execute(QStringLiteral("UPDATE sync_queue SET attempts = 10, last_error = 'parked'"));
        }));
        second->close();

        // The first computer changes every amount, after both files were made.
        wait(first->db->transaction([&](Connection& c) {
            c.execute(QStringLiteral("UPDATE cash_entries SET amount = amount + 1, version = version + 1, "
                                     "is_synced = 0, updated_at = updated_at + 1"));
            SyncQueueDao outbox(*first->db);
            for (const QString& id : ids) outbox.enqueueRow(c, id, QStringLiteral("update"), QStringLiteral("cash_entries"));
        }));
        wait(first->engine->sync());
    }
    ~Shop() {
        first->close();
        second->close();
        service.terminate();
        service.waitForFinished();
    }
};

Shop& shop() {
    static Shop made;
    return made;
}

void pullInto(benchmark::State& state, bool withQueuedEdits) {
    Shop& s = shop();
    qint64 expectedNotes = withQueuedEdits ? kRows : 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString file = s.dir.filePath(QStringLiteral("run.sqlite"));
        QFile::remove(file);
        QFile::copy(withQueuedEdits ? s.queued : s.plain, file);
        s.second->open(file);
        wait(s.second->db->read([](Connection&) { return 0; }));
        state.ResumeTiming();
        const SyncOutcome outcome = wait(s.second->engine->sync());
        state.PauseTiming();
        const qint64 notes = wait(s.second->db->read([](Connection& c) {
            return c.scalar(QStringLiteral("SELECT COUNT(*) FROM sync_lost_edits"))->toInteger();
        }));
        if (outcome.error || outcome.pulled < kRows || notes != expectedNotes) {
            state.SkipWithError("the pull did not settle every row as expected");
        }
        s.second->close();
        state.ResumeTiming();
    }
}

// 10 000 pulled rows, each settling a queued change of its row, with an
// activity log of 300 000 entries.
void BM_PullSettling10000Conflicts(benchmark::State& state) { pullInto(state, true); }
BENCHMARK(BM_PullSettling10000Conflicts)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The floor: the same 10 000 rows pulled into the same file without queued changes.
void BM_Pull10000Rows_Baseline(benchmark::State& state) { pullInto(state, false); }
BENCHMARK(BM_Pull10000Rows_Baseline)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
