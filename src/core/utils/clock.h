#pragma once

#include <QDateTime>

namespace borvik {

// The one clock of the data-access code: every created, updated and deleted
// time, and every "today", comes from here so that tests can fix it.
class Clock {
public:
    // The current instant in UTC (or the fixed instant while one is set).
    static QDateTime nowUtc();
    // The current local calendar day.
    static QDate today();
    // The current instant as the system tells it (or the fixed one), never
    // moved by the walks' start setting: for what a changed environment must
    // not shorten, such as the PIN's wait.
    static QDateTime systemNowUtc();

    // Fixes the clock for tests; safe from any thread. An invalid value
    // releases it.
    static void setFixed(const QDateTime& instant);
    static void release();
};

// Fixes the clock for the life of the guard.
class FixedClock {
public:
    explicit FixedClock(const QDateTime& instant) { Clock::setFixed(instant); }
    ~FixedClock() { Clock::release(); }
    void set(const QDateTime& instant) { Clock::setFixed(instant); }
    void advanceSecs(qint64 secs) { Clock::setFixed(Clock::nowUtc().addSecs(secs)); }
    FixedClock(const FixedClock&) = delete;
    FixedClock& operator=(const FixedClock&) = delete;
};

}  // namespace borvik
