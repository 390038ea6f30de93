/*
 * Runs account deletion from the dialogs down to the wipe of local data, against a fake service.
 * confirmAccountDeletion asks about unsent changes when there are some or the count fails, then
 * takes the password. The controller sends phone and password to the service and, once the
 * deletion is confirmed, decides on the wipe and ends the session. The fake keeps the requests it
 * received and the fixture notes events in steps, so a test can tell what ran, in which order, and
 * what never did. The last test stands apart and checks that settings tiles follow the language.
 */
#include "core/errors/app_exception.h"
#include "core/state/state_test_support.h"
#include "features/account/presentation/delete_account.h"
#include "features/auth/session_providers.h"
#include "features/staff/presentation/telegram_link.h"
#include "shared/widgets/frame_tile.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/account_texts.h"
#include "shared/widget_test_support.h"
#include "shared/widgets/app_button.h"
#include "shared/widgets/app_snackbar.h"
#include "shared/widgets/app_text_field.h"
#include "shared/widgets/confirm_dialog.h"
#include "shared/widgets/overlay_route.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace borvik {
namespace {

// The service's answer to a deletion, chosen by each test; everything else
// is never reached here.
class DeletionService : public AuthRepository {
public:
    std::vector<std::pair<QString, QString>> deletions;  // (phone, password)
    // Must be set before deleteAccount is called, since calling an empty std::function throws;
    // start() installs a default that succeeds.
    std::function<QFuture<QDateTime>()> answer;

    QFuture<QDateTime> deleteAccount(const AccountDeletion& request) override {
        // The request is noted before the answer is made, so refused and failed deletions are
        // listed too.
        deletions.emplace_back(request.phone, request.password);
        return answer();
    }
    QFuture<Session> login(const QString&, const QString&) override { return unused<Session>(); }
    QFuture<Session> registerShop(const QString&, const QString&, const QString&, const QString&) override {
        return unused<Session>();
    }
    QFuture<Session> loginWithEmailCode(const QString&, const QString&) override { return unused<Session>(); }
    QFuture<void> requestEmailCode(EmailCodePurpose, const QString&) override { return unused<void>(); }
    QFuture<void> resetPassword(const QString&, const QString&, const QString&) override { return unused<void>(); }
    QFuture<QString> attachEmail(const QString&, const QString&) override { return unused<QString>(); }
    QFuture<std::optional<Session>> restoreSession() override { return unused<std::optional<Session>>(); }
    QFuture<void> logout() override { return unused<void>(); }

private:
    template <class T>
    static QFuture<T> unused() {
        // Fails the future instead of returning a made-up value, so a call that strays outside
        // deletion shows up as an error.
        return QtFuture::makeExceptionalFuture<T>(std::make_exception_ptr(std::logic_error("not part of deletion")));
    }
};

const QDateTime kPurge(QDate(2027, 1, 14), QTime(10, 0), Qt::UTC);

// Builds a signed-in session on top of the fake service and replaces the wipe and the unsent
// counter with callbacks. These read the fixture's members when they run, so a test may still
// change wipeFails or unsentHere after start().
class DeleteAccountFlow : public testing::OverlayPageTest {
protected:
    // Outlives each container: a test that calls start() in a loop keeps adding to the same list
    // of deletions.
    std::shared_ptr<DeletionService> service = std::make_shared<DeletionService>();
    std::vector<QString> steps;  // what happened, in order
    bool wipeFails = false;
    qint64 unsentHere = 0;  // the shop's outbox on this computer: the owner's tables' changes
    // Declared last so that it is destroyed first, while the members its callbacks use still
    // exist.
    std::unique_ptr<ProviderContainer> container;

    // Signs in a user of the given role with a fresh container. It also puts back the succeeding
    // answer, so a test that wants another one must set it after this call.
    void start(UserRole role) {
        Session session;
        session.user.id = QStringLiteral("u2");
        session.shop.id = QStringLiteral("shop-1");
        session.user.phone = QStringLiteral("+998901112233");
        session.user.fullName = QStringLiteral("Dilnoza");
        session.user.role = role;
        service->answer = [this] {
            steps.push_back(QStringLiteral("service"));
            return QtFuture::makeReadyFuture(kPurge);
        };
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            overrideWith(authControllerProvider, [this, session](Ref&) {
                auto controller = std::make_shared<AuthController>(service, [this](const QString& shop) {
                    // Noted before the outcome is chosen, so a wipe that fails still appears in
                    // steps.
                    steps.push_back(QStringLiteral("wipe ") + shop);
                    if (wipeFails) {
                        return QtFuture::makeExceptionalFuture<void>(
                            std::make_exception_ptr(std::runtime_error("disk I/O error")));
                    }
                    return QtFuture::makeReadyFuture();
                });
                controller->setUnsentCounter(
                    // A seller's count leaves the owner's tables out.
                    [this](const QString&, bool ownerRows) {
                        // The count depends on what the controller asks for: with 3 changes
                        // present, ownerRows true gives 3 and false gives 0. A seller's deletion
                        // can notice the owner's changes only by asking with true.
                        return QtFuture::makeReadyFuture(ownerRows ? unsentHere : qint64(0));
                    });
                // Puts the session in directly, so no login or restore goes through the service.
                controller->setValue(session);
                return std::static_pointer_cast<AsyncController<std::optional<Session>>>(controller);
            })});
    }
    bool signedIn() { return container->read(currentSessionProvider)->has_value(); }
    template <class W>
    W* openDialog() {
        W* found = nullptr;
        testing::waitUntil([&] {
            for (OverlayRoute* route : OverlayRoute::openOn(&m_window)) {
                if (auto* w = qobject_cast<W*>(route->content())) found = w;
            }
            return found != nullptr;
        });
        return found;
    }
    // The count given here feeds only the question put to the user. The controller's choice
    // whether to wipe uses unsentHere, which is separate and stays 0 unless a test sets it.
    QFuture<bool> run(qint64 unsent) {
        return confirmAccountDeletion(m_page, *container,
                                      [unsent](ProviderContainer&) { return QtFuture::makeReadyFuture(unsent); });
    }
};

// The local data goes only after the service has deleted the account; a
// refusal or a lost answer leaves session and data; a wipe that fails after
// the service deleted still ends the session, and says so.
TEST_F(DeleteAccountFlow, wipesOnlyAfterTheServiceConfirmed) {
    // Calls the controller directly, without dialogs. The answers here replace the default that
    // notes "service", so steps holds nothing but the wipe, and an empty list means the local data
    // was left alone.
    struct Case {
        const char* what;
        std::function<QFuture<QDateTime>()> answer;
        bool wipeFails;
        std::vector<QString> steps;
        bool signedInAfter;
    };
    const Case cases[] = {
        {"wrong password",
         [] {
             return QtFuture::makeExceptionalFuture<QDateTime>(
                 std::make_exception_ptr(UnauthorizedException(QStringLiteral("INVALID_CREDENTIALS"))));
         },
         false, {}, true},
        {"no connection",
         [] { return QtFuture::makeExceptionalFuture<QDateTime>(std::make_exception_ptr(NetworkException(QStringLiteral("offline")))); },
         false, {}, true},
        {"deleted", [] { return QtFuture::makeReadyFuture(kPurge); }, false, {QStringLiteral("wipe shop-1")}, false},
        {"deleted, wipe failed", [] { return QtFuture::makeReadyFuture(kPurge); }, true, {QStringLiteral("wipe shop-1")}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        steps.clear();
        start(UserRole::seller);
        // Has to follow start(), which would otherwise overwrite it with the default answer.
        service->answer = c.answer;
        wipeFails = c.wipeFails;
        // The trailing space shows that the password is not trimmed on its way to the service.
        QFuture<QDateTime> done = authControllerOf(*container)->deleteAccount(QStringLiteral("secret "));
        ASSERT_TRUE(testing::waitUntil([&] { return done.isFinished(); }));
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(signedIn(), c.signedInAfter);
        // Phone and password reach the service each in its own place.
        ASSERT_FALSE(service->deletions.empty());
        // The list grows over the cases, so the last entry is the one this case made.
        EXPECT_EQ(service->deletions.back(), std::make_pair(QStringLiteral("+998901112233"), QStringLiteral("secret ")));
        if (c.wipeFails) {
            try {
                // Waiting on a future that holds an exception rethrows it here. The error still
                // carries the purge date, because the service did delete the account and the user
                // can be told when the data goes.
                done.waitForFinished();
                ADD_FAILURE() << "a failed wipe reported as success";
            } catch (const LocalWipeFailed& failed) {
                EXPECT_EQ(failed.purgeAfter(), kPurge);
            }
        }
    }
}

// The owner's deletion takes the shop, and its rows leave; a seller's takes
// the seller only: on a computer shared with the owner, whose unsent changes
// may be there, the shop's rows stay.
TEST_F(DeleteAccountFlow, aSellersDeletionLeavesTheShopsUnsentChanges) {
    struct Case {
        const char* what;
        UserRole role;
        qint64 unsent;
        std::vector<QString> steps;
    };
    const Case cases[] = {
        {"owner, unsent changes", UserRole::owner, 3, {QStringLiteral("wipe shop-1")}},
        {"seller, nothing unsent", UserRole::seller, 0, {QStringLiteral("wipe shop-1")}},
        {"seller, unsent changes", UserRole::seller, 3, {}},
    };
    // All three deletions succeed and end the session; only the wipe differs. For a seller it
    // depends on the count being 0, while the owner's 3 unsent changes do not hold it back.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        steps.clear();
        unsentHere = c.unsent;
        start(c.role);
        QFuture<QDateTime> done = authControllerOf(*container)->deleteAccount(QStringLiteral("secret1"));
        ASSERT_TRUE(testing::waitUntil([&] { return done.isFinished(); }));
        EXPECT_EQ(done.result(), kPurge);
        // The service comes first in every case, so comparing whole lists also proves that no wipe
        // ran ahead of it.
        std::vector<QString> expected{QStringLiteral("service")};
        expected.insert(expected.end(), c.steps.begin(), c.steps.end());
        EXPECT_EQ(steps, expected);
        EXPECT_FALSE(signedIn());
    }
}

// Unsent changes are counted and the user asked before they would be lost;
// the seller's dialog explains what a seller loses; the password goes as typed.
TEST_F(DeleteAccountFlow, asksAboutUnsentChangesThenSendsThePasswordAsTyped) {
    start(UserRole::seller);
    // Two changes are reported to the question while unsentHere remains 0, which is why this
    // seller's deletion still ends with a wipe.
    QFuture<bool> deleted = run(2);
    auto* question = openDialog<ConfirmDialog>();
    ASSERT_NE(question, nullptr);
    bool named = false;
    for (QLabel* label : question->findChildren<QLabel*>()) {
        named |= label->text() == texts::account::unsentBeforeDeletion.in(L10nKind::en, 2);
    }
    EXPECT_TRUE(named);
    // While the question is open nothing has been sent; the password dialog comes only after it is
    // confirmed.
    EXPECT_TRUE(service->deletions.empty());
    question->confirmButton()->click();
    auto* dialog = openDialog<DeleteAccountDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->explanation(), texts::account::sellerExplanation.in(L10nKind::en));
    dialog->passwordField()->setText(QStringLiteral("secret "));
    dialog->deleteButton()->click();
    ASSERT_TRUE(testing::waitUntil([&] { return deleted.isFinished(); }));
    EXPECT_TRUE(deleted.result());
    EXPECT_EQ(steps, (std::vector<QString>{QStringLiteral("service"), QStringLiteral("wipe shop-1")}));
    EXPECT_FALSE(signedIn());
    AppSnackbar* bar = AppSnackbar::visibleOn(m_page);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->text().startsWith(QStringLiteral("Account deleted. Data will be permanently removed")));
    // Only month and year are compared, since 10:00 UTC on the 14th may be another day in local
    // time, such as the 15th at UTC+14.
    EXPECT_TRUE(bar->text().contains(QStringLiteral(".01.2027")));
}

// Three ways of backing out run one after another on the same session: declining the question,
// pressing Delete with no password, and cancelling with one typed. Each finishes with false, and
// the checks at the end cover all three together.
TEST_F(DeleteAccountFlow, declinedUnsentCancelledOrEmptySendsNothing) {
    start(UserRole::owner);
    QFuture<bool> declined = run(1);
    auto* question = openDialog<ConfirmDialog>();
    ASSERT_NE(question, nullptr);
    question->cancelButton()->click();
    ASSERT_TRUE(testing::waitUntil([&] { return declined.isFinished(); }));
    EXPECT_FALSE(declined.result());

    // With a count of 0 the question is left out and the password dialog opens straight away.
    QFuture<bool> empty = run(0);
    auto* dialog = openDialog<DeleteAccountDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->explanation(), texts::account::ownerExplanation.in(L10nKind::en));
    dialog->deleteButton()->click();  // nothing typed
    ASSERT_TRUE(testing::waitUntil([&] { return empty.isFinished(); }));
    EXPECT_FALSE(empty.result());

    QFuture<bool> cancelled = run(0);
    dialog = openDialog<DeleteAccountDialog>();
    ASSERT_NE(dialog, nullptr);
    dialog->passwordField()->setText(QStringLiteral("secret1"));
    dialog->cancelButton()->click();
    ASSERT_TRUE(testing::waitUntil([&] { return cancelled.isFinished(); }));
    EXPECT_TRUE(service->deletions.empty());
    EXPECT_TRUE(signedIn());
}

// A count of unsent changes that cannot be read is no reason to skip the
// question: the user is asked, told the changes could not be counted.
TEST_F(DeleteAccountFlow, anUnreadableUnsentCountStillAsksFirst) {
    // The counter's future fails instead of giving a number. The failure must not reach the caller
    // as an exception or pass for 0, which would skip the question; a text without a number is
    // shown instead.
    start(UserRole::seller);
    QFuture<bool> deleted = confirmAccountDeletion(m_page, *container, [](ProviderContainer&) {
        return QtFuture::makeExceptionalFuture<qint64>(std::make_exception_ptr(std::runtime_error("disk I/O error")));
    });
    auto* question = openDialog<ConfirmDialog>();
    ASSERT_NE(question, nullptr) << "deletion went straight to the password";
    bool named = false;
    for (QLabel* label : question->findChildren<QLabel*>()) {
        named |= label->text() == texts::account::unsentUncountedBeforeDeletion.in(L10nKind::en);
    }
    EXPECT_TRUE(named);
    question->cancelButton()->click();
    ASSERT_TRUE(testing::waitUntil([&] { return deleted.isFinished(); }));
    EXPECT_FALSE(deleted.result());
    EXPECT_TRUE(service->deletions.empty());
}

// The password dialog takes keys at once, and Enter in it is Delete.
TEST_F(DeleteAccountFlow, enterInThePasswordDeletes) {
    start(UserRole::owner);
    // Qt reports a focus widget only for the active window, so without this the focus check below
    // could find none.
    QApplication::setActiveWindow(&m_window);
    QFuture<bool> deleted = run(0);
    auto* dialog = openDialog<DeleteAccountDialog>();
    ASSERT_NE(dialog, nullptr);
    // Asserted rather than expected, because the key events that follow go to whichever widget has
    // the focus and need one to exist.
    ASSERT_EQ(QApplication::focusWidget(), dialog->passwordField()->lineEdit());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("secret1"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(testing::waitUntil([&] { return deleted.isFinished(); }));
    EXPECT_TRUE(deleted.result());
    // Exactly one request: Enter must not set off the deletion twice.
    ASSERT_EQ(service->deletions.size(), 1u);
    EXPECT_EQ(service->deletions.back().second, QStringLiteral("secret1"));
}

// The Settings rows these features add read the language they are shown in,
// not the one the window opened with.
TEST(AccountSettingsRows, followTheLanguage) {
    ProviderContainer container;
    AppL10n::setActive(L10nKind::uz);
    // Created while Uzbek is active, so a title fixed at construction would still be Uzbek after
    // the switch. The tiles are declared after the container they were made from and are therefore
    // destroyed before it.
    std::unique_ptr<FrameTile> tiles[] = {std::unique_ptr<FrameTile>(makeDeleteAccountTile(container)),
                                          std::unique_ptr<FrameTile>(makeTelegramSettingsTile(container))};
    AppL10n::setActive(L10nKind::ru);
    EXPECT_EQ(tiles[0]->title(), QStringLiteral("Удалить аккаунт"));
    EXPECT_EQ(tiles[0]->subtitle(), QStringLiteral("Аккаунт и связанные с ним данные будут удалены"));
    EXPECT_EQ(tiles[1]->title(), QStringLiteral("Подключить Telegram-бот"));
    EXPECT_EQ(tiles[1]->subtitle(), QStringLiteral("Долги сообщением, ежедневная сводка"));
    AppL10n::setActive(L10nKind::en);
    EXPECT_EQ(tiles[1]->title(), QStringLiteral("Connect the Telegram bot"));
    // The active language is shared by the whole process and outlasts this test, so it is not left
    // at English for the tests that follow.
    AppL10n::setActive(L10nKind::uz);
}

}  // namespace
}  // namespace borvik
