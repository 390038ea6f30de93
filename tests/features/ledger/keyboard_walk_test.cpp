#include "core/router/app_navigator.h"
#include "core/router/page_registry.h"
#include "core/router/router_provider.h"
#include "features/ledger/presentation/customer_form_sheet.h"
#include "features/ledger/presentation/customer_picker.h"
#include "features/ledger/presentation/debt_form_sheet.h"
#include "features/ledger/presentation/payment_form_sheet.h"
#include "features/ledger/presentation/customers_screen.h"
#include "features/ledger/customers_model.h"
#include "features/shell/app_shell.h"
#include "features/shell/shell_actions.h"
#include "shared/registry/feature_registry.h"
#include "shared/widgets/app_text_field.h"
#include "shared/widgets/money_field.h"
#include "ledger_ui_support.h"

#include <QApplication>
#include <QLabel>

namespace borvik {
namespace {

using testing::LedgerUiFixture;
using testing::awaitUi;
using testing::spinUntil;

// The whole road of a shop owner, by keyboard alone, in the real shell: a
// new customer, a loan for them, a payment from them.
class KeyboardWalkTest : public LedgerUiFixture {
protected:
    void SetUp() override {
        LedgerUiFixture::SetUp();
        m_pages = container().read(featureRegistryProvider)->pages();
        m_router = container().read(routerProvider);
        m_navigator = std::make_unique<AppNavigator>(
            container(), *m_router, m_pages,
            [](ProviderContainer& c, AppRouter& r, QWidget* branches) { return new AppShell(c, r, branches); });
        m_navigator->resize(1280, 860);
        m_navigator->show();
        QApplication::setActiveWindow(m_navigator.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_navigator.get()));
    }
    void TearDown() override {
        m_navigator.reset();
        LedgerUiFixture::TearDown();
    }
    // The onboarding flag stays unknown, which lets the walk straight in.
    std::vector<ProviderOverride> extraOverrides() override {
        return {overrideWithValue(routerOnboardingSeenProvider, std::make_shared<std::optional<bool>>())};
    }
    QWidget* focused() { return QApplication::focusWidget(); }
    void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(focused(), Qt::Key(k), m); }
    void type(const QString& text) { QTest::keyClicks(focused(), text); }
    template <class W>
    W* overlay() {
        const QList<OverlayRoute*> routes = OverlayRoute::openOn(OverlayHost::hostFor(m_navigator->shell()));
        return routes.isEmpty() ? nullptr : qobject_cast<W*>(routes.last()->content());
    }
    template <class W>
    bool focusIn(W* widget) {
        return spinUntil([&] { return focused() && widget && widget->isAncestorOf(focused()); });
    }

    PageRegistry m_pages;
    std::shared_ptr<AppRouter> m_router;
    std::unique_ptr<AppNavigator> m_navigator;
};

// Typing a name and pressing Enter at once (before the search has answered)
// picks from what was typed, never from the rows still showing.
TEST_F(KeyboardWalkTest, enterRightAfterTypingPicksFromTheTypedSearch) {
    addCustomer(QStringLiteral("Aziz Karimov"));
    addCustomer(QStringLiteral("Zafar Olimov"));
    ASSERT_TRUE(spinUntil([&] { return m_router->location() == QStringLiteral("/home"); }));
    m_navigator->currentPage()->setFocus();
    key(Qt::Key_D, Qt::ControlModifier);
    auto* debtForm = overlay<DebtFormSheet>();
    ASSERT_NE(debtForm, nullptr);
    debtForm->customerTile()->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Space);
    auto* picker = overlay<CustomerPicker>();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(spinUntil([&] { return picker->model()->rowCount() == 2; }));
    ASSERT_TRUE(focusIn(picker));
    type(QStringLiteral("Zafar"));
    key(Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return debtForm->customer().has_value(); }));
    EXPECT_EQ(debtForm->customer()->fullName, QStringLiteral("Zafar Olimov"));
}

TEST_F(KeyboardWalkTest, customerThenLoanThenPaymentWithoutTheMouse) {
    ASSERT_TRUE(spinUntil([&] { return m_router->location() == QStringLiteral("/home"); }));
    m_navigator->currentPage()->setFocus();

    // Ctrl+N: the new customer, saved with Enter from the last field.
    key(Qt::Key_N, Qt::ControlModifier);
    auto* customerForm = overlay<CustomerFormSheet>();
    ASSERT_NE(customerForm, nullptr);
    ASSERT_TRUE(focusIn(customerForm));
    type(QStringLiteral("Jasur Toshmatov"));
    key(Qt::Key_Return);
    type(QStringLiteral("901234567"));
    key(Qt::Key_Return);
    type(QStringLiteral("Yunusobod"));
    key(Qt::Key_Return);
    key(Qt::Key_Return);  // in the note field: save
    ASSERT_TRUE(spinUntil([&] { return overlay<CustomerFormSheet>() == nullptr; }));

    // Ctrl+D: the loan; the customer is chosen in the picker by typing and Enter.
    m_navigator->currentPage()->setFocus();
    key(Qt::Key_D, Qt::ControlModifier);
    auto* debtForm = overlay<DebtFormSheet>();
    ASSERT_NE(debtForm, nullptr);
    debtForm->customerTile()->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Space);
    auto* picker = overlay<CustomerPicker>();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(focusIn(picker));
    type(QStringLiteral("jas"));
    ASSERT_TRUE(spinUntil([&] { return picker->model()->rowCount() == 1; }));
    key(Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return debtForm->customer().has_value(); }));
    ASSERT_TRUE(focusIn(debtForm->amountField()));
    type(QStringLiteral("300000"));
    key(Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(spinUntil([&] { return overlay<DebtFormSheet>() == nullptr; }));

    // Ctrl+P: the payment, for part of the loan.
    m_navigator->currentPage()->setFocus();
    key(Qt::Key_P, Qt::ControlModifier);
    auto* paymentForm = overlay<PaymentFormSheet>();
    ASSERT_NE(paymentForm, nullptr);
    paymentForm->customerTile()->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Space);
    picker = overlay<CustomerPicker>();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(spinUntil([&] { return picker->model()->rowCount() == 1; }));
    ASSERT_TRUE(focusIn(picker));
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return paymentForm->customer().has_value(); }));
    EXPECT_EQ(paymentForm->balance(), 30000000);
    ASSERT_TRUE(focusIn(paymentForm->amountField()));
    type(QStringLiteral("100000"));
    key(Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(spinUntil([&] { return overlay<PaymentResultSheet>() != nullptr; }));
    auto* result = overlay<PaymentResultSheet>();
    ASSERT_TRUE(spinUntil([&] { return result->allocationsLoaded(); }));
    EXPECT_EQ(result->debtLeftLabel()->text(), QStringLiteral("Qolgan qarz: 200 000 so'm"));
    ASSERT_TRUE(focusIn(result) || (result->setFocus(), focusIn(result)));
    key(Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return overlay<PaymentResultSheet>() == nullptr; }));

    // The customers page lists the customer with what is left, and Enter opens them.
    m_navigator->currentPage()->setFocus();
    key(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(spinUntil([&] { return m_router->location() == QStringLiteral("/customers"); }));
    auto* screen = qobject_cast<CustomersScreen*>(m_navigator->currentPage());
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(spinUntil([&] { return screen->model()->rowCount() == 1; }));
    EXPECT_EQ(screen->model()->item(0).balance, 20000000);
    ASSERT_TRUE(focusIn(screen->searchField()));
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    ASSERT_NE(screen->detailPane(), nullptr);
    ASSERT_TRUE(spinUntil([&] { return screen->detailPane()->pageState() == 3; }));
    EXPECT_EQ(screen->detailPane()->shownCustomer()->fullName, QStringLiteral("Jasur Toshmatov"));
}

}  // namespace
}  // namespace borvik
