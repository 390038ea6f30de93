#include "charts/qt_report_charts.h"

// The charts module's one exported entry point; the app loads data/charts.so
// when the reports screen first draws a chart.
extern "C" Q_DECL_EXPORT borvik::ReportCharts* borvik_report_charts() {
    return &borvik::qtReportCharts();
}
