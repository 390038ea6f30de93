#pragma once

#include "core/state/provider.h"
#include "features/root/preference_controller.h"

#include <QFuture>

namespace borvik {

// "pref_close_to_tray": closing the window keeps the app in the tray (default on).
class CloseToTrayController : public PreferenceController<bool> {
public:
    explicit CloseToTrayController(Ref ref);
};

// Whether the app starts when the user signs in. Loading until the entry has
// been looked at; set() changes the state only when the change succeeded.
class AutoStartController : public AsyncController<bool> {
public:
    explicit AutoStartController(Ref ref);
    // Completes with whether the change was made.
    QFuture<bool> set(bool value);

private:
    Ref m_ref;
};

class AutoStart;

extern const Provider<CloseToTrayController> closeToTrayProvider;
// The autostart entry for the running executable; tests override it.
extern const Provider<AutoStart> autoStartEntryProvider;
extern const Provider<AutoStartController> autoStartProvider;

}  // namespace borvik
