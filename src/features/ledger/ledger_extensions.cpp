#include "features/ledger/ledger_extensions.h"

namespace borvik {

const Provider<LedgerExtensions> ledgerExtensionsProvider("ledgerExtensions",
                                                          [](Ref&) { return std::make_shared<LedgerExtensions>(); });

const Provider<LedgerMessaging> ledgerMessagingProvider("ledgerMessaging",
                                                        [](Ref&) { return std::make_shared<LedgerMessaging>(); });

const Provider<LedgerVoiceEntry> ledgerVoiceEntryProvider("ledgerVoiceEntry",
                                                          [](Ref&) { return std::make_shared<LedgerVoiceEntry>(); });

}  // namespace borvik
