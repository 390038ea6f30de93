#pragma once

#include "domain/entities/customer.h"
#include "domain/repositories/watch_fwd.h"

#include <QFuture>

#include <optional>

namespace borvik {

// The shop's customers. Failures are AppException kinds.
class CustomerRepository {
public:
    virtual ~CustomerRepository() = default;

    // Live customers of the shop only (archived ones included).
    virtual QFuture<std::optional<Customer>> findById(const QString& id) const = 0;
    virtual QFuture<qint64> balanceOf(const QString& customerId) const = 0;
    virtual QFuture<bool> phoneTaken(const QString& phone, const std::optional<QString>& exceptId = {}) const = 0;
    virtual WatchPtr<QList<CustomerListItem>> watchCustomers(CustomerFilter filter = CustomerFilter::all,
                                                             const QString& search = {},
                                                             CustomerSort sort = CustomerSort::balance) const = 0;
    // Every live, unarchived customer's id and name, read again after every
    // change of the customers. The list above stops at the 500 it shows; a
    // debt's customer may be any of the shop's.
    virtual WatchPtr<QList<QPair<QString, QString>>> watchCustomerNames() const = 0;
    // CustomerPhoneExistsException unless allowDuplicatePhone.
    virtual QFuture<Customer> create(const QString& fullName, const std::optional<QString>& phone,
                                     const std::optional<QString>& address, const std::optional<QString>& note,
                                     bool allowDuplicatePhone) = 0;
    // CustomerPhoneExistsException, CustomerNotFoundException.
    virtual QFuture<Customer> update(const Customer& customer, bool allowDuplicatePhone = false) = 0;
    virtual QFuture<void> setArchived(const QString& id, bool archived) = 0;
    virtual WatchPtr<CustomerDetail> watchDetail(const QString& customerId) const = 0;
    // findById, read again after every change of the customers, a pulled
    // one included.
    virtual WatchPtr<std::optional<Customer>> watchCustomer(const QString& id) const = 0;
};

}  // namespace borvik
