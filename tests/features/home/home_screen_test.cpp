#include "features/home/presentation/home_screen.h"
#include "features/ledger/ledger_ui_support.h"

#include <gtest/gtest.h>

namespace borvik {
namespace {

using testing::LedgerUiFixture;
using testing::spinUntil;

class HomeScreenTest : public LedgerUiFixture {};

// Each write rebuilds the page from the dashboard's value; the control that
// had the keyboard has it again afterwards.
TEST_F(HomeScreenTest, anUpdateKeepsTheKeyboardOnTheSameControl) {
    const Customer ali = addCustomer(QStringLiteral("Ali"));
    addDebt(ali.id, 100000, QDate(2024, 3, 10));
    auto* screen = new HomeScreen(container(), nullptr, m_host.get());
    screen->resize(1000, 800);
    screen->show();
    ASSERT_TRUE(spinUntil([&] { return screen->cards().size() == 4; }));
    screen->cards()[1]->setFocus(Qt::TabFocusReason);
    QPushButton* before = screen->cards()[1];

    addDebt(addCustomer(QStringLiteral("Vali")).id, 50000, QDate(2024, 3, 11));
    ASSERT_TRUE(spinUntil([&] { return !screen->cards().isEmpty() && screen->cards()[1] != before; }));
    EXPECT_EQ(m_host->focusWidget(), screen->cards()[1]);
}

}  // namespace
}  // namespace borvik
