#include "core/utils/clock.h"

#include <atomic>
#include <limits>

namespace borvik {

namespace {
constexpr qint64 kFree = std::numeric_limits<qint64>::min();
std::atomic<qint64> g_fixedMs{kFree};

// BORVIK_CLOCK_START (a local date-time, e.g. 2026-12-17T23:59:30) starts the
// clock there when the program starts, running on from it: to watch what the
// app does at a moment to come (a booked reminder, midnight) without waiting.
qint64 startShiftMs() {
    const QString start = qEnvironmentVariable("BORVIK_CLOCK_START");
    if (start.isEmpty()) return 0;
    const QDateTime at = QDateTime::fromString(start, Qt::ISODate);
    return at.isValid() ? QDateTime::currentDateTime().msecsTo(at) : 0;
}
}  // namespace

QDateTime Clock::nowUtc() {
    const qint64 fixed = g_fixedMs.load(std::memory_order_relaxed);
    if (fixed != kFree) {
        return QDateTime::fromMSecsSinceEpoch(fixed, Qt::UTC);
    }
    static const qint64 shift = startShiftMs();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    return shift == 0 ? now : now.addMSecs(shift);
}

QDateTime Clock::systemNowUtc() {
    const qint64 fixed = g_fixedMs.load(std::memory_order_relaxed);
    return fixed != kFree ? QDateTime::fromMSecsSinceEpoch(fixed, Qt::UTC) : QDateTime::currentDateTimeUtc();
}

QDate Clock::today() {
    return nowUtc().toLocalTime().date();
}

void Clock::setFixed(const QDateTime& instant) {
    g_fixedMs.store(instant.isValid() ? instant.toMSecsSinceEpoch() : kFree, std::memory_order_relaxed);
}

void Clock::release() {
    g_fixedMs.store(kFree, std::memory_order_relaxed);
}

}  // namespace borvik
