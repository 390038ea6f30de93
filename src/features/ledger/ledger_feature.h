#pragma once

#include "features/shell/shell_actions.h"

namespace borvik {

class FeatureRegistry;

// The customers and debts destinations, the payments page in the Profile
// destination, and its More row.
void registerLedger(FeatureRegistry& features);

// The forms the shell's shortcuts open (new customer, debt, payment), for
// start-up to bind to `shellActionsProvider`.
ShellActions ledgerShellActions();

}  // namespace borvik
