/*
 * Filters the navigation by role and converts a branch number to its place in the filtered list,
 * which keeps the order of the destinations.
 */
#include "features/shell/shell_destinations.h"

namespace borvik {

QList<int> visibleBranches(const std::vector<ShellDestination>& destinations, bool isOwner) {
    QList<int> visible;
    for (const auto& destination : destinations) {
        if (isOwner || !destination.ownerOnly) {
            visible.append(destination.branch);
        }
    }
    return visible;
}

int selectedPosition(int currentBranch, const QList<int>& visible) {
    const qsizetype position = visible.indexOf(currentBranch);
    // With branches 0, 2 and 3 visible, branch 2 gives position 1, and the hidden branch 1 gives
    // 0.
    return position < 0 ? 0 : static_cast<int>(position);
}

}  // namespace borvik
