/*
 * Drives the sign-in, registration and e-mail code screens by typing and submitting, and reads
 * what reached a fake repository and what the user is told. In most tests a screen calls an
 * AuthController built over that fake, so a request is seen in the recorded calls and a refusal
 * comes back as a message. The last two tests build their own containers: one ends a live session
 * and reads the notice, the other uses a real in-memory database to see which rows are removed.
 * Answers arrive through futures, so events must be drained or awaited before results are read.
 */
#include "core/errors/app_exception.h"
#include "features/auth/session_providers.h"
#include "core/state/state_test_support.h"
#include "core/utils/async_step.h"
#include "data/local/app_database.h"
#include "data/local/db_test_support.h"
#include "data/local/ledger_dao.h"
#include "data/local/settings_store.h"
#include "data/repositories/local_customer_repository.h"
#include "features/root/root_providers.h"
#include "features/auth/presentation/email_auth_sheet.h"
#include "features/auth/presentation/login_screen.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/auth_texts.h"
#include "shared/widgets/app_button.h"
#include "shared/widgets/app_snackbar.h"
#include "shared/widgets/app_text_field.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace borvik {
namespace {

using testing::drainEvents;

// Records what the screens ask of the service; each answer is chosen by the test.
class FakeAuthRepository : public AuthRepository {
public:
    // One entry for each recorded request: the name of the operation first, then its arguments in
    // the order they were passed. Tests compare whole entries, so a changed argument shows as well
    // as a changed count.
    std::vector<QStringList> calls;
    // Shared by login, registration and sign-in with an e-mail code. It succeeds with an empty
    // session unless a test replaces it.
    std::function<QFuture<Session>()> signIn = [] { return QtFuture::makeReadyFuture(Session{}); };
    // Each code request stays pending until the test finishes its completer. That gap is what lets
    // a test press the button again while the sheet is busy.
    std::vector<Completer<void>> codeRequests;

    QFuture<Session> login(const QString& phone, const QString& password) override {
        calls.push_back({QStringLiteral("login"), phone, password});
        return signIn();
    }
    QFuture<Session> registerShop(const QString& shop, const QString& name, const QString& phone,
                                  const QString& password) override {
        calls.push_back({QStringLiteral("register"), shop, name, phone, password});
        return signIn();
    }
    QFuture<Session> loginWithEmailCode(const QString& email, const QString& code) override {
        calls.push_back({QStringLiteral("emailLogin"), email, code});
        return signIn();
    }
    QFuture<void> requestEmailCode(EmailCodePurpose purpose, const QString& email) override {
        calls.push_back({QStringLiteral("request"), toName(purpose), email});
        codeRequests.emplace_back();
        return codeRequests.back().future();
    }
    // A reset is refused even when its fields are well formed, so a test can tell the service's
    // refusal from the sheet's own checks.
    QFuture<void> resetPassword(const QString& email, const QString& code, const QString& password) override {
        calls.push_back({QStringLiteral("reset"), email, code, password});
        return QtFuture::makeExceptionalFuture<void>(
            std::make_exception_ptr(ValidationException(QStringLiteral("INVALID_CODE"))));
    }
    QFuture<QString> attachEmail(const QString& email, const QString&) override {
        return QtFuture::makeReadyFuture(email);
    }
    QFuture<std::optional<Session>> restoreSession() override {
        return QtFuture::makeReadyFuture(std::optional<Session>());
    }
    QFuture<void> logout() override { return QtFuture::makeReadyFuture(); }
    QFuture<QDateTime> deleteAccount(const AccountDeletion&) override {
        return QtFuture::makeReadyFuture(QDateTime());
    }
};

class AuthScreens : public ::testing::Test {
protected:
    // The order of the members matters: the container's override reads repo through this, and the
    // window's screens use the container. Destruction runs backwards, so the window and its
    // screens go before what they refer to.
    std::shared_ptr<FakeAuthRepository> repo = std::make_shared<FakeAuthRepository>();
    ProviderContainer container{std::vector<ProviderOverride>{overrideWith(authControllerProvider, [this](Ref&) {
        auto controller = std::make_shared<AuthController>(repo, [](const QString&) { return QtFuture::makeReadyFuture(); });
        // Puts the controller straight into the signed-out state. Without a value it would not be
        // ready for a screen to sign in through.
        controller->setValue(std::nullopt);
        return std::static_pointer_cast<AsyncController<std::optional<Session>>>(controller);
    })}};
    QWidget window;
    std::vector<QString> navigated;

    void SetUp() override {
        AppL10n::setActive(L10nKind::en);
        window.resize(900, 800);
        window.show();
    }
    void TearDown() override { AppL10n::setActive(L10nKind::uz); }

    // Opens a screen as a child of the fixture's window, which deletes it unless the test does so
    // earlier. The pages it asks for are recorded by name and not opened.
    template <class Screen>
    Screen* open() {
        auto* screen = new Screen(container, [this](const QString& name) { navigated.push_back(name); }, &window);
        screen->resize(window.size());
        screen->show();
        return screen;
    }
    static AppTextField* field(QWidget* root, const char* name) {
        return root->findChild<AppTextField*>(QString::fromLatin1(name));
    }
    // Sends key events instead of setting the text, so input filters apply as they do for a user.
    // The text is added to what the field already holds.
    static void type(AppTextField* f, const QString& text) {
        f->lineEdit()->setFocus();
        QTest::keyClicks(f->lineEdit(), text);
    }
};

// Nine typed digits must arrive with the country code, 901234567 as +998901234567. The password
// keeps its outer spaces, since trimming it would send something other than what the user chose.
TEST_F(AuthScreens, signInSendsTheNormalisedPhoneAndThePasswordAsTyped) {
    auto* screen = open<LoginScreen>();
    type(field(screen, "phone"), QStringLiteral("901234567"));
    type(field(screen, "password"), QStringLiteral(" secret "));
    screen->submit();
    drainEvents();
    ASSERT_EQ(repo->calls.size(), 1u);
    EXPECT_EQ(repo->calls[0], (QStringList{QStringLiteral("login"), QStringLiteral("+998901234567"),
                                           QStringLiteral(" secret ")}));
}

TEST_F(AuthScreens, invalidFieldsSendNothing) {
    struct Case {
        const char* name;
        QString phone;
        QString password;
    };
    // Each case breaks a single rule: five characters is too short a password beside a good phone,
    // and a six-character password is accepted beside a missing one. A shared failure could
    // otherwise hide that one check is gone.
    const Case cases[] = {{"shortPassword", QStringLiteral("901234567"), QStringLiteral("12345")},
                          {"noPhone", QString(), QStringLiteral("123456")}};
    for (const Case& c : cases) {
        auto* screen = open<LoginScreen>();
        type(field(screen, "phone"), c.phone);
        type(field(screen, "password"), c.password);
        screen->submit();
        // No draining is needed before this check: the fake records a call as soon as it is made.
        EXPECT_TRUE(repo->calls.empty()) << c.name;
        delete screen;
    }
}

// Names lose their outer spaces but keep the one inside "Ali Valiyev". The password goes through
// unchanged, as at sign-in; otherwise an account made here could not be entered with the password
// as typed.
TEST_F(AuthScreens, registrationTrimsNamesButNotThePassword) {
    auto* screen = open<RegisterScreen>();
    type(field(screen, "shopName"), QStringLiteral("  Baraka  "));
    type(field(screen, "fullName"), QStringLiteral(" Ali Valiyev "));
    type(field(screen, "phone"), QStringLiteral("901234567"));
    type(field(screen, "password"), QStringLiteral(" pass12 "));
    screen->submit();
    drainEvents();
    ASSERT_EQ(repo->calls.size(), 1u);
    EXPECT_EQ(repo->calls[0], (QStringList{QStringLiteral("register"), QStringLiteral("Baraka"),
                                           QStringLiteral("Ali Valiyev"), QStringLiteral("+998901234567"),
                                           QStringLiteral(" pass12 ")}));
}

TEST_F(AuthScreens, aFailedSignInShowsTheReasonAndKeepsTheFields) {
    struct Case {
        const char* name;
        std::exception_ptr refusal;
        const char* shown;
    };
    const Case cases[] = {
        {"wrong password", std::make_exception_ptr(UnauthorizedException(QStringLiteral("INVALID_CREDENTIALS"))),
         "Wrong phone number or password."},
        // With the right password the service says why the account can no
        // longer act (403 for a removed seller): the words the page uses when
        // a session ends so, never "your session has expired" nor "wrong
        // phone or password".
        {"removed seller", std::make_exception_ptr(ForbiddenException(QStringLiteral("USER_INACTIVE"))),
         "The owner has removed your access to this shop."},
        {"deleted shop", std::make_exception_ptr(UnauthorizedException(QStringLiteral("SHOP_DELETED"))),
         "This shop has been deleted by its owner."},
        {"deleted account", std::make_exception_ptr(UnauthorizedException(QStringLiteral("ACCOUNT_DELETED"))),
         "This account has been deleted."},
    };
    for (const Case& c : cases) {
        // The next sign-in gives a future that already holds the exception. The pointer is copied
        // into the function, so it does not depend on the loop variable.
        repo->signIn = [refusal = c.refusal] { return QtFuture::makeExceptionalFuture<Session>(refusal); };
        auto* screen = open<LoginScreen>();
        type(field(screen, "phone"), QStringLiteral("901234567"));
        type(field(screen, "password"), QStringLiteral("wrong1"));
        screen->submit();
        // The snackbar appears after the failed future has been handled, so it is awaited for up
        // to three seconds. The assertion also protects the lines below, which use the pointer
        // without checking it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return AppSnackbar::visibleOn(screen) != nullptr; }, 3000)) << c.name;
        EXPECT_EQ(AppSnackbar::visibleOn(screen)->tone(), AppSnackbar::Tone::error) << c.name;
        EXPECT_EQ(AppSnackbar::visibleOn(screen)->text(), QString::fromUtf8(c.shown)) << c.name;
        // A mistyped password can be corrected instead of being entered again, and the controller
        // must have left its loading state once the attempt failed.
        EXPECT_EQ(field(screen, "password")->text(), QStringLiteral("wrong1")) << c.name;
        EXPECT_FALSE(container.read(authControllerProvider)->state().isLoading()) << c.name;
        // Each case gets a new screen, so a message from the case before cannot satisfy the wait.
        delete screen;
    }
}

TEST_F(AuthScreens, linksGoToTheOtherPage) {
    auto* login = open<LoginScreen>();
    // The links are found by their label in the active language. If none matched, nothing would be
    // clicked, and the comparison of the recorded pages would fail.
    for (AppButton* button : login->findChildren<AppButton*>()) {
        if (button->label() == texts::auth::signUpLink()) button->click();
    }
    auto* registration = open<RegisterScreen>();
    for (AppButton* button : registration->findChildren<AppButton*>()) {
        if (button->label() == texts::auth::logInLink()) button->click();
    }
    EXPECT_EQ(navigated, (std::vector<QString>{QStringLiteral("register"), QStringLiteral("login")}));
}

// Walks one password reset from a bad address to a refused code. The count of recorded calls
// separates what the sheet stops itself from what it sends.
TEST_F(AuthScreens, emailSheetValidatesBeforeAnyRequestAndRunsOneAtATime) {
    EmailAuthSheet sheet(container, EmailCodePurpose::reset, std::nullopt);
    sheet.resize(500, 700);
    // The qualified call picks the QWidget function, whatever EmailAuthSheet itself declares under
    // the name show.
    sheet.QWidget::show();
    type(field(&sheet, "email"), QStringLiteral("ali@mail"));
    sheet.runMain();
    EXPECT_TRUE(repo->calls.empty());
    EXPECT_EQ(field(&sheet, "email")->errorText(), texts::auth::invalidEmail());

    // setText replaces the rejected address where type() would add to it. The outer spaces do not
    // make the address invalid.
    field(&sheet, "email")->setText(QStringLiteral(" ali@mail.uz "));
    sheet.runMain();
    sheet.runMain();  // busy: ignored
    ASSERT_EQ(repo->calls.size(), 1u);
    // Finishing the request is what moves the sheet to its second step. Until then it is busy,
    // which is why the second runMain() above added no call.
    repo->codeRequests.back().finish();
    drainEvents();
    ASSERT_TRUE(sheet.codeSent());

    type(field(&sheet, "code"), QStringLiteral("12a345"));
    EXPECT_EQ(field(&sheet, "code")->text(), QStringLiteral("12345"));  // letters cannot be typed
    // The code now has five digits and the password is acceptable, so the next attempt is stopped
    // by the code alone: the error stands on that field and the call count stays at one.
    type(field(&sheet, "newPassword"), QStringLiteral("newpass"));
    sheet.runMain();
    EXPECT_EQ(field(&sheet, "code")->errorText(), texts::auth::wrongCode());
    EXPECT_EQ(repo->calls.size(), 1u);

    // The sixth digit completes 123456, so this attempt passes the sheet's checks and reaches the
    // service.
    type(field(&sheet, "code"), QStringLiteral("6"));
    sheet.runMain();
    drainEvents();
    EXPECT_EQ(repo->calls.back()[0], QStringLiteral("reset"));
    // The text is the same as for the short code, but it is read from the sheet as a whole and not
    // from the field, because the service gave it.
    EXPECT_EQ(sheet.errorText(), texts::auth::wrongCode());  // INVALID_CODE from the service

    // Going back drops the typed code, which belonged to the earlier address, and lets the address
    // be edited again.
    sheet.changeEmail();
    EXPECT_FALSE(sheet.codeSent());
    EXPECT_TRUE(field(&sheet, "code")->text().isEmpty());
    EXPECT_TRUE(field(&sheet, "email")->isEnabled());
}

// Whichever way the e-mail sheet is reached (adding an e-mail on Profile,
// signing in with one, resetting the password), the code field takes the
// keyboard as it appears: the digits typed next land in it. In a reset,
// Enter after the code goes to the new password that the request needs.
TEST_F(AuthScreens, theCodeFieldTakesTheKeyboardWhenItAppears) {
    for (const EmailCodePurpose purpose : {EmailCodePurpose::attach, EmailCodePurpose::login, EmailCodePurpose::reset}) {
        SCOPED_TRACE(toName(purpose).toStdString());
        // The repository outlives each turn of the loop, so its calls are cleared for the count
        // below to start from zero. The completers are left in place, and back() still gives the
        // newest.
        repo->calls.clear();
        EmailAuthSheet sheet(container, purpose, std::nullopt);
        sheet.resize(500, 700);
        sheet.QWidget::show();
        // QApplication::focusWidget() is null while no window of the application is active, so the
        // sheet has to be active before keys are sent there.
        QApplication::setActiveWindow(&sheet);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
        field(&sheet, "email")->lineEdit()->setFocus();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ali@mail.uz"));
        // Keys go to whichever widget has the focus and not to a named field. Had the focus stayed
        // on the address, the digits typed later would land there and the test would notice.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_EQ(repo->calls.size(), 1u);
        repo->codeRequests.back().finish();
        drainEvents();
        ASSERT_TRUE(sheet.codeSent());
        ASSERT_EQ(QApplication::focusWidget(), field(&sheet, "code")->lineEdit());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("123456"));
        EXPECT_EQ(field(&sheet, "code")->text(), QStringLiteral("123456"));
        // Only a reset needs a further field, so Enter moves on to it and sends nothing: the one
        // call counted is still the request for the code.
        if (purpose == EmailCodePurpose::reset) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            EXPECT_EQ(QApplication::focusWidget(), field(&sheet, "newPassword")->lineEdit());
            EXPECT_EQ(repo->calls.size(), 1u);
        }
        // Changing the address gives the keyboard back to it.
        sheet.changeEmail();
        EXPECT_EQ(QApplication::focusWidget(), field(&sheet, "email")->lineEdit());
    }
}

TEST_F(AuthScreens, failuresOfTheEmailFlowReadAsTheirOwnTexts) {
    struct Case {
        const char* code;
        QString text;
    };
    const Case cases[] = {{"EMAIL_DISABLED", texts::auth::emailDisabled()},
                          {"INVALID_CODE", texts::auth::wrongCode()},
                          {"EMAIL_TAKEN", texts::auth::emailTaken()}};
    // The same exception type is used for each code, so the text has to come from the code and not
    // from the class of the exception.
    for (const Case& c : cases) {
        EXPECT_EQ(EmailAuthSheet::explain(std::make_exception_ptr(UnknownException(QString::fromLatin1(c.code)))), c.text);
    }
}


// A session the service ended says why on the sign-in page: a removed seller
// hears it and how much stays unsent here; a deleted shop's data leaves this
// device; a session that ran out is just signed out. A new sign-in forgets it.
TEST_F(AuthScreens, aSessionTheServiceEndedSaysWhyOnTheSignInPage) {
    struct Case {
        const char* name;
        std::optional<QString> reason;
        // Stands in for the count of unsent changes. It receives the shop and whether rows that
        // only an owner's session sends are to be included.
        std::function<QFuture<qint64>(const QString&, bool)> count;
        bool wiped;
        QString notice;  // empty: none shown
    };
    // Makes a counter that gives a fixed number and checks what it was asked. The checks run when
    // the controller calls it, so they say nothing in a case where it is not called.
    const auto counted = [](qint64 n) {
        return [n](const QString& shop, bool ownerRows) {
            EXPECT_EQ(shop, QStringLiteral("shop-a"));
            EXPECT_FALSE(ownerRows);  // the removed seller is told of what a seller's session sends
            return QtFuture::makeReadyFuture(n);
        };
    };
    // The count can fail, as when the local file cannot be read. The notice must then say that the
    // number is unknown and must not claim that nothing is left.
    const auto unreadable = [](const QString&, bool) {
        return QtFuture::makeExceptionalFuture<qint64>(std::make_exception_ptr(std::runtime_error("disk")));
    };
    const QString removed = QStringLiteral("The owner has removed your access to this shop.");
    // The first three cases differ only in the counter: 3 adds a sentence with the number, 0 adds
    // nothing, and a failure adds a sentence without a number.
    const Case cases[] = {
        {"removed with 3 unsent", QStringLiteral("USER_INACTIVE"), counted(3), false,
         removed + QStringLiteral(" 3 changes were not sent; they stay on this device.")},
        {"removed with nothing unsent", QStringLiteral("USER_INACTIVE"), counted(0), false, removed},
        {"removed, count unreadable", QStringLiteral("USER_INACTIVE"), unreadable, false,
         removed + QStringLiteral(" Changes not sent could not be counted; whatever was not sent stays on this device.")},
        {"shop deleted", QStringLiteral("SHOP_DELETED"), counted(0), true,
         QStringLiteral("This shop has been deleted by its owner. Its data has been removed from this device.")},
        {"password changed", QStringLiteral("PASSWORD_CHANGED"), counted(0), false,
         QStringLiteral("The password of this account was changed, so this device was signed out. "
                        "Log in with the new password.")},
        {"account deleted elsewhere", QStringLiteral("ACCOUNT_DELETED"), counted(0), false,
         QStringLiteral("This account has been deleted.")},
        {"sign-in used twice", QStringLiteral("REFRESH_TOKEN_REUSED"), counted(0), false,
         QStringLiteral("This sign-in was used from another copy of it, so it was ended to be safe. Log in again.")},
        {"session ran out", QStringLiteral("INVALID_REFRESH_TOKEN"), counted(0), false, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList forgotten;  // the shops whose local data was removed
        // The second argument is what the controller calls to remove a shop's local data. Here it
        // only records the shop, so an unwanted removal shows as an extra name.
        auto controller = std::make_shared<AuthController>(repo, [&forgotten](const QString& shop) {
            forgotten << shop;
            return QtFuture::makeReadyFuture();
        });
        controller->setUnsentCounter(c.count);
        Session session;
        session.shop.id = QStringLiteral("shop-a");
        session.user.id = QStringLiteral("seller-1");
        // The role makes the counter's second argument false: a seller is told only of changes
        // that a seller's session would send.
        session.user.role = UserRole::seller;
        controller->setValue(session);
        ProviderContainer local{std::vector<ProviderOverride>{overrideWithValue(
            authControllerProvider, std::static_pointer_cast<AsyncController<std::optional<Session>>>(controller))}};
        ASSERT_TRUE(local.read(currentSessionProvider)->has_value());

        controller->expire(c.reason);
        drainEvents();
        EXPECT_FALSE(local.read(currentSessionProvider)->has_value());
        // Of these reasons, only the deletion of the shop may remove its data. In the other cases
        // the list must stay empty, so that unsent changes are still on the device.
        EXPECT_EQ(forgotten, c.wiped ? QStringList{QStringLiteral("shop-a")} : QStringList{});
        // The screen is created after the session has ended, so the reason must be kept by the
        // controller. A signal sent at the moment of expiry would have been missed.
        auto* screen = new LoginScreen(local, [](const QString&) {}, &window);
        screen->show();
        drainEvents();
        auto* notice = screen->findChild<QLabel*>(QStringLiteral("sessionEndNotice"));
        ASSERT_NE(notice, nullptr);
        // The label exists in each case and is only hidden when there is nothing to say, so its
        // visibility is checked and not its presence.
        EXPECT_EQ(notice->isVisible(), !c.notice.isEmpty());
        if (!c.notice.isEmpty()) EXPECT_EQ(notice->text(), c.notice);

        // Signing in again forgets it.
        controller->login(QStringLiteral("+998901234567"), QStringLiteral("secret1"));
        drainEvents();
        EXPECT_FALSE(notice->isVisible());
        EXPECT_FALSE(controller->sessionEndNotice().has_value());
        delete screen;
    }
}

// A device signed out before it learnt that its shop was deleted: told at
// sign-in, it removes that shop's rows and unsent changes as the deletion
// promised, and leaves another shop's rows in the same file as they were.
// An answer that does not name the shop removes nothing and claims nothing.
TEST_F(AuthScreens, signingInToADeletedShopRemovesItsDataAndNoOtherShops) {
    struct Case {
        const char* name;
        nlohmann::json details;
        bool removed;
        const char* shown;
    };
    const Case cases[] = {
        {"the service names the shop", {{"purge_after", "2027-01-14T10:00:00.000Z"}, {"shop_id", "shop-a"}}, true,
         "This shop has been deleted by its owner. Its data has been removed from this device."},
        {"no shop named", {{"purge_after", "2027-01-14T10:00:00.000Z"}}, false,
         "This shop has been deleted by its owner."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own database in memory, shared by the test and the application's
        // container, so both look at the same rows.
        auto db = std::make_shared<AppDatabase>(openDatabaseAt(QStringLiteral(":memory:")));
        for (const char* shop : {"shop-a", "shop-b"}) {
            auto dao = std::make_shared<const LedgerDao>(*db, QString::fromLatin1(shop), QStringLiteral("user-1"));
            // Creating a customer through the repository writes the row and also an outbox entry
            // for it. Two shops therefore give the two entries asserted before the sign-in.
            LocalCustomerRepository customers(dao);
            testing::await(customers.create(QStringLiteral("Customer of ") + QLatin1String(shop), std::nullopt,
                                            std::nullopt, std::nullopt, false));
        }
        // A setting belongs to the device and not to a shop, so it must survive the removal.
        testing::await(SettingsStore(*db).write(QStringLiteral("pref_locale"), QStringLiteral("en")));
        const auto count = [db](const char* sql, const char* shop) {
            return testing::await(db->read([sql, shop](Connection& conn) {
                return conn.scalar(QString::fromLatin1(sql), {QString::fromLatin1(shop)})->toInteger();
            }));
        };
        const char* customersOf = "SELECT COUNT(*) FROM customers WHERE shop_id = ?1";
        // An outbox entry is tied to its shop here only through the customer it names. Once that
        // customer is gone the join finds nothing, even if the entry remained, so the query below
        // counts the whole outbox as well.
        const char* outboxOf = "SELECT COUNT(*) FROM sync_queue q JOIN customers c ON c.id = q.entity_id "
                               "WHERE q.table_name = 'customers' AND c.shop_id = ?1";
        // The condition is true for whatever text is bound. It is there so that this query takes
        // one parameter like the other two and can go through the same helper.
        const char* outboxAll = "SELECT COUNT(*) FROM sync_queue WHERE ?1 IS NOT NULL";
        ASSERT_EQ(count(outboxAll, "-"), 2);

        auto service = std::make_shared<FakeAuthRepository>();
        // The refusal carries the details of the case, and the shop's id in them is all that
        // differs between the two. The user is signed out, so no session could supply it.
        service->signIn = [details = c.details] {
            return QtFuture::makeExceptionalFuture<Session>(
                std::make_exception_ptr(UnauthorizedException(QStringLiteral("SHOP_DELETED"), details)));
        };
        // The controller is not replaced here, unlike in the other tests. It is built by its own
        // provider over this database and this service, so the removal that follows is the real
        // one.
        ProviderContainer app{std::vector<ProviderOverride>{
            overrideWithValue(databaseProvider, db),
            overrideWithValue(authRepositoryProvider, std::static_pointer_cast<AuthRepository>(service))}};
        // The controller first restores a session, and the fake says there is none. Signing in
        // before that has finished would mix the two results.
        ASSERT_TRUE(testing::waitUntil([&] { return !app.read(authControllerProvider)->state().isLoading(); }));
        auto* screen = new LoginScreen(app, [](const QString&) {}, &window);
        screen->resize(window.size());
        screen->show();
        type(field(screen, "phone"), QStringLiteral("901234567"));
        type(field(screen, "password"), QStringLiteral("secret1"));
        screen->submit();
        ASSERT_TRUE(QTest::qWaitFor([&] { return AppSnackbar::visibleOn(screen) != nullptr; }, 3000));
        EXPECT_EQ(AppSnackbar::visibleOn(screen)->text(), QString::fromUtf8(c.shown));

        // The rows are read after the message has appeared, so its claim and the state of the
        // database are compared at the same moment.
        EXPECT_EQ(count(customersOf, "shop-a"), c.removed ? 0 : 1);
        EXPECT_EQ(count(outboxOf, "shop-a"), c.removed ? 0 : 1);
        EXPECT_EQ(count(customersOf, "shop-b"), 1);
        EXPECT_EQ(count(outboxOf, "shop-b"), 1);
        // Two entries existed before. With shop-a removed exactly shop-b's one is left; without a
        // shop named both remain.
        EXPECT_EQ(count(outboxAll, "-"), c.removed ? 1 : 2) << "no outbox entry of shop-a left behind";
        EXPECT_EQ(testing::await(SettingsStore(*db).read(QStringLiteral("pref_locale"))), QStringLiteral("en"));
        delete screen;
    }
}

}  // namespace
}  // namespace borvik
