#pragma once

#include "core/state/provider.h"
#include "core/state/value_controller.h"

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

// Which side the owner's debts screen shows: what customers owe the shop, or
// the money the owner borrowed. Held in memory: every start shows `given`.
enum class DebtSide { given, taken };
using DebtSideController = ValueController<DebtSide>;
extern const Provider<DebtSideController> debtSideProvider;

// The money the owner borrowed, bound by its feature; empty here, which
// leaves the debts screen's side switch out.
struct LedgerBorrowings {
    // The taken side's list, with its own loading, error and empty states.
    std::function<QWidget*(ProviderContainer& container, QWidget* parent)> body;
    // The add button on the taken side: a new borrowing.
    std::function<void(QWidget* anchor, ProviderContainer& container)> add;
};
extern const Provider<LedgerBorrowings> ledgerBorrowingsProvider;

}  // namespace borvik
