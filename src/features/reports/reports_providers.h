#pragma once

#include "core/state/provider.h"
#include "domain/entities/report.h"
#include "domain/repositories/report_repository.h"

namespace borvik {

// The report period the owner picked, for the life of the process: leaving
// the reports screen keeps it, a new start begins at month.
class ReportPeriodController : public StateNotifier {
    Q_OBJECT
public:
    ReportPeriod state() const { return m_period; }
    // A new period recomputes the report; the held one changes nothing.
    void setState(ReportPeriod period);

private:
    ReportPeriod m_period = ReportPeriod::month;
};

// The reports of the signed-in shop; null while nobody is signed in. Made
// again whenever the ledger's data-access object changes (sign-in,
// sign-out, a restored database).
extern const Provider<ReportRepository> reportRepositoryProvider;
extern const Provider<ReportPeriodController> reportPeriodProvider;

// The report of the selected period, computed once and kept: a new period,
// a new repository or an explicit invalidation computes it again; ledger
// writes do not. Signed out it is the empty report of the period's range.
extern const FutureProvider<LedgerReport> ledgerReportProvider;

// The empty report of `period` ending at `now`: its range and no figures.
LedgerReport emptyReport(ReportPeriod period, const QDateTime& now);

}  // namespace borvik
