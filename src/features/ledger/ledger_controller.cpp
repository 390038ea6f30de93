/*
 * Forwards the ledger's writes, and the phone check before a save, to the customer, debt and
 * payment repositories. Each method passes a small lambda to over, which reads the repository from
 * the container at that moment and runs the lambda, or returns an empty future when there is none.
 * The controller keeps only a reference to the container, which must outlive it, so no repository
 * is held between calls.
 */
#include "features/ledger/ledger_controller.h"

#include "features/ledger/ledger_providers.h"

namespace borvik {

namespace {

std::optional<QString> trimmedOrNone(const QString& text) {
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

// `write` over the repository of `holder`, or an empty future (nothing
// written) once nobody is signed in.
template <class T, class Repository, class Write>
QFuture<T> over(ProviderContainer& container, const Provider<Repository>& holder, Write write) {
    // Read afresh for each call, so a write follows the current session. The local shared pointer
    // keeps the repository alive while write starts; it is released on return, when the future may
    // still be running.
    const std::shared_ptr<Repository> repository = container.read(holder);
    return repository ? write(*repository) : QFuture<T>();
}

}  // namespace

QFuture<bool> LedgerController::phoneTaken(const QString& phone, const std::optional<QString>& exceptId) const {
    return over<bool>(m_container, customerRepositoryProvider,
                      [&](CustomerRepository& customers) { return customers.phoneTaken(phone, exceptId); });
}

QFuture<Customer> LedgerController::saveCustomer(const std::optional<Customer>& editing, const CustomerDraft& draft,
                                                 bool allowDuplicatePhone) {
    // Capturing by reference works because over runs the lambda before this method returns. Work
    // continued later would need its own copies.
    return over<Customer>(m_container, customerRepositoryProvider, [&](CustomerRepository& customers) {
        // Trimmed for both the create and the update path, so a field of spaces only is passed on
        // as none. The name and phone go through as the draft has them.
        const std::optional<QString> address = trimmedOrNone(draft.address);
        const std::optional<QString> note = trimmedOrNone(draft.note);
        if (!editing) return customers.create(draft.fullName, draft.phone, address, note, allowDuplicatePhone);
        // Starts from a copy of the edited customer so that the id and the fields the form does
        // not offer keep their values; only the four form fields are replaced.
        Customer changed = *editing;
        changed.fullName = draft.fullName;
        changed.phone = draft.phone;
        changed.address = address;
        changed.note = note;
        return customers.update(changed, allowDuplicatePhone);
    });
}

QFuture<void> LedgerController::setArchived(const QString& customerId, bool archived) {
    return over<void>(m_container, customerRepositoryProvider,
                      [&](CustomerRepository& customers) { return customers.setArchived(customerId, archived); });
}

QFuture<Debt> LedgerController::createDebt(const DebtRepository::NewDebt& debt) {
    return over<Debt>(m_container, debtRepositoryProvider, [&](DebtRepository& debts) { return debts.create(debt); });
}

QFuture<Debt> LedgerController::updateDebt(const QString& id, const DebtRepository::DebtChanges& changes) {
    return over<Debt>(m_container, debtRepositoryProvider,
                      [&](DebtRepository& debts) { return debts.update(id, changes); });
}

QFuture<Debt> LedgerController::cancelDebt(const QString& id) {
    return over<Debt>(m_container, debtRepositoryProvider, [&](DebtRepository& debts) { return debts.cancel(id); });
}

QFuture<PaymentResult> LedgerController::recordPayment(qint64 amount, const QString& customerId, PaymentMethod method,
                                                       const std::optional<QString>& note, const QDate& paymentDate) {
    // The note is passed on as given: the trimming in saveCustomer does not apply here, so a
    // caller that wants a blank note stored as none must pass none.
    return over<PaymentResult>(m_container, paymentRepositoryProvider, [&](PaymentRepository& payments) {
        return payments.create(amount, customerId, method, note, paymentDate);
    });
}

QFuture<void> LedgerController::deletePayment(const QString& id) {
    // A soft delete, so the payment is withdrawn through the repository's own operation rather
    // than by removing it here.
    return over<void>(m_container, paymentRepositoryProvider,
                      [&](PaymentRepository& payments) { return payments.softDelete(id); });
}

const Provider<LedgerController> ledgerControllerProvider(
    "ledgerController", [](Ref& ref) -> std::shared_ptr<LedgerController> {
        // Signed in and out with the session's data-access object.
        if (!ref.watch(ledgerDaoProvider)) return nullptr;
        // Hands over the container, not the repositories, so building the controller creates none
        // of them; each is read at its first write.
        return std::make_shared<LedgerController>(ref.container());
    });

}  // namespace borvik
