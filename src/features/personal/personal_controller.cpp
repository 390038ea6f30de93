/*
 * Turns form values and button presses into single DAO calls and hands back their futures. Saving
 * creates a record when there is none to edit; otherwise it lays the form's values over a copy and
 * gives the DAO both the copy and the original. The provider at the end ties a controller to the
 * DAO of the moment.
 */
#include "features/personal/personal_controller.h"

#include "core/utils/async_step.h"
#include "core/utils/clock.h"
#include "features/personal/personal_providers.h"

namespace borvik {

QFuture<PersonalItem> PersonalController::saveItem(const std::optional<PersonalItem>& editing,
                                                   const NewPersonalItem& values) {
    if (!editing) return m_dao->createItem(values);
    PersonalItem edited = *editing;
    edited.title = values.title;
    edited.subtitle = values.subtitle;
    edited.status = values.status;
    edited.date = values.date;
    edited.repeatYearly = values.repeatYearly;
    edited.amount = values.amount;
    edited.note = values.note;
    // The future carries the copy built here, not a row read back from the database, and only
    // after the update has succeeded.
    return andThen(m_dao->updateItem(edited, *editing), [edited] { return edited; });
}

QFuture<PersonalItem> PersonalController::togglePlanDone(const PersonalItem& plan) {
    const PersonalItem edited =
        plan.copyWith(plan.status == QLatin1String("done") ? QStringLiteral("todo") : QStringLiteral("done"));
    return andThen(m_dao->updateItem(edited, plan), [edited] { return edited; });
}

QFuture<void> PersonalController::deleteItem(const QString& id) { return m_dao->deleteItem(id); }

QFuture<Borrowing> PersonalController::saveBorrowing(const std::optional<Borrowing>& editing,
                                                     const NewBorrowing& values) {
    if (!editing) return m_dao->createBorrowing(values);
    Borrowing edited = *editing;
    edited.lenderName = values.lenderName;
    edited.lenderPhone = values.lenderPhone;
    edited.amount = values.amount;
    edited.borrowedDate = values.borrowedDate;
    edited.dueDate = values.dueDate;
    edited.note = values.note;
    return andThen(m_dao->updateBorrowing(edited, *editing), [edited] { return edited; });
}

QFuture<void> PersonalController::addRepayment(const QString& borrowingId, qint64 amount) {
    // The date is the user's local day: at 23:30 UTC, two hours east, the repayment is dated the
    // next day.
    return m_dao->addRepayment(amount, borrowingId, Clock::nowUtc().toLocalTime().date());
}

QFuture<void> PersonalController::deleteRepayment(const QString& id) { return m_dao->deleteRepayment(id); }

QFuture<void> PersonalController::deleteBorrowing(const QString& id) { return m_dao->deleteBorrowing(id); }

QFuture<void> PersonalController::dismissCameBack(const QString& borrowingId) {
    return m_dao->dismissCameBack(borrowingId);
}

const Provider<PersonalController> personalControllerProvider(
    "personalController", [](Ref& ref) -> std::shared_ptr<PersonalController> {
        const std::shared_ptr<PersonalDao> dao = ref.watch(personalDaoProvider);
        // Since the DAO is watched, a new one brings a new controller; one kept from before still
        // writes through the old DAO.
        if (!dao) return nullptr;
        return std::make_shared<PersonalController>(dao);
    });

}  // namespace borvik
