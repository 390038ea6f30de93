#pragma once

// The charts of the reports screen, drawn by data/charts.so. Qt Charts (with
// Qt OpenGL under it) is only needed once the reports are opened, so the app
// library does not link it: the screen describes each chart with the plain
// values below and the module turns them into chart widgets. This header is
// the whole contract between the two; it uses nothing but Qt's value types
// and the interface id of the module's Qt plug-in.

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QString>

#include <optional>

class QWidget;

namespace borvik {

// A labelled point on a chart axis.
struct ChartTick {
    QString label;
    double value = 0;
};

// One line of the cash-flow chart: the curve, its area down to zero in the
// same colour, and a dot when the period has a single day (a curve of one
// point draws nothing).
struct FlowLine {
    QList<QPointF> curve;
    std::optional<QPointF> dot;
    QColor color;
};

struct CashflowChart {
    QList<FlowLine> lines;
    double xMin = 0;
    double xMax = 0;
    QList<ChartTick> xTicks;  // days along the bottom
    double yMax = 0;
    QList<ChartTick> yTicks;  // amounts up the left, labels all different
    QColor labelColor;
    QColor gridColor;
    int height = 0;
};

// A ring of the payment methods' shares.
struct MethodsChart {
    struct Slice {
        double value = 0;
        QColor color;
        QColor borderColor;
        int borderWidth = 0;
    };
    QList<Slice> slices;
    int size = 0;
};

class ReportCharts {
public:
    virtual ~ReportCharts() = default;
    // The chart's widget, or null when the charts cannot be drawn here
    // (unavailableReason() then says why).
    virtual QWidget* cashflow(const CashflowChart& chart, QWidget* parent) const = 0;
    virtual QWidget* methods(const MethodsChart& chart, QWidget* parent) const = 0;
    virtual QString unavailableReason() const { return {}; }
};

}  // namespace borvik

// The module is a Qt plug-in whose root object implements ReportCharts under
// this id; the number changes whenever the contract above does, so a module
// built against another one is refused rather than called.
#define BORVIK_REPORT_CHARTS_IID "org.borvik.ReportCharts/1"
Q_DECLARE_INTERFACE(borvik::ReportCharts, BORVIK_REPORT_CHARTS_IID)
