/*
 * Ties page names to factories for the home and ledger screens, and gives the shell the functions
 * that open the entry forms. Nothing is built at registration: a factory makes its screen when it
 * is called and hands it over as a raw pointer, with no parent passed.
 */
#include "features/ledger/ledger_pages.h"

#include "core/router/page_registry.h"
#include "features/home/presentation/home_screen.h"
#include "features/ledger/presentation/customer_form_sheet.h"
#include "features/ledger/presentation/customers_screen.h"
#include "features/ledger/presentation/debt_form_sheet.h"
#include "features/ledger/presentation/debts_screen.h"
#include "features/ledger/presentation/payment_form_sheet.h"
#include "features/ledger/presentation/payments_screen.h"
#include "features/shell/shell_actions.h"

namespace borvik {

void registerLedgerPages(PageRegistry& registry) {
    // Home also gets the address of the context's router, so that router has to live for as long
    // as the screen uses it.
    registry.add(QStringLiteral("home"),
                 [](const PageContext& page) { return new HomeScreen(page.container, &page.router); });
    registry.add(QStringLiteral("customers"), [](const PageContext& page) { return new CustomersScreen(page.container); });
    registry.add(QStringLiteral("debts"), [](const PageContext& page) { return new DebtsScreen(page.container); });
    registry.add(QStringLiteral("payments"), [](const PageContext& page) { return new PaymentsScreen(page.container); });
}

ShellActions ledgerShellActions() {
    ShellActions actions;
    // The actions capture nothing. Anchor and container come with the call, so the set can be made
    // before there is a window or a session.
    actions.newCustomer = [](QWidget* anchor, ProviderContainer& container) {
        CustomerFormSheet::show(anchor, container);
    };
    actions.newDebt = [](QWidget* anchor, ProviderContainer& container) { DebtFormSheet::show(anchor, container); };
    actions.newPayment = [](QWidget* anchor, ProviderContainer& container) {
        PaymentFormSheet::show(anchor, container);
    };
    return actions;
}

}  // namespace borvik
