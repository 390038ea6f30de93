#pragma once

#include "core/state/provider.h"
#include "domain/entities/customer.h"
#include "domain/entities/debt.h"
#include "domain/entities/payment.h"
#include "domain/repositories/customer_repository.h"
#include "domain/repositories/debt_repository.h"
#include "domain/repositories/payment_repository.h"

#include <QFuture>

#include <functional>
#include <memory>
#include <optional>

namespace borvik {

// What the customer form saves: the name as typed, the phone normalised (or
// none), the address and note as typed.
struct CustomerDraft {
    QString fullName;
    std::optional<QString> phone = std::nullopt;
    QString address = {};
    QString note = {};
};

/**
 * The ledger's writes: the one way a screen changes customers, debts and
 * payments. Each method is one repository write (one transaction with its
 * audit and outbox entries) and returns its future; a screen continues on it
 * bound to itself, and the watches over the written tables show the change.
 * The holder is null while nobody is signed in, as the repositories are. It
 * reads a repository when a write needs it, so a form makes only its own (the
 * payment repository's start prepares statements on the database's worker).
 * A write after the session has ended gives an empty future: nothing written.
 *
 * @code
 *   auto ledger = container.read(ledgerControllerProvider);
 *   if (!ledger) return;
 *   thenOn(ledger->cancelDebt(id), this, [this](QFuture<Debt> done) { ... });
 * @endcode
 */
class LedgerController {
public:
    explicit LedgerController(ProviderContainer& container) : m_container(container) {}

    // Whether another live customer has `phone`: the question a save asks first.
    QFuture<bool> phoneTaken(const QString& phone, const std::optional<QString>& exceptId) const;
    // Creates a customer from `draft`, or changes `editing` to it; a blank
    // address or note is stored as none. CustomerPhoneExistsException unless
    // allowDuplicatePhone.
    QFuture<Customer> saveCustomer(const std::optional<Customer>& editing, const CustomerDraft& draft,
                                   bool allowDuplicatePhone);
    QFuture<void> setArchived(const QString& customerId, bool archived);

    QFuture<Debt> createDebt(const DebtRepository::NewDebt& debt);
    QFuture<Debt> updateDebt(const QString& id, const DebtRepository::DebtChanges& changes);
    QFuture<Debt> cancelDebt(const QString& id);

    QFuture<PaymentResult> recordPayment(qint64 amount, const QString& customerId, PaymentMethod method,
                                         const std::optional<QString>& note, const QDate& paymentDate);
    QFuture<void> deletePayment(const QString& id);

private:
    ProviderContainer& m_container;
};

// Null signed out.
extern const Provider<LedgerController> ledgerControllerProvider;

// A write through the controller of the moment it starts, for runWrite: an
// empty future (nothing written) while nobody is signed in.
// @code
//   runWrite<Debt>(this, ledgerWrite<Debt>(m_container, [id](LedgerController& l) { return l.cancelDebt(id); }), ...);
// @endcode
template <class T>
std::function<QFuture<T>()> ledgerWrite(ProviderContainer& container,
                                       std::function<QFuture<T>(LedgerController&)> write) {
    return [&container, write = std::move(write)]() -> QFuture<T> {
        const auto ledger = container.read(ledgerControllerProvider);
        return ledger ? write(*ledger) : QFuture<T>();
    };
}

}  // namespace borvik
