/*
 * Drives the staff page and its two sheets against a scripted service, checking both what is drawn
 * and the exact requests sent. The fixture's container pairs an API client over the fake transport
 * with an auth controller already signed in as an owner. A test sets the rows the fake will serve,
 * calls open() and waits for the list. That first load is entry 0 of the fake's record, so a
 * change made afterwards is looked for at entry 1 and the reload behind it at entry 2. Answers
 * arrive through the event loop, which is why results are waited for.
 */
#include "core/http/http_transport.h"
#include "data/local/token_store.h"
#include "data/remote/api_client.h"
#include "features/auth/session_providers.h"
#include "features/staff/presentation/staff_screen.h"
#include "features/staff/presentation/staff_sheets.h"
#include "features/staff/staff_providers.h"
#include "l10n/texts/errors_texts.h"
#include "l10n/texts/staff_texts.h"
#include "platform/in_memory_secure_storage.h"
#include "shared/widget_test_support.h"
#include "shared/widgets/app_snackbar.h"
#include "shared/widgets/app_text_field.h"
#include "shared/widgets/confirm_dialog.h"
#include "shared/widgets/empty_state.h"
#include "shared/widgets/frame_tile.h"
#include "shared/widgets/overlay_route.h"
#include "shared/widgets/screen_widgets.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace borvik {
namespace {

// The service as the staff page meets it: answers by method and path, and
// remembers what was sent.
class StaffServiceFake : public HttpTransport {
public:
    // One request as it was sent. The path comes without host or query, and the body is JSON null
    // when the call carried none.
    struct Seen {
        QByteArray method;
        QString path;
        nlohmann::json body;
    };
    std::vector<Seen> seen;
    // Read when a request arrives, so a test that edits it after a load changes what the next load
    // brings, not what the page already shows.
    nlohmann::json users = nlohmann::json::array();
    // Applies to every answer: from 400 up, the list load is refused along with the changes, and
    // errorCode goes into the error body.
    int status = 200;
    std::string errorCode;

    // Records at once and answers later. When seen has grown, the request has left, but its answer
    // may not have been handled yet.
    void send(const HttpCall& call, QObject* owner, Done done) override {
        // An empty text is not valid JSON and parsing it would throw, so an empty body is recorded
        // like a missing one.
        seen.push_back({call.method, call.url.path(),
                        call.body && !call.body->isEmpty() ? nlohmann::json::parse(call.body->toStdString())
                                                           : nlohmann::json()});
        HttpAnswer answer;
        answer.status = status;
        if (status >= 400) {
            answer.body = QByteArray::fromStdString(nlohmann::json{{"error", {{"code", errorCode}}}}.dump());
        } else if (call.method == "GET") {
            answer.body = QByteArray::fromStdString(nlohmann::json{{"data", users}}.dump());
        } else {
            // Any change is answered with the last row, whatever id the path names. That row has
            // to exist by then, so the tests that add a seller push the new row before they save.
            nlohmann::json user = users.back();
            // The new flag is echoed in the copy alone; users keeps its old value, and a reload
            // after the change still lists that.
            if (seen.back().body.contains("is_active")) user["is_active"] = seen.back().body["is_active"];
            answer.body = QByteArray::fromStdString(nlohmann::json{{"data", user}}.dump());
        }
        // The zero delay puts the answer on a later turn of the event loop, as a network would.
        // With owner as the timer's context, the answer is dropped if owner is destroyed first.
        QTimer::singleShot(0, owner, [done, answer] { done(answer); });
    }
};

// Shop, phone and creation time are the same for every row, so a test tells people apart by id and
// name.
nlohmann::json userJson(const char* id, const char* name, const char* role, bool active) {
    return {{"id", id},       {"shop_id", "s1"}, {"phone", "+998901112233"}, {"full_name", name},
            {"email", nullptr}, {"role", role},  {"is_active", active},      {"created_at", "2026-01-05T08:00:00Z"}};
}

// Members are destroyed in reverse order, so the container goes before storage, whose address the
// token store keeps.
class StaffPage : public testing::OverlayPageTest {
protected:
    std::shared_ptr<StaffServiceFake> service = std::make_shared<StaffServiceFake>();
    InMemorySecureStorage storage;
    std::unique_ptr<ProviderContainer> container;
    StaffScreen* screen = nullptr;

    // Set service->users and service->status before calling this, since opening the page sets the
    // first load going. The container is built here and not in the constructor to leave room for
    // that.
    void open() {
        storage.values.insert(QStringLiteral("access_token"), QStringLiteral("acc"));
        Session session;
        session.shop.id = QStringLiteral("s1");
        session.user.id = QStringLiteral("u1");
        session.user.role = UserRole::owner;
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            overrideWith(apiClientProvider,
                         [this](Ref&) {
                             // Calls go to service, which connects to nothing and looks at the
                             // path alone, so host and port play no part in the results.
                             return std::make_shared<ApiClient>([] {}, std::make_shared<TokenStore>(&storage),
                                                                QUrl(QStringLiteral("http://127.0.0.1:1")),
                                                                ApiClient::Timeouts{}, service);
                         }),
            overrideWith(authControllerProvider, [session](Ref&) {
                auto controller = std::make_shared<AsyncController<std::optional<Session>>>();
                // The value is set before the controller is handed out, so the first reader finds
                // the owner signed in without waiting.
                controller->setValue(session);
                return controller;
            })});
        screen = new StaffScreen(*container, m_page);
        screen->resize(900, 700);
        screen->show();
    }
    // The first list is in, with or without sellers. A failed load shows neither state, and a wait
    // on this would then run out.
    bool loaded() { return screen->area()->showsContent() || screen->area()->showsEmpty(); }
};

TEST_F(StaffPage, theOwnerAloneSeesTheSoloPanelThenTheRowsOnceASellerExists) {
    // One row whose id is the signed-in user's own: the page treats a shop with nobody but its
    // owner as empty.
    service->users = nlohmann::json::array({userJson("u1", "Dilnoza", "owner", true)});
    open();
    ASSERT_TRUE(testing::waitUntil([&] { return loaded(); }));
    EXPECT_TRUE(screen->area()->showsEmpty());
    auto* solo = screen->findChild<EmptyState*>();
    ASSERT_NE(solo, nullptr);
    EXPECT_TRUE(solo->isVisible());

    service->users.push_back(userJson("u2", "Sardor", "seller", false));
    // The page knows nothing of the new row until the provider loads again.
    container->invalidate(staffListProvider);
    // loaded() is already true from the first list, so the wait is for the new row itself.
    ASSERT_TRUE(testing::waitUntil([&] { return screen->row(QStringLiteral("u2")) != nullptr; }));
    FrameTile* me = screen->row(QStringLiteral("u1"));
    ASSERT_NE(me, nullptr);
    // The suffix comes from the row's id matching the session's user, u1.
    EXPECT_EQ(me->title(), QStringLiteral("Dilnoza (You)"));
    EXPECT_EQ(me->findChild<QToolButton*>(QStringLiteral("staffMenu")), nullptr) << "no menu on the owner";
    FrameTile* seller = screen->row(QStringLiteral("u2"));
    EXPECT_EQ(seller->subtitle(), QStringLiteral("+998 90 111 22 33 · Seller · Inactive"));
    EXPECT_NE(seller->findChild<QToolButton*>(QStringLiteral("staffMenu")), nullptr);
}

TEST_F(StaffPage, deactivatingAsksFirstAndActivatingDoesNot) {
    service->users = nlohmann::json::array({userJson("u1", "Dilnoza", "owner", true), userJson("u2", "Sardor", "seller", true)});
    open();
    ASSERT_TRUE(testing::waitUntil([&] { return screen->row(QStringLiteral("u2")) != nullptr; }));
    AuthUser seller;
    seller.id = QStringLiteral("u2");
    seller.fullName = QStringLiteral("Sardor");
    // The action is passed by its name, so no menu has to be opened on the row.
    screen->choose(seller, QStringLiteral("deactivate"));
    ConfirmDialog* question = nullptr;
    ASSERT_TRUE(testing::waitUntil([&] {
        // The cast gives null for a route that holds something else, so question stays null until
        // the dialog is up.
        for (OverlayRoute* route : OverlayRoute::openOn(&m_window)) question = qobject_cast<ConfirmDialog*>(route->content());
        return question != nullptr;
    }));
    question->cancelButton()->click();
    // Gives a request sent by mistake the time to show up before the count is checked; the 1
    // expected is the list load.
    testing::settle();
    EXPECT_EQ(service->seen.size(), 1u) << "cancelled: no request";

    screen->choose(seller, QStringLiteral("activate"));
    ASSERT_TRUE(testing::waitUntil([&] { return service->seen.size() >= 3; }));  // the change, then the reload
    // Entry 0 is the list load and the cancelled question added nothing, so the change is entry 1.
    EXPECT_EQ(service->seen[1].method, QByteArray("PATCH"));
    EXPECT_EQ(service->seen[1].path, QStringLiteral("/api/v1/users/u2"));
    // The whole body is compared: a change that also sent the name or the role would fail here.
    EXPECT_EQ(service->seen[1].body, (nlohmann::json{{"is_active", true}}));
    EXPECT_EQ(service->seen[2].method, QByteArray("GET"));
}

TEST_F(StaffPage, aNewSellerIsSentInTheStoredFormAndABadPasswordSendsNothing) {
    service->users = nlohmann::json::array({userJson("u1", "Dilnoza", "owner", true)});
    open();
    ASSERT_TRUE(testing::waitUntil([&] { return loaded(); }));
    auto* sheet = new StaffFormSheet(*container);
    OverlayRoute::open(m_page, sheet, OverlayRoute::Kind::sheet);
    // The three inputs are treated differently: the name loses its outer spaces, the nine digits
    // gain +998, and the password is sent exactly as typed, because a trimmed one would not be
    // what the seller was told.
    sheet->nameField()->setText(QStringLiteral("  Sardor Aliyev "));
    sheet->phoneField()->setText(QStringLiteral("901234567"));
    sheet->passwordField()->setText(QStringLiteral("12345"));
    sheet->save();
    testing::settle();
    EXPECT_EQ(service->seen.size(), 1u) << "5 characters: refused before sending";
    sheet->passwordField()->setText(QStringLiteral(" pass12 "));
    service->users.push_back(userJson("u2", "Sardor Aliyev", "seller", true));
    sheet->save();
    ASSERT_TRUE(testing::waitUntil([&] { return service->seen.size() >= 2; }));
    EXPECT_EQ(service->seen[1].body,
              (nlohmann::json{{"full_name", "Sardor Aliyev"}, {"phone", "+998901234567"}, {"password", " pass12 "}}));
}

// Keys typed the moment the form opens go into its first field, not to the
// sheet around it; Enter walks the fields and saves from the last one.
TEST_F(StaffPage, theFormTakesKeysAtOnceAndEnterOnTheLastFieldSaves) {
    service->users = nlohmann::json::array({userJson("u1", "Dilnoza", "owner", true)});
    open();
    ASSERT_TRUE(testing::waitUntil([&] { return loaded(); }));
    // QApplication::focusWidget() gives null while no window of the application is active.
    QApplication::setActiveWindow(&m_window);
    auto* sheet = new StaffFormSheet(*container);
    OverlayRoute::open(m_page, sheet, OverlayRoute::Kind::sheet);
    // No turn of the event loop in between: what a quick typist sends.
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    QTest::keyClicks(focused, QStringLiteral("Sardor Aliyev"));
    EXPECT_EQ(sheet->nameField()->text(), QStringLiteral("Sardor Aliyev"));
    // The focus is asked for again before every key, because Enter moves it; a pointer kept from
    // the name field would go on typing there.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("901234567"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("pass12"));
    // Makes sure two Enters led to the last field, so that the third one tests saving and not
    // another step.
    ASSERT_EQ(QApplication::focusWidget(), sheet->passwordField()->lineEdit());
    service->users.push_back(userJson("u2", "Sardor Aliyev", "seller", true));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(testing::waitUntil([&] { return service->seen.size() >= 2; })) << "Enter on the password saved nothing";
    EXPECT_EQ(service->seen[1].body,
              (nlohmann::json{{"full_name", "Sardor Aliyev"}, {"phone", "+998901234567"}, {"password", "pass12"}}));
}

// The seller's password sheet takes keys at once as well, and Enter in its
// one field saves.
TEST_F(StaffPage, thePasswordSheetTakesKeysAtOnceAndEnterSaves) {
    service->users = nlohmann::json::array({userJson("u1", "Dilnoza", "owner", true),
                                            userJson("u2", "Sardor", "seller", true)});
    open();
    ASSERT_TRUE(testing::waitUntil([&] { return loaded(); }));
    QApplication::setActiveWindow(&m_window);
    AuthUser seller;
    seller.id = QStringLiteral("u2");
    seller.fullName = QStringLiteral("Sardor");
    auto* sheet = new StaffPasswordSheet(*container, seller);
    OverlayRoute::open(m_page, sheet, OverlayRoute::Kind::sheet);
    // Checked with no turn of the event loop since the sheet opened, so focus given later by a
    // timer would fail.
    ASSERT_EQ(QApplication::focusWidget(), sheet->passwordField()->lineEdit());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("fresh12"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(testing::waitUntil([&] { return service->seen.size() >= 2; })) << "Enter on the password saved nothing";
    EXPECT_EQ(service->seen[1].method, QByteArray("PATCH"));
    EXPECT_EQ(service->seen[1].path, QStringLiteral("/api/v1/users/u2"));
    EXPECT_EQ(service->seen[1].body, (nlohmann::json{{"password", "fresh12"}}));
}

TEST_F(StaffPage, aSellerRefusedByTheServiceIsToldWhy) {
    // Set before open(), so the list load is refused too; waiting for loaded() would not end here.
    service->status = 403;
    service->errorCode = "OWNER_ONLY";
    open();
    // The list's load fails and is retried; the refusal's text is what a
    // change refused the same way shows.
    AuthUser seller;
    seller.id = QStringLiteral("u2");
    screen->choose(seller, QStringLiteral("activate"));
    ASSERT_TRUE(testing::waitUntil([&] { return AppSnackbar::visibleOn(m_page) != nullptr; }));
    EXPECT_EQ(AppSnackbar::visibleOn(m_page)->text(), texts::errors::ownerOnly.in(L10nKind::en));
}


// Owner A opens Staff and signs out; owner B of another shop signs in in the
// same run: B's page shows B's people, never A's, not even while it loads.
TEST_F(StaffPage, theNextOwnerInTheSameRunNeverSeesTheLastShopsStaff) {
    service->users = nlohmann::json::array({userJson("u1", "Dilnoza", "owner", true),
                                            userJson("u2", "Sardor", "seller", true)});
    open();
    ASSERT_TRUE(testing::waitUntil([&] { return screen->row(QStringLiteral("u2")) != nullptr; }));
    // The page goes but the container stays, so a list still held by the provider would carry over
    // into the next session.
    delete screen;
    screen = nullptr;

    auto auth = container->read(authControllerProvider);
    auth->setValue(std::nullopt);
    // Swapped before B signs in, so a load started by the sign-in already gets B's people.
    service->users = nlohmann::json::array({userJson("b1", "Bekzod", "owner", true),
                                            userJson("b2", "Malika", "seller", true)});
    Session other;
    other.shop.id = QStringLiteral("s2");
    other.user.id = QStringLiteral("b1");
    other.user.role = UserRole::owner;
    auth->setValue(other);

    // Read before the event loop turns, so no new answer can have come in: this is what B's page
    // would draw first. With nothing loaded the list is empty and the loop passes.
    const auto& first = container->read(staffListProvider)->state();
    const QList<AuthUser> shown = first.value().value_or(QList<AuthUser>());
    for (const AuthUser& member : shown) EXPECT_NE(member.fullName, QStringLiteral("Sardor"));
    screen = new StaffScreen(*container, m_page);
    screen->show();
    ASSERT_TRUE(testing::waitUntil([&] { return screen->row(QStringLiteral("b2")) != nullptr; }));
    EXPECT_EQ(screen->row(QStringLiteral("u2")), nullptr);
    EXPECT_EQ(screen->row(QStringLiteral("b2"))->title(), QStringLiteral("Malika"));
}

}  // namespace
}  // namespace borvik
