#pragma once

#include "core/state/provider.h"
#include "features/reports/report_charts.h"

#include <QString>

namespace borvik {

// The charts of the module at `path`, loaded when the first chart is asked
// for, so a start that never opens the reports never maps Qt Charts. A
// module that is missing or will not load leaves every chart null with the
// reason in the active language; the figures around the charts still show.
class ReportChartsModule final : public ReportCharts {
public:
    explicit ReportChartsModule(QString path);

    QWidget* cashflow(const CashflowChart& chart, QWidget* parent) const override;
    QWidget* methods(const MethodsChart& chart, QWidget* parent) const override;
    QString unavailableReason() const override;

private:
    ReportCharts* charts() const;

    QString m_path;
    mutable ReportCharts* m_charts = nullptr;
    mutable bool m_tried = false;
};

// The reports' charts: data/charts.so beside the app library. Tests bind
// the charts they link directly.
extern const Provider<ReportCharts> reportChartsProvider;

}  // namespace borvik
