#include "core/utils/day_clock.h"

#include "core/utils/clock.h"

#include <algorithm>

namespace borvik {

namespace {
// How late a day change noticed only by looking again may be: after a sleep,
// or a change of the clock or the time zone.
constexpr int kLookAgainMs = 30'000;
}  // namespace

DayClock& DayClock::instance() {
    static DayClock* clock = new DayClock;  // never destroyed: holders may follow it to the end
    return *clock;
}

DayClock::DayClock() : m_today(Clock::today()) {
    m_nextLook.setSingleShot(true);
    m_nextLook.setTimerType(Qt::PreciseTimer);
    connect(&m_nextLook, &QTimer::timeout, this, &DayClock::check);
    armNextLook();
}

void DayClock::armNextLook() {
    const QDateTime now = Clock::nowUtc().toLocalTime();
    const QDateTime next(now.date().addDays(1), QTime(0, 0));
    // A second past midnight, so the day has surely turned; never later than
    // the look-again period.
    const qint64 ms = std::clamp<qint64>(now.msecsTo(next) + 1000, 1000, kLookAgainMs);
    m_nextLook.start(int(ms));
}

void DayClock::check() {
    const QDate day = Clock::today();
    armNextLook();
    if (day == m_today) return;
    m_today = day;
    Q_EMIT dayChanged(day);
}

}  // namespace borvik
