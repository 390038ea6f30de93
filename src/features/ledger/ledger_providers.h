#pragma once

#include "core/state/provider.h"
#include "data/local/ledger_dao.h"
#include "domain/entities/customer.h"
#include "domain/entities/dashboard.h"
#include "domain/repositories/customer_repository.h"
#include "domain/repositories/dashboard_repository.h"
#include "domain/repositories/debt_repository.h"
#include "domain/repositories/payment_repository.h"

#include <QHash>

#include <map>
#include <optional>

namespace borvik {

// One holder per parameter value, made on first use and kept for the life of
// the process (a holder is identified by its address, so members never move).
// @code
//   const auto& holder = debtListProvider({customerId, DebtFilter::all});
//   container.listen(holder, this, [this] { render(); });
// @endcode
template <class Key, class T>
class ProviderFamily {
public:
    using Build = std::function<std::shared_ptr<T>(Ref&, const Key&)>;
    ProviderFamily(QString name, Build build) : m_name(std::move(name)), m_build(std::move(build)) {}

    const Provider<T>& operator()(const Key& key) const {
        auto it = m_members.find(key);
        if (it == m_members.end()) {
            auto build = m_build;
            it = m_members
                     .emplace(key, std::make_unique<Provider<T>>(
                                       m_name, [build, key](Ref& ref) { return build(ref, key); }))
                     .first;
        }
        return *it->second;
    }

private:
    QString m_name;
    Build m_build;
    // Holders are read on the UI thread only.
    mutable std::map<Key, std::unique_ptr<Provider<T>>> m_members;
};

// The customers screen's query. The search is kept as typed; the query trims it.
struct CustomerQuery {
    QString search;
    CustomerFilter filter = CustomerFilter::all;
    CustomerSort sort = CustomerSort::balance;

    struct Changes {
        std::optional<QString> search = std::nullopt;
        std::optional<CustomerFilter> filter = std::nullopt;
        std::optional<CustomerSort> sort = std::nullopt;
    };
    CustomerQuery copyWith(const Changes& changes) const;
    bool operator==(const CustomerQuery&) const = default;
};

class CustomerQueryController : public StateNotifier {
    Q_OBJECT
public:
    const CustomerQuery& state() const { return m_state; }
    CustomerQuery setSearch(const QString& text);
    CustomerQuery setFilter(CustomerFilter filter);
    CustomerQuery setSort(CustomerSort sort);

private:
    CustomerQuery replace(const CustomerQuery& next);
    CustomerQuery m_state;
};

// A controller of one plain value; every assignment notifies.
template <class T>
class ValueController : public StateNotifier {
public:
    explicit ValueController(T initial = T{}) : m_state(std::move(initial)) {}
    const T& state() const { return m_state; }
    void setState(T value) {
        m_state = std::move(value);
        Q_EMIT changed();
    }

private:
    T m_state;
};

using SelectedCustomerController = ValueController<std::optional<QString>>;
using DebtFilterController = ValueController<DebtFilter>;

// The ledger's data-access object of the signed-in session; null signed out
// (and the database is then not touched).
extern const Provider<LedgerDao> ledgerDaoProvider;
// Null signed out.
extern const Provider<CustomerRepository> customerRepositoryProvider;
extern const Provider<DebtRepository> debtRepositoryProvider;
extern const Provider<PaymentRepository> paymentRepositoryProvider;
extern const Provider<DashboardRepository> dashboardRepositoryProvider;

// Independent of the session: kept across sign-out and sign-in.
extern const Provider<CustomerQueryController> customerQueryProvider;
extern const Provider<SelectedCustomerController> selectedCustomerProvider;
extern const Provider<DebtFilterController> debtFilterProvider;

// Streams over watched queries; signed out each gives its empty value at once.
extern const StreamProvider<QList<CustomerListItem>> customerListProvider;
extern const StreamProvider<QHash<QString, QString>> customerNamesProvider;
extern const StreamProvider<DashboardData> dashboardProvider;

struct DebtListKey {
    std::optional<QString> customerId;
    DebtFilter filter = DebtFilter::all;
    bool operator<(const DebtListKey& other) const {
        if (customerId != other.customerId) return customerId < other.customerId;
        return filter < other.filter;
    }
};
extern const ProviderFamily<DebtListKey, AsyncController<QList<Debt>>> debtListProvider;
extern const ProviderFamily<std::optional<QString>, AsyncController<QList<PaymentDayGroup>>> paymentListProvider;
extern const ProviderFamily<QString, AsyncController<CustomerDetail>> customerDetailProvider;

// Single reads, as of the moment a view starts showing the record: views
// invalidate their member when they open and after their own edits.
extern const ProviderFamily<QString, AsyncController<std::optional<Customer>>> customerByIdProvider;
extern const ProviderFamily<QString, AsyncController<std::optional<DebtWithAllocations>>> debtDetailProvider;

}  // namespace borvik
