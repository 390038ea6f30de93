#pragma once

#include "core/state/provider.h"

#include <functional>

class QWidget;

namespace borvik {

// What other features add to the About dialog under the version (the update
// check). Empty here; the feature that brings it binds this holder.
struct AboutExtras {
    std::function<QWidget*(ProviderContainer& container, QWidget* parent)> build;
};
extern const Provider<AboutExtras> aboutExtrasProvider;

}  // namespace borvik
