#pragma once

namespace borvik {

class PageRegistry;

// The ledger's routed pages ("home", "customers", "debts", "payments") and
// the forms the shell's shortcuts open.
void registerLedgerPages(PageRegistry& registry);

}  // namespace borvik
