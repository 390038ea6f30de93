/*
 * Turns report figures into what the charts and labels show: bucket names, axis limits and ticks,
 * day label positions, whole percentages and a smoothed curve. The functions keep no state and
 * work only from their arguments.
 */
#include "features/reports/report_labels.h"

#include "l10n/texts/reports_texts.h"

#include <algorithm>
#include <cmath>

namespace borvik {

namespace t = texts::reports;

QString overdueBucketName(const QString& label, L10nKind kind) {
    if (label == QLatin1String("today")) return t::bucketToday.in(kind);
    if (label == QLatin1String("1-7")) return t::bucket1to7.in(kind);
    if (label == QLatin1String("8-30")) return t::bucket8to30.in(kind);
    return t::bucket30plus.in(kind);
}

namespace ReportChart {

double maxY(const QList<CashflowPoint>& points) {
    qint64 largest = 0;
    for (const CashflowPoint& p : points) largest = std::max({largest, p.given, p.taken});
    // The 15% leaves room above the curve: a largest value of 200 gives 230. An empty or all-zero
    // period gets 1, so the axis keeps a height.
    return largest == 0 ? 1.0 : double(largest) * 1.15;
}

QList<double> yTicks(double maxY) {
    QList<double> ticks;
    const double step = maxY / 3;
    // Compared with a tolerance: 3 × (maxY / 3) may land a hair off maxY.
    for (int i = 0; i * step < maxY - step * 1e-9; ++i) ticks << i * step;
    // Added as given, not as 3 × step, so the last tick is exactly the top: for 3 the ticks are 0,
    // 1, 2 and 3.
    ticks << maxY;
    return ticks;
}

QList<int> xLabelIndices(int pointCount) {
    QList<int> indices;
    if (pointCount <= 0) return indices;
    // (n + 3) / 4 is n / 4 rounded up: 30 points give k = 8 and the indices 0, 8, 16, 24 and 29.
    const int k = std::clamp((pointCount + 3) / 4, 1, pointCount);
    for (int i = 0; i < pointCount; i += k) indices << i;
    if (indices.last() != pointCount - 1) indices << pointCount - 1;
    return indices;
}

int sharePercent(qint64 total, qint64 allTotal) {
    if (total <= 0 || allTotal <= 0) return 0;
    // Integer halves-away-from-zero rounding of total × 100 / allTotal,
    // without the product overflowing for totals near the top of qint64.
    const long double exact = static_cast<long double>(total) * 100.0L / static_cast<long double>(allTotal);
    // 1 of 8 is 12.5 and gives 13. Shares are rounded one by one, so three equal ones show 33
    // each, 99 in all.
    return int(std::llround(exact));
}

QList<QPointF> monotoneCurve(const QList<QPointF>& points, int steps) {
    const int n = int(points.size());
    if (n < 3) return points;
    // Fritsch–Carlson tangents: zero at every local extremum and limited
    // elsewhere, so no segment rises above or dips below its two ends.
    QList<double> slope(n - 1), tangent(n);
    for (int i = 0; i + 1 < n; ++i) {
        const double dx = points[i + 1].x() - points[i].x();
        // Two points at the same x count as flat, which avoids a division by zero.
        slope[i] = dx == 0 ? 0 : (points[i + 1].y() - points[i].y()) / dx;
    }
    tangent[0] = slope[0];
    tangent[n - 1] = slope[n - 2];
    for (int i = 1; i + 1 < n; ++i) {
        tangent[i] = slope[i - 1] * slope[i] <= 0 ? 0 : (slope[i - 1] + slope[i]) / 2;
    }
    for (int i = 0; i + 1 < n; ++i) {
        if (slope[i] == 0) {
            tangent[i] = tangent[i + 1] = 0;
            continue;
        }
        const double a = tangent[i] / slope[i];
        const double b = tangent[i + 1] / slope[i];
        const double h = a * a + b * b;
        // Scales both tangents back onto a circle of radius 3: a = b = 3 gives h = 18 and s ≈
        // 0.71, so both become about 2.12 slopes.
        if (h > 9) {
            const double s = 3 / std::sqrt(h);
            tangent[i] = s * a * slope[i];
            tangent[i + 1] = s * b * slope[i];
        }
    }
    QList<QPointF> curve;
    curve.reserve((n - 1) * steps + 1);
    for (int i = 0; i + 1 < n; ++i) {
        const QPointF p0 = points[i];
        const QPointF p1 = points[i + 1];
        const double dx = p1.x() - p0.x();
        // Each segment gives its start but not its end, which the next one adds; the last point
        // follows the loop. Three points at 12 steps make 25.
        for (int s = 0; s < steps; ++s) {
            const double u = double(s) / steps;
            const double h00 = (1 + 2 * u) * (1 - u) * (1 - u);
            const double h10 = u * (1 - u) * (1 - u);
            const double h01 = u * u * (3 - 2 * u);
            const double h11 = u * u * (u - 1);
            curve << QPointF(p0.x() + u * dx,
                             h00 * p0.y() + h10 * dx * tangent[i] + h01 * p1.y() + h11 * dx * tangent[i + 1]);
        }
    }
    curve << points.last();
    return curve;
}

}  // namespace ReportChart

}  // namespace borvik
