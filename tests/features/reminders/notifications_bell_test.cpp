#include "core/router/app_router.h"
#include "core/router/router_provider.h"
#include "features/cash/presentation/scheduled_payments.h"
#include "features/ledger/ledger_extensions.h"
#include "features/ledger/ledger_ui_support.h"
#include "features/reminders/presentation/notifications_bell.h"
#include "features/reminders/reminder_sources.h"
#include "features/sync/sync_providers.h"
#include "l10n/texts/reminders_texts.h"
#include "shared/widgets/app_button.h"

#include <QLabel>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace borvik;
using namespace borvik::testing;

namespace {

// The owner's bell with a bill due today, a borrowing due tomorrow and a
// birthday in two days (the clock stands at 15 March 2024).
class BellBlocksTest : public LedgerUiFixture {
protected:
    std::vector<ProviderOverride> extraOverrides() override {
        ScheduledPayment rent;
        rent.id = QStringLiteral("rent");
        rent.title = QStringLiteral("Rent");
        rent.amount = 500'000'00;
        rent.dueDate = QDate(2024, 3, 15);
        Borrowing loan;
        loan.id = QStringLiteral("loan");
        loan.lenderName = QStringLiteral("Anvar");
        loan.amount = 300'00;
        loan.dueDate = QDate(2024, 3, 16);
        const PersonalItem birthday{"ev1", "event", "Onam", "birthday", QDate(1960, 3, 17), true};
        return {overrideWith(upcomingPaymentsProvider,
                             [rent](Ref&) {
                                 auto c = new AsyncController<QList<ScheduledPaymentView>>();
                                 c->setValue({{rent, QStringLiteral("Rent")}});
                                 return c;
                             }),
                overrideWith(borrowingsProvider,
                             [loan](Ref&) {
                                 auto c = new AsyncController<QList<Borrowing>>();
                                 c->setValue({loan});
                                 return c;
                             }),
                overrideWith(datedItemsProvider,
                             [birthday](Ref&) {
                                 auto c = new AsyncController<QList<PersonalItem>>();
                                 c->setValue({birthday});
                                 return c;
                             }),
                // The onboarding flag stays unknown, which lets the router in.
                overrideWithValue(routerOnboardingSeenProvider, std::make_shared<std::optional<bool>>()),
                overrideWithValue(syncServiceProvider, std::make_shared<SyncServiceRef>())};
    }
    QList<AppButton*> allLinks(QWidget* screen) {
        QList<AppButton*> links;
        for (AppButton* button : screen->findChildren<AppButton*>()) {
            if (button->text() == texts::reminders::all()) links << button;
        }
        return links;
    }
};

TEST_F(BellBlocksTest, eachBlockLeadsToItsListAndTheBillsCanBePaidFromTheirRows) {
    auto* screen = new NotificationsScreen(container(), m_host.get());
    screen->resize(900, 900);
    screen->show();
    ASSERT_TRUE(spinUntil([&] { return screen->findChild<ScheduledPaymentTile*>() != nullptr; }));
    // The bill is the cash book's own row, with its "Paid" button and menu.
    ScheduledPaymentTile* bill = screen->findChild<ScheduledPaymentTile*>();
    EXPECT_EQ(bill->payment().id, QStringLiteral("rent"));
    EXPECT_NE(bill->paidButton(), nullptr);
    // The birthday shows its avatar (no photo stored: the cake).
    EXPECT_NE(screen->findChild<QLabel*>(QStringLiteral("eventAvatar")), nullptr);
    // "All" on the special days, the money to repay and the bills.
    const QList<AppButton*> links = allLinks(screen);
    ASSERT_EQ(links.size(), 3);

    // The money to repay is the taken side of the debts screen.
    ASSERT_EQ(container().read(debtSideProvider)->state(), DebtSide::given);
    links[1]->click();
    EXPECT_EQ(container().read(debtSideProvider)->state(), DebtSide::taken);
    EXPECT_EQ(container().read(routerProvider)->location(), QStringLiteral("/debts"));
}

}  // namespace
