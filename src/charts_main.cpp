#include "charts/qt_report_charts.h"

#include <QObject>
#include <QtPlugin>

namespace borvik {

// The charts module's root object, which Qt's plug-in loader makes when the
// reports first draw a chart; the app asks it for ReportCharts by the
// interface id.
class ReportChartsPlugin final : public QObject, public QtReportCharts {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID BORVIK_REPORT_CHARTS_IID)
    Q_INTERFACES(borvik::ReportCharts)
};

}  // namespace borvik

#include "charts_main.moc"
