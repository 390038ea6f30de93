#include "core/utils/clock.h"

#include <atomic>
#include <limits>

namespace borvik {

namespace {
constexpr qint64 kFree = std::numeric_limits<qint64>::min();
std::atomic<qint64> g_fixedMs{kFree};
}  // namespace

QDateTime Clock::nowUtc() {
    const qint64 fixed = g_fixedMs.load(std::memory_order_relaxed);
    if (fixed != kFree) {
        return QDateTime::fromMSecsSinceEpoch(fixed, Qt::UTC);
    }
    return QDateTime::currentDateTimeUtc();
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
