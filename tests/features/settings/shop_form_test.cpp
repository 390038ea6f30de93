/*
 * Drives the shop details form from typed text to service call to session, with a fake service
 * whose answers the test completes by hand. Each test opens the sheet on a real window, fills the
 * fields, calls save and then inspects the recorded call. Completing or failing the pending future
 * decides how it ends: success closes the sheet and updates the session's shop, while failure
 * leaves both as they were. Closing and clearing the busy state happen through the event loop, so
 * the tests wait for them.
 */
#include "core/errors/app_exception.h"
#include "features/auth/session_providers.h"
#include "core/state/state_test_support.h"
#include "features/settings/presentation/shop_form_sheet.h"
#include "features/settings/shop_details.h"
#include "features/shell/shell_test_support.h"
#include "l10n/app_l10n.h"
#include "shared/widgets/app_button.h"
#include "shared/widgets/app_snackbar.h"
#include "shared/widgets/app_text_field.h"
#include "shared/widgets/overlay_route.h"
#include "shared/widget_test_support.h"

#include <QLineEdit>

#include <gtest/gtest.h>

namespace borvik {
namespace {

struct FakeShopService : ShopDetailsService {
    struct Call {
        QString name;
        std::optional<QString> phone;
        std::optional<QString> address;
    };
    std::vector<Call> calls;
    // Grows together with calls, so answers[i] completes the future returned for calls[i]. Until a
    // test does so, the form stays busy.
    std::vector<testing::ManualFuture<Shop>> answers;

    QFuture<Shop> updateShop(const QString& name, const std::optional<QString>& phone,
                             const std::optional<QString>& address) override {
        calls.push_back({name, phone, address});
        answers.emplace_back();
        return answers.back().future();
    }
};

class ShopFormTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeShopService> service = std::make_shared<FakeShopService>();
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<QWidget> window;
    ShopFormSheet* sheet = nullptr;

    // Puts the same shop into the signed-in session and into the form, so a later difference
    // between the two comes from saving.
    void open(Shop shop) {
        Session session = testing::sessionAs(UserRole::owner);
        session.shop = shop;
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            overrideWithValue<ShopDetailsService>(shopDetailsServiceProvider, service), testing::authAs(session)});
        window = std::make_unique<QWidget>();
        window->resize(800, 800);
        window->show();
        ShopFormSheet::show(window.get(), *container, shop);
        // The sheet is reached through its overlay route. The pointer is borrowed: the widget
        // belongs to the window and is gone once the window is reset.
        for (OverlayRoute* route : OverlayRoute::openOn(window.get())) {
            sheet = qobject_cast<ShopFormSheet*>(route->content());
        }
        ASSERT_NE(sheet, nullptr);
    }
    void type(AppTextField* field, const QString& text) {
        field->lineEdit()->setText(text);
        // QLineEdit emits textEdited only for edits by the user, not for setText, so the signal is
        // sent by hand to make the form react as it does to typing.
        Q_EMIT field->lineEdit()->textEdited(text);
    }
    void TearDown() override {
        // The sheet was given a reference to the container, so the widgets have to go first. The
        // active language is global and returns to uz for the next test.
        window.reset();
        container.reset();
        AppL10n::setActive(L10nKind::uz);
    }
};

TEST_F(ShopFormTest, validatesAndSendsTrimmedValuesWithEmptiedFieldsAsNone) {
    AppL10n::setActive(L10nKind::en);
    struct Case {
        const char* what;
        const char* name;
        const char* phone;
        const char* address;
        bool sent;
        std::optional<QString> sentPhone;
        std::optional<QString> sentAddress;
    };
    // A name needs more than one letter after trimming: "A" is refused, "  Ab  " goes out as "Ab".
    // A nine-digit phone gets the country code, so "90 123 45 67" becomes +998901234567. An
    // address of blanks counts as empty.
    const Case cases[] = {
        {"one letter refused", "A", "", "", false, std::nullopt, std::nullopt},
        {"short phone refused", "Baraka", "+998 12", "", false, std::nullopt, std::nullopt},
        {"trimmed, empties cleared", "  Ab  ", "", "  ", true, std::nullopt, std::nullopt},
        {"phone normalised", "Baraka", "90 123 45 67", " Chorsu 5 ", true, QStringLiteral("+998901234567"),
         QStringLiteral("Chorsu 5")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Closes the previous row's window and container before the next open. It also resets the
        // language, which is why English is set again. The service is shared by all rows, so its
        // records are cleared as well.
        TearDown();
        AppL10n::setActive(L10nKind::en);
        service->calls.clear();
        service->answers.clear();
        // The shop starts with a phone and an address, so a nullopt in the call proves that
        // emptying a field clears the old value.
        open(Shop{QStringLiteral("s1"), QStringLiteral("Old"), QStringLiteral("+998711234567"), QStringLiteral("x")});
        type(sheet->nameField(), QString::fromLatin1(c.name));
        type(sheet->phoneField(), QString::fromLatin1(c.phone));
        type(sheet->addressField(), QString::fromLatin1(c.address));
        sheet->save();
        testing::drainEvents();
        // A refused form must stop before the service; this also guards the calls[0] accesses
        // below.
        ASSERT_EQ(service->calls.size(), c.sent ? 1u : 0u);
        if (!c.sent) continue;
        EXPECT_EQ(service->calls[0].name, QString::fromLatin1(c.name).trimmed());
        EXPECT_EQ(service->calls[0].phone, c.sentPhone);
        EXPECT_EQ(service->calls[0].address, c.sentAddress);
    }
}

TEST_F(ShopFormTest, saveSendsOnceAndPutsTheAnswerIntoTheSession) {
    AppL10n::setActive(L10nKind::en);
    open(Shop{QStringLiteral("s1"), QStringLiteral("Baraka"), std::nullopt, std::nullopt});
    EXPECT_TRUE(sheet->phoneField()->text().isEmpty());
    EXPECT_TRUE(sheet->addressField()->text().isEmpty());
    type(sheet->nameField(), QStringLiteral("Baraka Savdo"));
    sheet->save();
    sheet->save();  // a second press while busy sends nothing
    ASSERT_EQ(service->calls.size(), 1u);
    EXPECT_TRUE(sheet->saveButton()->isLoading());
    // The result has to be added before finish, which is what completes the future.
    service->answers[0].promise->addResult(Shop{QStringLiteral("s1"), QStringLiteral("Baraka Savdo"), std::nullopt,
                                                std::nullopt});
    service->answers[0].promise->finish();
    ASSERT_TRUE(testing::waitUntil([&] { return OverlayRoute::openOn(window.get()).isEmpty(); }));
    EXPECT_EQ((*container->read(currentSessionProvider))->shop.name, QStringLiteral("Baraka Savdo"));
    // The message sits on the window, not on the sheet, so it is still visible after the sheet has
    // closed.
    ASSERT_NE(AppSnackbar::visibleOn(window.get()), nullptr);
    EXPECT_EQ(AppSnackbar::visibleOn(window.get())->text(), QStringLiteral("Saved"));
}

TEST_F(ShopFormTest, aFailedCallKeepsTheSheetAndTheSessionAsTheyWere) {
    open(Shop{QStringLiteral("s1"), QStringLiteral("Baraka"), std::nullopt, std::nullopt});
    type(sheet->nameField(), QStringLiteral("Baraka Savdo"));
    sheet->save();
    ASSERT_EQ(service->calls.size(), 1u);
    service->answers[0].fail(std::make_exception_ptr(NetworkException()));
    // The button leaving its loading state marks the point where the failure has been handled;
    // checking earlier would pass without testing anything.
    ASSERT_TRUE(testing::waitUntil([&] { return !sheet->saveButton()->isLoading(); }));
    EXPECT_FALSE(OverlayRoute::openOn(window.get()).isEmpty());
    // The typed name stays in the field for another try, while the session keeps the old one.
    EXPECT_EQ(sheet->nameField()->text(), QStringLiteral("Baraka Savdo"));
    EXPECT_EQ((*container->read(currentSessionProvider))->shop.name, QStringLiteral("Baraka"));
    ASSERT_NE(AppSnackbar::visibleOn(window.get()), nullptr);
    EXPECT_EQ(AppSnackbar::visibleOn(window.get())->tone(), AppSnackbar::Tone::error);
}

}  // namespace
}  // namespace borvik
