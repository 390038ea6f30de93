#pragma once

#include "shared/registry/feature_registry.h"

#include <QList>

#include <vector>

namespace borvik {

// The branches shown: every destination for the owner; for anyone else those
// that are not the owner's alone.
QList<int> visibleBranches(const std::vector<ShellDestination>& destinations, bool isOwner);

// The position of the current branch among the visible ones; the first
// position when it is not among them.
int selectedPosition(int currentBranch, const QList<int>& visible);

}  // namespace borvik
