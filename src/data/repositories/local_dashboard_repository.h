#pragma once

#include <QDate>
#include <QString>

#include <memory>

#include "data/local/ledger_dao.h"
#include "domain/repositories/dashboard_repository.h"

namespace borvik {

// The home dashboard's figures for the signed-in shop, recomputed after every
// committed write to customers, debts or payments. Reads only.
class LocalDashboardRepository : public DashboardRepository {
public:
    explicit LocalDashboardRepository(LedgerDao dao);

    // First value soon after the call, then one after every committed write
    // to customers, debts or payments. Each run takes today afresh.
    WatchPtr<DashboardData> watchDashboard() const override;

    // One load on the caller's connection; the watch runs this on the worker.
    static DashboardData load(Connection& connection, const QString& shopId, const QDate& today);
    static DashboardSummary summary(Connection& connection, const QString& shopId, const QDate& today);

private:
    LedgerDao m_dao;
};

}  // namespace borvik
