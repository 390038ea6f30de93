#pragma once

#include "core/state/provider.h"
#include "domain/entities/reminder.h"

#include <QDate>
#include <QFuture>

#include <optional>

namespace borvik {

/**
 * The reminders' writes: extending a due date, the message template and the
 * log of sent messages. Null while nobody is signed in.
 *
 * @code
 *   runWrite<QDate>(this, [this, item] { return controller->extendDue(item, 7); },
 *                   [this](QDate due) { AppSnackbar::success(this, ...); });
 * @endcode
 */
class RemindersController {
public:
    explicit RemindersController(ProviderContainer& container) : m_container(container) {}

    // Moves the item's due date to today + `days` (counted from today, not
    // from the old due date): an instalment line moves alone, a debt without
    // a schedule changes its own due date. Gives the new date.
    QFuture<QDate> extendDue(const DueDebt& item, int days);
    // A blank text stores the built-in template; every reader reloads.
    QFuture<void> saveTemplate(const QString& text);
    QFuture<void> logMessage(const QString& body, MessageChannel channel, const QString& customerId,
                             const std::optional<QString>& debtId);

private:
    ProviderContainer& m_container;
};

extern const Provider<RemindersController> remindersControllerProvider;

}  // namespace borvik
