/*
 * Turns what a cash form or bill row holds into calls on the session's DAO and hands back the
 * DAO's futures. Saves take either path by `editing`: none inserts, a value is copied, overwritten
 * and updated. No state lives here but the DAO pointer, so calls need no order among themselves,
 * and a change of session is met by the provider building another controller.
 */
#include "features/cash/cash_controller.h"

#include "core/utils/async_step.h"
#include "features/cash/cash_providers.h"

namespace borvik {

QFuture<CashEntry> CashController::saveEntry(const std::optional<CashEntry>& editing, const NewCashEntry& values) {
    if (!editing) return m_dao->createEntry(values);
    // Starting from the stored entry keeps each field that is not assigned below; a new field of
    // the form has to be added to this list to be saved on an edit.
    CashEntry entry = *editing;
    entry.accountId = values.accountId;
    entry.categoryId = values.categoryId;
    entry.direction = values.direction;
    entry.amount = values.amount;
    entry.rateToUzs = values.rateToUzs;
    entry.occurredAt = values.occurredAt;
    entry.counterparty = values.counterparty;
    entry.orderId = values.orderId;
    entry.note = values.note;
    return m_dao->updateEntry(entry);
}

QFuture<bool> CashController::deleteEntry(const QString& id) { return m_dao->deleteEntry(id); }

QFuture<std::optional<CashEntry>> CashController::adjustBalance(const AccountBalance& balance, qint64 actual,
                                                                const std::optional<qint64>& rate) {
    // The counted figure goes second and the balance shown goes last. Both are qint64, so swapping
    // them would still compile.
    return m_dao->adjustBalance(balance.account, actual, rate, balance.balance);
}

QFuture<std::optional<CashEntry>> CashController::correctCountRate(const CashEntry& count, qint64 rate) {
    CashEntry corrected = count;
    corrected.rateToUzs = rate;
    // The updated row is wrapped so that both ways of setting a count return the same type.
    return andThen(m_dao->updateEntry(corrected), [](const CashEntry& stored) { return std::optional<CashEntry>(stored); });
}

QFuture<CashOrder> CashController::saveOrder(const std::optional<CashOrder>& editing, const NewCashOrder& values) {
    if (!editing) return m_dao->createOrder(values);
    // A form without a due date needs `clearDueDate`, as an empty optional alone does not say
    // "remove it". Designated initialisers must stay in the order the fields are declared.
    return m_dao->updateOrder(editing->copyWith({.agreedAmount = values.agreedAmount,
                                                 .clearDueDate = !values.dueDate.has_value(),
                                                 .counterparty = values.counterparty,
                                                 .currency = values.currency,
                                                 .dueDate = values.dueDate,
                                                 .note = values.note,
                                                 .startedAt = values.startedAt,
                                                 .title = values.title}));
}

QFuture<CashOrder> CashController::setOrderStatus(const CashOrder& order, OrderStatus status) {
    // Just the id is passed on, so other changes made to `order` by the caller are not written.
    return m_dao->setOrderStatus(order.id, status);
}

QFuture<ScheduledPayment> CashController::createScheduled(const NewScheduledPayment& payment) {
    return m_dao->createScheduled(payment);
}

QFuture<ScheduledPayment> CashController::updateScheduled(const ScheduledPayment& payment) {
    return m_dao->updateScheduled(payment);
}

QFuture<CashEntry> CashController::payScheduled(const ScheduledPayment& payment, const QString& accountId,
                                                const std::optional<qint64>& rate) {
    return m_dao->markScheduledPaid(payment, accountId, rate);
}

QFuture<void> CashController::undoScheduledPayment(const QString& id) { return m_dao->undoScheduledPayment(id); }

QFuture<void> CashController::deleteScheduled(const QString& id) { return m_dao->deleteScheduled(id); }

QFuture<void> CashController::keepBillPayment(const QString& billId, const QString& entryId) {
    return m_dao->keepBillPayment(billId, entryId);
}

const Provider<CashController> cashControllerProvider(
    "cashController", [](Ref& ref) -> std::shared_ptr<CashController> {
        // Watched, so another session's DAO gives another controller; `cashWrite` meets the null
        // one by writing nothing.
        const std::shared_ptr<CashDao> dao = ref.watch(cashDaoProvider);
        if (!dao) return nullptr;
        return std::make_shared<CashController>(dao);
    });

}  // namespace borvik
