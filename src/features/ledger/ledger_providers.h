#pragma once

#include "core/state/paged_list_controller.h"
#include "core/state/provider.h"
#include "core/state/provider_family.h"
#include "core/state/value_controller.h"
#include "data/local/app_database.h"
#include "data/local/ledger_dao.h"
#include "domain/entities/customer.h"
#include "domain/entities/dashboard.h"
#include "domain/repositories/customer_repository.h"
#include "domain/repositories/dashboard_repository.h"
#include "domain/repositories/debt_repository.h"
#include "domain/repositories/payment_repository.h"

#include <QHash>

#include <optional>

namespace borvik {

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

using SelectedCustomerController = ValueController<std::optional<QString>>;

// The paged lists follow the data layer's watches over list windows.
template <class Page>
using LedgerPagedList = PagedListController<Page, ListWindow, Watch<Page>>;
using DebtListController = LedgerPagedList<DebtPage>;
using PaymentListController = LedgerPagedList<PaymentPage>;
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
extern const ProviderFamily<DebtListKey, DebtListController> debtListProvider;
extern const ProviderFamily<std::optional<QString>, PaymentListController> paymentListProvider;
extern const ProviderFamily<QString, AsyncController<CustomerDetail>> customerDetailProvider;

// Single reads, as of the moment a view starts showing the record: views
// invalidate their member when they open and after their own edits.
extern const ProviderFamily<QString, AsyncController<std::optional<Customer>>> customerByIdProvider;
extern const ProviderFamily<QString, AsyncController<std::optional<DebtWithAllocations>>> debtDetailProvider;

}  // namespace borvik
