#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include <condition_variable>
#include <cstdio>
#include <functional>
#include <future>
#include <mutex>

#include "core/errors/app_exception.h"
#include "core/http/http_transport.h"
#include "core/utils/ids.h"
#include "data/local/token_store.h"
#include "data/remote/api_client.h"
#include "data/remote/service_stub.h"
#include "data/remote/sync_api.h"
#include "data/sync/sync_service.h"
#include "data/ledger_test_support.h"
#include "network/qt_http_transport.h"
#include "platform/in_memory_secure_storage.h"

using namespace borvik;
using borvik::testing::await;
using borvik::testing::SeenRequest;
using borvik::testing::ServiceStub;

namespace {

// Runs the event loop until the future is done: the engine talks to the stub
// over the network, which needs it.
template <class T>
T pump(QFuture<T> future) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 30000));
    return future.result();
}

// The engine of shop-1 against a stub whose push answer is chosen per change.
class SyncEngine : public borvik::testing::LedgerFixture {
protected:
    using Verdict = std::function<nlohmann::json(const nlohmann::json& change)>;

    void SetUp() override {
        QCoreApplication::setApplicationVersion(QStringLiteral("1.4.1+8"));
        m_stub = std::make_unique<ServiceStub>();
        answerPushesWith([](const nlohmann::json& change) { return result(change, "applied"); });
        answerPullsWith({});
        connectTo(m_stub->url());
    }

    void connectTo(const QUrl& url, std::shared_ptr<HttpTransport> transport = qtHttpTransport()) {
        m_storage.values.insert(QStringLiteral("access_token"), QStringLiteral("acc"));
        m_storage.values.insert(QStringLiteral("refresh_token"), QStringLiteral("ref"));
        m_tokens = std::make_shared<TokenStore>(&m_storage);
        m_api =
            std::make_shared<ApiClient>([] {}, m_tokens, url, ApiClient::Timeouts{2000, 2000}, std::move(transport));
        m_engine = std::make_unique<SyncService>(std::make_shared<SyncApi>(m_api, QCoreApplication::applicationVersion()),
                                                 std::shared_ptr<AppDatabase>(&m_db, [](AppDatabase*) {}), m_shop,
                                                 m_user);
    }

    static nlohmann::json result(const nlohmann::json& change, const char* status, const char* reason = nullptr) {
        nlohmann::json r = {{"table", change["table"]}, {"id", change["id"]}, {"status", status}};
        if (reason) r["reason"] = reason;
        return r;
    }

    void answerPushesWith(Verdict verdict) {
        m_stub->on("POST /api/v1/sync/push", [this, verdict](const SeenRequest& r, httplib::Response& res) {
            nlohmann::json results = nlohmann::json::array();
            {
                std::lock_guard lock(m_mutex);
                m_batches.push_back(r.body);
            }
            for (const auto& change : r.body["changes"]) results.push_back(verdict(change));
            ServiceStub::data(res, {{"results", results}});
        });
    }

    // Pages served in order, one per pull; the last one is served again.
    void answerPullsWith(std::vector<nlohmann::json> pages) {
        auto served = std::make_shared<std::atomic<size_t>>(0);
        m_stub->on("GET /api/v1/sync/pull", [pages, served](const SeenRequest&, httplib::Response& res) {
            if (pages.empty()) {
                ServiceStub::data(res, {{"changes", nlohmann::json::array()}});
                return;
            }
            const size_t at = std::min(served->fetch_add(1), pages.size() - 1);
            ServiceStub::data(res, pages[at]);
        });
    }

    SyncOutcome syncNow() { return pump(m_engine->sync()); }

    std::vector<size_t> batchSizes() {
        std::lock_guard lock(m_mutex);
        std::vector<size_t> sizes;
        for (const auto& b : m_batches) sizes.push_back(b["changes"].size());
        return sizes;
    }
    std::vector<nlohmann::json> batches() {
        std::lock_guard lock(m_mutex);
        return m_batches;
    }

    nlohmann::json pulledCustomer(const std::string& id, const std::string& shop, const std::string& name) {
        return {{"table", "customers"},
                {"op", "insert"},
                {"id", id},
                {"version", 3},
                {"data",
                 {{"id", id},
                  {"shop_id", shop},
                  {"full_name", name},
                  {"created_at", "2024-03-01T08:00:00.000Z"},
                  {"updated_at", "2024-03-02T08:00:00.000Z"},
                  {"version", 3}}}};
    }

    InMemorySecureStorage m_storage;
    std::shared_ptr<TokenStore> m_tokens;
    std::shared_ptr<ApiClient> m_api;
    std::unique_ptr<ServiceStub> m_stub;
    std::unique_ptr<SyncService> m_engine;
    std::mutex m_mutex;
    std::vector<nlohmann::json> m_batches;
};

}  // namespace

TEST_F(SyncEngine, pushes450ChangesIn200200And50WithTheRealVersion) {
    for (int i = 0; i < 450; ++i) addCustomer(QStringLiteral("C%1").arg(i));
    const SyncOutcome outcome = syncNow();
    EXPECT_EQ(outcome.error, nullptr);
    EXPECT_EQ(outcome.applied, 450);
    EXPECT_EQ(batchSizes(), (std::vector<size_t>{200, 200, 50}));
    EXPECT_EQ(batches().front()["app_version"], "1.4.1+8");
    EXPECT_EQ(batches().front()["platform"], "windows");
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM sync_queue")), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM customers WHERE is_synced = 0")), 0);
    EXPECT_EQ(m_engine->status().phase, SyncPhase::idle);
    EXPECT_TRUE(m_engine->status().lastSyncAt.has_value());
}

TEST_F(SyncEngine, refusedBatchEndsThePushWithAttemptsRaised) {
    struct Case {
        const char* name;
        const char* reason;
        QString kept;
    };
    const Case cases[] = {{"withReason", "TOO_LONG", QStringLiteral("TOO_LONG")},
                          {"withoutReason", nullptr, QStringLiteral("rejected")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("DELETE FROM sync_queue"));
        { std::lock_guard lock(m_mutex); m_batches.clear(); }
        const Customer customer = addCustomer();
        answerPushesWith([c](const nlohmann::json& change) { return result(change, "rejected", c.reason); });
        const SyncOutcome outcome = syncNow();
        EXPECT_EQ(outcome.rejected, 1);
        EXPECT_EQ(batchSizes().size(), 1u);
        EXPECT_EQ(scalar(QStringLiteral("SELECT attempts FROM sync_queue WHERE entity_id = ?1"), {customer.id}), 1);
        EXPECT_EQ(text(QStringLiteral("SELECT last_error FROM sync_queue WHERE entity_id = ?1"), {customer.id}), c.kept);
        EXPECT_EQ(m_engine->status().phase, SyncPhase::error);
        EXPECT_EQ(m_engine->status().failed, 1);
    }
}

// A conflict answer that does not carry the pushed row (an older service
// sends none; a faulty one another row's) says nothing of what the service
// kept: the change stays queued with the device's values, and the pull that
// brings the service's row settles it, with the note.
TEST_F(SyncEngine, aConflictWithoutThePushedRowWaitsForThePullToSettleIt) {
    struct Case {
        const char* name;
        bool withRow;  // the answer carries another row's copy
    };
    const Case cases[] = {{"no row", false}, {"another row's", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Customer customer = addCustomer(QStringLiteral("Local name"));
        const Customer other = addCustomer(QStringLiteral("Other"));
        answerPushesWith([this, c, other](const nlohmann::json& change) {
            if (change["id"] == other.id.toStdString()) return result(change, "applied");
            nlohmann::json r = result(change, "conflict", "SERVER_VERSION_KEPT");
            r["server_version"] = 3;
            if (c.withRow) {
                r["server_row"] = pulledCustomer(other.id.toStdString(), m_shop.toStdString(), "Their name")["data"];
            }
            return r;
        });
        answerPullsWith({});
        EXPECT_EQ(syncNow().conflicts, 1);
        const QString row = QStringLiteral("SELECT full_name || ' ' || is_synced FROM customers WHERE id = ?1");
        EXPECT_EQ(text(row, {customer.id}), QStringLiteral("Local name 0"));
        EXPECT_EQ(text(row, {other.id}), QStringLiteral("Other 1"));
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM sync_queue WHERE entity_id = ?1"), {customer.id}), 1);
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM audit_logs WHERE new_data LIKE '%server_version_kept%'")),
                  0);

        answerPullsWith({{{"changes", nlohmann::json::array({pulledCustomer(customer.id.toStdString(),
                                                                            m_shop.toStdString(), "Their name")})},
                          {"next_cursor", "9"}}});
        syncNow();
        EXPECT_EQ(text(row, {customer.id}), QStringLiteral("Their name 1"));
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM sync_queue")), 0);
        EXPECT_EQ(text(QStringLiteral("SELECT new_data FROM audit_logs WHERE entity_id = ?1 AND new_data LIKE '%sync%'"),
                       {customer.id}),
                  QStringLiteral(R"({"sync":"server_version_kept"})"));
        // The change's data as its entry held it: not the entry's envelope.
        EXPECT_EQ(text(QStringLiteral("SELECT json_extract(old_data, '$.full_name') || ' ' || json_type(old_data, '$.tags') "
                                      "|| ' ' || ifnull(json_type(old_data, '$.op'), 'none') FROM audit_logs "
                                      "WHERE entity_id = ?1 AND new_data LIKE '%sync%'"),
                       {customer.id}),
                  QStringLiteral("Local name array none"));
        exec(QStringLiteral("DELETE FROM audit_logs"));
        exec(QStringLiteral("UPDATE sync_meta SET value = NULL WHERE key = 'sync_cursor'"));
    }
}

// A conflict answer carries the service's row: the row is settled in the
// pass that recorded the answer, so a pull that never comes leaves neither
// the device's own copy nor its queued change behind, and the note is made.
// A pulled row that takes the place of a queued edit is noted, and the note
// is forgotten on the spot when each value it names reads back, as the file
// keeps it, as the author's (a flag the service sends as a number); a value
// that truly differs stays noted. The activity log keeps the service's copy
// either way.
TEST_F(SyncEngine, aPulledConflictsNoteGoesWhenTheRowReadsBackAsTheAuthorsValues) {
    struct Case {
        const char* name;
        nlohmann::json archived;  // as the service sends it
        qint64 notes;
    };
    const Case cases[] = {{"a flag sent as a number", 1, 0}, {"another value", false, 1}};
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string id = newId().toStdString();
        const QString entity = QString::fromStdString(id);
        answerPullsWith({{{"changes", nlohmann::json::array({pulledCustomer(id, m_shop.toStdString(), "Ali")})},
                          {"next_cursor", std::to_string(++round)}}});
        syncNow();
        Customer customer = *await(m_customers.findById(entity));
        customer.isArchived = true;
        await(m_customers.update(customer));
        // Held back, so that the pull meets it before a push does.
        exec(QStringLiteral("UPDATE sync_queue SET attempts = 10"));
        nlohmann::json theirs = pulledCustomer(id, m_shop.toStdString(), "Ali");
        theirs["version"] = 4;
        theirs["data"]["version"] = 4;
        theirs["data"]["is_archived"] = c.archived;
        answerPullsWith({{{"changes", nlohmann::json::array({theirs})}, {"next_cursor", std::to_string(++round)}}});
        syncNow();
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM sync_queue WHERE entity_id = ?1"), {entity}), 0);
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM sync_lost_edits WHERE entity_id = ?1"), {entity}), c.notes);
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM audit_logs WHERE entity_id = ?1 AND new_data LIKE "
                                        "'%server_version_kept%'"),
                         {entity}),
                  1);
    }
}

// A pulled row that takes the place of an edit of several fields notes
// each value the author lost, named in the order of the fields' names
// whatever order the change and the row hold them in.
TEST_F(SyncEngine, aPulledConflictsNoteNamesTheLostFieldsInTheirNamesOrder) {
    const std::string id = newId().toStdString();
    const QString entity = QString::fromStdString(id);
    answerPullsWith({{{"changes", nlohmann::json::array({pulledCustomer(id, m_shop.toStdString(), "Ali")})},
                      {"next_cursor", "1"}}});
    syncNow();
    Customer customer = *await(m_customers.findById(entity));
    customer.phone = QStringLiteral("+998901112233");
    customer.fullName = QStringLiteral("Ali Valiyev");
    customer.address = QStringLiteral("Chilonzor");
    await(m_customers.update(customer));
    exec(QStringLiteral("UPDATE sync_queue SET attempts = 10"));  // met by the pull first
    nlohmann::json theirs = pulledCustomer(id, m_shop.toStdString(), "Ali aka");
    theirs["version"] = 4;
    theirs["data"]["version"] = 4;
    theirs["data"]["phone"] = "+998907654321";
    theirs["data"]["address"] = "Yunusobod";
    answerPullsWith({{{"changes", nlohmann::json::array({theirs})}, {"next_cursor", "2"}}});
    syncNow();
    const nlohmann::json lost = nlohmann::json::parse(
        text(QStringLiteral("SELECT lost FROM sync_lost_edits WHERE entity_id = ?1"), {entity}).toStdString());
    const nlohmann::json expected = nlohmann::json::array({
        {{"field", "address"}, {"mine", "Chilonzor"}, {"kept", "Yunusobod"}},
        {{"field", "full_name"}, {"mine", "Ali Valiyev"}, {"kept", "Ali aka"}},
        {{"field", "phone"}, {"mine", "+998901112233"}, {"kept", "+998907654321"}},
    });
    EXPECT_EQ(lost, expected);
}

TEST_F(SyncEngine, conflictTakesTheServicesRowAtOnceWithoutAPull) {
    const Customer customer = addCustomer(QStringLiteral("Local name"));
    answerPushesWith([this](const nlohmann::json& change) {
        nlohmann::json r = result(change, "conflict", "SERVER_VERSION_KEPT");
        r["server_version"] = 4;
        r["server_row"] = pulledCustomer(change["id"], m_shop.toStdString(), "Their name")["data"];
        r["server_row"]["version"] = 4;
        return r;
    });
    m_stub->on("GET /api/v1/sync/pull", [](const SeenRequest&, httplib::Response& res) { res.status = 503; });
    const SyncOutcome outcome = syncNow();
    EXPECT_EQ(outcome.conflicts, 1);
    EXPECT_NE(outcome.error, nullptr);
    EXPECT_EQ(text(QStringLiteral("SELECT full_name || ' ' || version || ' ' || is_synced FROM customers WHERE id = ?1"),
                   {customer.id}),
              QStringLiteral("Their name 4 1"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM sync_queue")), 0);
    EXPECT_EQ(text(QStringLiteral("SELECT json_extract(old_data, '$.full_name') FROM audit_logs WHERE entity_id = ?1 "
                                  "AND new_data LIKE '%server_version_kept%'"),
                   {customer.id}),
              QStringLiteral("Local name"));
}

// A push goes out with the base its row was taken at and an id of its own;
// a further edit keeps the base and takes a new id (the one it replaced, never
// sent, is forgotten), and an applied answer
// gives the row the service's version.
TEST_F(SyncEngine, pushesCarryTheBaseVersionAndAChangeIdOfTheirOwn) {
    const Customer customer = addCustomer(QStringLiteral("Ali"));
    answerPushesWith([](const nlohmann::json& change) {
        nlohmann::json r = result(change, "applied");
        r["server_version"] = 1;
        return r;
    });
    syncNow();
    tick();
    Customer renamed = customer;
    renamed.fullName = QStringLiteral("Ali aka");
    await(m_customers.update(renamed));
    tick();
    renamed.fullName = QStringLiteral("Ali aka 2");
    await(m_customers.update(renamed));
    answerPushesWith([](const nlohmann::json& change) {
        nlohmann::json r = result(change, "applied");
        r["server_version"] = 2;
        return r;
    });
    syncNow();
    const std::vector<nlohmann::json> sent = batches();
    ASSERT_EQ(sent.size(), 2u);
    const nlohmann::json& first = sent[0]["changes"][0];
    const nlohmann::json& second = sent[1]["changes"][0];
    EXPECT_EQ(first["base_version"], 0);
    EXPECT_EQ(second["base_version"], 1);
    EXPECT_EQ(second["version"], 3);
    ASSERT_TRUE(first["change_id"].is_string());
    ASSERT_TRUE(second["change_id"].is_string());
    EXPECT_NE(first["change_id"], second["change_id"]);
    // The first rename never went out: the service cannot hold it, so it is no earlier change.
    EXPECT_FALSE(second.contains("earlier_change_ids")) << second;
    EXPECT_EQ(text(QStringLiteral("SELECT version || ' ' || is_synced FROM customers WHERE id = ?1"), {customer.id}),
              QStringLiteral("2 1"));
}

// A pulled row that a queued change was made from waits beside the change;
// refused for good, the change gives way to it, and its author is told.
TEST_F(SyncEngine, aRowPulledPastAQueuedChangeIsWrittenWhenTheChangeIsRefusedForGood) {
    const Customer customer = addCustomer(QStringLiteral("Ali"));
    answerPushesWith([](const nlohmann::json& change) {
        nlohmann::json r = result(change, "applied");
        r["server_version"] = 1;
        return r;
    });
    syncNow();
    tick();
    Customer renamed = customer;
    renamed.fullName = QStringLiteral("Mine");
    await(m_customers.update(renamed));
    // The service's own copy at the change's base, with a value the device
    // does not hold (written by the service alone), comes with a pull before
    // the change is answered.
    answerPushesWith([](const nlohmann::json& change) { return result(change, "rejected"); });
    nlohmann::json pulled = pulledCustomer(customer.id.toStdString(), m_shop.toStdString(), "Ali");
    pulled["version"] = 1;
    pulled["data"]["version"] = 1;
    pulled["data"]["note"] = "from the service";
    answerPullsWith({{{"changes", nlohmann::json::array({pulled})}, {"next_cursor", "7"}}});
    syncNow();
    EXPECT_EQ(text(QStringLiteral("SELECT full_name FROM customers WHERE id = ?1"), {customer.id}),
              QStringLiteral("Mine"));
    answerPullsWith({});
    answerPushesWith([](const nlohmann::json& change) { return result(change, "rejected", "INVALID_DATA: full_name"); });
    syncNow();
    EXPECT_EQ(text(QStringLiteral("SELECT full_name || ' ' || note FROM customers WHERE id = ?1"), {customer.id}),
              QStringLiteral("Ali from the service"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM sync_queue")), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM audit_logs WHERE entity_id = ?1 AND "
                                    "new_data LIKE '%server_version_kept%'"),
                     {customer.id}),
              1);
}

// A refusal for the role whose row was written again while the push was out
// undoes nothing: the newer change goes out on its own, unnoted and uncounted.
TEST_F(SyncEngine, aRefusalThatUndoesNothingIsNeitherNotedNorCounted) {
    const Customer customer = addCustomer(QStringLiteral("Ali"));
    answerPushesWith([this, id = customer.id](const nlohmann::json& change) {
        await(m_db.transaction([this, id](Connection& c) {
            c.execute(QStringLiteral("UPDATE customers SET full_name = 'Later', version = version + 1 WHERE id = ?1"), {id});
            SyncQueueDao(m_db).enqueueRow(c, id, QStringLiteral("update"), QStringLiteral("customers"));
        }));
        answerPushesWith([](const nlohmann::json& later) { return result(later, "applied"); });
        return result(change, "rejected", "ROLE_FORBIDDEN: seller");
    });
    const SyncOutcome outcome = syncNow();
    EXPECT_EQ(outcome.forbidden, 0);
    EXPECT_EQ(outcome.rejected, 0);
    EXPECT_EQ(m_engine->status().undone, 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM audit_logs WHERE new_data LIKE '%role_forbidden%'")), 0);
    EXPECT_EQ(text(QStringLiteral("SELECT full_name FROM customers WHERE id = ?1"), {customer.id}), QStringLiteral("Later"));
}

// A push answer that arrives after the session ended is not recorded: its
// entries stay queued for the next session to send again.
TEST_F(SyncEngine, aPushAnswerArrivingAfterTheSessionEndedIsDropped) {
    const Customer customer = addCustomer(QStringLiteral("Ali"));
    answerPushesWith([this](const nlohmann::json& change) {
        QMetaObject::invokeMethod(m_engine.get(), [this] { m_engine->dispose(); }, Qt::BlockingQueuedConnection);
        return result(change, "conflict");
    });
    const SyncOutcome outcome = syncNow();
    EXPECT_NE(outcome.error, nullptr);
    EXPECT_EQ(outcome.conflicts, 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM sync_queue WHERE entity_id = ?1"), {customer.id}), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM audit_logs WHERE new_data LIKE '%server_version_kept%'")), 0);
}

TEST_F(SyncEngine, roleRefusalUndoesTheChangeWithAnAuditNote) {
    const Customer customer = addCustomer();
    const Debt debt = addDebt(customer.id, 100000, QDate(2024, 3, 10));
    answerPushesWith([](const nlohmann::json& change) { return result(change, "applied"); });
    syncNow();
    tick();
    // A seller's delete, as the customer screen would write it.
    await(m_db.transaction([this, id = customer.id](Connection& c) {
        c.execute(QStringLiteral("UPDATE customers SET deleted_at = 1710504000, is_synced = 0 WHERE id = ?1"), {id});
        SyncQueueDao(m_db).enqueueRow(c, id, QStringLiteral("delete"), QStringLiteral("customers"));
    }));
    tick();
    await(m_debts.cancel(debt.id));
    answerPushesWith([](const nlohmann::json& change) { return result(change, "rejected", "ROLE_FORBIDDEN: seller"); });
    const SyncOutcome outcome = syncNow();
    EXPECT_GE(outcome.rejected, 2);
    // Told apart from the other refusals, and kept in the status for the
    // sync screens after the run that undid them.
    EXPECT_EQ(outcome.forbidden, outcome.rejected);
    EXPECT_EQ(m_engine->status().undone, outcome.forbidden);
    EXPECT_EQ(m_engine->status().phase, SyncPhase::idle);
    EXPECT_EQ(syncNow().forbidden, 0);
    EXPECT_EQ(m_engine->status().undone, outcome.forbidden);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM customers WHERE id = ?1 AND deleted_at IS NULL"), {customer.id}), 1);
    EXPECT_EQ(text(QStringLiteral("SELECT status FROM debts WHERE id = ?1"), {debt.id}), QStringLiteral("open"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT remaining FROM debts WHERE id = ?1"), {debt.id}), 100000);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM audit_logs WHERE new_data = '{\"sync\":\"role_forbidden_undone\"}'")),
              2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM sync_queue")), 0);
}

TEST_F(SyncEngine, parkedEntriesNeverFillThePushWindow) {
    for (int i = 0; i < 400; ++i) addCustomer(QStringLiteral("P%1").arg(i));
    exec(QStringLiteral("UPDATE sync_queue SET attempts = 10, last_error = 'TOO_LONG'"));
    const Customer fresh = addCustomer(QStringLiteral("Fresh"));
    const SyncOutcome outcome = syncNow();
    EXPECT_EQ(outcome.applied, 1);
    ASSERT_EQ(batchSizes(), (std::vector<size_t>{1}));
    EXPECT_EQ(batches().front()["changes"][0]["id"], fresh.id.toStdString());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM sync_queue")), 400);
}

// A synced customer given a window's worth of debts offline and renamed after
// them: the rename is the newest entry, and every debt in the window waits
// for it. The push must send the customer with them, not stop at nothing.
TEST_F(SyncEngine, aParentQueuedAfterAWindowOfItsChildrenGoesWithThem) {
    const Customer customer = addCustomer(QStringLiteral("Old name"));
    syncNow();
    for (int i = 0; i < SyncService::kWindow; ++i) addDebt(customer.id, 1000 + i, QDate(2024, 3, 10));
    Customer renamed = customer;
    renamed.fullName = QStringLiteral("New name");
    tick();
    await(m_customers.update(renamed, false));
    pay(customer.id, 500, QDate(2024, 3, 11));
    { std::lock_guard lock(m_mutex); m_batches.clear(); }

    const SyncOutcome outcome = syncNow();
    EXPECT_EQ(outcome.error, nullptr);
    EXPECT_EQ(outcome.applied, SyncService::kWindow + 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM sync_queue")), 0);
    ASSERT_FALSE(batches().empty());
    EXPECT_EQ(batches().front()["changes"][0]["table"], "customers");
    EXPECT_EQ(batches().front()["changes"][0]["data"]["full_name"], "New name");
}

// A parent that cannot go (parked, or refused for a fault of its own) holds
// its children back without them taking the places of newer entries; a
// refused change stays out of every later window until its row is written
// again.
TEST_F(SyncEngine, entriesThatCannotGoNeverHoldBackTheOnesBehindThem) {
    struct Case {
        const char* name;
        qint64 attempts;
        const char* lastError;
    };
    const Case cases[] = {{"parkedParent", SyncService::kAttemptLimit, "rejected"},
                          {"parentRefusedForGood", 1, "INVALID_DATA: full_name: longer than 200 characters"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        exec(QStringLiteral("DELETE FROM sync_queue"));
        const Customer parent = addCustomer(QStringLiteral("Parent"));
        for (int i = 0; i < SyncService::kWindow; ++i) addDebt(parent.id, 1000 + i, QDate(2024, 3, 10));
        exec(QStringLiteral("UPDATE sync_queue SET attempts = %1, last_error = '%2' WHERE table_name = 'customers'")
                 .arg(k.attempts)
                 .arg(QLatin1String(k.lastError)));
        const Customer fresh = addCustomer(QStringLiteral("Fresh"));
        { std::lock_guard lock(m_mutex); m_batches.clear(); }

        const SyncOutcome outcome = syncNow();
        EXPECT_EQ(outcome.applied, 1);
        ASSERT_EQ(batchSizes(), (std::vector<size_t>{1}));
        EXPECT_EQ(batches().front()["changes"][0]["id"], fresh.id.toStdString());
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM sync_queue")), SyncService::kWindow + 1);
        // The parent and every child held behind it need the owner.
        EXPECT_EQ(m_engine->status().phase, SyncPhase::error);
        EXPECT_EQ(m_engine->status().failed, SyncService::kWindow + 1);
    }
}

TEST_F(SyncEngine, refusalsForGoodLeaveTheRunGoingAndLaterWindowsAlone) {
    std::vector<Customer> refused;
    for (int i = 0; i < 250; ++i) refused.push_back(addCustomer(QStringLiteral("Refused %1").arg(i)));
    for (int i = 0; i < 250; ++i) addCustomer(QStringLiteral("Good %1").arg(i));
    answerPushesWith([](const nlohmann::json& change) {
        const bool bad = change["data"]["full_name"].get<std::string>().starts_with("Refused");
        return bad ? result(change, "rejected", "INVALID_DATA: full_name: longer than 200 characters")
                   : result(change, "applied");
    });
    SyncOutcome outcome = syncNow();
    EXPECT_EQ(outcome.applied, 250);
    EXPECT_EQ(outcome.rejected, 250);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM sync_queue")), 250);
    EXPECT_EQ(scalar(QStringLiteral("SELECT MAX(attempts) FROM sync_queue")), 1);

    { std::lock_guard lock(m_mutex); m_batches.clear(); }
    outcome = syncNow();
    EXPECT_EQ(outcome.rejected, 0);
    EXPECT_TRUE(batches().empty());
    EXPECT_EQ(m_engine->status().failed, 250);

    // Written again, the row is offered again.
    Customer fixed = refused.front();
    fixed.fullName = QStringLiteral("Good at last");
    tick();
    await(m_customers.update(fixed, false));
    outcome = syncNow();
    EXPECT_EQ(outcome.applied, 1);
    ASSERT_EQ(batchSizes(), (std::vector<size_t>{1}));
    EXPECT_EQ(batches().front()["changes"][0]["id"], fixed.id.toStdString());
}

TEST_F(SyncEngine, aDebtsGoodsLinesAndInstalmentsNeverGoBeforeTheDebt) {
    const Customer customer = addCustomer();
    syncNow();
    for (int i = 0; i < 397; ++i) addCustomer(QStringLiteral("F%1").arg(i));
    const Debt debt = addDebt(customer.id, 300000, QDate(2024, 3, 10),
                              {InstallmentDraft{QDate(2024, 4, 10), 150000}, InstallmentDraft{QDate(2024, 5, 10), 150000}},
                              {DebtItemDraft{QStringLiteral("Flour"), 1000, 300000}});
    // The debt's entry is newer than its lines': it falls outside the first window.
    exec(QStringLiteral("UPDATE sync_queue SET created_at = created_at + 100000 WHERE table_name = 'debts'"));
    { std::lock_guard lock(m_mutex); m_batches.clear(); }
    syncNow();
    bool debtSeen = false;
    for (const auto& batch : batches()) {
        for (const auto& change : batch["changes"]) {
            if (change["table"] == "debts" && change["id"] == debt.id.toStdString()) debtSeen = true;
            if (change["table"] == "debt_items" || change["table"] == "debt_installments") {
                EXPECT_TRUE(debtSeen) << "a line of the debt was pushed before the debt";
            }
        }
    }
    EXPECT_TRUE(debtSeen);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM sync_queue")), 0);
}

TEST_F(SyncEngine, anotherShopsQueueAndRowsStayOutOfThisShop) {
    auto otherDao = std::make_shared<LedgerDao>(m_db, QStringLiteral("shop-2"), QStringLiteral("user-2"));
    LocalCustomerRepository otherShop(otherDao);
    tick();
    const Customer foreign = await(otherShop.create(QStringLiteral("Other"), std::nullopt, std::nullopt, std::nullopt, false));
    const Customer mine = addCustomer(QStringLiteral("Mine"));
    answerPullsWith({{{"changes", nlohmann::json::array({pulledCustomer("c1000000-0000-4000-8000-000000000009", "shop-9", "Intruder"),
                                   pulledCustomer("c1000000-0000-4000-8000-000000000010", "shop-1", "Pulled")})},
                      {"next_cursor", "k1"}}});
    const SyncOutcome outcome = syncNow();
    EXPECT_EQ(outcome.applied, 1);
    ASSERT_EQ(batchSizes(), (std::vector<size_t>{1}));
    EXPECT_EQ(batches().front()["changes"][0]["id"], mine.id.toStdString());
    // The other shop's change waits for its own shop.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM sync_queue WHERE entity_id = ?1"), {foreign.id}), 1);
    EXPECT_EQ(m_engine->status().pending, 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM customers WHERE full_name = 'Intruder'")), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM customers WHERE full_name = 'Pulled'")), 1);
    // The cursor belongs to shop-1: shop-2's engine starts from the beginning.
    SyncService other(std::make_shared<SyncApi>(m_api, QStringLiteral("1")),
                      std::shared_ptr<AppDatabase>(&m_db, [](AppDatabase*) {}), QStringLiteral("shop-2"),
                      QStringLiteral("user-2"));
    m_stub->clearSeen();
    pump(other.sync());
    for (const auto& r : m_stub->seen()) {
        if (r.path == "/api/v1/sync/pull") {
            EXPECT_EQ(r.query.count("since"), 0u);
        }
    }
}

TEST_F(SyncEngine, pagedPullSavesTheCursorPerPageAndAMalformedPageRollsBack) {
    answerPullsWith({
        {{"changes", nlohmann::json::array({pulledCustomer("c1000000-0000-4000-8000-000000000001", "shop-1", "One")})},
         {"next_cursor", "k1"},
         {"has_more", true}},
        {{"changes", nlohmann::json::array()}, {"next_cursor", "k2"}, {"has_more", true}},
        {{"changes", nlohmann::json::array({pulledCustomer("c1000000-0000-4000-8000-000000000003", "shop-1", "Three")})}, {"has_more", false}},
    });
    SyncOutcome outcome = syncNow();
    EXPECT_EQ(outcome.pulled, 2);
    std::vector<std::string> since;
    for (const auto& r : m_stub->seen()) {
        if (r.path != "/api/v1/sync/pull") continue;
        auto found = r.query.find("since");
        since.push_back(found == r.query.end() ? "-" : found->second);
        EXPECT_EQ(r.query.find("limit")->second, "500");
    }
    EXPECT_EQ(since, (std::vector<std::string>{"-", "k1", "k2"}));
    // A page without next_cursor keeps the cursor that fetched it.
    EXPECT_EQ(text(QStringLiteral("SELECT value FROM sync_meta WHERE key = 'sync_cursor'")), QStringLiteral("k2"));

    nlohmann::json broken = pulledCustomer("c1000000-0000-4000-8000-000000000004", "shop-1", "Four");
    broken["data"].erase("created_at");
    answerPullsWith({{{"changes", nlohmann::json::array({pulledCustomer("c1000000-0000-4000-8000-000000000005", "shop-1", "Five"), broken})},
                      {"next_cursor", "k3"}}});
    outcome = syncNow();
    EXPECT_NE(outcome.error, nullptr);
    EXPECT_EQ(m_engine->status().phase, SyncPhase::error);
    EXPECT_EQ(text(QStringLiteral("SELECT value FROM sync_meta WHERE key = 'sync_cursor'")), QStringLiteral("k2"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM customers WHERE full_name = 'Five'")), 0);
}

namespace {

// Qt's transport, counting the pull answers it has handed to the engine.
// Answers come uncompressed: the stub's compression of a large page takes
// seconds.
class PullAnswerCount : public HttpTransport {
public:
    explicit PullAnswerCount(std::shared_ptr<HttpTransport> inner) : m_inner(std::move(inner)) {}
    void send(const HttpCall& call, QObject* owner, Done done) override {
        const bool pull = call.url.path().endsWith(QLatin1String("/sync/pull"));
        HttpCall plain = call;
        plain.headers.append({QByteArrayLiteral("Accept-Encoding"), QByteArrayLiteral("identity")});
        m_inner->send(plain, owner, [this, pull, done = std::move(done)](HttpAnswer answer) {
            done(std::move(answer));
            if (pull) ++answered;
        });
    }
    int answered = 0;

private:
    std::shared_ptr<HttpTransport> m_inner;
};

// A job that holds the database worker until it is let go.
struct WorkerGate {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    bool open = false;
    void let() {
        if (!open) release.set_value();
        open = true;
    }
    ~WorkerGate() { let(); }
};

// Runs a job that holds the database worker until the gate is let go.
void holdWorker(AppDatabase& db, const WorkerGate& gate) {
    db.read([released = gate.released](Connection&) {
        released.wait();
        return 0;
    });
}

// Pages served in order, one per pull, the last one again past the end;
// the first answer waits until `firstMayGo`.
void servePagesHoldingTheFirst(ServiceStub& stub, std::vector<nlohmann::json> pages,
                               std::shared_future<void> firstMayGo) {
    auto served = std::make_shared<std::atomic<size_t>>(0);
    stub.on("GET /api/v1/sync/pull", [pages, served, firstMayGo](const SeenRequest&, httplib::Response& res) {
        const size_t at = served->fetch_add(1);
        if (at == 0) firstMayGo.wait();
        ServiceStub::data(res, pages[std::min(at, pages.size() - 1)]);
    });
}

int pullRequestsSeen(ServiceStub& stub) {
    int n = 0;
    for (const auto& r : stub.seen()) n += r.path == "/api/v1/sync/pull" ? 1 : 0;
    return n;
}

// Pages of one pulled customer each, "Page 0" onwards; the first may carry
// `firstRows` customers. Each page names its cursor, the last has no more.
std::vector<nlohmann::json> pagesOfCustomers(
    int count, const std::function<nlohmann::json(const std::string&, const std::string&)>& customer,
    int firstRows = 1) {
    std::vector<nlohmann::json> pages;
    for (int i = 0; i < count; ++i) {
        nlohmann::json changes = nlohmann::json::array();
        for (int row = 0; row < (i == 0 ? firstRows : 1); ++row) {
            char id[40];
            std::snprintf(id, sizeof id, "c2000000-0000-4000-8000-%06d%06d", i, row);
            changes.push_back(customer(id, "Page " + std::to_string(i) + (row ? "." + std::to_string(row) : "")));
        }
        pages.push_back({{"changes", changes}, {"next_cursor", "k" + std::to_string(i)}, {"has_more", i + 1 < count}});
    }
    return pages;
}

}  // namespace

// The database worker is held while the first page waits to be written, so
// the pages after it fill the queue of pages fetched ahead; then it is held
// again before the batch of those pages. The request for the page after
// them must go out while that batch waits to be written, not once it is.
TEST_F(SyncEngine, aBatchThatEmptiesAFullQueueAsksForTheNextPageBeforeItIsWritten) {
    auto counted = std::make_shared<PullAnswerCount>(qtHttpTransport());
    connectTo(m_stub->url(), counted);
    constexpr int kPages = 12;
    const std::vector<nlohmann::json> pages = pagesOfCustomers(
        kPages, [this](const std::string& id, const std::string& name) { return pulledCustomer(id, "shop-1", name); });
    // The first answer waits until the worker is held, so that its page is
    // written only once the worker is let go.
    std::promise<void> heldBeforeFirstAnswer;
    servePagesHoldingTheFirst(*m_stub, pages, heldBeforeFirstAnswer.get_future().share());
    const auto pullRequests = [this] { return pullRequestsSeen(*m_stub); };
    WorkerGate first;
    WorkerGate second;
    const auto hold = [this](WorkerGate& gate) { holdWorker(m_db, gate); };

    QFuture<SyncOutcome> run = m_engine->sync();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pullRequests() >= 1; }, 10000));
    hold(first);
    heldBeforeFirstAnswer.set_value();
    // The first page, then eight more fetched ahead: the queue is full and
    // no further request goes out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return counted->answered >= 9; }, 10000));
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(pullRequests(), 9);
    hold(second);
    first.let();
    EXPECT_TRUE(QTest::qWaitFor([&] { return pullRequests() >= 10; }, 10000));
    second.let();
    const SyncOutcome outcome = pump(run);
    EXPECT_EQ(outcome.error, nullptr);
    EXPECT_EQ(outcome.pulled, kPages);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM customers WHERE full_name LIKE 'Page %'")), kPages);
    EXPECT_EQ(text(QStringLiteral("SELECT value FROM sync_meta WHERE key = 'sync_cursor'")),
              QStringLiteral("k%1").arg(kPages - 1));
}

// Once a pull has written many rows, more fetched pages may wait and be
// written together: a commit rewrites a leaf of the id indexes for nearly
// every row, so fewer, larger commits write less as the file grows. Here a
// first page of 5 000 rows is written, and the worker is held while the
// batch after it waits: the queue behind that batch grows to ten pages,
// where a pull that has written little keeps eight.
TEST_F(SyncEngine, aPullThatHasWrittenManyRowsLetsMorePagesWaitForOneBatch) {
    auto counted = std::make_shared<PullAnswerCount>(qtHttpTransport());
    connectTo(m_stub->url(), counted);
    constexpr int kPages = 24;
    constexpr int kFirstRows = 5000;
    const std::vector<nlohmann::json> pages = pagesOfCustomers(
        kPages, [this](const std::string& id, const std::string& name) { return pulledCustomer(id, "shop-1", name); },
        kFirstRows);
    std::promise<void> heldBeforeFirstAnswer;
    servePagesHoldingTheFirst(*m_stub, pages, heldBeforeFirstAnswer.get_future().share());
    WorkerGate first;
    WorkerGate second;

    QFuture<SyncOutcome> run = m_engine->sync();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pullRequestsSeen(*m_stub) >= 1; }, 10000));
    holdWorker(m_db, first);
    heldBeforeFirstAnswer.set_value();
    // The large page waits to be written, eight more behind it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return counted->answered >= 9; }, 10000));
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(pullRequestsSeen(*m_stub), 9);
    // Written, it lets the eight go as one batch, held; ten more may wait.
    holdWorker(m_db, second);
    first.let();
    EXPECT_TRUE(QTest::qWaitFor([&] { return counted->answered >= 19; }, 10000));
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(pullRequestsSeen(*m_stub), 19);
    second.let();
    const SyncOutcome outcome = pump(run);
    EXPECT_EQ(outcome.error, nullptr);
    EXPECT_EQ(outcome.pulled, kFirstRows + kPages - 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM customers WHERE full_name LIKE 'Page %'")),
              kFirstRows + kPages - 1);
    EXPECT_EQ(text(QStringLiteral("SELECT value FROM sync_meta WHERE key = 'sync_cursor'")),
              QStringLiteral("k%1").arg(kPages - 1));
}

TEST_F(SyncEngine, twoConcurrentSyncsMakeOnePushAndOnePull) {
    addCustomer();
    QFuture<SyncOutcome> first = m_engine->sync();
    QFuture<SyncOutcome> second = m_engine->sync();
    const SyncOutcome a = pump(first);
    const SyncOutcome b = pump(second);
    EXPECT_EQ(a.applied, 1);
    EXPECT_EQ(b.applied, 1);
    EXPECT_EQ(m_stub->count("/api/v1/sync/push"), 1);
    EXPECT_EQ(m_stub->count("/api/v1/sync/pull"), 1);
}

TEST_F(SyncEngine, stoppedServiceGivesOfflineAndTheNextSyncCatchesUp) {
    const int port = m_stub->port();
    addCustomer();
    m_stub->stop();
    SyncOutcome outcome = syncNow();
    ASSERT_NE(outcome.error, nullptr);
    EXPECT_EQ(outcome.applied, 0);
    EXPECT_EQ(m_engine->status().phase, SyncPhase::offline);
    EXPECT_EQ(m_engine->status().message, QStringLiteral("network"));
    EXPECT_FALSE(m_engine->status().lastSyncAt.has_value());
    EXPECT_EQ(m_engine->status().pending, 1);

    m_stub = std::make_unique<ServiceStub>(port);
    ASSERT_EQ(m_stub->port(), port);
    answerPushesWith([](const nlohmann::json& change) { return result(change, "applied"); });
    answerPullsWith({});
    outcome = syncNow();
    EXPECT_EQ(outcome.error, nullptr);
    EXPECT_EQ(outcome.applied, 1);
    EXPECT_EQ(m_engine->status().phase, SyncPhase::idle);
    EXPECT_EQ(m_engine->status().pending, 0);
}

// A broken service answered, so the device is online: the run ends as a sync
// error with its reason, never as "offline".
TEST_F(SyncEngine, aBrokenServiceIsASyncErrorNotOffline) {
    addCustomer();
    m_stub->on("POST /api/v1/sync/push",
               [](const SeenRequest&, httplib::Response& res) { ServiceStub::error(res, 503, "DOWN"); });
    const SyncOutcome outcome = syncNow();
    ASSERT_NE(outcome.error, nullptr);
    EXPECT_EQ(m_engine->status().phase, SyncPhase::error);
    EXPECT_EQ(m_engine->status().message, QStringLiteral("server"));
    EXPECT_EQ(m_engine->status().pending, 1);
}

TEST(SyncWire, malformedAnswersFailAsTypeErrors) {
    struct Case {
        const char* name;
        nlohmann::json body;
        bool push;
    };
    const Case cases[] = {
        {"dataNotObject", {{"data", 3}}, true},
        {"resultsNotArray", {{"data", {{"results", "x"}}}}, true},
        {"statusNotText", {{"data", {{"results", {{{"table", "t"}, {"id", "i"}, {"status", 1}}}}}}}, true},
        {"serverVersionText", {{"data", {{"results", {{{"table", "t"}, {"id", "i"}, {"status", "applied"}, {"server_version", "2"}}}}}}}, true},
        {"changeDataNotObject", {{"data", {{"changes", {{{"table", "t"}, {"op", "insert"}, {"id", "i"}, {"data", 1}}}}}}}, false},
        {"hasMoreNotBoolean", {{"data", {{"changes", nlohmann::json::array()}, {"has_more", "yes"}}}}, false},
        {"opMissing", {{"data", {{"changes", {{{"table", "t"}, {"id", "i"}}}}}}}, false},
    };
    for (const Case& c : cases) {
        if (c.push) EXPECT_THROW(SyncApi::parsePush(c.body), SyncAnswerError) << c.name;
        else EXPECT_THROW(SyncApi::parsePull(c.body), SyncAnswerError) << c.name;
    }
    EXPECT_TRUE(SyncApi::parsePush({{"data", nlohmann::json::object()}}).isEmpty());
    const PullPage page = SyncApi::parsePull({{"data", {{"changes", nullptr}}}});
    EXPECT_TRUE(page.changes.isEmpty());
    EXPECT_FALSE(page.hasMore);
    EXPECT_FALSE(page.nextCursor.has_value());
}

TEST_F(SyncEngine, aPulledAllocationTakesThePlaceOfThisDevicesOwn) {
    const Customer customer = addCustomer();
    const Debt debt = addDebt(customer.id, 100000, QDate(2024, 3, 10));
    const PaymentResult paid = pay(customer.id, 40000, QDate(2024, 3, 12));
    nlohmann::json allocation = {{"table", "payment_allocations"},
                                 {"op", "insert"},
                                 {"id", "a1000000-0000-4000-8000-000000000001"},
                                 {"data",
                                  {{"id", "a1000000-0000-4000-8000-000000000001"},
                                   {"shop_id", "shop-1"},
                                   {"payment_id", paid.payment.id.toStdString()},
                                   {"debt_id", debt.id.toStdString()},
                                   {"amount", 40000},
                                   {"created_at", "2024-03-12T08:00:00.000Z"},
                                   {"updated_at", "2024-03-12T08:00:00.000Z"},
                                   {"deleted_at", nullptr},
                                   {"version", 1}}}};
    answerPullsWith({{{"changes", nlohmann::json::array({allocation})}, {"next_cursor", "k1"}}});
    EXPECT_EQ(syncNow().error, nullptr);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM payment_allocations WHERE deleted_at IS NULL")), 1);
    EXPECT_EQ(text(QStringLiteral("SELECT id FROM payment_allocations WHERE deleted_at IS NULL")),
              QStringLiteral("a1000000-0000-4000-8000-000000000001"));
}

namespace {

// Holds the stub's answer to the first push until the test lets it go.
struct HeldPush {
    std::mutex mutex;
    std::condition_variable released;
    bool open = false;
    std::atomic<int> arrived{0};

    void waitForRelease() {
        ++arrived;
        std::unique_lock lock(mutex);
        released.wait_for(lock, std::chrono::seconds(20), [&] { return open; });
    }
    void release() {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        released.notify_all();
    }
    // Applies every change of every push, each push once released.
    static void answerPushesOf(ServiceStub& stub, std::shared_ptr<HeldPush> held) {
        stub.on("POST /api/v1/sync/push", [held](const SeenRequest& r, httplib::Response& res) {
            held->waitForRelease();
            nlohmann::json results = nlohmann::json::array();
            for (const auto& change : r.body["changes"]) {
                results.push_back({{"table", change["table"]}, {"id", change["id"]}, {"status", "applied"}});
            }
            ServiceStub::data(res, {{"results", results}});
        });
    }
};

}  // namespace

// The session ends while a push is out: that answer is dropped, as a pull's
// would be (its changes stay queued, and their ids tell the service a retry),
// nothing more goes out, and never under the tokens of whoever signs in next.
TEST_F(SyncEngine, aRunStopsBeforeItsNextRequestOnceItsSessionEnds) {
    enum class End { signOut, anotherShopSignsIn, engineDisposed };
    struct Case {
        const char* name;
        End end;
    };
    const Case cases[] = {{"signOut", End::signOut},
                          {"anotherShopSignsIn", End::anotherShopSignsIn},
                          {"engineDisposed", End::engineDisposed}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        exec(QStringLiteral("DELETE FROM sync_queue"));
        await(m_tokens->save(QStringLiteral("acc"), QStringLiteral("ref")));
        connectTo(m_stub->url());
        for (int i = 0; i < 450; ++i) addCustomer(QStringLiteral("S%1").arg(i));
        auto held = std::make_shared<HeldPush>();
        HeldPush::answerPushesOf(*m_stub, held);
        m_stub->clearSeen();

        QFuture<SyncOutcome> running = m_engine->sync();
        ASSERT_TRUE(QTest::qWaitFor([&] { return held->arrived.load() == 1; }, 10000));
        if (k.end == End::engineDisposed) {
            m_engine->dispose();
        } else {
            await(m_tokens->clear());
            if (k.end == End::anotherShopSignsIn) {
                await(m_tokens->save(QStringLiteral("other-shop"), QStringLiteral("other-refresh")));
            }
        }
        held->release();
        const SyncOutcome outcome = pump(running);
        EXPECT_NE(outcome.error, nullptr);
        EXPECT_EQ(m_stub->count("/api/v1/sync/push"), 1);
        EXPECT_EQ(m_stub->count("/api/v1/sync/pull"), 0);
        for (const SeenRequest& r : m_stub->seen()) EXPECT_EQ(r.authorization.find("other-shop"), std::string::npos);
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM sync_queue")), 450);
        // A disposed engine starts nothing more.
        if (k.end == End::engineDisposed) {
            EXPECT_NE(pump(m_engine->sync()).error, nullptr);
            EXPECT_EQ(m_stub->count("/api/v1/sync/push"), 1);
        }
    }
}

// An account deleted while a pull is out: the wipe is queued when the
// answer arrives, and a page applied after it would fill the emptied file
// with the deleted shop's rows. The answer is dropped and the file stays empty.
TEST_F(SyncEngine, aPullAnswerArrivingAfterTheWipeWasQueuedWritesNothing) {
    auto held = std::make_shared<HeldPush>();
    const nlohmann::json page = {{"changes", nlohmann::json::array({pulledCustomer(
                                                "c1000000-0000-4000-8000-000000000011", "shop-1", "Deleted shop's")})},
                                 {"next_cursor", "k1"}};
    m_stub->on("GET /api/v1/sync/pull", [held, page](const SeenRequest&, httplib::Response& res) {
        held->waitForRelease();
        ServiceStub::data(res, page);
    });
    QFuture<SyncOutcome> running = m_engine->sync();
    ASSERT_TRUE(QTest::qWaitFor([&] { return held->arrived.load() == 1; }, 10000));
    // What account deletion does once the service has answered.
    QFuture<void> cleared = m_tokens->clear();
    QFuture<void> wiped = m_db.wipeAll();
    held->release();
    const SyncOutcome outcome = pump(running);
    ASSERT_TRUE(QTest::qWaitFor([&] { return cleared.isFinished() && wiped.isFinished(); }, 10000));
    EXPECT_NE(outcome.error, nullptr);
    EXPECT_EQ(outcome.pulled, 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM customers")), 0);
}

// A full reload or a retry counts as running from the moment it is asked
// for, and one asked for during a run is a run of its own after it: a hold
// for a restore that waits for running() waits for all of it, and nothing
// the reset starts comes after.
TEST_F(SyncEngine, aResetRunIsRunningFromItsRequestAndFollowsARunInFlight) {
    answerPullsWith({{{"changes", nlohmann::json::array()}, {"next_cursor", "k1"}}});
    pump(m_engine->sync());

    m_stub->clearSeen();
    QFuture<SyncOutcome> reload = m_engine->fullReload();
    std::optional<QFuture<SyncOutcome>> running = m_engine->running();
    ASSERT_TRUE(running.has_value());
    pump(*running);
    EXPECT_TRUE(reload.isFinished());
    ASSERT_EQ(m_stub->count("/api/v1/sync/pull"), 1);
    EXPECT_EQ(m_stub->seen().front().query.count("since"), 0u);

    addCustomer(QStringLiteral("Waiting"));
    auto held = std::make_shared<HeldPush>();
    HeldPush::answerPushesOf(*m_stub, held);
    m_stub->clearSeen();
    QFuture<SyncOutcome> first = m_engine->sync();
    ASSERT_TRUE(QTest::qWaitFor([&] { return held->arrived.load() == 1; }, 10000));
    QFuture<SyncOutcome> retry = m_engine->retryFailures();
    running = m_engine->running();
    ASSERT_TRUE(running.has_value());
    held->release();
    pump(*running);
    EXPECT_TRUE(first.isFinished());
    EXPECT_TRUE(retry.isFinished());
    // Two runs: the one in flight, then the retry's own.
    EXPECT_EQ(m_stub->count("/api/v1/sync/pull"), 2);
    EXPECT_FALSE(m_engine->running().has_value());
}

// An engine destroyed while its run waits on the database (a device's
// in-memory state dropped at once): the job still runs and ends on the
// worker, nothing of the run comes back to the engine, the callers' futures
// end, and no request goes out.
TEST_F(SyncEngine, anEngineDestroyedWithADatabaseJobInFlightRunsNothingMore) {
    addCustomer(QStringLiteral("Queued"));
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    QFuture<int> blocker = m_db.read([opened](Connection&) {
        opened.wait();
        return 0;
    });
    m_stub->clearSeen();
    QFuture<SyncOutcome> running = m_engine->sync();
    m_engine.reset();
    gate.set_value();
    await(blocker);
    await(m_db.read([](Connection&) { return 0; }));  // the run's first job has ended too
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(running.isFinished());
    EXPECT_TRUE(running.isCanceled());
    EXPECT_TRUE(m_stub->seen().empty());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM sync_queue")), 1);
}
