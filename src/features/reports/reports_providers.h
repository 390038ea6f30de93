#pragma once

#include "core/state/provider.h"
#include "data/import/import_writer.h"
#include "domain/entities/report.h"
#include "domain/repositories/report_repository.h"

#include <memory>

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

// The report of the selected period, following the ledger's writes while a
// screen shows it (a new period or repository computes it anew). Signed out it
// is the empty report of the period's range.
extern const StreamProvider<LedgerReport> ledgerReportProvider;

// Writes the importable rows of a checked plan into the signed-in shop's
// ledger in one transaction (ImportWriter).
class DebtImportController {
public:
    explicit DebtImportController(std::shared_ptr<const LedgerDao> dao) : m_dao(std::move(dao)) {}
    QFuture<ImportResult> importPlan(const ImportPlan& plan) const { return ImportWriter(m_dao).write(plan); }
    // What importPlan would write now, writing nothing; stops with
    // ImportCancelled once `cancel` is set.
    QFuture<ImportPreview> previewPlan(const ImportPlan& plan, std::shared_ptr<const std::atomic<bool>> cancel = {}) const {
        return ImportWriter(m_dao).preview(plan, std::move(cancel));
    }

private:
    std::shared_ptr<const LedgerDao> m_dao;
};
// Null while nobody is signed in.
extern const Provider<DebtImportController> debtImportProvider;

// The empty report of `period` ending at `now`: its range and no figures.
LedgerReport emptyReport(ReportPeriod period, const QDateTime& now);

}  // namespace borvik
