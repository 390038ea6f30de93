/*
 * Loads the chart module on the first request for a chart, or for the reason there is none, and
 * hands every chart request on to it. The three overrides all go through charts(), which remembers
 * a failed attempt as well as a loaded module.
 */
#include "features/reports/report_charts_module.h"

#include "core/state/engine_context_provider.h"
#include "l10n/texts/reports_texts.h"
#include "platform/module_loader.h"

#include <QDir>

namespace borvik {

ReportChartsModule::ReportChartsModule(QString path) : m_path(std::move(path)) {}

ReportCharts* ReportChartsModule::charts() const {
    if (m_tried) return m_charts;
    // Set before loading, so a failure is final for this object: later calls return the null
    // pointer without trying or logging again.
    m_tried = true;
    // Never unloaded: the chart widgets' code lives in it.
    QString problem;
    m_charts = loadModuleInterface<ReportCharts>(m_path, QStringLiteral("charts"), &problem);
    if (!m_charts) qWarning("%s", qUtf8Printable(problem));
    return m_charts;
}

QWidget* ReportChartsModule::cashflow(const CashflowChart& chart, QWidget* parent) const {
    const ReportCharts* loaded = charts();
    return loaded ? loaded->cashflow(chart, parent) : nullptr;
}

QWidget* ReportChartsModule::methods(const MethodsChart& chart, QWidget* parent) const {
    const ReportCharts* loaded = charts();
    return loaded ? loaded->methods(chart, parent) : nullptr;
}

QString ReportChartsModule::unavailableReason() const {
    if (charts()) return {};
    return texts::reports::chartsUnavailable().arg(QDir::toNativeSeparators(m_path));
}

const Provider<ReportCharts> reportChartsProvider("reportCharts", [](Ref& ref) {
    return std::make_shared<ReportChartsModule>(ref.read(engineContextProvider)->paths().dataDir +
                                                QStringLiteral("/charts.so"));
});

}  // namespace borvik
