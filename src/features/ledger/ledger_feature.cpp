/*
 * Connects the ledger to the application's shell. registerLedger adds the customers and debts
 * branches, the payments page and its row under "more"; ledgerShellActions supplies the callbacks
 * that open the customer, debt and payment forms. Screens are built by the lambdas from the page's
 * container when a page is asked for.
 */
#include "features/ledger/ledger_feature.h"

#include "features/ledger/presentation/customer_detail_view.h"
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

namespace {

// The customer whose page is in front, if one is: a payment taken there is
// that customer's. Hidden pages (another branch, a page pushed above) do not
// count, and neither do two shown at once.
std::optional<QString> customerInFront(QWidget* anchor) {
    if (!anchor) return std::nullopt;
    std::optional<QString> shown;
    // findChildren searches the whole tree below the anchor but not the anchor itself or its
    // siblings, so a page is found only when the anchor is one of its ancestors.
    for (CustomerDetailView* view : anchor->findChildren<CustomerDetailView*>()) {
        if (!view->isVisible()) continue;
        // Two visible views of the same customer still give that customer; only differing ids make
        // the answer ambiguous. With A and A shown the result is A, with A and B it is none.
        if (shown && *shown != view->customerId()) return std::nullopt;
        shown = view->customerId();
    }
    return shown;
}

}  // namespace

void registerLedger(FeatureRegistry& features) {
    // The text is passed as a function pointer, not as a string, so the title can be fetched again
    // after a language change.
    features.addShellBranch({"/customers", "customers", 20, NavIcon::people, &texts::shell::customers},
                            [](const PageContext& page) { return new CustomersScreen(page.container); });
    features.addShellBranch({"/debts", "debts", 30, NavIcon::longReceipt, &texts::shell::debts},
                            [](const PageContext& page) { return new DebtsScreen(page.container); });
    features.addPage({"/payments", "payments", "/more"},
                     [](const PageContext& page) { return new PaymentsScreen(page.container); });
    // The row names the page by "payments", the same name addPage was given above, so the two must
    // be changed together.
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
        PaymentFormSheet::Options options;
        // Looked up when the action runs, not when it is registered, so it reflects the page
        // visible at that moment. With no single customer in front, the option stays empty and the
        // form opens without one preselected.
        options.customerId = customerInFront(anchor);
        PaymentFormSheet::show(anchor, container, options);
    };
    return actions;
}

}  // namespace borvik
