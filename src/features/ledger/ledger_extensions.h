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

}  // namespace borvik
