#pragma once

#include <functional>

class QWidget;

namespace borvik {

class ProviderContainer;

// A gate takes exactly one child and returns the widget that wraps it.
using AppGate = std::function<QWidget*(ProviderContainer& container, QWidget* child)>;

// The gates around the navigator, outermost first: opening quote, reminder
// boot, lock gate, desktop shell, background layer. Each encloses every page,
// dialog and sheet. The features register theirs at start-up; a gate nobody
// registered passes its child through. The desktop shell is built in.
struct AppGates {
    AppGate quoteSplash;
    AppGate reminderBoot;
    AppGate lock;
    AppGate background;
};
AppGates& appGates();

}  // namespace borvik
