#pragma once

#include "core/state/provider.h"
#include "data/local/app_database.h"
#include "data/local/ledger_dao.h"
#include "domain/entities/customer.h"
#include "domain/entities/dashboard.h"
#include "domain/repositories/customer_repository.h"
#include "domain/repositories/dashboard_repository.h"
#include "domain/repositories/debt_repository.h"
#include "domain/repositories/payment_repository.h"

#include <QHash>
#include <QPointer>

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

// A long list's holder value, loaded a page at a time (Page is DebtPage or
// PaymentPage). It follows the watched query of its window; loadMore()
// opens the next, larger window beside it and switches over when that
// window's first result arrives, so the shown rows only ever grow and a
// view over them keeps its selection and scroll position.
// @code
//   auto list = container.read(debtListProvider({std::nullopt, DebtFilter::all}));
//   if (nearTheEnd) list->loadMore();
// @endcode
template <class Page>
class PagedListController : public AsyncController<Page> {
public:
    using Open = std::function<WatchPtr<Page>(const ListWindow&)>;

    // Follows the first page of `open`'s query.
    void start(Open open) {
        m_open = std::move(open);
        m_next.reset();
        m_current = follow(m_open(ListWindow{}));
    }
    // Stops both queries; the value stays as it is.
    void stop() {
        m_current.reset();
        m_next.reset();
    }
    // Asks for the page after the loaded rows, when the value says there is
    // one; nothing while a page is on its way.
    void loadMore() {
        const auto& state = this->state();
        if (!m_open || !m_current || m_next || !state.hasValue() || !state.value()->more) return;
        const std::optional<ListKey> last = state.value()->lastKey();
        if (!last) return;
        m_next = follow(m_open(ListWindow{.through = last}));
    }
    bool isLoadingMore() const { return bool(m_next); }

private:
    std::unique_ptr<Watch<Page>> follow(WatchPtr<Page> watch) {
        Watch<Page>* source = watch.get();
        QObject::connect(source, &WatchBase::updated, this, [this, source] {
            // The larger window replaces the smaller one with its first result.
            if (m_next.get() == source) m_current = std::move(m_next);
            if (m_current.get() == source) this->setValue(source->value());
        });
        QObject::connect(source, &WatchBase::failed, this, [this, source] {
            this->setState(AsyncValue<Page>::failure(source->error(), this->state().value()));
        });
        return std::unique_ptr<Watch<Page>>(watch.release());
    }

    Open m_open;
    std::unique_ptr<Watch<Page>> m_current;
    std::unique_ptr<Watch<Page>> m_next;
};

using DebtListController = PagedListController<DebtPage>;
using PaymentListController = PagedListController<PaymentPage>;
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
