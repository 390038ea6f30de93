#pragma once

#include "core/state/provider.h"

#include <functional>

class QWidget;

namespace borvik {

// A gate takes exactly one child and returns the widget that wraps it.
using AppGate = std::function<QWidget*(ProviderContainer& container, QWidget* child)>;

// The gates around the navigator, outermost first: opening quote, reminder
// boot, lock gate, desktop shell, background layer. Each encloses every page,
// dialog and sheet. A gate left unset passes its child through; the desktop
// shell is always there. Built empty here; start-up binds the holder to the
// gates the features bring.
struct AppGates {
    AppGate quoteSplash;
    AppGate reminderBoot;
    AppGate lock;
    AppGate background;
};
extern const Provider<AppGates> appGatesProvider;

}  // namespace borvik
