#pragma once

#include "domain/entities/dashboard.h"
#include "domain/repositories/watch_fwd.h"

namespace borvik {

class DashboardRepository {
public:
    virtual ~DashboardRepository() = default;
    // Recomputed after every committed write to customers, debts or payments.
    virtual WatchPtr<DashboardData> watchDashboard() const = 0;
};

}  // namespace borvik
