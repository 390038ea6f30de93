#include "features/shell/shell_destinations.h"

#include "l10n/texts/shell_texts.h"

namespace borvik {

const std::array<ShellDestination, 5>& shellDestinations() {
    static const std::array<ShellDestination, 5> destinations{{
        {1, "/home", ShellIcon::home, &texts::shell::home},
        {2, "/customers", ShellIcon::customers, &texts::shell::customers},
        {3, "/debts", ShellIcon::debts, &texts::shell::debts},
        {4, "/cash", ShellIcon::cash, &texts::shell::cashBook},
        {5, "/more", ShellIcon::profile, &texts::shell::profile},
    }};
    return destinations;
}

QList<int> visibleBranches(bool isOwner) {
    QList<int> visible;
    for (const auto& destination : shellDestinations()) {
        if (isOwner || QLatin1String(destination.routePath) != QLatin1String("/cash")) {
            visible.append(destination.branch);
        }
    }
    return visible;
}

int selectedPosition(int currentBranch, const QList<int>& visible) {
    const qsizetype position = visible.indexOf(currentBranch);
    return position < 0 ? 0 : static_cast<int>(position);
}

}  // namespace borvik
