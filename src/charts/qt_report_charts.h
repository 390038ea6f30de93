#pragma once

#include "features/reports/report_charts.h"

namespace borvik {

// The reports' charts drawn with Qt Charts: what data/charts.so's plug-in
// gives the app, and what tests and benchmarks link directly.
class QtReportCharts : public ReportCharts {
public:
    QWidget* cashflow(const CashflowChart& spec, QWidget* parent) const override;
    QWidget* methods(const MethodsChart& spec, QWidget* parent) const override;
};

ReportCharts& qtReportCharts();

}  // namespace borvik
