#include "core/router/app_navigator.h"
#include "core/router/page_registry.h"
#include "core/router/router_provider.h"
#include "core/theme/app_theme.h"
#include "features/ledger/presentation/customer_form_sheet.h"
#include "features/ledger/presentation/customer_picker.h"
#include "features/ledger/presentation/debt_form_sheet.h"
#include "features/ledger/presentation/payment_form_sheet.h"
#include "features/ledger/presentation/schedule_editor.h"
#include "features/ledger/presentation/customers_screen.h"
#include "features/ledger/customers_model.h"
#include "features/shell/app_shell.h"
#include "features/shell/shell_actions.h"
#include "shared/registry/feature_registry.h"
#include "shared/widgets/app_text_field.h"
#include "shared/widgets/confirm_dialog.h"
#include "shared/widgets/enter_presses_button.h"
#include "shared/widgets/screen_widgets.h"
#include "shared/widgets/money_field.h"
#include "ledger_ui_support.h"

#include <QApplication>
#include <QTableView>
#include <QLabel>
#include <QPushButton>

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

// A credit of three goods lines typed from the keyboard: Enter walks a line's
// fields and after its price starts the next line, the sheet keeping the
// field being typed into in view; nothing is saved until Ctrl+Enter, which
// saves all three. The remove button beside a filled line asks first.
TEST_F(KeyboardWalkTest, enterAfterAPriceStartsTheNextLineAndCtrlEnterSavesThemAll) {
    QObject enterOwner;
    pressButtonsOnEnter(&enterOwner);  // as the app does
    addCustomer(QStringLiteral("Aziz Karimov"));
    ASSERT_TRUE(spinUntil([&] { return m_router->location() == QStringLiteral("/home"); }));
    // Short enough that three lines run below the sheet's edge.
    m_navigator->resize(1024, 700);
    m_navigator->currentPage()->setFocus();
    key(Qt::Key_D, Qt::ControlModifier);
    auto* form = overlay<DebtFormSheet>();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(focusIn(form->amountField()));
    key(Qt::Key_Backtab);  // the customer
    key(Qt::Key_Backtab);  // the kind
    ASSERT_TRUE(form->kindPicker()->isAncestorOf(focused()));
    key(Qt::Key_Right);
    ASSERT_EQ(form->kind(), DebtKind::qemdo);
    key(Qt::Key_Tab);
    ASSERT_EQ(focused(), form->customerTile());
    key(Qt::Key_Space);
    auto* picker = overlay<CustomerPicker>();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(spinUntil([&] { return picker->model()->rowCount() == 1; }));
    ASSERT_TRUE(focusIn(picker));
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return form->customer().has_value(); }));

    const auto inView = [&](QWidget* w) {
        return spinUntil([&] {
            const QRect shown(w->mapTo(form->viewport(), QPoint(0, 0)), w->size());
            return form->viewport()->rect().contains(shown);
        });
    };
    const auto storedDebts = [&] {
        return awaitUi(m_db->read([](Connection& c) { return c.scalar(QStringLiteral("SELECT count(*) FROM debts"))->toInteger(); }));
    };

    // "Add item" once; then each line by its four fields with Enter between
    // and after, which opens the next line.
    const QStringList lines[] = {{"Un", "2", "kg", "50000"}, {"Oil", "1", "", "200500"}, {"Tea", "1", "", "31500"}};
    auto* addItem = form->findChild<QPushButton*>(QStringLiteral("addItemButton"));
    ASSERT_NE(addItem, nullptr);
    addItem->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Return);
    int n = 0;
    for (const QStringList& line : lines) {
        ASSERT_EQ(form->itemCount(), n + 1);
        for (int field = 0; field < 4; ++field) {
            ASSERT_EQ(focused(), form->itemFields(n)[field]->lineEdit())
                << "line " << n << " field " << field << " at " << focused()->metaObject()->className() << " "
                << focused()->objectName().toStdString();
            EXPECT_TRUE(inView(form->itemFields(n)[field]->lineEdit())) << "line " << n << " field " << field;
            if (field == 1) key(Qt::Key_A, Qt::ControlModifier);
            type(line[field]);
            key(Qt::Key_Return);
        }
        ++n;
        // The next line is open, the keyboard in its name, and nothing saved.
        ASSERT_EQ(form->itemCount(), n + 1) << "after line " << n;
        ASSERT_EQ(focused(), form->itemFields(n)[0]->lineEdit()) << "after line " << n;
        ASSERT_EQ(overlay<DebtFormSheet>(), form);
        EXPECT_EQ(storedDebts(), 0);
    }
    EXPECT_EQ(form->amountField()->text(), QStringLiteral("332 000"));

    // Back from the last filled price to its line's remove button: Enter
    // asks, and Escape keeps the line.
    form->itemFields(2)[3]->lineEdit()->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 3; ++i) key(Qt::Key_Backtab);
    ASSERT_EQ(focused()->objectName(), QStringLiteral("removeItemButton"));
    key(Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return overlay<ConfirmDialog>() != nullptr; }));
    EXPECT_EQ(form->itemCount(), 4);
    ASSERT_TRUE(spinUntil([&] {
        auto* dialog = overlay<ConfirmDialog>();
        OverlayRoute* route = dialog ? OverlayRoute::of(dialog) : nullptr;
        return route && (focused() == route || route->isAncestorOf(focused()));
    }));
    key(Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return overlay<DebtFormSheet>() == form; }));
    EXPECT_EQ(form->itemCount(), 4);

    // Enter through the empty fourth line stops on Save without saving.
    form->itemFields(3)[3]->lineEdit()->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Return);
    EXPECT_EQ(focused(), form->saveButton());
    EXPECT_EQ(form->itemCount(), 4);
    EXPECT_EQ(storedDebts(), 0);

    // Ctrl+Enter from a field saves the three filled lines.
    form->itemFields(0)[0]->lineEdit()->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(spinUntil([&] { return overlay<DebtFormSheet>() == nullptr; }));
    const auto stored = awaitUi(m_db->read([](Connection& c) {
        return std::make_pair(c.scalar(QStringLiteral("SELECT amount FROM debts"))->toInteger(),
                              c.scalar(QStringLiteral("SELECT count(*) FROM debt_items"))->toInteger());
    }));
    EXPECT_EQ(stored.first, 33200000);
    EXPECT_EQ(stored.second, 3);
}

// An instalment schedule typed from the keyboard: Enter after a row's amount
// opens the next row while the rows fall short of the debt, moves to the row
// below where there is one, and after the row that makes up the debt goes to
// Save without saving, so no empty row is left for the save to refuse. The
// keys typed right after each Enter land in the new row. Ctrl+Enter saves.
TEST_F(KeyboardWalkTest, enterInAnInstalmentRowStartsTheNextRowAndNeverSaves) {
    QObject enterOwner;
    pressButtonsOnEnter(&enterOwner);  // as the app does
    addCustomer(QStringLiteral("Aziz Karimov"));
    ASSERT_TRUE(spinUntil([&] { return m_router->location() == QStringLiteral("/home"); }));
    m_navigator->resize(1024, 700);
    m_navigator->currentPage()->setFocus();
    key(Qt::Key_D, Qt::ControlModifier);
    auto* form = overlay<DebtFormSheet>();
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->kind(), DebtKind::qarz);
    ASSERT_TRUE(focusIn(form->amountField()));
    key(Qt::Key_Backtab);
    ASSERT_EQ(focused(), form->customerTile());
    key(Qt::Key_Space);
    auto* picker = overlay<CustomerPicker>();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(spinUntil([&] { return picker->model()->rowCount() == 1; }));
    ASSERT_TRUE(focusIn(picker));
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return form->customer().has_value(); }));
    ASSERT_TRUE(focusIn(form->amountField()));
    type(QStringLiteral("300000"));

    const auto inView = [&](QWidget* w) {
        return spinUntil([&] {
            const QRect shown(w->mapTo(form->viewport(), QPoint(0, 0)), w->size());
            return form->viewport()->rect().contains(shown);
        });
    };
    const auto storedDebts = [&] {
        return awaitUi(m_db->read([](Connection& c) { return c.scalar(QStringLiteral("SELECT count(*) FROM debts"))->toInteger(); }));
    };

    ScheduleEditor* schedule = form->schedule();
    auto* addDate = form->findChild<QPushButton*>(QStringLiteral("addScheduleDate"));
    ASSERT_NE(addDate, nullptr);
    addDate->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Return);
    const QString parts[] = {QStringLiteral("100000"), QStringLiteral("150000"), QStringLiteral("50000")};
    for (int n = 0; n < 3; ++n) {
        ASSERT_EQ(schedule->rows().size(), n + 1);
        ASSERT_EQ(focused(), schedule->amountFieldOf(n)->lineEdit())
            << "row " << n << " at " << focused()->metaObject()->className() << " "
            << focused()->objectName().toStdString();
        EXPECT_TRUE(inView(schedule->amountFieldOf(n)->lineEdit())) << "row " << n;
        type(parts[n]);
        key(Qt::Key_Return);
        ASSERT_EQ(overlay<DebtFormSheet>(), form) << "after row " << n;
        EXPECT_EQ(storedDebts(), 0) << "after row " << n;
    }
    // The third row made up the 300 000: no fourth row, the keyboard on Save.
    EXPECT_EQ(schedule->rows().size(), 3);
    EXPECT_EQ(schedule->amountFieldOf(2)->text(), QStringLiteral("50 000"));
    EXPECT_FALSE(schedule->mismatch());
    EXPECT_EQ(focused(), form->saveButton());
    EXPECT_EQ(storedDebts(), 0);

    // Enter in an earlier row moves to the row below it and adds none.
    schedule->amountFieldOf(0)->lineEdit()->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Return);
    EXPECT_EQ(focused(), schedule->amountFieldOf(1)->lineEdit());
    EXPECT_EQ(schedule->rows().size(), 3);
    EXPECT_EQ(storedDebts(), 0);

    // Ctrl+Enter from a row saves the loan with its three parts.
    key(Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(spinUntil([&] { return overlay<DebtFormSheet>() == nullptr; }));
    const auto stored = awaitUi(m_db->read([](Connection& c) {
        return std::make_pair(
            c.scalar(QStringLiteral("SELECT amount FROM debts"))->toInteger(),
            c.scalar(QStringLiteral("SELECT group_concat(amount, ' ') FROM (SELECT amount FROM debt_installments"
                                    " ORDER BY due_date)"))->toText());
    }));
    EXPECT_EQ(stored.first, 30000000);
    EXPECT_EQ(stored.second, QStringLiteral("10000000 15000000 5000000"));
}

// A credit's schedule ends on its first goods line: Enter in the last row of
// a schedule that adds up goes down to the goods, never to Save.
TEST_F(KeyboardWalkTest, enterAfterACreditsScheduleGoesOnToItsGoodsLines) {
    const Customer aziz = addCustomer(QStringLiteral("Aziz Karimov"));
    ASSERT_TRUE(spinUntil([&] { return m_router->location() == QStringLiteral("/home"); }));
    QFuture<std::optional<Debt>> result =
        DebtFormSheet::show(m_navigator->shell(), container(), {.customerId = aziz.id, .initialKind = DebtKind::qemdo});
    DebtFormSheet* form = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (form = overlay<DebtFormSheet>()) != nullptr; }));
    ASSERT_TRUE(spinUntil([&] { return form->customer().has_value(); }));
    form->addItem();
    form->itemFields(0)[0]->setText(QStringLiteral("Un"));
    form->itemFields(0)[3]->setText(QStringLiteral("90 000"));
    form->schedule()->monthChip(3)->click();
    ASSERT_EQ(form->schedule()->rows().size(), 3);
    form->schedule()->amountFieldOf(0)->lineEdit()->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Return);
    ASSERT_EQ(focused(), form->schedule()->amountFieldOf(1)->lineEdit());
    key(Qt::Key_Return);
    ASSERT_EQ(focused(), form->schedule()->amountFieldOf(2)->lineEdit());
    key(Qt::Key_Return);
    EXPECT_EQ(focused(), form->itemFields(0)[0]->lineEdit());
    EXPECT_EQ(form->schedule()->rows().size(), 3);
    EXPECT_EQ(overlay<DebtFormSheet>(), form);
    EXPECT_FALSE(result.isFinished());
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

// At the wide layout the customer opens beside the list. The keyboard goes
// on from there: it is always on something shown, and Tab walks into the
// customer's page.
TEST_F(KeyboardWalkTest, aCustomerOpenedFromTheSearchBesideTheListTakesTab) {
    addCustomer(QStringLiteral("Aziz Karimov"));
    addCustomer(QStringLiteral("Zafar Olimov"));
    ASSERT_TRUE(spinUntil([&] { return m_router->location() == QStringLiteral("/home"); }));
    m_navigator->currentPage()->setFocus();
    key(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(spinUntil([&] { return m_router->location() == QStringLiteral("/customers"); }));
    auto* screen = qobject_cast<CustomersScreen*>(m_navigator->currentPage());
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(focusIn(screen->searchField()));
    type(QStringLiteral("Zaf"));
    ASSERT_TRUE(spinUntil([&] { return screen->model()->rowCount() == 1; }));
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return screen->detailPane() && screen->detailPane()->pageState() == 3; }));
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(spinUntil([&] { return focused() && focused()->isVisible(); }));
    bool reachedThePane = false;
    for (int n = 0; n < 10; ++n) {
        key(Qt::Key_Tab);
        QCoreApplication::processEvents();
        ASSERT_NE(focused(), nullptr) << "tab " << n;
        EXPECT_TRUE(focused()->isVisible()) << "tab " << n << " at " << focused()->metaObject()->className();
        if (screen->detailPane()->isAncestorOf(focused())) reachedThePane = true;
    }
    EXPECT_TRUE(reachedThePane);
}

// Beside the customer's pane the customers' table is one stop of Tab: it
// frames the row it stands on, as every other stop shows the keyboard.
TEST_F(KeyboardWalkTest, theCustomersTableReachedByTabFramesItsRow) {
    addCustomer(QStringLiteral("Aziz Karimov"));
    addCustomer(QStringLiteral("Zafar Olimov"));
    m_navigator->resize(1400, 900);
    ASSERT_TRUE(spinUntil([&] { return m_router->location() == QStringLiteral("/home"); }));
    m_router->go(QStringLiteral("/customers"));
    CustomersScreen* screen = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        screen = qobject_cast<CustomersScreen*>(m_navigator->currentPage());
        return screen && screen->isVisible() && screen->model()->rowCount() == 2;
    }));
    auto* table = screen->findChild<QTableView*>(QStringLiteral("customersTable"));
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(spinUntil([&] { return table->isVisible(); }));
    screen->searchField()->lineEdit()->setFocus(Qt::TabFocusReason);
    for (int n = 0; n < 10 && focused() != table; ++n) key(Qt::Key_Tab);
    ASSERT_EQ(focused(), table);
    ASSERT_TRUE(table->currentIndex().isValid());
    // The row's left edge, where the frame runs.
    const QRect row = table->visualRect(table->currentIndex());
    const QImage shown = table->viewport()->grab().toImage();
    EXPECT_EQ(shown.pixelColor(1, row.center().y()), AppTheme::current().colors.primary)
        << "nothing shows where the keyboard is";
}

// Ctrl+P on a customer's page takes that customer's payment; away from it,
// the form asks whose.
TEST_F(KeyboardWalkTest, ctrlPOnACustomersPageTakesThatCustomersPayment) {
    addCustomer(QStringLiteral("Aziz Karimov"));
    const Customer jasur = addCustomer(QStringLiteral("Jasur Toshmatov"));
    ASSERT_TRUE(spinUntil([&] { return m_router->location() == QStringLiteral("/home"); }));
    m_navigator->currentPage()->setFocus();
    key(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(spinUntil([&] { return m_router->location() == QStringLiteral("/customers"); }));
    auto* screen = qobject_cast<CustomersScreen*>(m_navigator->currentPage());
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(focusIn(screen->searchField()));
    type(QStringLiteral("Jasur"));
    ASSERT_TRUE(spinUntil([&] { return screen->model()->rowCount() == 1; }));
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    ASSERT_NE(screen->detailPane(), nullptr);
    ASSERT_TRUE(spinUntil([&] { return screen->detailPane()->pageState() == 3; }));

    screen->detailPane()->setFocus();
    key(Qt::Key_P, Qt::ControlModifier);
    auto* form = overlay<PaymentFormSheet>();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(spinUntil([&] { return form->customer().has_value(); }));
    EXPECT_EQ(form->customer()->id, jasur.id);
    key(Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return overlay<PaymentFormSheet>() == nullptr; }));

    m_router->goNamed(QStringLiteral("home"));
    ASSERT_TRUE(spinUntil([&] { return m_router->location() == QStringLiteral("/home"); }));
    m_navigator->currentPage()->setFocus();
    key(Qt::Key_P, Qt::ControlModifier);
    form = overlay<PaymentFormSheet>();
    ASSERT_NE(form, nullptr);
    QTest::qWait(50);
    EXPECT_FALSE(form->customer().has_value());
}

}  // namespace
}  // namespace borvik
