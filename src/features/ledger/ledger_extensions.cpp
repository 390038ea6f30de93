#include "features/ledger/ledger_extensions.h"

namespace borvik {

const Provider<LedgerExtensions> ledgerExtensionsProvider("ledgerExtensions",
                                                          [](Ref&) { return std::make_shared<LedgerExtensions>(); });

}  // namespace borvik
