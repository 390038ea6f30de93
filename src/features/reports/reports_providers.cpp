/*
 * Wires the reports to the current ledger. The repository and the import controller are built from
 * the ledger's data-access object and are null without one; the report stream combines the
 * repository with the chosen period and starts over when either changes.
 */
#include "features/reports/reports_providers.h"

#include "core/utils/clock.h"
#include "data/repositories/local_report_repository.h"
#include "features/ledger/ledger_providers.h"
#include "features/ledger/watch_follow.h"

namespace borvik {

void ReportPeriodController::setState(ReportPeriod period) {
    // Without this check, choosing the held period again would notify the watchers and run the
    // report's queries once more.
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

// Released with its last screen: the report's queries are the heaviest of
// the ledger's, and nobody needs them run after each write while no screen
// shows them.
const StreamProvider<LedgerReport> ledgerReportProvider(
    "ledgerReport",
    [](Ref& ref, AsyncController<LedgerReport>& controller) {
        // Both providers are watched before the null check, so a period chosen while signed out
        // still refreshes the empty report's range, and signing in replaces it with the real one.
        const auto repository = ref.watch(reportRepositoryProvider);
        const ReportPeriod period = ref.watch(reportPeriodProvider)->state();
        if (!repository) return controller.setValue(emptyReport(period, Clock::nowUtc()));
        follow(ref, controller, repository->watchReport(period));
    },
    ProviderLife::whileFollowed);

}  // namespace borvik

#include "moc_reports_providers.cpp"
