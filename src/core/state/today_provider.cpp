#include "core/state/today_provider.h"

#include "core/utils/day_clock.h"

namespace borvik {

const Provider<ValueController<QDate>> todayProvider("today", [](Ref& ref) {
    DayClock& clock = DayClock::instance();
    clock.check();  // the first holder may be made long after the clock was
    auto controller = std::make_shared<ValueController<QDate>>(clock.today());
    const QMetaObject::Connection link = QObject::connect(
        &clock, &DayClock::dayChanged, controller.get(), [target = controller.get()](const QDate& day) {
            target->setState(day);
        });
    ref.onDispose([link] { QObject::disconnect(link); });
    return controller;
});

}  // namespace borvik
