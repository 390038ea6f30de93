#include "features/reports/report_charts_module.h"

#include "core/state/engine_context_provider.h"
#include "l10n/texts/reports_texts.h"

#include <QDir>
#include <QFileInfo>

namespace borvik {

ReportChartsModule::ReportChartsModule(QString path) : m_path(std::move(path)) {}

ReportCharts* ReportChartsModule::charts() const {
    if (m_tried) return m_charts;
    m_tried = true;
    if (!QFileInfo(m_path).isFile()) {
        qWarning("the charts module %s does not exist", qUtf8Printable(m_path));
        return nullptr;
    }
    m_library = std::make_unique<QLibrary>(m_path);
    // Bound in full now, as the app library is: a module built against
    // something missing fails here, not in the middle of drawing.
    m_library->setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!m_library->load()) {
        qWarning("the charts module %s can't be loaded: %s", qUtf8Printable(m_path),
                 qUtf8Printable(m_library->errorString()));
        return nullptr;
    }
    const auto entry = reinterpret_cast<BorvikReportChartsFunction>(m_library->resolve(BORVIK_REPORT_CHARTS_SYMBOL));
    if (!entry) {
        qWarning("the charts module %s has no entry point %s", qUtf8Printable(m_path), BORVIK_REPORT_CHARTS_SYMBOL);
        return nullptr;
    }
    // Never unloaded: the chart widgets' code lives in it.
    m_charts = entry();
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
