#pragma once

#include "core/state/provider.h"
#include "core/state/provider_family.h"
#include "data/local/calendar_dao.h"
#include "domain/entities/personal.h"

#include <QDate>

#include <functional>
#include <optional>

class QWidget;

namespace borvik {

// The calendar's read of the ledger for the signed-in shop; none signed out.
extern const Provider<CalendarDao> calendarDaoProvider;
// The debts due in a month, by the month's first day; signed out, none.
extern const ProviderFamily<QDate, AsyncController<CalendarDebts>> calendarDebtsProvider;

/**
 * What the owner's personal finance adds to the calendar, bound by its
 * feature from its register function; empty here, which leaves the
 * borrowings' and items' marks without an action and the "Special day"
 * button out.
 */
struct CalendarPersonalActions {
    // A borrowing's detail sheet.
    std::function<void(QWidget* anchor, ProviderContainer& container, const QString& borrowingId)> openBorrowing;
    // The form of a personal item, to edit it.
    std::function<void(QWidget* anchor, ProviderContainer& container, const PersonalItem& item)> openItem;
    // A new special day on the day given.
    std::function<void(QWidget* anchor, ProviderContainer& container, const QDate& day)> addSpecialDay;
};
extern const Provider<CalendarPersonalActions> calendarPersonalActionsProvider;

}  // namespace borvik
