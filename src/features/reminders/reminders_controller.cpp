/*
 * Carries out the reminders' writes through the debt and reminder repositories. These are read
 * from the container on each call and not kept, so a write goes to the session of that moment.
 * Without a repository a method returns a default-constructed future, which is cancelled and holds
 * no result; a caller must not ask it for one.
 */
#include "features/reminders/reminders_controller.h"

#include "core/utils/async_step.h"
#include "core/utils/clock.h"
#include "features/auth/session_providers.h"
#include "features/ledger/ledger_providers.h"
#include "features/reminders/reminder_providers.h"

#include <QPointer>

namespace borvik {

QFuture<QDate> RemindersController::extendDue(const DueDebt& item, int days) {
    auto debts = m_container.read(debtRepositoryProvider);
    if (!debts) return {};
    const QDate due = Clock::today().addDays(days);
    // Progress is present when the item stands for an instalment line; that line is moved and the
    // debt's own due date stays as it is.
    if (item.progress) {
        return andThen(debts->moveInstallment(item.progress->installment.id, due), [due] { return due; });
    }
    DebtRepository::DebtChanges changes;
    changes.dueDate = due;
    return andThen(debts->update(item.debt.id, changes), [due](const Debt&) { return due; });
}

QFuture<void> RemindersController::saveTemplate(const QString& text) {
    auto repository = m_container.read(reminderRepositoryProvider);
    if (!repository) return {};
    const QString trimmed = text.trimmed();
    const MessageTemplate stored = trimmed.isEmpty() ? MessageTemplate::builtIn() : MessageTemplate{trimmed};
    // The write may finish after the container is gone, so the step holds a guarded pointer and
    // not the reference. Invalidating only after the write lets the reload find the new text.
    QPointer<ProviderContainer> container(&m_container);
    return thenOn(repository->saveTemplate(stored), &m_container, [container] {
        if (container) container->invalidate(messageTemplateProvider);
    });
}

QFuture<void> RemindersController::logMessage(const QString& body, MessageChannel channel, const QString& customerId,
                                              const std::optional<QString>& debtId) {
    auto repository = m_container.read(reminderRepositoryProvider);
    if (!repository) return {};
    return repository->logMessage(body, channel, customerId, debtId);
}

const Provider<RemindersController> remindersControllerProvider(
    "remindersController", [](Ref& ref) -> std::shared_ptr<RemindersController> {
        // Watched, not read, so that the controller goes and comes with the repository.
        if (!ref.watch(reminderRepositoryProvider)) return nullptr;
        return std::make_shared<RemindersController>(ref.container());
    });

}  // namespace borvik
