#pragma once

#include "core/state/provider.h"
#include "features/shell/app_gates.h"

#include <functional>
#include <vector>

class QWidget;

namespace borvik {

// What the keyboard shortcuts open: the ledger forms' static show() (with no
// preset arguments) and voice entry; an action left unset does nothing. `anchor` is the
// shell, so the sheet opens above the whole shell. Built empty here; start-up
// binds the holder to the forms.
struct ShellActions {
    using Open = std::function<void(QWidget* anchor, ProviderContainer& container)>;
    Open newCustomer;
    Open newDebt;
    Open newPayment;
    // Voice entry: the phrase, then the form it asks for.
    Open voiceEntry;
};
extern const Provider<ShellActions> shellActionsProvider;

// What other features hang on the shell. `onFirstBuild` runs when a shell is
// built (the sync controller is created there, which starts the automatic
// sync); `reminderScheduler` wraps the shell's content for as long as the
// shell lives. Either may be left unset. Built empty here; start-up binds it.
struct ShellHooks {
    std::function<void(ProviderContainer& container)> onFirstBuild;
    AppGate reminderScheduler;
    // The notifications bell, for the app bars of the pages that carry it
    // (Profile); none when unset.
    std::function<QWidget*(ProviderContainer& container)> notificationsBell;
};
extern const Provider<ShellHooks> shellHooksProvider;

// The search-focus counter: raised by one on each request; the customers
// screen focuses its search field on every change.
class SearchFocusRequest : public StateNotifier {
    Q_OBJECT
public:
    int count() const { return m_count; }
    void request() {
        ++m_count;
        Q_EMIT changed();
    }

private:
    int m_count = 0;
};

extern const Provider<SearchFocusRequest> searchFocusRequestProvider;

}  // namespace borvik
