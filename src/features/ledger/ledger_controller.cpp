#include "features/ledger/ledger_controller.h"

#include "features/ledger/ledger_providers.h"

namespace borvik {

namespace {

std::optional<QString> trimmedOrNone(const QString& text) {
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

}  // namespace

LedgerController::LedgerController(std::shared_ptr<CustomerRepository> customers,
                                   std::shared_ptr<DebtRepository> debts,
                                   std::shared_ptr<PaymentRepository> payments)
    : m_customers(std::move(customers)), m_debts(std::move(debts)), m_payments(std::move(payments)) {}

QFuture<bool> LedgerController::phoneTaken(const QString& phone, const std::optional<QString>& exceptId) const {
    return m_customers->phoneTaken(phone, exceptId);
}

QFuture<Customer> LedgerController::saveCustomer(const std::optional<Customer>& editing, const CustomerDraft& draft,
                                                 bool allowDuplicatePhone) {
    const std::optional<QString> address = trimmedOrNone(draft.address);
    const std::optional<QString> note = trimmedOrNone(draft.note);
    if (!editing) return m_customers->create(draft.fullName, draft.phone, address, note, allowDuplicatePhone);
    Customer changed = *editing;
    changed.fullName = draft.fullName;
    changed.phone = draft.phone;
    changed.address = address;
    changed.note = note;
    return m_customers->update(changed, allowDuplicatePhone);
}

QFuture<void> LedgerController::setArchived(const QString& customerId, bool archived) {
    return m_customers->setArchived(customerId, archived);
}

QFuture<Debt> LedgerController::createDebt(const DebtRepository::NewDebt& debt) { return m_debts->create(debt); }

QFuture<Debt> LedgerController::updateDebt(const QString& id, const DebtRepository::DebtChanges& changes) {
    return m_debts->update(id, changes);
}

QFuture<Debt> LedgerController::cancelDebt(const QString& id) { return m_debts->cancel(id); }

QFuture<PaymentResult> LedgerController::recordPayment(qint64 amount, const QString& customerId, PaymentMethod method,
                                                       const std::optional<QString>& note, const QDate& paymentDate) {
    return m_payments->create(amount, customerId, method, note, paymentDate);
}

QFuture<void> LedgerController::deletePayment(const QString& id) { return m_payments->softDelete(id); }

const Provider<LedgerController> ledgerControllerProvider(
    "ledgerController", [](Ref& ref) -> std::shared_ptr<LedgerController> {
        auto customers = ref.watch(customerRepositoryProvider);
        auto debts = ref.watch(debtRepositoryProvider);
        auto payments = ref.watch(paymentRepositoryProvider);
        if (!customers || !debts || !payments) return nullptr;
        return std::make_shared<LedgerController>(std::move(customers), std::move(debts), std::move(payments));
    });

}  // namespace borvik
