#pragma once

#include "l10n/l10n_text.h"

#include <QList>
#include <QString>

#include <array>

namespace borvik {

enum class ShellIcon { home, customers, debts, cash, profile, book };

// One of the shell's five destinations; destination N opens branch N.
struct ShellDestination {
    int branch;
    const char* routePath;
    ShellIcon icon;
    const L10nText* label;
};

const std::array<ShellDestination, 5>& shellDestinations();

// The branches shown: all five for the owner; without the cash book for anyone else.
QList<int> visibleBranches(bool isOwner);

// The position of the current branch among the visible ones; the first
// position when it is not among them.
int selectedPosition(int currentBranch, const QList<int>& visible);

}  // namespace borvik
