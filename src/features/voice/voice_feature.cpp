/*
 * Binds an override of ledgerVoiceEntryProvider whose factory builds a LedgerVoiceEntry, with a
 * button callback that hands its three arguments on to makeVoiceEntryButton.
 */
#include "features/voice/voice_feature.h"

#include "features/ledger/ledger_extensions.h"
#include "features/voice/presentation/voice_entry.h"
#include "shared/registry/feature_registry.h"

namespace borvik {

void registerVoice(FeatureRegistry& features) {
    features.bind(overrideWith(ledgerVoiceEntryProvider, [](Ref&) {
        auto voice = std::make_shared<LedgerVoiceEntry>();
        // Captures nothing, so the callback depends on no object that could die before the shared
        // entry.
        voice->button = [](ProviderContainer& container, bool compact, QWidget* parent) -> QWidget* {
            return makeVoiceEntryButton(container, compact, parent);
        };
        return voice;
    }));
}

}  // namespace borvik
