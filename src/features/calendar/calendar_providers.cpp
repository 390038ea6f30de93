/*
 * Supplies the calendar with its data access, the debts of a month and the hooks personal finance
 * may fill in. The DAO depends on the session and the database, and the debts of each month are
 * read through that DAO.
 */
#include "features/calendar/calendar_providers.h"

#include "features/auth/session_providers.h"
#include "features/root/root_providers.h"
#include "features/root/watched_holder.h"

namespace borvik {

const Provider<CalendarDao> calendarDaoProvider("calendarDao", [](Ref& ref) -> std::shared_ptr<CalendarDao> {
    const auto session = ref.watch(currentSessionProvider);
    if (!session->has_value()) return nullptr;
    auto database = ref.watch(databaseProvider);
    // The DAO refers to the database; it keeps it alive for as long as it lives.
    return std::shared_ptr<CalendarDao>(new CalendarDao(*database, (*session)->shop.id),
                                        [database](CalendarDao* dao) { delete dao; });
});

const ProviderFamily<QDate, AsyncController<CalendarDebts>> calendarDebtsProvider(
    "calendarDebts", [](Ref& ref, const QDate& month) {
        auto controller = std::make_shared<AsyncController<CalendarDebts>>();
        const std::shared_ptr<CalendarDao> dao = ref.watch(calendarDaoProvider);
        // Signed out, an empty value is set at once, so the screen has a finished result.
        if (!dao) controller->setValue(CalendarDebts{});
        else followWatch(ref, *controller, dao->watchDebtsDue(month), dao);
        return controller;
    });

const Provider<CalendarPersonalActions> calendarPersonalActionsProvider(
    "calendarPersonalActions", [](Ref&) { return std::make_shared<CalendarPersonalActions>(); });

}  // namespace borvik
