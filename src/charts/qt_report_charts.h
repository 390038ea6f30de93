#pragma once

#include "features/reports/report_charts.h"

namespace borvik {

// The reports' charts drawn with Qt Charts: what data/charts.so exports, and
// what tests and benchmarks link directly.
ReportCharts& qtReportCharts();

}  // namespace borvik
