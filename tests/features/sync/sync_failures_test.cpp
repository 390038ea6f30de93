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
#include "core/http/http_transport.h"
#include "shared/widgets/app_snackbar.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/sync_texts.h"
#include "shared/widget_test_support.h"

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QListView>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace borvik {
namespace {

// An outbox row as it stands after the service answered: id 1 gives the entity id "e1", and a
// reason without a value stands for a row with no error text. Ids should differ within a page, so
// that the entity ids differ too.
SyncQueueRow refusedEntry(qint64 id, const char* table, const char* data, std::optional<QString> reason,
                          qint64 attempts = 1) {
    SyncQueueRow row;
    row.id = id;
    row.tableName_ = QString::fromLatin1(table);
    row.op = QStringLiteral("insert");
    row.entityId = QStringLiteral("e%1").arg(id);
    // The data is pasted in as text and not checked, so passing "oops" makes the whole payload
    // unreadable as JSON, not just its data.
    row.payload = QStringLiteral(R"({"op":"insert","version":1,"updated_at":"2026-12-01T09:00:00.000Z","data":%1})")
                      .arg(QString::fromUtf8(data));
    row.attempts = attempts;
    row.lastError = std::move(reason);
    return row;
}

// Each reason the service gives, in the owner's words: never the raw code.
TEST(SyncRefusalText, namesTheRecordTheFaultAndTheRemedy) {
    // The expected sentences below are English, and refusalText answers in the language active
    // when it is called.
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
    // Amounts in the payload are in hundredths of what is shown: 150000000 reads "1 500 000", 2500
    // reads "25" and 500 reads "5". The word before the first colon of a reason picks the
    // sentences. An unknown word and no reason at all share the same wording, and a payload that
    // can't be read still gives the kind of record, without a name.
    const Case cases[] = {
        {"a name too long", "customers", R"({"full_name":"Ali Valiyev"})",
         QStringLiteral("INVALID_DATA: full_name: longer than 200"), "Customer · Ali Valiyev",
         "The server did not accept its field \"Full name\" (too long, out of range or missing).",
         "Open it, correct that value and save it again."},
        {"an amount above the bound", "payments", R"({"amount":150000000})",
         QStringLiteral("INVALID_DATA: amount: out of range"), "Payment · 1 500 000",
         "The server did not accept its field \"Amount\" (too long, out of range or missing).",
         "Open it, correct that value and save it again."},
        {"a parent the service lacks", "debts", R"({"amount":500})", QStringLiteral("MISSING_PARENT: customer_id: x"),
         "Debt · 5", "The server does not have the record it belongs to (its customer or debt).",
         "Fix the failed customer or debt above it first; this one is sent after it."},
        {"held behind its refused customer", "payments", R"({"amount":2500})", SyncQueueDao::kWaitsForParent,
         "Payment · 25", "It waits for the record it belongs to, which the server refused.",
         "Fix that record first (it is in this list); this one is then sent by itself."},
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
        // Adds the case's description to a failure message, since all cases fail on the same
        // lines.
        SCOPED_TRACE(c.what);
        const RefusalText text = refusalText(refusedEntry(1, c.table, c.data, c.reason));
        EXPECT_EQ(text.record, QString::fromUtf8(c.record));
        EXPECT_EQ(text.problem, QString::fromUtf8(c.problem));
        EXPECT_EQ(text.action, QString::fromUtf8(c.action));
    }
    // The other two languages say it in their own words.
    const SyncQueueRow parentless =
        refusedEntry(1, "payments", R"({"amount":100})", QStringLiteral("MISSING_PARENT: customer_id: x"));
    // The same row is put into words twice with the language switched in between, so any
    // difference comes from the language alone.
    AppL10n::setActive(L10nKind::ru);
    const RefusalText ru = refusalText(parentless);
    AppL10n::setActive(L10nKind::uz);
    const RefusalText uz = refusalText(parentless);
    AppL10n::setActive(L10nKind::en);
    // The beginning alone is compared, because the amount follows it.
    EXPECT_TRUE(ru.record.startsWith(QStringLiteral("Платёж"))) << ru.record.toStdString();
    EXPECT_TRUE(uz.record.startsWith(QStringLiteral("To'lov"))) << uz.record.toStdString();
    for (const RefusalText& text : {ru, uz}) {
        EXPECT_FALSE(text.problem.contains(QStringLiteral("MISSING_PARENT")));
        // English is active again here, so this compares each translation with the English
        // sentence; a text left untranslated would be equal to it.
        EXPECT_NE(text.problem, refusalText(parentless).problem);
    }
}

// A refused value is named by the label its form shows, in the language
// active, whichever way round the service puts field and fault; a field no
// form shows is not named at all.
TEST(SyncRefusalText, namesTheRefusedFieldAsItsFormDoes) {
    struct Case {
        L10nKind language;
        const char* table;
        const char* data;
        const char* reason;
        const char* field;  // null: no field named
    };
    // The payload carries a kind or a direction in some rows because refusalText is given nothing
    // but the queue entry: whatever a label depends on must be read from there. The field may
    // stand before the fault, as in "amount: out of range", or after it, as in "out of range:
    // amount". In the last row the payload is unreadable, yet the field is still named, since it
    // comes from the reason.
    const Case cases[] = {
        {L10nKind::en, "customers", R"({"full_name":"A"})", "INVALID_DATA: full_name: longer than 200", "Full name"},
        {L10nKind::ru, "customers", R"({"full_name":"A"})", "INVALID_DATA: phone: longer than 20", "Телефон"},
        {L10nKind::uz, "customers", R"({"full_name":"A"})", "INVALID_DATA: address: longer than 500", "Manzil"},
        {L10nKind::uz, "debts", R"({"kind":"qarz","amount":1})", "INVALID_DATA: amount: out of range",
         "Berilgan summa"},
        {L10nKind::en, "debts", R"({"kind":"qemdo","amount":1})", "INVALID_DATA: amount: out of range", "Amount"},
        {L10nKind::ru, "debts", R"({})", "INVALID_DATA: missing day: debt_date", "Дата"},
        {L10nKind::en, "debt_items", R"({"name":"Un"})", "INVALID_DATA: qty: out of range", "Quantity"},
        {L10nKind::en, "payments", R"({"amount":1})", "INVALID_DATA: out of range: amount", "Amount"},
        {L10nKind::ru, "payments", R"({})", "INVALID_DATA: method: longer than 20", "Способ оплаты"},
        {L10nKind::en, "cash_entries", R"({"direction":"in"})", "INVALID_DATA: note: too long", "From what?"},
        {L10nKind::en, "cash_entries", R"({"direction":"out"})", "INVALID_DATA: counterparty: longer than 200",
         "To whom"},
        {L10nKind::uz, "cash_orders", R"({})", "INVALID_DATA: title: longer than 200", "Zakaz nomi"},
        {L10nKind::en, "borrowings", R"({})", "INVALID_DATA: lender_name: longer than 200", "Borrowed from"},
        {L10nKind::ru, "personal_items", R"({"kind":"book"})", "INVALID_DATA: title: longer than 200",
         "Название книги"},
        {L10nKind::en, "personal_items", R"({"kind":"plan"})", "INVALID_DATA: amount: out of range",
         "Price (optional)"},
        {L10nKind::en, "payments", R"({})", "INVALID_DATA: customer_id: not an id", nullptr},
        {L10nKind::ru, "customers", R"({})", "INVALID_DATA: not a row the app can store", nullptr},
        {L10nKind::en, "customers", "oops", "INVALID_DATA: full_name: longer than 200", "Full name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " / " + c.reason);
        // Set before the call and before the expected text is built, as both follow the active
        // language.
        AppL10n::setActive(c.language);
        const QString problem =
            refusalText(refusedEntry(1, c.table, c.data, QString::fromLatin1(c.reason))).problem;
        // The sentence around the field comes from the app's own texts, so the table has to spell
        // out nothing but the label.
        const QString expected = c.field ? texts::sync::refusedValue().arg(QString::fromUtf8(c.field))
                                         : texts::sync::refusedSomeValue();
        EXPECT_EQ(problem, expected);
        // Column names such as full_name and codes such as INVALID_DATA contain an underscore and
        // the labels do not, so this one check catches either leaking through.
        EXPECT_FALSE(problem.contains(QLatin1Char('_'))) << problem.toStdString();
    }
    AppL10n::setActive(L10nKind::en);
}

// The total counts all failures, while rows holds those on the page; where the total is larger,
// the panel says how many are left out.
FailurePage pageOf(std::vector<SyncQueueRow> rows, qint64 total) { return FailurePage{std::move(rows), total}; }

class SyncFailuresPanelTest : public ::testing::Test {
protected:
    void SetUp() override { AppL10n::setActive(L10nKind::en); }
    // Every call of the panel's loader adds an entry here, so its size is the number of loads
    // begun, and the test decides when each one finishes. It is declared before the panel, whose
    // loader writes to it, and so outlives it.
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
    // Watches the model's signals for the rest of the test and logs a warning when they do not fit
    // its rows. It wants a non-const model, hence the cast.
    QAbstractItemModelTester tester(const_cast<SyncFailuresModel*>(&panel.model()),
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    // A rebuild of the list shows as a model reset, so counting resets tells whether a page was
    // taken as new.
    QSignalSpy resets(&panel.model(), &QAbstractItemModel::modelReset);
    const std::vector<SyncQueueRow> two = {
        refusedEntry(1, "customers", R"({"full_name":"Ali"})", QStringLiteral("INVALID_DATA: phone: too long"), 3),
        refusedEntry(2, "payments", R"({"amount":100})", QStringLiteral("MISSING_PARENT: customer_id: x"))};
    // Nothing has been loaded yet, and a panel without failures takes no room.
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
    // The number of attempts is the one difference from the page shown, and it is enough to make
    // it a new page.
    tried[1].attempts = 2;
    panel.showPage(pageOf(tried, 2));
    EXPECT_EQ(resets.count(), 2) << "another attempt counted";

    // Beyond the page the list says how many it leaves out.
    panel.showPage(pageOf(tried, 152));
    // 152 failures in all, less the 2 rows on the page.
    EXPECT_EQ(panel.moreText(), QStringLiteral("150 more entries not shown"));
    // isHidden() asks about the label's own state, where isVisible() would also depend on the
    // widgets around it being shown.
    EXPECT_FALSE(panel.findChild<QLabel*>(QStringLiteral("moreFailures"))->isHidden());

    panel.showPage(pageOf({}, 0));
    EXPECT_TRUE(panel.isHidden());
    EXPECT_EQ(panel.model().rowCount(), 0);
}

// Reloads asked for while a page is on its way load once more after it,
// never side by side.
TEST_F(SyncFailuresPanelTest, reloadsOneAtATime) {
    // The first call starts a load at once; the other two find it running and are merged into a
    // single load to follow.
    panel.reload();
    panel.reload();
    panel.reload();
    ASSERT_EQ(loads.size(), 1u);
    loads[0].promise->addResult(pageOf({refusedEntry(1, "debts", "{}", QStringLiteral("rejected"))}, 1));
    // Finishing the first load is what lets the second begin.
    loads[0].promise->finish();
    ASSERT_TRUE(testing::waitUntil([&] { return loads.size() == 2; }));
    // The first page is shown even though another load is already due; it is not thrown away as
    // outdated.
    EXPECT_EQ(panel.model().rowCount(), 1);
    loads[1].promise->addResult(pageOf({}, 0));
    loads[1].promise->finish();
    ASSERT_TRUE(testing::waitUntil([&] { return panel.model().rowCount() == 0; }));
    // Three requests cost two loads, and the second one leaves nothing outstanding.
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
    // Plants a customer together with its outbox entry, already refused once. Everything is
    // written in one transaction, so the panel cannot catch the entry in the moment before it has
    // its error. Give every call its own fill character, as the record's id is made from it.
    const auto refuse = [&](char fill, const char* shop, const char* name) {
        const QString id = testing::id36(fill);
        testing::await(db->transaction([=](Connection& c) {
            c.execute(QStringLiteral("INSERT INTO customers (id, shop_id, created_at, updated_at, full_name) "
                                     "VALUES (?1, ?2, 0, 0, ?3)"),
                      {id, QString::fromLatin1(shop), QString::fromLatin1(name)});
            SyncQueueDao(*db).enqueueRow(c, id, QStringLiteral("insert"), QStringLiteral("customers"));
            // Queueing the row gives it no refusal, so the attempt and the reason are written in
            // by hand, as a refused push would leave them.
            c.execute(QStringLiteral("UPDATE sync_queue SET attempts = 1, last_error = "
                                     "'INVALID_DATA: phone: longer than 20' WHERE entity_id = ?1"),
                      {id});
        }));
        return id;
    };
    const QString first = refuse('1', "s1", "Ali");
    // Must stay out of the list: the engine below works for shop s1, and the wait for exactly one
    // row would fail if this one were counted.
    refuse('2', "s2", "Other shop's");
    // The opener is replaced by one that notes the record's id, so a click can be checked without
    // opening any screen.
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
    // Declared after the container and the list of opened ids, so the section is gone before
    // either of them.
    SyncSettingsSection section(container);
    section.resize(480, 700);
    section.show();
    SyncFailuresPanel* panel = section.failures();
    ASSERT_TRUE(testing::waitUntil([&] { return panel->model().rowCount() == 1; }));
    EXPECT_EQ(panel->model().index(0).data().toString(), QStringLiteral("Customer · Ali"));

    const QString second = refuse('3', "s1", "Vali");
    ASSERT_TRUE(testing::waitUntil([&] { return panel->model().rowCount() == 2; })) << "reloaded on the count change";

    // A debt of the refused customer has no error of its own but waits
    // behind it: listed too, after the refusals, saying so.
    const QString waiting = testing::id36('4');
    // The debt points at the first refused customer and gets no error text of its own, so its
    // parent's refusal is the one thing that can bring it into the list.
    testing::await(db->transaction([=](Connection& c) {
        c.execute(QStringLiteral("INSERT INTO debts (id, shop_id, created_at, updated_at, customer_id, amount, "
                                 "remaining, debt_date) VALUES (?1, 's1', 0, 0, ?2, 500, 500, '2026-12-01')"),
                  {waiting, first});
        SyncQueueDao(*db).enqueueRow(c, waiting, QStringLiteral("insert"), QStringLiteral("debts"));
    }));
    ASSERT_TRUE(testing::waitUntil([&] { return panel->model().rowCount() == 3; }));
    // The two refusals take rows 0 and 1, so the waiting debt has to be the last row.
    EXPECT_EQ(panel->model().row(2).entry.entityId, waiting);
    EXPECT_EQ(panel->model().row(2).text.problem, texts::sync::waitsForParent());

    QListView* view = panel->view();
    const QModelIndex row = panel->model().index(0);
    // The viewport receives a list view's mouse events, and visualRect() is given in the
    // viewport's coordinates, so the click lands on the middle of the first row.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(row).center());
    ASSERT_EQ(opened.size(), 1u);
    // The order of the two refusals is left open; what matters is that the record opened is the
    // one in the row clicked.
    EXPECT_TRUE(opened[0] == first || opened[0] == second);
    EXPECT_EQ(opened[0], panel->model().row(0).entry.entityId);
}

// The service answers every pushed change with a refusal for the user's role
// and has nothing to pull.
class RoleRefusingService : public HttpTransport {
public:
    // Counts push requests, not the changes inside them, so a second attempt would show even if it
    // carried the same change.
    int pushes = 0;
    void send(const HttpCall& call, QObject* owner, Done done) override {
        // The answer to everything but a push: an empty list of changes, which ends a pull with
        // nothing to apply.
        nlohmann::json data = {{"changes", nlohmann::json::array()}};
        if (call.url.path().endsWith(QLatin1String("/sync/push"))) {
            ++pushes;
            nlohmann::json results = nlohmann::json::array();
            const nlohmann::json pushed = nlohmann::json::parse(call.body->toStdString());
            // Each result repeats the table and id of its change, so that the engine can tell
            // which of its entries was refused.
            for (const auto& change : pushed["changes"]) {
                results.push_back({{"table", change["table"]},
                                   {"id", change["id"]},
                                   {"status", "rejected"},
                                   {"reason", "ROLE_FORBIDDEN: sellers may not delete"}});
            }
            data = {{"results", results}};
        }
        HttpAnswer answer;
        // The request itself succeeds; the refusal sits in the results, change by change. An error
        // status would instead look like a push that failed as a whole.
        answer.status = 200;
        answer.body = QByteArray::fromStdString(nlohmann::json{{"data", data}}.dump());
        // Answers on a later turn of the event loop, and not at all if owner has been destroyed by
        // then.
        QTimer::singleShot(0, owner, [done, answer] { done(answer); });
    }
};

// A seller's delete that the service refuses for the role comes back, and the
// Settings block says why: at once after "Sync now", and in the block for as
// long as the session lasts, since the timers' runs say nothing.
TEST(SyncSettingsRoleRefusal, saysTheUndoneChangeBelongsToTheOwner) {
    AppL10n::setActive(L10nKind::en);
    auto db = std::make_shared<AppDatabase>(openDatabaseAt(QStringLiteral(":memory:")));
    InMemorySecureStorage storage;
    auto tokens = std::make_shared<TokenStore>(&storage);
    // The sync has to get as far as the service in this test, so a signed-in user's tokens are
    // stored before the engine is built.
    testing::await(tokens->save(QStringLiteral("acc"), QStringLiteral("ref")));
    auto service = std::make_shared<RoleRefusingService>();
    auto api = std::make_shared<ApiClient>([] {}, tokens, QUrl(QStringLiteral("http://127.0.0.1:1")),
                                           ApiClient::Timeouts{}, service);
    const QString id = testing::id36('1');
    // The state a seller's delete leaves on the device: the customer is marked as deleted locally
    // and the delete waits in the outbox.
    testing::await(db->transaction([&](Connection& c) {
        c.execute(QStringLiteral("INSERT INTO customers (id, shop_id, created_at, updated_at, full_name, deleted_at) "
                                 "VALUES (?1, 's1', 0, 0, 'Ali', 1710504000)"),
                  {id});
        SyncQueueDao(*db).enqueueRow(c, id, QStringLiteral("delete"), QStringLiteral("customers"));
    }));
    ProviderContainer container({overrideWith(syncServiceProvider, [&](Ref&) {
        auto ref = std::make_shared<SyncServiceRef>();
        ref->service = std::make_shared<SyncService>(std::make_shared<SyncApi>(api, "t"), db, QStringLiteral("s1"),
                                                     QStringLiteral("u1"));
        return ref;
    })});
    // Declared after the container, so the window, and the section it owns as its child, are
    // destroyed while the container still exists.
    QWidget window;
    window.resize(480, 700);
    auto* section = new SyncSettingsSection(container, &window);
    section->resize(480, 700);
    window.show();
    // Nothing is said before a sync has met a refusal.
    EXPECT_TRUE(section->undoneText().isEmpty());

    section->syncNow();
    ASSERT_TRUE(testing::waitUntil([&] { return AppSnackbar::visibleOn(section) != nullptr; }));
    const QString told = QStringLiteral("1 change was refused by the server and undone: only the shop owner can do this.");
    EXPECT_EQ(AppSnackbar::visibleOn(section)->tone(), AppSnackbar::Tone::error);
    EXPECT_EQ(AppSnackbar::visibleOn(section)->text(), told);
    EXPECT_EQ(section->undoneText(), told);
    // The refused delete was dropped after one push and not sent again in the same run.
    EXPECT_EQ(service->pushes, 1);
    // The undo is checked in the database as well as in the text: the customer's deletion mark is
    // empty again, so the count of such rows is 1.
    EXPECT_EQ(testing::await(db->read([&](Connection& c) {
                  return c.scalar(QStringLiteral("SELECT COUNT(*) FROM customers WHERE id = ?1 AND deleted_at IS NULL"),
                                  {id})
                      ->toInteger();
              })),
              1);
    // The sentence is put together when it is asked for, so it follows a change of language
    // without another sync.
    AppL10n::setActive(L10nKind::ru);
    EXPECT_EQ(section->undoneText(),
              QStringLiteral("Сервер отклонил 1 изменение, оно отменено: это может сделать только владелец магазина."));
    AppL10n::setActive(L10nKind::en);
}

// The sign-out warning counts the signed-in shop's unsent changes only:
// another shop's rows queued on this device wait for their own shop, and the
// owner's personal plan, left unsent on a computer the owner shares with a
// seller, is no change of the seller's session; nor is another user's change.
TEST(UnsentChanges, countsWhatTheSessionSends) {
    auto db = std::make_shared<AppDatabase>(openDatabaseAt(QStringLiteral(":memory:")));
    testing::await(db->transaction([](Connection& c) {
        int n = 0;
        for (const char* shop : {"shop-a", "shop-a", "shop-b"}) {
            // The counter runs through the characters '1', '2' and '3': the first two customers
            // belong to shop-a and the third to shop-b. The same characters are used further down
            // to queue these rows.
            const QString id = testing::id36(char('1' + n++));
            c.execute(QStringLiteral("INSERT INTO customers (id, shop_id, created_at, updated_at, full_name) "
                                     "VALUES (?1, ?2, 0, 0, 'C')"),
                      {id, QString::fromLatin1(shop)});
        }
        c.execute(QStringLiteral("INSERT INTO personal_items (id, shop_id, created_at, updated_at, kind, title) "
                                 "VALUES (?1, 'shop-a', 0, 0, 'plan', 'P')"),
                  {testing::id36('4')});
    }));
    const SyncQueueDao outbox(*db);
    for (char fill : {'1', '2', '3'}) {
        testing::await(outbox.enqueueRow(testing::id36(fill), QStringLiteral("insert"), QStringLiteral("customers")));
    }
    // Queued like the customers, but a personal item counts for the owner's role and not for a
    // seller's.
    testing::await(outbox.enqueueRow(testing::id36('4'), QStringLiteral("insert"), QStringLiteral("personal_items")));
    // Another user of this computer: that user's change waits for that user.
    testing::await(db->transaction([outbox](Connection& c) {
        c.execute(QStringLiteral("INSERT INTO customers (id, shop_id, created_at, updated_at, full_name) "
                                 "VALUES (?1, 'shop-a', 0, 0, 'C')"),
                  {testing::id36('5')});
        // Comes before the entry is queued, in the same transaction, so that the change is stored
        // as u2's. The four entries queued earlier were given no author here.
        outbox.setAuthor(c, QStringLiteral("u2"), UserRole::seller);
        outbox.enqueueRow(c, testing::id36('5'), QStringLiteral("insert"), QStringLiteral("customers"));
    }));
    struct Case {
        const char* who;
        std::optional<QString> shop;
        UserRole role;
        qint64 unsent;
    };
    // Shop A has four entries: two customers, the personal plan and the customer queued by u2. The
    // owner u1 sends the first three, so 3; a seller u1 does not send the plan either, so 2. Shop
    // B has its one customer. Without a session nothing would be sent, so the count is 0 although
    // the outbox holds five entries.
    const Case cases[] = {
        {"shop A's owner", QStringLiteral("shop-a"), UserRole::owner, 3},
        {"shop A's seller", QStringLiteral("shop-a"), UserRole::seller, 2},
        {"shop B's owner", QStringLiteral("shop-b"), UserRole::owner, 1},
        {"nobody signed in", std::nullopt, UserRole::owner, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        std::optional<Session> session;
        if (c.shop) {
            session.emplace();
            session->shop.id = *c.shop;
            // The user is u1 in every signed-in case, so the numbers differ by shop and role
            // alone.
            session->user.id = QStringLiteral("u1");
            session->user.role = c.role;
        }
        // The session is fixed when a container is made, so each case gets its own, while the
        // database is shared: counting leaves the outbox as it was.
        ProviderContainer container({overrideWithValue(databaseProvider, db),
                                     overrideWithValue(currentSessionProvider,
                                                       std::make_shared<std::optional<Session>>(session))});
        EXPECT_EQ(testing::await(countUnsentChanges(container)), c.unsent);
    }
}

}  // namespace
}  // namespace borvik
