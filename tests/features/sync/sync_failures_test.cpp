// The refused changes as the owner sees them: which record, what is wrong,
// what to do; the bounded list that shows them; and the count of unsent
// changes a sign-out warns about.

#include "core/state/provider.h"
#include "data/local/db_test_support.h"
#include "data/sync/sync_queue_dao.h"
#include "features/auth/session_providers.h"
#include "features/auth/unsent_changes.h"
#include "features/root/root_providers.h"
#include "features/sync/presentation/sync_failures_view.h"
#include "features/sync/presentation/sync_widgets.h"
#include "features/sync/sync_providers.h"
#include "features/sync/sync_refusals.h"
#include "data/local/token_store.h"
#include "data/remote/api_client.h"
#include "data/remote/sync_api.h"
#include "network/qt_http_transport.h"
#include "platform/in_memory_secure_storage.h"
#include "l10n/app_l10n.h"
#include "shared/widget_test_support.h"

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QListView>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace borvik {
namespace {

SyncQueueRow refusedEntry(qint64 id, const char* table, const char* data, std::optional<QString> reason,
                          qint64 attempts = 1) {
    SyncQueueRow row;
    row.id = id;
    row.tableName_ = QString::fromLatin1(table);
    row.op = QStringLiteral("insert");
    row.entityId = QStringLiteral("e%1").arg(id);
    row.payload = QStringLiteral(R"({"op":"insert","version":1,"updated_at":"2026-12-01T09:00:00.000Z","data":%1})")
                      .arg(QString::fromUtf8(data));
    row.attempts = attempts;
    row.lastError = std::move(reason);
    return row;
}

// Each reason the service gives, in the owner's words: never the raw code.
TEST(SyncRefusalText, namesTheRecordTheFaultAndTheRemedy) {
    AppL10n::setActive(L10nKind::en);
    struct Case {
        const char* what;
        const char* table;
        const char* data;
        std::optional<QString> reason;
        const char* record;
        const char* problem;
        const char* action;
    };
    const Case cases[] = {
        {"a name too long", "customers", R"({"full_name":"Ali Valiyev"})",
         QStringLiteral("INVALID_DATA: full_name: longer than 200"), "Customer · Ali Valiyev",
         "The server did not accept its value \"full_name\" (too long, out of range or missing).",
         "Open it, correct that value and save it again."},
        {"an amount above the bound", "payments", R"({"amount":150000000})",
         QStringLiteral("INVALID_DATA: amount: out of range"), "Payment · 1 500 000",
         "The server did not accept its value \"amount\" (too long, out of range or missing).",
         "Open it, correct that value and save it again."},
        {"a parent the service lacks", "debts", R"({"amount":500})", QStringLiteral("MISSING_PARENT: customer_id: x"),
         "Debt · 5", "The server does not have the record it belongs to (its customer or debt).",
         "Fix the failed customer or debt above it first; this one is sent after it."},
        {"another shop's id", "cash_entries", R"({})", QStringLiteral("ID_TAKEN: belongs to another shop"),
         "Cash entry", "Its identifier belongs to a record of another shop.", "Delete it and enter it again."},
        {"a change this app cannot make", "debt_items", R"({"name":"Sugar"})",
         QStringLiteral("INVALID_CHANGE: op"), "Goods line of a debt · Sugar",
         "The server does not accept this kind of change from this version of the app.",
         "Update the app, then tap Retry."},
        {"no reason", "personal_items", R"({"title":"Rent"})", QStringLiteral("rejected"), "Personal entry · Rent",
         "The server refused it without saying why.", "Tap Retry; if it is refused again, tell your administrator."},
        {"a payload that is not JSON", "customers", "oops", std::nullopt, "Customer",
         "The server refused it without saying why.", "Tap Retry; if it is refused again, tell your administrator."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RefusalText text = refusalText(refusedEntry(1, c.table, c.data, c.reason));
        EXPECT_EQ(text.record, QString::fromUtf8(c.record));
        EXPECT_EQ(text.problem, QString::fromUtf8(c.problem));
        EXPECT_EQ(text.action, QString::fromUtf8(c.action));
    }
    // The other two languages say it in their own words.
    const SyncQueueRow parentless =
        refusedEntry(1, "payments", R"({"amount":100})", QStringLiteral("MISSING_PARENT: customer_id: x"));
    AppL10n::setActive(L10nKind::ru);
    const RefusalText ru = refusalText(parentless);
    AppL10n::setActive(L10nKind::uz);
    const RefusalText uz = refusalText(parentless);
    AppL10n::setActive(L10nKind::en);
    EXPECT_TRUE(ru.record.startsWith(QStringLiteral("Платёж"))) << ru.record.toStdString();
    EXPECT_TRUE(uz.record.startsWith(QStringLiteral("To'lov"))) << uz.record.toStdString();
    for (const RefusalText& text : {ru, uz}) {
        EXPECT_FALSE(text.problem.contains(QStringLiteral("MISSING_PARENT")));
        EXPECT_NE(text.problem, refusalText(parentless).problem);
    }
}

FailurePage pageOf(std::vector<SyncQueueRow> rows, qint64 total) { return FailurePage{std::move(rows), total}; }

class SyncFailuresPanelTest : public ::testing::Test {
protected:
    void SetUp() override { AppL10n::setActive(L10nKind::en); }
    std::vector<testing::ManualFuture<FailurePage>> loads;
    SyncFailuresPanel panel{[this] {
                                loads.emplace_back();
                                return loads.back().future();
                            },
                            [] {}};
};

// A page equal to the one shown changes nothing in the view: a count change
// that leaves the failures alone costs no rebuild.
TEST_F(SyncFailuresPanelTest, showsAPageOnceAndOnlyWhatChanged) {
    QAbstractItemModelTester tester(const_cast<SyncFailuresModel*>(&panel.model()),
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    QSignalSpy resets(&panel.model(), &QAbstractItemModel::modelReset);
    const std::vector<SyncQueueRow> two = {
        refusedEntry(1, "customers", R"({"full_name":"Ali"})", QStringLiteral("INVALID_DATA: phone: too long"), 3),
        refusedEntry(2, "payments", R"({"amount":100})", QStringLiteral("MISSING_PARENT: customer_id: x"))};
    EXPECT_TRUE(panel.isHidden());
    panel.showPage(pageOf(two, 2));
    EXPECT_FALSE(panel.isHidden());
    ASSERT_EQ(panel.model().rowCount(), 2);
    EXPECT_EQ(panel.model().index(0).data().toString(), QStringLiteral("Customer · Ali"));
    EXPECT_TRUE(panel.moreText().isEmpty());
    EXPECT_EQ(resets.count(), 1);

    panel.showPage(pageOf(two, 2));
    EXPECT_EQ(resets.count(), 1) << "the same page again";

    std::vector<SyncQueueRow> tried = two;
    tried[1].attempts = 2;
    panel.showPage(pageOf(tried, 2));
    EXPECT_EQ(resets.count(), 2) << "another attempt counted";

    // Beyond the page the list says how many it leaves out.
    panel.showPage(pageOf(tried, 152));
    EXPECT_EQ(panel.moreText(), QStringLiteral("150 more entries not shown"));
    EXPECT_FALSE(panel.findChild<QLabel*>(QStringLiteral("moreFailures"))->isHidden());

    panel.showPage(pageOf({}, 0));
    EXPECT_TRUE(panel.isHidden());
    EXPECT_EQ(panel.model().rowCount(), 0);
}

// Reloads asked for while a page is on its way load once more after it,
// never side by side.
TEST_F(SyncFailuresPanelTest, reloadsOneAtATime) {
    panel.reload();
    panel.reload();
    panel.reload();
    ASSERT_EQ(loads.size(), 1u);
    loads[0].promise->addResult(pageOf({refusedEntry(1, "debts", "{}", QStringLiteral("rejected"))}, 1));
    loads[0].promise->finish();
    ASSERT_TRUE(testing::waitUntil([&] { return loads.size() == 2; }));
    EXPECT_EQ(panel.model().rowCount(), 1);
    loads[1].promise->addResult(pageOf({}, 0));
    loads[1].promise->finish();
    ASSERT_TRUE(testing::waitUntil([&] { return panel.model().rowCount() == 0; }));
    EXPECT_EQ(loads.size(), 2u);
}

// The Settings block lists the shop's refused changes from the engine,
// reloads them as the outbox changes, and a click on one opens its record.
TEST(SyncSettingsFailures, listsTheShopsRefusalsAndOpensTheOneClicked) {
    AppL10n::setActive(L10nKind::en);
    auto db = std::make_shared<AppDatabase>(openDatabaseAt(QStringLiteral(":memory:")));
    InMemorySecureStorage storage;
    auto tokens = std::make_shared<TokenStore>(&storage);
    auto api = std::make_shared<ApiClient>([] {}, tokens, QUrl(QStringLiteral("http://127.0.0.1:1")),
                                           ApiClient::Timeouts{}, qtHttpTransport());
    const auto refuse = [&](char fill, const char* shop, const char* name) {
        const QString id = testing::id36(fill);
        testing::await(db->transaction([=](Connection& c) {
            c.execute(QStringLiteral("INSERT INTO customers (id, shop_id, created_at, updated_at, full_name) "
                                     "VALUES (?1, ?2, 0, 0, ?3)"),
                      {id, QString::fromLatin1(shop), QString::fromLatin1(name)});
            SyncQueueDao(*db).enqueueRow(c, id, QStringLiteral("insert"), QStringLiteral("customers"));
            c.execute(QStringLiteral("UPDATE sync_queue SET attempts = 1, last_error = "
                                     "'INVALID_DATA: phone: longer than 20' WHERE entity_id = ?1"),
                      {id});
        }));
        return id;
    };
    const QString first = refuse('1', "s1", "Ali");
    refuse('2', "s2", "Other shop's");
    std::vector<QString> opened;
    ProviderContainer container({
        overrideWith(syncServiceProvider,
                     [&](Ref&) {
                         auto ref = std::make_shared<SyncServiceRef>();
                         ref->service = std::make_shared<SyncService>(std::make_shared<SyncApi>(api, "t"), db,
                                                                      QStringLiteral("s1"), QStringLiteral("u1"));
                         return ref;
                     }),
        overrideWithValue(syncRecordOpenerProvider,
                          std::make_shared<SyncRecordOpener>(SyncRecordOpener{
                              [&](QWidget*, ProviderContainer&, const SyncQueueRow& entry) { opened.push_back(entry.entityId); }})),
    });
    SyncSettingsSection section(container);
    section.resize(480, 700);
    section.show();
    SyncFailuresPanel* panel = section.failures();
    ASSERT_TRUE(testing::waitUntil([&] { return panel->model().rowCount() == 1; }));
    EXPECT_EQ(panel->model().index(0).data().toString(), QStringLiteral("Customer · Ali"));

    const QString second = refuse('3', "s1", "Vali");
    ASSERT_TRUE(testing::waitUntil([&] { return panel->model().rowCount() == 2; })) << "reloaded on the count change";

    QListView* view = panel->view();
    const QModelIndex row = panel->model().index(0);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(row).center());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0] == first || opened[0] == second);
    EXPECT_EQ(opened[0], panel->model().row(0).entry.entityId);
}

// The sign-out warning counts the signed-in shop's unsent changes only:
// another shop's rows queued on this device wait for their own shop.
TEST(UnsentChanges, countsTheSessionsShopOnly) {
    auto db = std::make_shared<AppDatabase>(openDatabaseAt(QStringLiteral(":memory:")));
    testing::await(db->transaction([](Connection& c) {
        int n = 0;
        for (const char* shop : {"shop-a", "shop-a", "shop-b"}) {
            const QString id = testing::id36(char('1' + n++));
            c.execute(QStringLiteral("INSERT INTO customers (id, shop_id, created_at, updated_at, full_name) "
                                     "VALUES (?1, ?2, 0, 0, 'C')"),
                      {id, QString::fromLatin1(shop)});
        }
    }));
    const SyncQueueDao outbox(*db);
    for (char fill : {'1', '2', '3'}) {
        testing::await(outbox.enqueueRow(testing::id36(fill), QStringLiteral("insert"), QStringLiteral("customers")));
    }
    const auto countFor = [&](std::optional<QString> shop) {
        std::optional<Session> session;
        if (shop) {
            session.emplace();
            session->shop.id = *shop;
            session->user.id = QStringLiteral("u1");
        }
        ProviderContainer container({overrideWithValue(databaseProvider, db),
                                     overrideWithValue(currentSessionProvider,
                                                       std::make_shared<std::optional<Session>>(session))});
        return testing::await(countUnsentChanges(container));
    };
    EXPECT_EQ(countFor(QStringLiteral("shop-a")), 2);
    EXPECT_EQ(countFor(QStringLiteral("shop-b")), 1);
    EXPECT_EQ(countFor(std::nullopt), 0);
}

}  // namespace
}  // namespace borvik
