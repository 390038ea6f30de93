#pragma once

#include <QDate>
#include <QObject>
#include <QTimer>

namespace borvik {

/**
 * The app's one "today" and the signal that it moved on.
 *
 * The day is read from `Clock`, so a test (or a fixed clock) moves it. The
 * day is looked at again just after local midnight and at least every half
 * minute: timers stand still while the machine sleeps and do not follow a
 * change of the system clock or of the time zone, and the next look after
 * any of those finds the new day. `check()` looks at once (after moving a
 * test's clock).
 *
 * Everything that shows or selects by a day relative to today takes it from
 * here and follows `dayChanged`; holders watch `todayProvider`
 * (core/state/today_provider.h), which follows this signal.
 *
 * @code
 * connect(&DayClock::instance(), &DayClock::dayChanged, this, [this](const QDate&) { render(); });
 * @endcode
 *
 * Lives on the thread that first asks for it: the UI thread.
 */
class DayClock : public QObject {
    Q_OBJECT
public:
    static DayClock& instance();

    // The day last announced (the local day of `Clock` when last looked at).
    QDate today() const { return m_today; }

    // Looks at the clock now; announces the day when it is not the one
    // announced before (forwards or backwards).
    void check();

Q_SIGNALS:
    void dayChanged(const QDate& today);

private:
    DayClock();
    void armNextLook();

    QDate m_today;
    QTimer m_nextLook;
};

}  // namespace borvik
