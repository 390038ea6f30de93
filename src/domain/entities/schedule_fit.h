#pragma once

#include "domain/entities/debt.h"

namespace borvik {

// A schedule spreads its debt's amount: false when its parts add up to
// anything else (a ledger left so by older versions' sync). A debt without
// a schedule fits.
bool scheduleFits(const Debt& debt);

}  // namespace borvik
