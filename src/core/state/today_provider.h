#pragma once

#include "core/state/provider.h"
#include "core/state/value_controller.h"

#include <QDate>

namespace borvik {

// Today's local day, moved on by `DayClock` (core/utils/day_clock.h) at
// midnight, after a sleep and after a change of the clock or the time zone.
// A holder whose query or figures depend on today watches it and is made
// again, with the new day, when the day moves; a screen that shows days
// relative to today listens to it and draws itself again.
//
// @code
// const StreamProvider<...> remindersProvider("reminders", [](Ref& ref, auto& controller) {
//     ref.watch(todayProvider);  // its query takes today when it starts
//     ...
// });
// container.listen(todayProvider, this, [this] { render(); });
// @endcode
extern const Provider<ValueController<QDate>> todayProvider;

}  // namespace borvik
