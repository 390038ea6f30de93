/*
 * Turns plain chart descriptions into Qt Charts widgets, one for flow lines over two axes and one
 * for a ring of slices. Both paths build a QChart, hand it to a shared helper that strips its
 * decoration, and return the resulting view. Ownership follows the same path: the chart takes its
 * series and axes, the view takes the chart, and the caller's parent widget takes the view.
 */
#include "charts/qt_report_charts.h"

#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QEasingCurve>
#include <QLineSeries>
#include <QPieSeries>
#include <QScatterSeries>

namespace borvik {

namespace {

// Takes ownership of the chart through the view. It sets the margins to zero, so a caller that
// needs others must set them afterwards. Mouse events go through to the widget beneath.
QChartView* chartView(QChart* chart, int height, QWidget* parent) {
    chart->setBackgroundVisible(false);
    chart->setPlotAreaBackgroundVisible(false);
    chart->legend()->hide();
    chart->setMargins(QMargins(0, 0, 0, 0));
    chart->setAnimationOptions(QChart::SeriesAnimations);
    chart->setAnimationDuration(150);
    chart->setAnimationEasingCurve(QEasingCurve(QEasingCurve::Linear));
    auto* view = new QChartView(chart, parent);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumHeight(height);
    view->setStyleSheet(QStringLiteral("background: transparent;"));
    view->setInteractive(false);
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    return view;
}

// The curve and its area down to zero in the same colour, the area at 8 %
// opacity.
void addFlowLine(QChart* chart, const FlowLine& flow, QCategoryAxis* x, QCategoryAxis* y) {
    auto* upper = new QLineSeries;
    upper->append(flow.curve);
    auto* lower = new QLineSeries;
    for (const QPointF& p : flow.curve) lower->append(p.x(), 0);
    auto* area = new QAreaSeries(upper, lower);
    // The area draws its two lines but does not own them.
    upper->setParent(area);
    lower->setParent(area);
    QColor fill = flow.color;
    fill.setAlphaF(0.08);
    area->setBrush(fill);
    area->setPen(Qt::NoPen);
    chart->addSeries(area);
    // The upper line belongs to the area, which is drawn without a pen, so the visible stroke
    // needs a series with its own copy of the points.
    auto* line = new QLineSeries;
    line->append(flow.curve);
    line->setPen(QPen(flow.color, 2.5));
    chart->addSeries(line);
    for (QAbstractSeries* s : {static_cast<QAbstractSeries*>(area), static_cast<QAbstractSeries*>(line)}) {
        // A series can be attached only when it and the axis are already in the chart, which is
        // why cashflow adds both axes before any line.
        s->attachAxis(x);
        s->attachAxis(y);
    }
    if (flow.dot) {
        auto* dot = new QScatterSeries;
        dot->append(*flow.dot);
        dot->setColor(flow.color);
        dot->setBorderColor(flow.color);
        dot->setMarkerSize(9);
        chart->addSeries(dot);
        dot->attachAxis(x);
        dot->attachAxis(y);
    }
}

}  // namespace

QWidget* QtReportCharts::cashflow(const CashflowChart& spec, QWidget* parent) const {
    auto* chart = new QChart;
    auto* x = new QCategoryAxis;
    auto* y = new QCategoryAxis;
    for (QCategoryAxis* axis : {x, y}) {
        // Puts each label at its tick's value; by default a category axis centres it between two
        // ticks.
        axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        axis->setLabelsColor(spec.labelColor);
        axis->setLinePenColor(Qt::transparent);
        axis->setGridLineColor(spec.gridColor);
        QFont font = axis->labelsFont();
        font.setPixelSize(11);
        axis->setLabelsFont(font);
    }
    x->setGridLineVisible(false);
    x->setRange(spec.xMin, spec.xMax);
    // Qt skips a category whose label is already present or whose value is not above the previous
    // one, so ticks must ascend and have distinct labels.
    for (const ChartTick& tick : spec.xTicks) x->append(tick.label, tick.value);
    y->setRange(0, spec.yMax);
    y->setStartValue(0);
    for (const ChartTick& tick : spec.yTicks) y->append(tick.label, tick.value);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    for (const FlowLine& line : spec.lines) addFlowLine(chart, line, x, y);
    QChartView* view = chartView(chart, spec.height, parent);
    // Room for the first and last day labels, centred on the edge points.
    chart->setMargins(QMargins(4, 0, 28, 0));
    return view;
}

QWidget* QtReportCharts::methods(const MethodsChart& spec, QWidget* parent) const {
    auto* series = new QPieSeries;
    // Both sizes are fractions of the plot's shorter side: at 200 pixels the ring is 190 across
    // with a hole of 116, so its band is 37 wide.
    series->setHoleSize(0.58);
    series->setPieSize(0.95);
    for (const MethodsChart::Slice& s : spec.slices) {
        QPieSlice* slice = series->append(QString(), s.value);
        slice->setColor(s.color);
        slice->setBorderColor(s.borderColor);
        slice->setBorderWidth(s.borderWidth);
        slice->setLabelVisible(false);
    }
    auto* chart = new QChart;
    chart->addSeries(series);
    QChartView* view = chartView(chart, spec.size, parent);
    view->setFixedWidth(spec.size);
    return view;
}

ReportCharts& qtReportCharts() {
    static QtReportCharts charts;
    return charts;
}

}  // namespace borvik
