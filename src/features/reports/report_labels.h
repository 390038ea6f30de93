#pragma once

#include "domain/entities/report.h"
#include "l10n/l10n_kind.h"

#include <QList>
#include <QPointF>
#include <QString>

namespace borvik {

// The display name of an overdue bucket key: "today", "1-7", "8-30", and
// anything else as "30+".
QString overdueBucketName(const QString& label, L10nKind kind);

// The figures the report's charts are drawn from, apart from the drawing.
namespace ReportChart {

// The top of the cash-flow chart's y axis: the largest given or taken value
// times 1.15, or 1 when every value is 0.
double maxY(const QList<CashflowPoint>& points);
// The left axis labels: 0, every multiple of maxY / 3 below maxY, and maxY.
QList<double> yTicks(double maxY);
// The point indices that get a day label under the chart: the first, every
// k-th with k = ceil(n / 4), and the last.
QList<int> xLabelIndices(int pointCount);
// A method's share of all payments in whole percent, halves away from zero;
// 0 when either total is 0 or less.
int sharePercent(qint64 total, qint64 allTotal);
// A smooth curve through the points that never overshoots them (monotone
// cubic), sampled `steps` times per segment; the points themselves are kept.
QList<QPointF> monotoneCurve(const QList<QPointF>& points, int steps = 12);

}  // namespace ReportChart

}  // namespace borvik
