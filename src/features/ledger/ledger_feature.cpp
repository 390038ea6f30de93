#include "features/ledger/ledger_feature.h"

#include "features/ledger/presentation/customer_form_sheet.h"
#include "features/ledger/presentation/customers_screen.h"
#include "features/ledger/presentation/debt_form_sheet.h"
#include "features/ledger/presentation/debts_screen.h"
#include "features/ledger/presentation/payment_form_sheet.h"
#include "features/ledger/presentation/payments_screen.h"
#include "l10n/texts/more_texts.h"
#include "l10n/texts/shell_texts.h"
#include "shared/registry/feature_registry.h"
#include "shared/widgets/frame_icons.h"
#include "shared/widgets/nav_icons.h"

namespace borvik {

void registerLedger(FeatureRegistry& features) {
    features.addShellBranch({"/customers", "customers", 20, NavIcon::people, &texts::shell::customers},
                            [](const PageContext& page) { return new CustomersScreen(page.container); });
    features.addShellBranch({"/debts", "debts", 30, NavIcon::longReceipt, &texts::shell::debts},
                            [](const PageContext& page) { return new DebtsScreen(page.container); });
    features.addPage({"/payments", "payments", "/more"},
                     [](const PageContext& page) { return new PaymentsScreen(page.container); });
    features.addMoreRow({"payments", MoreSection::business, 10, FrameIcon::banknotes, &texts::more::payments, false,
                         "payments"});
}

ShellActions ledgerShellActions() {
    ShellActions actions;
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
