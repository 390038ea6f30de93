#include "data/sync/sync_service.h"

#include "core/errors/app_exception.h"
#include "core/utils/clock.h"
#include "data/local/ledger_dao.h"
#include "core/utils/async_step.h"
#include "data/remote/sync_api.h"
#include "data/sync/debt_schedule.h"
#include "data/sync/sync_payloads.h"
#include "data/sync/sync_queue_dao.h"
#include "data/sync/lost_edits.h"
#include "data/sync/pulled_spreads.h"
#include "data/sync/revived_parents.h"

#include <QDebug>
#include <QHash>
#include <QSet>
#include <QTimeZone>

#include <algorithm>
#include <deque>

namespace borvik {

namespace {

const QString kLastSyncKey = QStringLiteral("last_sync_at");

enum class Stage { push, pull, later };

QString messageOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const AppException& e) {
        QString name = toString(e.messageKey());
        return name.mid(name.indexOf(QLatin1Char('.')) + 1);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

LedgerDao::Map syncNote(const char* what) {
    LedgerDao::Map note = LedgerDao::Map::object();
    note["sync"] = what;
    return note;
}

std::optional<QString> textField(const nlohmann::ordered_json& data, const char* key) {
    const auto found = data.find(key);
    if (found == data.end() || !found->is_string()) return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

// Allocations are derived on both sides, each under its own row ids. A live
// allocation from the service takes the place of this device's own live row
// for the same payment and debt, so the pair is never counted twice.
void dropLocalTwin(Connection& c, const nlohmann::json& data, const QString& shop) {
    const auto text = [&](const char* key) -> std::optional<QString> {
        const auto found = data.find(key);
        if (found == data.end() || !found->is_string()) return std::nullopt;
        return QString::fromStdString(found->get<std::string>());
    };
    const auto deleted = data.find("deleted_at");
    if (deleted != data.end() && !deleted->is_null()) return;
    const auto id = text("id");
    const auto payment = text("payment_id");
    const auto debt = text("debt_id");
    if (!id || !payment || !debt) return;
    c.execute(QStringLiteral("DELETE FROM payment_allocations WHERE payment_id = ?1 AND debt_id = ?2 AND id <> ?3 "
                             "AND shop_id = ?4 AND deleted_at IS NULL"),
              {*payment, *debt, *id, shop});
}

// The customers whose debts, payments or allocation rows a pulled page
// wrote, each once, in the order first met.
struct PageCustomers {
    QStringList customers;
    QSet<QString> seen;
    QStringList paymentIds;  // of the pulled allocation rows

    void add(const std::optional<SqlValue>& customer) {
        if (!customer || customer->isNull()) return;
        const QString id = customer->toText();
        if (!seen.contains(id)) {
            seen.insert(id);
            customers.append(id);
        }
    }
    // `table` is debts or payments.
    void addCustomerOf(Connection& c, const QString& table, const QString& id) {
        add(c.scalar(QStringLiteral("SELECT customer_id FROM \"%1\" WHERE id = ?1").arg(table), {id}));
    }
    void addCustomersOfAllocations(Connection& c) {
        for (const QString& payment : paymentIds) addCustomerOf(c, QStringLiteral("payments"), payment);
    }
};

// The service kept its own row in place of the change: noted in the
// activity log, and, for what the author changed and did not keep, where
// the author sees it. Made before the entry leaves the outbox. `kept` (the
// service's row, null when the answer carried none) is read where it lies:
// a pulled conflict's row is noted from its page, not from a copy.
std::optional<LostEdits::Made> noteServerCopyKept(Connection& c, LedgerDao& ledger, const QString& shop,
                                                  const StoredChange& change, const nlohmann::json* kept) {
    if (!SyncTables::isKnown(change.table)) return std::nullopt;
    // The change's data as the entry holds it, written out by the same dump.
    static const std::string keptNote = syncNote("server_version_kept").dump();
    ledger.writeAuditText(c, change.table, change.id, QStringLiteral("update"), change.data.text(), keptNote);
    if (!kept) return std::nullopt;
    return LostEdits::note(c, shop, change.authorId.value_or(ledger.userId()), change, *kept);
}

std::optional<LostEdits::Made> noteServerCopyKept(Connection& c, LedgerDao& ledger, const QString& shop,
                                                  const PendingChange& change, const nlohmann::json* kept) {
    return noteServerCopyKept(c, ledger, shop, SyncQueueDao::stored(c, change), kept);
}

// Whether a pulled row of the table is the last write of its record on its
// page: a debt's note also follows its schedule, which is not in the row; a
// pulled debt rewrites its schedule payments, and a repayment can bring its
// borrowing back, with the repayments deleted along with it.
bool pageWritesLast(const QString& table) {
    static const QSet<QString> rewritten{QStringLiteral("debts"), QStringLiteral("debt_installments"),
                                         QStringLiteral("borrowings"), QStringLiteral("borrowing_repayments")};
    return !rewritten.contains(table);
}

// A debt's number is the service's to give: a pulled copy that does not
// replace the local row still brings it.
void keepServiceNumber(Connection& c, const PulledChange& change, const QString& id, const QString& shop) {
    if (change.table != QLatin1String("debts")) return;
    const auto number = change.data.find("number");
    if (number == change.data.end() || !number->is_number_integer()) return;
    c.execute(QStringLiteral("UPDATE debts SET number = ?1 WHERE id = ?2 AND shop_id = ?3 AND number IS NULL"),
              {qint64(number->get<std::int64_t>()), id, shop});
}

// Whether the debt's queued change carries its schedule.
bool scheduleQueuedWithDebt(Connection& c, const SyncQueueDao& outbox, const QString& debtId) {
    const std::optional<PendingChange> queued = outbox.queuedEntry(c, QStringLiteral("debts"), debtId);
    return queued && queued->data.contains(debt_schedule::kKey);
}

bool isLedgerTable(const QString& table) {
    return table == QLatin1String("debts") || table == QLatin1String("payments");
}

// The customers a ledger row's rewrite moves shares of: the one it belongs to
// now and the one a change moved it to or from.
QStringList customersOfLedgerRow(Connection& c, const QString& table, const QString& id,
                                 const nlohmann::ordered_json& data) {
    QStringList customers;
    if (!isLedgerTable(table)) return customers;
    const std::optional<SqlValue> stored =
        c.scalar(QStringLiteral("SELECT customer_id FROM \"%1\" WHERE id = ?1").arg(table), {id});
    if (stored && !stored->isNull()) customers.append(stored->toText());
    const std::optional<QString> named = textField(data, "customer_id");
    if (named && !customers.contains(*named)) customers.append(*named);
    return customers;
}

// Whether the answer carries the service's copy of the pushed row itself:
// a row of this shop under the pushed id. A row under another id is no
// answer to this change (a faulty service): it is left alone, and logged.
bool carriesPushedRow(const QString& shop, const PendingChange& change, const PushResult& result) {
    if (!result.serverRow) return false;
    const auto id = result.serverRow->find("id");
    if (id == result.serverRow->end() || !id->is_string() || QString::fromStdString(id->get<std::string>()) != change.id) {
        qWarning().noquote() << QStringLiteral("sync: the answer on %1 %2 carried another row (%3); it was ignored")
                                    .arg(change.table, change.id,
                                         id == result.serverRow->end() ? QStringLiteral("no id")
                                                                       : QString::fromStdString(id->dump()));
        return false;
    }
    const auto owner = result.serverRow->find("shop_id");
    return owner != result.serverRow->end() && owner->is_string() &&
           QString::fromStdString(owner->get<std::string>()) == shop;
}

// Writes the service's row, as an answer carried it, over this device's own
// row, and spreads the payments of the customers it touches again. False when
// the answer carried no row of this shop under the pushed id (an older
// service, an insert the service never held): nothing is written.
bool takeServiceRow(Connection& c, LedgerDao& ledger, const QString& shop, const PendingChange& change,
                    const PushResult& result) {
    if (!carriesPushedRow(shop, change, result)) return false;
    const std::optional<PulledRow> row = pulledRow(change.table, *result.serverRow);
    if (!row) return false;
    QStringList customers = customersOfLedgerRow(c, change.table, change.id, change.data);
    upsertPulledRow(c, *row);
    // A debt comes back with the schedule the service holds for it.
    if (change.table == QLatin1String("debts")) {
        const auto parts = result.serverRow->find(debt_schedule::kKey);
        if (parts != result.serverRow->end()) debt_schedule::take(c, shop, change.id, *parts);
    }
    // A payment or debt back as the service holds it takes its share of the
    // allocations again (and leaves the customer it was moved to, if any).
    for (const QString& customer : customersOfLedgerRow(c, change.table, change.id, change.data)) {
        if (!customers.contains(customer)) customers.append(customer);
    }
    for (const QString& customer : customers) ledger.recomputeAllocations(c, customer);
    return true;
}

// Puts back a change the service refused for the user's role. The row becomes
// the service's own row, version included: a version the service never
// accepted would let this device's next edit pass for a newer copy and
// overwrite, without a conflict, what other devices changed in between. The
// refusal carries the service's row, since this device's cursor may already
// be past it. A service that sends no row has its version taken at least; one
// that holds no row (an insert refused) leaves the local row as it is.
// False when the row was written again since the snapshot went out: the newer
// entry is answered by a push of its own, the row shows what the user wrote
// last, and nothing was undone.
bool undoForbidden(Connection& c, LedgerDao& ledger, const SyncQueueDao& outbox, const QString& shop,
                   const PendingChange& change, const PushResult& result) {
    if (!outbox.holdsSnapshot(c, change)) return false;
    if (takeServiceRow(c, ledger, shop, change, result)) return true;
    const QString& table = change.table;
    const QStringList customers = customersOfLedgerRow(c, table, change.id, change.data);
    const QString undone = QStringLiteral("UPDATE \"%1\" SET %2 WHERE id = ?1 AND shop_id = ?2");
    if (change.op == QLatin1String("delete")) {
        c.execute(undone.arg(table, QStringLiteral("deleted_at = NULL, is_synced = 1")), {change.id, shop});
    } else if (table == QLatin1String("debts") && textField(change.data, "status") == QStringLiteral("cancelled")) {
        c.execute(undone.arg(table, QStringLiteral("status = 'open', is_synced = 1")), {change.id, shop});
    } else {
        c.execute(undone.arg(table, QStringLiteral("is_synced = 1")), {change.id, shop});
    }
    if (result.serverVersion) {
        c.execute(undone.arg(table, QStringLiteral("version = ?3")), {change.id, shop, *result.serverVersion});
    }
    for (const QString& customer : customers) ledger.recomputeAllocations(c, customer);
    return true;
}

// A change the service answered with a conflict: its row holds a change this
// device had not seen. The row becomes the service's, the change leaves the
// outbox and its author is told, all in the pass's transaction, so neither a
// lost pull nor a killed app can leave the device's own copy in place to
// be pushed again from the wrong version. A write of the row made while
// the push was out came from the same old version and is lost with it: the
// note holds what the user wrote last.
void settleConflict(Connection& c, LedgerDao& ledger, const SyncQueueDao& outbox, const QString& shop,
                    const PendingChange& change, const PushResult& result) {
    // The pushed snapshot itself is read again only when the row was
    // written since: decoding every entry twice was a good part of a
    // conflict's cost.
    const std::optional<PendingChange> latest =
        outbox.holdsSnapshot(c, change) ? std::optional(change) : outbox.queuedEntry(c, change.table, change.id);
    noteServerCopyKept(c, ledger, shop, latest ? *latest : change, result.serverRow ? &*result.serverRow : nullptr);
    if (latest) outbox.drop(c, latest->queueId);
    takeServiceRow(c, ledger, shop, change, result);
}

// A change refused for good whose row a pull brought meanwhile: the service's
// row takes the place of the change, and its author is told.
void releaseHeldRow(Connection& c, LedgerDao& ledger, const SyncQueueDao& outbox, const QString& shop,
                    const PendingChange& change) {
    if (!outbox.holdsSnapshot(c, change)) return;
    const std::optional<nlohmann::json> held = outbox.heldRow(c, change.queueId);
    if (!held) return;
    PushResult kept;
    kept.serverRow = *held;
    noteServerCopyKept(c, ledger, shop, change, &*held);
    outbox.drop(c, change.queueId);
    takeServiceRow(c, ledger, shop, change, kept);
}

struct PassCounts {
    qint64 applied = 0;
    qint64 conflicts = 0;
    qint64 rejected = 0;
    qint64 forbidden = 0;
    qint64 accepted = 0;
    // The batch's entries that stay queued: refused, or not answered at all.
    QSet<qint64> left;
};

// Writes one pulled page over the local rows, within the caller's
// transaction. A failure of any change throws, and the caller rolls the
// page back whole.
void applyPulledPage(Connection& c, LedgerDao& ledger, const SyncQueueDao& outbox, const QString& shop,
                     bool ownerRows, const PullPage& page) {
    PageCustomers touched;
    BorrowingRevival revival;
    QSet<QString> written;
    // The notes made on this page, with the rows that were written last.
    QHash<QString, LostEdits::Written> notedHere;
    for (const PulledChange& change : page.changes) {
        if (!SyncTables::isKnown(change.table)) continue;
        // An older service hands a seller the owner's rows too.
        if (!ownerRows && SyncTables::isOwnerOnly(change.table)) continue;
        const auto owner = change.data.find("shop_id");
        if (owner != change.data.end() && owner->is_string() &&
            QString::fromStdString(owner->get<std::string>()) != shop) {
            continue;  // another shop's row never enters this shop's ledger
        }
        std::optional<PulledRow> row = pulledRow(change.table, change.data);
        if (!row) continue;
        const bool ledgerRow =
            change.table == QLatin1String("debts") || change.table == QLatin1String("payments");
        const auto column = [&](const char* name) {
            return row->values.at(row->columns.indexOf(QLatin1String(name))).toText();
        };
        const QString id = column("id");
        const bool again = written.contains(id);
        if (again) notedHere.remove(id);
        written.insert(id);
        std::optional<LostEdits::Made> noted;
        // A change of the row still queued here: a higher version than the
        // pulled one is what the service will hold once it is pushed, so
        // the screen keeps it; any other is one the service can only
        // answer with a conflict, so the pulled row takes its place now
        // and the change leaves the outbox, noted as a conflict would be.
        if (const std::optional<StoredChange> queued = outbox.storedEntry(c, change.table, id)) {
            // The pulled row is the one the change was made from (or, for
            // an entry without a base, one its higher version will win
            // over): the change stays, and the row waits beside it in
            // case the change is refused for good.
            const bool madeFromPulled = queued->baseVersion ? change.version <= *queued->baseVersion
                                                            : queued->version > change.version;
            if (madeFromPulled) {
                keepServiceNumber(c, change, id, shop);
                outbox.holdPulledRow(c, queued->queueId, change.data);
                continue;
            }
            noted = noteServerCopyKept(c, ledger, shop, *queued, &change.data);
            outbox.drop(c, queued->queueId);
            if (change.table == QLatin1String("debts")) {
                const auto parts = change.data.find(debt_schedule::kKey);
                if (parts != change.data.end()) debt_schedule::take(c, shop, id, *parts);
            }
        } else if (change.table == QLatin1String("debt_installments") &&
                   scheduleQueuedWithDebt(c, outbox, column("debt_id"))) {
            // The debt's queued change carries its whole schedule: the
            // service takes it or answers with the schedule it keeps.
            continue;
        }
        if (ledgerRow) touched.addCustomerOf(c, change.table, id);  // the one it may leave
        if (change.table == QLatin1String("payment_allocations")) {
            dropLocalTwin(c, change.data, shop);
            touched.paymentIds.append(column("payment_id"));
        }
        revival.seen(c, *row);
        upsertPulledRow(c, *row);
        // The customer it now belongs to is the pulled row's own.
        if (ledgerRow) {
            const qsizetype customer = row->columns.indexOf(QLatin1String("customer_id"));
            if (customer >= 0) touched.add(row->values.at(customer));
            else touched.addCustomerOf(c, change.table, id);
        }
        if (noted && !again && pageWritesLast(change.table)) {
            notedHere.emplace(id, LostEdits::madeWith(shop, *std::move(noted), *row));
        }
    }
    revival.finish(c, outbox, shop);
    // This device's own shares were spread from what it knew before the
    // page: a pulled row can move a spread so that a share made here
    // names a pair the service never made, which no pulled row replaces.
    // Spreading each touched customer again over the rows as they stand at
    // the pull's end removes such shares and leaves the service's own
    // untouched; until then the customers wait in the file, with the page.
    touched.addCustomersOfAllocations(c);
    pulledSpreads::defer(c, shop, touched.customers);
    // Notes whose records the page answered (a value back as its author
    // had it, a deletion made elsewhere too) go.
    LostEdits::settle(c, shop, written, notedHere);
}

// Pulled pages that may wait, fetched, for the database: the requests go on
// while a batch is written, and the pages that came meanwhile are written
// together, in one transaction.
constexpr std::size_t kPagesAhead = 8;
// Pulled rows carry other devices' random ids, so a batch's rows land all
// over every index on an id or on a parent's id, and a commit rewrites
// nearly every leaf of those indexes once the batch outnumbers them: what a
// commit writes grows with the file, and at a fixed batch size the pull's
// writes grew with the square of its rows. The batch may therefore grow with
// what the pull has written (a batch as large as the rows before it keeps the
// commits' writes within about twice the file), up to a bound that keeps
// one transaction, and so a screen's write queued behind it, under a
// second. 17 Dec 2026, first_pull_bench, 53 568 rows: 19-25 commits of up
// to 8 pages wrote 0.43-0.48 pages a row to the log, 12-15 commits of up to
// 24 pages 0.27-0.29 (0.25-0.26 at 10 721 rows); a job sent to the worker
// waited at most 0.4 s, 0.65 s with the two cores kept busy.
constexpr std::size_t kMostPagesAhead = 24;

std::size_t pagesAheadAfter(qint64 pulledRows) {
    const auto pages = std::size_t(std::max<qint64>(pulledRows, 0) / SyncApi::kPullLimit);
    return std::clamp(pages, kPagesAhead, kMostPagesAhead);
}

struct BatchApplied {
    qint64 pulled = 0;
    bool reachedEnd = false;
};

}  // namespace

struct SyncService::Run {
    // Finished once with the outcome; every caller that joined the run has a
    // future of its own (a QFuture takes one continuation only).
    struct Done {
        std::vector<Completer<SyncOutcome>> waiters;
        bool finished = false;
        bool isFinished() const { return finished; }
        void finish(const SyncOutcome& outcome) {
            if (finished) return;
            finished = true;
            for (auto& waiter : waiters) waiter.finish(outcome);
        }
        QFuture<SyncOutcome> join() {
            Completer<SyncOutcome> waiter;
            waiters.push_back(waiter);
            return waiter.future();
        }
    } done;
    QString deviceId;
    Stage stage = Stage::push;
    SyncOutcome outcome;
    // Entries this run offered and the service did not accept: later passes
    // of the run look past them, so they never hold the entries behind them.
    QSet<qint64> passedOver;
    // Resets asked for by fullReload and retryFailures, made as the run's
    // first step.
    bool resetCursor = false;
    bool resetFailures = false;
    // The run that follows this one: asked for while this one was in flight,
    // to start from a reset this one began too early to see.
    std::shared_ptr<Run> next;
    // The pull: pages fetched and not yet applied, in order, each with the
    // cursor it was asked for with; whether a request or a write is under
    // way; whether the last page has come; whether the run has stopped.
    struct FetchedPage {
        PullPage page;
        std::optional<QString> since;
    };
    std::deque<FetchedPage> fetched;
    std::optional<QString> nextSince;  // for the page after the last fetched
    bool fetching = false;
    bool applying = false;
    bool lastFetched = false;
    bool pageByPage = false;
    bool stopped = false;
};

SyncService::SyncService(std::shared_ptr<SyncApi> api, std::shared_ptr<AppDatabase> database, QString shopId,
                         QString userId, UserRole role, QObject* parent)
    : QObject(parent),
      m_api(std::move(api)),
      m_db(std::move(database)),
      m_shopId(std::move(shopId)),
      m_userId(std::move(userId)),
      m_role(role),
      m_ownerRows(role == UserRole::owner),
      m_session(m_api->sessionMark()) {
    // The engine is made for the user who signed in: what is written from
    // now on is that user's to send. A job like any write, so a write issued
    // before it stays its own author's.
    const SyncQueueDao outbox(*m_db);
    m_db->transaction([outbox, user = m_userId, role](Connection& c) { outbox.setAuthor(c, user, role); });
}

SyncService::~SyncService() = default;

void SyncService::dispose() { m_disposed = true; }

void SyncService::emitStatus(SyncStatus status) {
    m_status = std::move(status);
    if (!m_disposed) Q_EMIT statusChanged(m_status);
}

template <class F>
void SyncService::onDatabase(QFuture<F> future, std::shared_ptr<Run> run, std::function<void(QFuture<F>&)> next) {
    whenDone(future, this, [this, run, next](QFuture<F>& finished) {
        try {
            next(finished);
        } catch (...) {
            fail(run, std::current_exception());
        }
    });
}

QFuture<SyncOutcome> SyncService::sync() {
    if (m_run) return m_run->done.join();
    auto run = std::make_shared<Run>();
    m_run = run;
    QFuture<SyncOutcome> outcome = run->done.join();
    startRun(run);
    return outcome;
}

// The reset is the first step of the run it belongs to, and that run counts
// as in flight from this call on: a hold taken now waits for it too. With a
// run in flight, the reset waits for the run that follows it.
QFuture<SyncOutcome> SyncService::runAfterReset(bool cursor, bool failures) {
    std::shared_ptr<Run> run;
    const bool idle = !m_run;
    if (idle) {
        run = m_run = std::make_shared<Run>();
    } else {
        if (!m_run->next) m_run->next = std::make_shared<Run>();
        run = m_run->next;
    }
    run->resetCursor = run->resetCursor || cursor;
    run->resetFailures = run->resetFailures || failures;
    QFuture<SyncOutcome> outcome = run->done.join();
    if (idle) startRun(run);
    return outcome;
}

std::optional<QFuture<SyncOutcome>> SyncService::running() {
    if (!m_run) return std::nullopt;
    return (m_run->next ? m_run->next : m_run)->done.join();
}

void SyncService::endRun(const std::shared_ptr<Run>& run, const SyncOutcome& outcome) {
    std::shared_ptr<Run> next;
    if (m_run == run) {
        next = std::exchange(run->next, nullptr);
        m_run = next;
    }
    run->done.finish(outcome);
    if (next) startRun(next);
}

QFuture<SyncOutcome> SyncService::fullReload() { return runAfterReset(true, false); }

QFuture<SyncOutcome> SyncService::retryFailures() { return runAfterReset(false, true); }

bool SyncService::sessionEnded() const { return m_disposed || m_api->sessionMark() != m_session; }

QFuture<std::vector<SyncQueueRow>> SyncService::failures() const {
    return SyncQueueDao(*m_db).failures(m_shopId, m_ownerRows, m_userId);
}

QFuture<FailurePage> SyncService::failurePage(int limit) const {
    return SyncQueueDao(*m_db).failurePage(m_shopId, limit, m_ownerRows, m_userId);
}

WatchPtr<qint64> SyncService::watchPendingCount() const {
    return SyncQueueDao(*m_db).watchPendingCount(m_shopId, m_ownerRows, m_userId);
}

WatchPtr<qint64> SyncService::watchWaitingCount() const {
    return SyncQueueDao(*m_db).watchOthersCount(m_shopId, m_userId);
}

QFuture<QString> SyncService::deviceId() const {
    SyncQueueDao outbox(*m_db);
    return m_db->transaction([outbox](Connection& c) { return outbox.deviceId(c); });
}

void SyncService::startRun(std::shared_ptr<Run> run) {
    SyncStatus starting = m_status;
    starting.phase = SyncPhase::syncing;
    starting.pulled = 0;
    starting.message.reset();
    emitStatus(starting);
    if (sessionEnded()) {
        fail(run, std::make_exception_ptr(UnauthorizedException()));
        return;
    }
    SyncQueueDao outbox(*m_db);
    const QString shop = m_shopId;
    const bool cursor = run->resetCursor;
    const bool failures = run->resetFailures;
    const bool ownerRows = m_ownerRows;
    QFuture<QString> device;
    try {
        device = m_db->transaction([outbox, shop, cursor, failures, ownerRows, user = m_userId,
                                    role = m_role](Connection& c) {
            if (cursor) outbox.writeCursor(c, shop, std::nullopt, ownerRows);
            if (failures) outbox.resetFailures(c);
            outbox.claimUnattributed(c, shop, user, role);
            if (!ownerRows) outbox.dropSentOwnerRows(c, shop);
            // Notes their records answered since the last run (an edit made
            // here, a deletion): the run's pages and passes then look at the
            // notes of the records they write, and at no other.
            LostEdits::settle(c, shop);
            return outbox.deviceId(c);
        });
    } catch (...) {
        fail(run, std::current_exception());
        return;
    }
    onDatabase<QString>(device, run, [this, run](QFuture<QString>& id) {
        run->deviceId = takeResult(id);
        pushPass(run);
    });
}

void SyncService::pushPass(std::shared_ptr<Run> run) {
    SyncQueueDao outbox(*m_db);
    const QString shop = m_shopId;
    // Read and marked sent together: a write of a row after this pass took
    // it names the change taken among its earlier ones.
    // Only this user's entries go out under this user's tokens; another
    // user's wait for that user's own session.
    auto window = m_db->transaction([outbox, shop, passedOver = run->passedOver, ownerRows = m_ownerRows,
                                     user = m_userId](Connection& c) {
        QList<PendingChange> batch = outbox.pushWindow(c, shop, kWindow, kAttemptLimit, passedOver, ownerRows, user);
        if (batch.size() > kBatch) batch.resize(kBatch);
        outbox.markSent(c, batch);
        return batch;
    });
    onDatabase<QList<PendingChange>>(window, run, [this, run](QFuture<QList<PendingChange>>& taken) {
        QList<PendingChange> batch = moveResult(taken);
        if (batch.isEmpty()) {
            run->stage = Stage::pull;
            pullPage(run);
            return;
        }
        // The session may have ended while the outbox was read: its changes
        // never go out under the tokens of whoever signs in next.
        if (sessionEnded()) {
            fail(run, std::make_exception_ptr(UnauthorizedException()));
            return;
        }
        QFuture<QList<PushResult>> answer = m_api->push(batch, run->deviceId);
        whenDone(answer, this,
                 [this, run, batch = std::move(batch)](QFuture<QList<PushResult>>& answered) mutable {
                     try {
                         QList<PushResult> results = moveResult(answered);
                         // As with a pull: an answer that arrives after the session
                         // ended is not recorded; the entries stay queued, and a retry
                         // is known to the service by its change id.
                         if (sessionEnded()) {
                             fail(run, std::make_exception_ptr(UnauthorizedException()));
                             return;
                         }
                         recordPass(run, std::move(batch), std::move(results));
                     } catch (...) {
                         fail(run, std::current_exception());
                     }
                 });
    });
}

void SyncService::recordPass(std::shared_ptr<Run> run, QList<PendingChange> batch, QList<PushResult> results) {
    SyncQueueDao outbox(*m_db);
    AppDatabase* db = m_db.get();
    const QString shop = m_shopId;
    const QString user = m_userId;
    // One transaction per pass: the undo, the audit notes, the failures and
    // the accepted entries are recorded together or not at all.
    auto recorded = m_db->transaction([outbox, db, shop, user, batch = std::move(batch),
                                       results = std::move(results)](Connection& c) {
        LedgerDao ledger(*db, shop, user);
        // Before this computer's deletions are marked as the service's: a
        // note on a record its own user deleted since is settled by that
        // deletion, never told later as another computer's.
        QHash<QString, const PendingChange*> byKey;
        QSet<QString> records;
        for (const PendingChange& change : batch) {
            byKey.insert(change.table + QLatin1Char(':') + change.id, &change);
            records.insert(change.id);
        }
        LostEdits::settle(c, shop, records);
        PassCounts counts;
        for (const PendingChange& change : batch) counts.left.insert(change.queueId);
        QList<PendingChange> accepted;
        qint64 settled = 0;
        qint64 answered = 0;
        for (const PushResult& result : results) {
            const PendingChange* change = byKey.value(result.table + QLatin1Char(':') + result.id);
            if (!change) continue;  // not ours to account for
            ++answered;
            if (result.status == QLatin1String("applied")) {
                if (result.serverVersion) outbox.settleApplied(c, *change, *result.serverVersion);
                else accepted.append(*change);
                counts.left.remove(change->queueId);
                ++settled;
                ++counts.applied;
            } else if (result.status == QLatin1String("conflict")) {
                ++counts.conflicts;
                // Without the service's row (an older service), nothing here
                // says what the service kept: the entry stays queued, passed
                // over by this run, and the pull, which brings that row,
                // settles it as a conflict. The device's values stay with it.
                if (SyncTables::isPushed(change->table) && !carriesPushedRow(shop, *change, result)) continue;
                if (SyncTables::isPushed(change->table)) settleConflict(c, ledger, outbox, shop, *change, result);
                else outbox.drop(c, change->queueId);
                counts.left.remove(change->queueId);
                ++settled;
            } else if (result.reason && result.reason->startsWith(QLatin1String("ROLE_FORBIDDEN"))) {
                if (SyncTables::isPushed(change->table) && undoForbidden(c, ledger, outbox, shop, *change, result)) {
                    ledger.writeAudit(c, change->table, change->id, QStringLiteral("update"), change->data,
                                      syncNote("role_forbidden_undone"));
                    // Told as the refusal it is, to the change's author; the
                    // entry leaves, so nothing offers it again.
                    const std::optional<nlohmann::json> kept =
                        carriesPushedRow(shop, *change, result) ? result.serverRow : std::nullopt;
                    LostEdits::noteRefusal(c, shop, change->authorId.value_or(user), *change, kept, *result.reason);
                    ++counts.rejected;
                    ++counts.forbidden;
                }
                accepted.append(*change);
            } else {
                const QString reason = result.reason.value_or(QStringLiteral("rejected"));
                outbox.recordFailure(c, *change, reason);
                if (SyncTables::isPushed(change->table) && SyncQueueDao::refusedForGood(reason)) {
                    releaseHeldRow(c, ledger, outbox, shop, *change);
                }
                ++counts.rejected;
            }
        }
        outbox.markAccepted(c, accepted);
        counts.accepted = settled + accepted.size();
        for (const PendingChange& change : accepted) counts.left.remove(change.queueId);
        // An answer without a word on any change ends the push.
        if (answered == 0) counts.left.clear();
        return counts;
    });
    onDatabase<PassCounts>(recorded, run, [this, run](QFuture<PassCounts>& done) {
        const PassCounts counts = takeResult(done);
        run->outcome.applied += counts.applied;
        run->outcome.conflicts += counts.conflicts;
        run->outcome.rejected += counts.rejected;
        run->outcome.forbidden += counts.forbidden;
        if (counts.forbidden > 0) {
            // Shown at once: the undone rows are already back on screen.
            SyncStatus undone = m_status;
            undone.undone += counts.forbidden;
            emitStatus(undone);
        }
        // Refusals are progress too: the next pass looks past them.
        if (counts.accepted > 0 || !counts.left.isEmpty()) {
            run->passedOver.unite(counts.left);
            pushPass(run);
        } else {
            run->stage = Stage::pull;
            pullPage(run);
        }
    });
}

void SyncService::pullPage(std::shared_ptr<Run> run) {
    SyncQueueDao outbox(*m_db);
    const QString shop = m_shopId;
    auto cursor = m_db->read(
        [outbox, shop, ownerRows = m_ownerRows](Connection& c) { return outbox.readCursor(c, shop, ownerRows); });
    onDatabase<std::optional<QString>>(cursor, run, [this, run](QFuture<std::optional<QString>>& read) {
        fetchPage(run, takeResult(read));
    });
}

void SyncService::fetchPage(std::shared_ptr<Run> run, std::optional<QString> since) {
    if (run->stopped) return;
    if (sessionEnded()) {
        fail(run, std::make_exception_ptr(UnauthorizedException()));
        return;
    }
    run->fetching = true;
    whenDone(m_api->pull(run->deviceId, since), this, [this, run, since](QFuture<PullPage>& answered) {
        run->fetching = false;
        if (run->stopped) return;
        try {
            PullPage page = moveResult(answered);
            // Asked again now the answer is here: an account deleted or a
            // shop gone meanwhile has its wipe queued already, and a page
            // applied after it would fill the emptied file with the rows
            // just deleted. The cursor stays; nothing is lost.
            if (sessionEnded()) {
                fail(run, std::make_exception_ptr(UnauthorizedException()));
                return;
            }
            run->lastFetched = !page.hasMore;
            run->nextSince = page.nextCursor ? page.nextCursor : since;
            run->fetched.push_back({std::move(page), since});
            pumpPull(run);
        } catch (...) {
            fail(run, std::current_exception());
        }
    });
}

void SyncService::pumpPull(std::shared_ptr<Run> run) {
    if (run->stopped) return;
    // The waiting pages are taken first: a full queue that a batch empties
    // asks for the next page now, while the batch is written, and not only
    // after it. Asked the other way round, the worker waited a request's
    // time after every full batch, and then wrote a batch of one page,
    // whose commit wrote about two thirds of the pages one of eight does.
    if (!run->applying && !run->fetched.empty()) applyFetched(run);
    if (run->stopped) return;
    if (!run->fetching && !run->lastFetched && run->fetched.size() < pagesAheadAfter(run->outcome.pulled)) {
        fetchPage(run, run->nextSince);
    }
}

void SyncService::applyFetched(std::shared_ptr<Run> run) {
    if (sessionEnded()) {
        fail(run, std::make_exception_ptr(UnauthorizedException()));
        return;
    }
    // After a batch failed, its pages come again one a transaction, so the
    // ones before the failing page are kept.
    const std::size_t take = run->pageByPage ? 1 : run->fetched.size();
    auto pages = std::make_shared<std::vector<Run::FetchedPage>>(
        std::make_move_iterator(run->fetched.begin()), std::make_move_iterator(run->fetched.begin() + take));
    run->fetched.erase(run->fetched.begin(), run->fetched.begin() + take);
    run->applying = true;
    SyncQueueDao outbox(*m_db);
    AppDatabase* db = m_db.get();
    const QString shop = m_shopId;
    const QString user = m_userId;
    const bool ownerRows = m_ownerRows;
    // The pages, the customers they leave to spread and their cursor commit
    // together: a batch that fails to apply leaves the cursor before it.
    // Savepoints per page would keep the pages before a failing one, but
    // cost a third of the write; a failed batch is rare, and is written
    // again page by page instead.
    // All of it can be fetched again from the cursor it leaves (a queued
    // change that a pulled row took the place of included: a batch a power
    // cut takes back leaves the change queued, and the pull meets it again),
    // so its commit does not wait for the disk. Nothing of it reaches the
    // service first: a change a batch queues or rewrites takes a new change
    // id, which the push marks in a full commit before it sends it, and that
    // commit puts every batch before it on the disk too (a change sent again
    // under an id already marked was sent before, as it was). 18 Dec 2026,
    // lost_edits_bench, the same program with each level, two processes
    // each: 10 000 pulled conflicts in 813 and 841 ms against 901 and
    // 1 107 ms (process CPU 979 and 1 051 against 1 127 and 1 317 ms).
    auto applied = m_db->transaction(Durability::refetchable, [outbox, db, shop, user, ownerRows, pages](Connection& c) {
        LedgerDao ledger(*db, shop, user);
        BatchApplied out;
        std::optional<QString> next;
        for (const Run::FetchedPage& fetched : *pages) {
            applyPulledPage(c, ledger, outbox, shop, ownerRows, fetched.page);
            out.pulled += fetched.page.changes.size();
            if (fetched.page.nextCursor) next = fetched.page.nextCursor;
            out.reachedEnd = !fetched.page.hasMore;
        }
        // The pull's end: every customer its pages (or an earlier pull's
        // that stopped) touched is spread once, over the rows as they stand.
        if (out.reachedEnd) pulledSpreads::spreadWaiting(c, ledger);
        outbox.writeCursor(c, shop, next ? next : outbox.readCursor(c, shop, ownerRows), ownerRows);
        return out;
    });
    onDatabase<BatchApplied>(applied, run, [this, run, pages](QFuture<BatchApplied>& done) {
        run->applying = false;
        // A request failed meanwhile: the run has ended, and what this batch
        // committed waits for the next run's pull.
        if (run->stopped) return;
        BatchApplied batch;
        try {
            batch = takeResult(done);
        } catch (...) {
            if (pages->size() < 2) throw;
            for (auto page = pages->rbegin(); page != pages->rend(); ++page) run->fetched.push_front(std::move(*page));
            run->pageByPage = true;
            pumpPull(run);
            return;
        }
        if (batch.pulled > 0) {
            run->outcome.pulled += batch.pulled;
            SyncStatus progress = m_status;
            progress.phase = SyncPhase::syncing;
            progress.pulled = run->outcome.pulled;
            emitStatus(progress);
        }
        if (batch.reachedEnd) {
            run->stage = Stage::later;
            repair(run);
        } else {
            pumpPull(run);
        }
    });
}

void SyncService::repair(std::shared_ptr<Run> run) {
    SyncQueueDao outbox(*m_db);
    AppDatabase* db = m_db.get();
    const QString shop = m_shopId;
    const QString user = m_userId;
    auto repaired = m_db->transaction([outbox, db, shop, user](Connection& c) {
        LedgerDao ledger(*db, shop, user);
        QStringList customers;
        for (const PendingChange& change : outbox.queued(c, shop, kRepairWindow)) {
            if (change.table != QLatin1String("debts") && change.table != QLatin1String("payments")) continue;
            const std::optional<QString> customer = textField(change.data, "customer_id");
            if (customer && !customers.contains(*customer)) customers.append(*customer);
        }
        for (const QString& customer : customers) ledger.recomputeAllocations(c, customer);
    });
    onDatabase<void>(repaired, run, [this, run](QFuture<void>& done) {
        takeResult(done);
        finish(run);
    });
}

void SyncService::finish(std::shared_ptr<Run> run) {
    SyncQueueDao outbox(*m_db);
    const QString shop = m_shopId;
    const QDateTime now = Clock::nowUtc();
    struct Counts {
        qint64 pending = 0;
        qint64 failed = 0;
    };
    auto counted = m_db->transaction([outbox, shop, now, ownerRows = m_ownerRows, user = m_userId](Connection& c) {
        outbox.writeMeta(c, kLastSyncKey, isoInstant(now));
        return Counts{outbox.pendingCount(c, shop, ownerRows, user), outbox.failureCount(c, shop, ownerRows, user)};
    });
    onDatabase<Counts>(counted, run, [this, run, now](QFuture<Counts>& done) {
        const Counts counts = takeResult(done);
        SyncStatus completed;
        completed.phase = counts.failed > 0 ? SyncPhase::error : SyncPhase::idle;
        completed.pending = counts.pending;
        completed.failed = counts.failed;
        completed.lastSyncAt = now;
        completed.pulled = run->outcome.pulled;
        completed.undone = m_status.undone;
        emitStatus(completed);
        endRun(run, run->outcome);
    });
}

void SyncService::fail(std::shared_ptr<Run> run, std::exception_ptr error) {
    if (run->done.isFinished() || run->stopped) return;
    run->stopped = true;
    SyncOutcome outcome;
    if (run->stage != Stage::push) {
        outcome.applied = run->outcome.applied;
        outcome.conflicts = run->outcome.conflicts;
        outcome.rejected = run->outcome.rejected;
        outcome.forbidden = run->outcome.forbidden;
    }
    if (run->stage == Stage::later) outcome.pulled = run->outcome.pulled;
    outcome.error = error;
    const SyncPhase phase = isOfflineFailure(error) ? SyncPhase::offline : SyncPhase::error;
    const QString message = messageOf(error);
    SyncQueueDao outbox(*m_db);
    const QString shop = m_shopId;
    auto counted = m_db->read([outbox, shop, ownerRows = m_ownerRows, user = m_userId](Connection& c) {
        return std::make_pair(outbox.pendingCount(c, shop, ownerRows, user),
                              outbox.failureCount(c, shop, ownerRows, user));
    });
    whenDone(counted, this, [this, run, outcome, phase, message](QFuture<std::pair<qint64, qint64>>& done) {
        SyncStatus failed = m_status;
        try {
            const auto [pending, failures] = takeResult(done);
            failed.pending = pending;
            failed.failed = failures;
        } catch (...) {
            // The database itself failed: keep the counts last known.
        }
        failed.phase = phase;
        failed.message = message;
        emitStatus(failed);
        endRun(run, outcome);
    });
}

}  // namespace borvik

#include "moc_sync_service.cpp"
