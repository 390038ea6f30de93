#pragma once

#include <QDate>
#include <QString>

#include <memory>

#include "data/repositories/local_repository_base.h"
#include "domain/repositories/dashboard_repository.h"

namespace borvik {

// The home dashboard's figures for the signed-in shop, recomputed after every
// committed write to customers, debts or payments. Reads only.
class LocalDashboardRepository : public DashboardRepository, private LocalRepositoryBase {
public:
    explicit LocalDashboardRepository(std::shared_ptr<const LedgerDao> dao);

    // First value soon after the call, then one after every committed write
    // to customers, debts or payments. Each run takes today afresh.
    WatchPtr<DashboardData> watchDashboard() const override;

    // One load on the caller's connection; the watch runs this on the worker.
    static DashboardData load(Connection& connection, const QString& shopId, const QDate& today);
};

}  // namespace borvik
