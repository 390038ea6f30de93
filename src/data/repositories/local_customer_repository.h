#pragma once

#include "data/repositories/local_repository_base.h"
#include "domain/repositories/customer_repository.h"

namespace borvik {

// Customers of the signed-in shop, over the session's LedgerDao.
class LocalCustomerRepository : public CustomerRepository, private LocalRepositoryBase {
public:
    explicit LocalCustomerRepository(std::shared_ptr<const LedgerDao> dao);

    QFuture<std::optional<Customer>> findById(const QString& id) const override;
    QFuture<qint64> balanceOf(const QString& customerId) const override;
    QFuture<bool> phoneTaken(const QString& phone, const std::optional<QString>& exceptId = {}) const override;
    WatchPtr<QList<CustomerListItem>> watchCustomers(CustomerFilter filter = CustomerFilter::all,
                                                     const QString& search = {},
                                                     CustomerSort sort = CustomerSort::balance) const override;
    WatchPtr<QList<QPair<QString, QString>>> watchCustomerNames() const override;
    QFuture<Customer> create(const QString& fullName, const std::optional<QString>& phone,
                             const std::optional<QString>& address, const std::optional<QString>& note,
                             bool allowDuplicatePhone) override;
    QFuture<Customer> update(const Customer& customer, bool allowDuplicatePhone = false) override;
    QFuture<void> setArchived(const QString& id, bool archived) override;
    WatchPtr<CustomerDetail> watchDetail(const QString& customerId) const override;
    WatchPtr<std::optional<Customer>> watchCustomer(const QString& id) const override;

    // The same create inside the caller's transaction (the debt import).
    static Customer create(const LedgerDao& dao, Connection& c, const QString& fullName,
                           const std::optional<QString>& phone, const std::optional<QString>& address,
                           const std::optional<QString>& note, bool allowDuplicatePhone);
    // The same update inside the caller's transaction, with the same checks.
    static Customer update(const LedgerDao& dao, Connection& c, const Customer& customer, bool allowDuplicatePhone);
    // The editable columns, as the audit entries show them.
    static nlohmann::ordered_json auditSnapshot(const Customer& customer);
    // The detail query run once (the watch re-runs exactly this).
    static CustomerDetail detail(const LedgerDao& dao, Connection& c, const QString& customerId, const QDate& today);
};

}  // namespace borvik
