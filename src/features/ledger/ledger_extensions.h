#pragma once

#include "core/state/provider.h"

#include <functional>

class QString;
class QWidget;

namespace borvik {

/**
 * What other features add to the ledger's screens, so that the ledger names
 * none of them: a feature binds the holder from its register function
 * (FeatureRegistry::bind). Built empty here, which leaves the additions out.
 */
struct LedgerExtensions {
    // A control at the end of the debts screen's bar (the Excel menu).
    std::function<QWidget*(ProviderContainer& container, QWidget* parent)> debtsBarAction;
    // Opens a customer's reconciliation statement, from the customer's menu.
    std::function<void(QWidget* anchor, ProviderContainer& container, const QString& customerId)> openStatement;
};

extern const Provider<LedgerExtensions> ledgerExtensionsProvider;

// What the reminders add to the ledger's screens, bound by their feature as
// the extensions above are by theirs; empty here.
struct LedgerMessaging {
    // The customer page's "Messages" tab: its "Message" button and the log
    // of messages sent to the customer.
    std::function<QWidget*(ProviderContainer& container, const QString& customerId, QWidget* parent)> messagesTab;
};
extern const Provider<LedgerMessaging> ledgerMessagingProvider;

// Voice entry on the ledger's screens, bound by its feature; empty here.
struct LedgerVoiceEntry {
    // The "By voice" button: compact in the debts screen's bar, labelled
    // among the dashboard's actions.
    std::function<QWidget*(ProviderContainer& container, bool compact, QWidget* parent)> button;
};
extern const Provider<LedgerVoiceEntry> ledgerVoiceEntryProvider;

}  // namespace borvik
