/*
 * Defines the providers through which other features plug into the ledger's screens. Each builds a
 * default object whose function members are empty, so a screen has to test a function before
 * calling it, as calling an empty std::function throws.
 */
#include "features/ledger/ledger_extensions.h"

namespace borvik {

const Provider<LedgerExtensions> ledgerExtensionsProvider("ledgerExtensions",
                                                          [](Ref&) { return std::make_shared<LedgerExtensions>(); });

const Provider<LedgerMessaging> ledgerMessagingProvider("ledgerMessaging",
                                                        [](Ref&) { return std::make_shared<LedgerMessaging>(); });

const Provider<LedgerVoiceEntry> ledgerVoiceEntryProvider("ledgerVoiceEntry",
                                                          [](Ref&) { return std::make_shared<LedgerVoiceEntry>(); });

// Unlike the others this holds a value, not hooks, and begins on the given side.
const Provider<DebtSideController> debtSideProvider(
    "debtSide", [](Ref&) { return std::make_shared<DebtSideController>(DebtSide::given); });

const Provider<LedgerBorrowings> ledgerBorrowingsProvider("ledgerBorrowings",
                                                          [](Ref&) { return std::make_shared<LedgerBorrowings>(); });

}  // namespace borvik
