#pragma once

#include "core/state/provider.h"
#include "data/remote/update_check.h"

#include <optional>

namespace borvik {

// This program's build number as text, as the build gave it.
QString runningBuildNumber();

// The update offered to this build, or none; asked once per run on first
// read and kept (a failure is none, for the whole run).
extern const FutureProvider<std::optional<UpdateInfo>> updateInfoProvider;

}  // namespace borvik
