#pragma once

#include "features/shell/shell_actions.h"

namespace borvik {

class PageRegistry;

// The ledger's routed pages ("home", "customers", "debts", "payments").
void registerLedgerPages(PageRegistry& registry);

// The forms the shell's shortcuts open (new customer, debt, payment), for
// start-up to bind to `shellActionsProvider`.
ShellActions ledgerShellActions();

}  // namespace borvik
