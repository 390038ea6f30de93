/*
 * Builds the Settings and More screens over the composed features and checks their rows, choices
 * and header, the e-mail sheet, the question before signing out, and which hosts count as a
 * website. The fixture's start() makes a container for a role, settings() and more() put a screen
 * on its window, and TearDown removes the window before the container; tests that loop over cases
 * call it themselves between passes. One test replaces the fixed session with a real auth
 * controller and a running service, and takes the codes from the service's mail folder.
 */
#include "core/desktop/auto_start.h"
#include "core/router/router_provider.h"
#include "data/local/token_store.h"
#include "data/remote/api_client.h"
#include "data/repositories/auth_repository_impl.h"
#include "data/sync/service_devices.h"
#include "features/auth/presentation/email_auth_sheet.h"
#include "features/auth/presentation/login_screen.h"
#include "features/auth/session_providers.h"
#include "network/qt_http_transport.h"
#include "platform/in_memory_secure_storage.h"
#include "features/backup/presentation/backup_section.h"
#include "features/more/presentation/more_screen.h"
#include "features/security/security_test_support.h"
#include "features/settings/desktop_providers.h"
#include "features/settings/presentation/logout_flow.h"
#include "features/settings/presentation/settings_screen.h"
#include "features/settings/settings_providers.h"
#include "features/sync/sync_providers.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/settings_texts.h"
#include "shared/widgets/app_button.h"
#include "shared/widgets/app_text_field.h"
#include "startup/app_composition.h"
#include "shared/widgets/confirm_dialog.h"
#include "shared/widgets/frame_tile.h"

#include <QCheckBox>
#include <QFile>
#include "shared/widgets/overlay_route.h"
#include "shared/widget_test_support.h"

#include <QLabel>
#include <QRadioButton>
#include <QDir>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace borvik {
namespace {

using testing::sessionAs;

// Settings and More over a container with a signed-in user of either role.
class FrameScreensTest : public ::testing::Test {
protected:
    // Only the harness's stores are used here; the container is the fixture's own, since the
    // screens need the features' bindings too.
    testing::SecurityHarness h;
    QTemporaryDir dir;
    std::unique_ptr<ProviderContainer> container;
    std::shared_ptr<AppRouter> router;
    std::unique_ptr<QWidget> window;

    // `auth`: the auth controller's holder, in place of one fixed on the session.
    void start(UserRole role, std::optional<QString> email = std::nullopt,
               std::optional<ProviderOverride> auth = std::nullopt) {
        Session session = sessionAs(role);
        // No address can come as an absent value or as an empty string, and the screens have to
        // treat both alike.
        session.user.email = email;
        session.user.phone = QStringLiteral("+998901234567");
        std::vector<ProviderOverride> overrides = bindFeatures(appFeatures());
        // The auto-start entry points into the temporary directory, so switching it on never
        // touches the user's own startup folder. The router's gate is fixed from the role alone,
        // so it does not follow a sign-in or sign-out made through `auth`.
        overrides.insert(overrides.end(), {
            overrideWithValue<SecureKeyValueStore>(secureKeyValueStoreProvider, h.secrets),
            overrideWithValue<PreferenceStorage>(preferenceStorageProvider, h.prefs),
            overrideWithValue(autoStartEntryProvider,
                              std::make_shared<AutoStart>(dir.filePath(QStringLiteral("borvik.desktop")),
                                                          QStringLiteral("/opt/borvik/app"))),
            auth.value_or(testing::authAs(session)),
            // No database behind these screens: the sync block shows an idle engine.
            overrideWithValue(syncServiceProvider, std::make_shared<SyncServiceRef>()),
            overrideWithValue(routerAuthGateProvider, std::make_shared<AuthGate>(role == UserRole::owner ? AuthGate::owner : AuthGate::seller))});
        container = std::make_unique<ProviderContainer>(std::move(overrides));
        router = container->read(routerProvider);
        window = std::make_unique<QWidget>();
        window->resize(800, 900);
        window->show();
    }
    // The window owns the screen. Calling this and more() in one pass stacks two screens on the
    // same window, and both live until TearDown.
    SettingsScreen* settings() {
        auto* screen = new SettingsScreen(*container, window.get());
        screen->resize(800, 900);
        screen->show();
        testing::drainEvents();
        return screen;
    }
    MoreScreen* more() {
        auto* screen = new MoreScreen(*container, *router, window.get());
        screen->resize(800, 900);
        screen->show();
        testing::drainEvents();
        return screen;
    }
    // The screens were built on a reference to the container, so the window goes first. Resetting
    // an empty pointer does nothing, so a test may call this itself and the framework may call it
    // again afterwards.
    void TearDown() override {
        window.reset();
        container.reset();
    }
};

// Splits at every single space and keeps empty parts, so a doubled space would add an empty name.
// That is why the joined literals in the tables below have exactly one space where they meet.
QStringList split(const char* names) { return QString::fromLatin1(names).split(QLatin1Char(' ')); }

TEST_F(FrameScreensTest, everyRowInOrderAndOwnerRowsOnlyForTheOwner) {
    struct Case {
        const char* what;
        UserRole role;
        const char* settingsRows;
        const char* moreRows;
    };
    // The Settings rows are the same for both roles. In More a seller loses the rows from myPlans
    // to specialDays together with the divider after them, and those from utilities to
    // activityLog.
    const Case cases[] = {
        {"owner", UserRole::owner,
         "account divider language divider appearance divider moneyFormat divider sync telegram divider "
         "notificationSwitch reminderTuning messageTemplate divider desktop divider security backup about divider "
         "logOut deleteAccount space",
         "banner header divider calendar myPlans myBooks myAchievements specialDays divider payments reminders "
         "reports utilities cashReport staff activityLog divider background settings keyboardShortcuts logOut space"},
        {"seller", UserRole::seller,
         "account divider language divider appearance divider moneyFormat divider sync telegram divider "
         "notificationSwitch reminderTuning messageTemplate divider desktop divider security backup about divider "
         "logOut deleteAccount space",
         "banner header divider calendar payments reminders reports divider background settings keyboardShortcuts logOut space"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start(c.role);
        SettingsScreen* screen = settings();
        EXPECT_EQ(screen->rowNames(), split(c.settingsRows));
        // The backup row is listed for both roles, so the names cannot tell them apart; whether
        // the section is visible does.
        auto* backup = screen->findChild<BackupSection*>();
        ASSERT_NE(backup, nullptr);
        EXPECT_EQ(backup->isVisible(), c.role == UserRole::owner) << "backup is for the owner only";
        EXPECT_EQ(more()->rowNames(), split(c.moreRows));
        TearDown();
    }
}

TEST_F(FrameScreensTest, accountRowEditsTheShopOnlyForTheOwner) {
    struct Case {
        UserRole role;
        bool editable;
        const char* headerLine;
    };
    const Case cases[] = {{UserRole::owner, true, "Baraka · Owner"}, {UserRole::seller, false, "Baraka · Seller"}};
    // The role words in the header are compared in English, so the language is set before a screen
    // is built.
    AppL10n::setActive(L10nKind::en);
    for (const Case& c : cases) {
        start(c.role);
        SettingsScreen* screen = settings();
        ASSERT_NE(screen->accountTile(), nullptr);
        EXPECT_EQ(screen->accountTile()->title(), QStringLiteral("Dilnoza Karimova"));
        EXPECT_EQ(screen->accountTile()->subtitle(), QStringLiteral("Baraka"));
        // Whether the shop can be edited is read from the tile having an action at all; its title
        // and subtitle are the same for both roles.
        EXPECT_EQ(screen->accountTile()->hasAction(), c.editable);
        EXPECT_EQ(more()->headerLine(), QString::fromUtf8(c.headerLine));
        TearDown();
    }
    AppL10n::setActive(L10nKind::uz);
}

TEST_F(FrameScreensTest, moreRowsOpenTheirRoutes) {
    AppL10n::setActive(L10nKind::en);
    start(UserRole::owner);
    MoreScreen* screen = more();
    int photoBadges = 0;
    for (QWidget* widget : screen->findChildren<QWidget*>()) {
        // The badge is found by its accessible name, and exactly one is expected among all the
        // widgets of the screen.
        if (widget->accessibleName() == QStringLiteral("Change photo")) ++photoBadges;
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            if (label->text().contains(QStringLiteral("Dilnoza")) || label->text().contains(QStringLiteral("Baraka"))) {
                // The name and the shop are text that people typed. With QLabel's default
                // AutoText, tags in them would be rendered as markup instead of being shown as
                // typed.
                EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
            }
        }
    }
    EXPECT_EQ(photoBadges, 1);
    struct Case {
        const char* row;
        const char* location;
    };
    // A row's name need not match its route: activityLog opens /audit.
    const Case cases[] = {{"payments", "/payments"}, {"reminders", "/reminders"}, {"reports", "/reports"},
                          {"activityLog", "/audit"}, {"settings", "/settings"}, {"staff", "/staff"}};
    for (const Case& c : cases) {
        FrameTile* tile = screen->tile(QString::fromLatin1(c.row));
        ASSERT_NE(tile, nullptr) << c.row;
        // No navigator is running here, so only the router's location changes. The More screen
        // stays in place, and the next row can be tried on the same widget.
        tile->activate();
        EXPECT_EQ(router->location(), QString::fromLatin1(c.location)) << c.row;
    }
    // The screens are taken down by hand so that none is left on the window when the language
    // changes below.
    TearDown();
    AppL10n::setActive(L10nKind::uz);
}

// The header's e-mail line: the address in plain text, or "Add email"
// underlined in the primary colour; either opens the sheet that adds an
// address, holding the current one.
TEST_F(FrameScreensTest, theEmailLineShowsTheAddressOrInvitesOneAndOpensTheAttachSheet) {
    AppL10n::setActive(L10nKind::en);
    struct Case {
        const char* what;
        UserRole role;
        std::optional<QString> email;
        const char* shown;
        bool invitation;
    };
    // The seller without an address has an empty string where the owner has no value, so both
    // forms are covered.
    const Case cases[] = {
        {"an owner without an address", UserRole::owner, std::nullopt, "Add email", true},
        {"a seller without an address", UserRole::seller, QString(), "Add email", true},
        {"a seller with an address", UserRole::seller, QStringLiteral("dilnoza@example.uz"), "dilnoza@example.uz", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start(c.role, c.email);
        MoreScreen* screen = more();
        QLabel* line = screen->emailLabel();
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->text(), QString::fromUtf8(c.shown));
        EXPECT_EQ(line->textFormat(), Qt::PlainText);
        EXPECT_GE(line->height(), 48);
        EXPECT_EQ(line->font().underline(), c.invitation);
        // An unset property reads as an empty string, so a line showing an address passes only
        // when it has no tone.
        EXPECT_EQ(line->property("tone").toString(), c.invitation ? QStringLiteral("primary") : QString());
        // No sheet may exist before the click, or the one found afterwards would prove nothing.
        EXPECT_EQ(window->findChild<EmailAuthSheet*>(), nullptr);
        QTest::mouseClick(line, Qt::LeftButton);
        testing::drainEvents();
        auto* sheet = window->findChild<EmailAuthSheet*>();
        ASSERT_NE(sheet, nullptr) << "the click opened no sheet";
        QStringList labels;
        for (QLabel* label : sheet->findChildren<QLabel*>()) labels << label->text();
        // The sheet has several uses, and this label tells that the one for adding an address was
        // opened.
        EXPECT_TRUE(labels.contains(QStringLiteral("Add email"))) << labels.join(u'|').toStdString();
        auto* email = sheet->findChild<AppTextField*>(QStringLiteral("email"));
        ASSERT_NE(email, nullptr);
        // The words of the invitation must not end up in the field; only a real address is carried
        // over.
        EXPECT_EQ(email->text(), c.invitation ? QString() : QString::fromUtf8(c.shown));
        TearDown();
    }
    AppL10n::setActive(L10nKind::uz);
}

// The newest code the service mailed to `email`; empty when none.
QString mailedCode(const QString& mailDir, const QString& email) {
    // Overwritten by each match, so the last file in name order wins. That is the newest mail as
    // long as the service's file names sort by time.
    QString found;
    for (const QFileInfo& file : QDir(mailDir).entryInfoList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name)) {
        QFile message(file.absoluteFilePath());
        if (!message.open(QIODevice::ReadOnly)) continue;
        const QString text = QString::fromUtf8(message.readAll());
        if (!text.contains(QStringLiteral("To: ") + email)) continue;
        // Exactly six digits are captured, without the words before them. A message that does not
        // hold them yet is passed over, and the wait in runEmailSheet reads the folder again.
        const auto match = QRegularExpression(QStringLiteral("code: (\\d{6})")).match(text);
        if (match.hasMatch()) found = match.captured(1);
    }
    return found;
}

// Matches the label as shown, so the words passed in have to be in the active language. The first
// match wins, and null means there is none.
AppButton* buttonLabelled(QWidget* root, const QString& label) {
    for (AppButton* button : root->findChildren<AppButton*>()) {
        if (button->label() == label) return button;
    }
    return nullptr;
}

// Through the sheet on screen: the address, "Send code", the mailed code (and
// a new password), "Confirm". True once the sheet closed confirmed.
bool runEmailSheet(QWidget* window, const QString& mailDir, const QString& email,
                   const QString& newPassword = QString()) {
    // Sheets closed earlier may still be children of the window, so only a visible one is taken.
    // Without one there is nothing to fill in and the result is false.
    EmailAuthSheet* sheet = nullptr;
    for (EmailAuthSheet* shown : window->findChildren<EmailAuthSheet*>()) {
        if (shown->isVisible()) sheet = shown;
    }
    if (!sheet) return false;
    // The sheet may be deleted when it closes; this pointer then turns null instead of dangling.
    QPointer<EmailAuthSheet> open(sheet);
    sheet->findChild<AppTextField*>(QStringLiteral("email"))->setText(email);
    // An address used before still has its old code in the folder. Noting that code lets the wait
    // below hold out for a different one.
    const QString before = mailedCode(mailDir, email);
    // The sheet's main action has two steps: this first run sends the code, and the second, once
    // the code is filled in, confirms it.
    sheet->runMain();
    if (!testing::waitUntil([&] { return sheet->codeSent(); })) {
        ADD_FAILURE() << "no code sent: " << sheet->errorText().toStdString();
        return false;
    }
    QString code;
    // The sheet can report the code as sent before the mail is readable in the folder, so the file
    // is awaited separately.
    testing::waitUntil([&] {
        code = mailedCode(mailDir, email);
        return !code.isEmpty() && code != before;
    });
    if (code.isEmpty()) return false;
    sheet->findChild<AppTextField*>(QStringLiteral("code"))->setText(code);
    // This field is looked up only when a password is given, because the lookup is used unchecked
    // and only the reset asks for one.
    if (!newPassword.isEmpty()) sheet->findChild<AppTextField*>(QStringLiteral("newPassword"))->setText(newPassword);
    sheet->runMain();
    // Deleted or hidden both count as closed. When neither has happened the sheet is still alive,
    // so its error text can be read for the failure message.
    const bool closed = testing::waitUntil([&] { return !open || !open->isVisible(); });
    if (!closed) ADD_FAILURE() << "the sheet stayed: " << sheet->errorText().toStdString();
    return closed;
}

// "Add email" on the Profile, then, signed out, "Sign in with email" and
// "Forgot password?" on the sign-in page, against the real service, whose
// mail folder holds the codes it sends.
TEST_F(FrameScreensTest, anAddressAddedOnTheProfileSignsInAndResetsThePassword) {
    AppL10n::setActive(L10nKind::en);
    // Declared before the service, so the mail folder outlives the service that writes to it.
    QTemporaryDir mail;
    testing::RealService service({QStringLiteral("--mail-dir"), mail.path()});
    // The token store is handed a plain pointer to this storage, so the storage is declared first.
    InMemorySecureStorage storage;
    auto tokens = std::make_shared<TokenStore>(&storage);
    // The client and the repository share one token store, so both work with the same sign-in.
    auto api = std::make_shared<ApiClient>([] {}, tokens, service.url(), ApiClient::Timeouts{5000, 20000},
                                           qtHttpTransport());
    // The callback returns a future that is already finished, so the controller never has to wait
    // for it.
    auto controller = std::make_shared<AuthController>(std::make_shared<AuthRepositoryImpl>(api, tokens),
                                                       [](const QString&) { return QtFuture::makeReadyFuture(); });
    // Starts the controller as signed out, which is a value, instead of leaving it loading.
    controller->setValue(std::nullopt);
    const QString phone = testing::uniquePhone();
    controller->registerShop(QStringLiteral("Baraka"), QStringLiteral("Dilnoza Karimova"), phone,
                             QStringLiteral("secret12"));
    // Gives nothing alike for loading, failed and signed out. Where the difference matters, the
    // checks below look at the controller's state itself.
    auto session = [&] { return controller->state().hasValue() ? *controller->state().value() : std::nullopt; };
    ASSERT_TRUE(testing::waitUntil([&] { return session().has_value(); }));

    // The container gets the test's own controller, cast to the base type that the provider holds.
    // The screens and the test therefore watch the same session.
    start(UserRole::owner, std::nullopt,
          overrideWithValue(authControllerProvider,
                            std::static_pointer_cast<AsyncController<std::optional<Session>>>(controller)));
    MoreScreen* screen = more();
    ASSERT_NE(screen->emailLabel(), nullptr);
    EXPECT_EQ(screen->emailLabel()->text(), QStringLiteral("Add email"));
    QTest::mouseClick(screen->emailLabel(), Qt::LeftButton);
    testing::drainEvents();
    const QString address = QStringLiteral("dilnoza@example.uz");
    ASSERT_TRUE(runEmailSheet(window.get(), mail.path(), address));
    // Read without a wait: the session has to hold the address by the time the sheet has closed.
    EXPECT_EQ(session()->user.email, address);
    // The header shows the address at once, as plain text.
    ASSERT_TRUE(testing::waitUntil([&] { return screen->emailLine() == address; })) << screen->emailLine().toStdString();
    EXPECT_FALSE(screen->emailLabel()->font().underline());

    testing::wait(controller->logout());
    ASSERT_FALSE(session().has_value());
    // Laid over the More screen, which stays alive beneath. Buttons are therefore looked up within
    // the login page and not in the whole window.
    auto* login = new LoginScreen(*container, [](const QString&) {}, window.get());
    login->resize(window->size());
    login->show();
    AppButton* withEmail = buttonLabelled(login, QStringLiteral("Sign in with email"));
    ASSERT_NE(withEmail, nullptr);
    withEmail->click();
    testing::drainEvents();
    ASSERT_TRUE(runEmailSheet(window.get(), mail.path(), address));
    ASSERT_TRUE(testing::waitUntil([&] { return session().has_value(); }));
    // The phone from the registration shows that the address led to the same user and not to a new
    // account.
    EXPECT_EQ(session()->user.phone, phone);

    testing::wait(controller->logout());
    // The login page is still the one from before: nothing in this test swaps pages when the
    // session changes.
    AppButton* forgot = buttonLabelled(login, QStringLiteral("Forgot password?"));
    ASSERT_NE(forgot, nullptr);
    forgot->click();
    testing::drainEvents();
    ASSERT_TRUE(runEmailSheet(window.get(), mail.path(), address, QStringLiteral("newpass7")));
    EXPECT_FALSE(session().has_value()) << "a reset signs nobody in";
    // The old password is refused; the new one signs in.
    controller->login(phone, QStringLiteral("secret12"));
    // A refused sign-in never brings a session, so the wait is for the loading to end; the error
    // then tells a refusal from being signed out.
    ASSERT_TRUE(testing::waitUntil([&] { return !controller->state().isLoading(); }));
    EXPECT_TRUE(controller->state().hasError());
    EXPECT_FALSE(session().has_value());
    controller->login(phone, QStringLiteral("newpass7"));
    ASSERT_TRUE(testing::waitUntil([&] { return session().has_value(); }));
    // The address has to survive the reset, not only the account and its phone.
    EXPECT_EQ(session()->user.email, address);
    TearDown();
    AppL10n::setActive(L10nKind::uz);
}

TEST_F(FrameScreensTest, choicesShowTheStateAndStoreTheirValue) {
    start(UserRole::owner);
    SettingsScreen* screen = settings();
    // The choices are picked by position below: index 1 stores ru, and index 3, the last, is the
    // system default.
    ASSERT_EQ(screen->languageChoices().size(), 4);
    EXPECT_TRUE(screen->languageChoices()[3]->isChecked()) << "no stored language: System default";
    screen->languageChoices()[1]->click();
    EXPECT_EQ(h.prefs->values.value(QStringLiteral("pref_locale")), QStringLiteral("ru"));
    EXPECT_TRUE(screen->languageChoices()[1]->isChecked());
    screen->languageChoices()[3]->click();
    // value() gives an empty string for a missing entry and for an empty one, so this accepts
    // either way of storing the default.
    EXPECT_EQ(h.prefs->values.value(QStringLiteral("pref_locale")), QString());
    screen->themeChoices()[1]->click();
    EXPECT_EQ(h.prefs->values.value(QStringLiteral("pref_theme_mode")), QStringLiteral("dark"));
    screen->moneyChoices()[1]->click();
    EXPECT_EQ(h.prefs->values.value(QStringLiteral("pref_money_tiyin")), QStringLiteral("1"));
    screen->moneyChoices()[0]->click();
    // The switch starts out on, so a single click stores 0.
    screen->closeToTraySwitch()->click();
    EXPECT_EQ(h.prefs->values.value(QStringLiteral("pref_close_to_tray")), QStringLiteral("0"));
#if !defined(Q_OS_WIN)
    // The language is the system's default here, whichever it is.
    EXPECT_EQ(screen->autoStartTile()->title(), texts::settings::startWithSystem());
    EXPECT_NE(screen->autoStartTile()->title(), texts::settings::startWithWindows());
#endif
    // The click has to do more than move the switch: the entry file must appear at the path that
    // start() gave to AutoStart.
    screen->autoStartSwitch()->click();
    testing::drainEvents();
    EXPECT_TRUE(screen->autoStartSwitch()->isChecked());
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("borvik.desktop"))));
    AppL10n::setActive(L10nKind::uz);
}

// A website's host here is a name with a dot in it that is neither an IP address nor under
// localhost. So app.localhost fails in spite of its dot, and intranet fails for want of one.
TEST(AboutWebsiteTest, onlyADomainNameIsShownAsTheWebsite) {
    const struct {
        const char* host;
        bool website;
    } cases[] = {{"borvik.uz", true}, {"api.borvik.uz", true}, {"127.0.0.1", false}, {"10.0.0.7", false},
                 {"::1", false},      {"fe80::1", false},      {"localhost", false}, {"app.localhost", false},
                 {"", false},         {"intranet", false}};
    for (const auto& c : cases) EXPECT_EQ(isWebsiteHost(QString::fromLatin1(c.host)), c.website) << c.host;
}

// The question before signing out waits for the real number of unsent
// changes; it never shows 0 while the count is still on its way.
TEST_F(FrameScreensTest, logOutQuestionWaitsForTheUnsentCount) {
    AppL10n::setActive(L10nKind::en);
    start(UserRole::owner);
    // A future that the test completes by hand, so the count stays on its way for as long as the
    // test wants.
    testing::ManualFuture<qint64> count;
    // The last argument supplies the count of unsent changes. Passing one in lets the test decide
    // when the count arrives, with no database behind it.
    auto signedOut = confirmLogout(window.get(), *container, [&](ProviderContainer&) { return count.future(); });
    testing::drainEvents();
    EXPECT_TRUE(OverlayRoute::openOn(window.get()).isEmpty()) << "no question before the count";
    // The result has to be added before finish(), because a finished promise takes no more
    // results.
    count.promise->addResult(3);
    count.promise->finish();
    ConfirmDialog* dialog = nullptr;
    ASSERT_TRUE(testing::waitUntil([&] {
        for (OverlayRoute* route : OverlayRoute::openOn(window.get())) {
            // Overwritten for each open route, so the question has to be in the last one; any
            // other content there gives null and the wait goes on.
            dialog = qobject_cast<ConfirmDialog*>(route->content());
        }
        return dialog != nullptr;
    }));
    const auto labels = dialog->findChildren<QLabel*>();
    bool asked = false;
    // The whole sentence is compared, so the 3 from the promise must reach the text along with the
    // plural form.
    for (QLabel* label : labels) asked |= label->text() == QStringLiteral("3 entries haven't been sent yet; they wait here until you log in again. Log out anyway?");
    EXPECT_TRUE(asked);
    dialog->confirmButton()->click();
    ASSERT_TRUE(testing::waitUntil([&] { return signedOut.isFinished(); }));
    // True means the user chose to log out; the next check makes sure that the session has really
    // ended as well.
    EXPECT_TRUE(signedOut.result());
    EXPECT_FALSE(container->read(currentSessionProvider)->has_value());
    // With nothing unsent the question is the plain one and mentions no count, not even 0.
    EXPECT_EQ(logoutQuestion(0), QStringLiteral("Log out of your account?"));
    AppL10n::setActive(L10nKind::uz);
}

// The question names the unsent entries in the form their count takes.
TEST(LogoutQuestion, namesTheUnsentEntriesInTheFormOfTheirCount) {
    struct Case {
        L10nKind kind;
        qint64 pending;
        const char* text;
    };
    // Russian goes by the last digits: 1 and 21 take the singular, 22 the form for a few, and 11
    // the form for many although it ends in 1. The verb and pronoun change along with the noun.
    // Uzbek keeps the noun unchanged after the number 5.
    const Case cases[] = {
        {L10nKind::en, 1, "1 entry hasn't been sent yet; it waits here until you log in again. Log out anyway?"},
        {L10nKind::en, 2, "2 entries haven't been sent yet; they wait here until you log in again. Log out anyway?"},
        {L10nKind::ru, 1, "1 запись ещё не отправлена; она ждёт здесь, пока вы снова не войдёте. Всё равно выйти?"},
        {L10nKind::ru, 22, "22 записи ещё не отправлены; они ждут здесь, пока вы снова не войдёте. Всё равно выйти?"},
        {L10nKind::ru, 11, "11 записей ещё не отправлены; они ждут здесь, пока вы снова не войдёте. Всё равно выйти?"},
        {L10nKind::ru, 21, "21 запись ещё не отправлена; она ждёт здесь, пока вы снова не войдёте. Всё равно выйти?"},
        {L10nKind::uz, 5, "5 ta yozuv hali yuborilmagan; ular siz qayta kirguningizcha shu yerda kutadi. Baribir chiqasizmi?"},
    };
    for (const Case& c : cases) {
        // The question is worded in the language active at the time of the call, so each case sets
        // its own first.
        AppL10n::setActive(c.kind);
        EXPECT_EQ(logoutQuestion(c.pending), QString::fromUtf8(c.text));
    }
    AppL10n::setActive(L10nKind::uz);
}

}  // namespace
}  // namespace borvik
