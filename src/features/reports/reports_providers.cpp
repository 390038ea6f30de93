#include "features/reports/reports_providers.h"

#include "core/utils/clock.h"
#include "data/repositories/local_report_repository.h"
#include "features/ledger/ledger_providers.h"

namespace borvik {

void ReportPeriodController::setState(ReportPeriod period) {
    if (period == m_period) return;
    m_period = period;
    Q_EMIT changed();
}

const Provider<ReportRepository> reportRepositoryProvider(
    "reportRepository", [](Ref& ref) -> std::shared_ptr<ReportRepository> {
        auto dao = ref.watch(ledgerDaoProvider);
        if (!dao) return nullptr;
        return std::make_shared<LocalReportRepository>(std::shared_ptr<const LedgerDao>(dao));
    });

const Provider<DebtImportController> debtImportProvider(
    "debtImport", [](Ref& ref) -> std::shared_ptr<DebtImportController> {
        auto dao = ref.watch(ledgerDaoProvider);
        if (!dao) return nullptr;
        return std::make_shared<DebtImportController>(std::shared_ptr<const LedgerDao>(dao));
    });

const Provider<ReportPeriodController> reportPeriodProvider(
    "reportPeriod", [](Ref&) { return std::make_shared<ReportPeriodController>(); });

LedgerReport emptyReport(ReportPeriod period, const QDateTime& now) {
    LedgerReport report;
    report.range = ReportPeriods::rangeEndingAt(period, now);
    return report;
}

const FutureProvider<LedgerReport> ledgerReportProvider("ledgerReport", [](Ref& ref) {
    const auto repository = ref.watch(reportRepositoryProvider);
    const ReportPeriod period = ref.watch(reportPeriodProvider)->state();
    if (!repository) return QtFuture::makeReadyFuture(emptyReport(period, Clock::nowUtc()));
    return repository->load(period);
});

}  // namespace borvik
