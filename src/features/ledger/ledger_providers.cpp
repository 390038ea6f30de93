/*
 * Builds the ledger's state as a chain: the session gives a DAO, the DAO gives repositories, and
 * the repositories give the watched lists, details and dashboard figures. The links are watched,
 * so a change of session rebuilds what hangs on it. Signed out, the repositories are null and
 * their readers publish an empty value without running a query. The search text and the selected
 * customer stand outside the chain and are cleared when the user or shop changes, while the
 * filters and the sort stay.
 */
#include "features/ledger/ledger_providers.h"
#include "core/state/today_provider.h"
#include "features/ledger/watch_follow.h"

#include "features/root/root_providers.h"
#include "features/auth/session_providers.h"
#include "features/root/watched_holder.h"
#include "data/local/app_database.h"
#include "data/repositories/local_customer_repository.h"
#include "data/repositories/local_dashboard_repository.h"
#include "data/repositories/local_debt_repository.h"
#include "data/repositories/local_payment_repository.h"

#include <QPointer>

#include <functional>
#include <memory>

namespace borvik {

// Copies the query and overwrites only the fields set in `changes`. Set and empty are different
// things: a `search` holding an empty string clears the search, an unset one keeps it.
CustomerQuery CustomerQuery::copyWith(const Changes& changes) const {
    CustomerQuery next = *this;
    if (changes.search) next.search = *changes.search;
    if (changes.filter) next.filter = *changes.filter;
    if (changes.sort) next.sort = *changes.sort;
    return next;
}

CustomerQuery CustomerQueryController::replace(const CustomerQuery& next) {
    // The state is stored before the signal, so a listener that reads `state()` gets the new
    // query. The signal goes out even when `next` equals the old state; a caller that wants no
    // needless rebuild has to compare first.
    m_state = next;
    Q_EMIT changed();
    return m_state;
}

CustomerQuery CustomerQueryController::setSearch(const QString& text) {
    return replace(m_state.copyWith({.search = text}));
}

CustomerQuery CustomerQueryController::setFilter(CustomerFilter filter) {
    return replace(m_state.copyWith({.filter = filter}));
}

CustomerQuery CustomerQueryController::setSort(CustomerSort sort) {
    return replace(m_state.copyWith({.sort = sort}));
}

namespace {

// A repository over the session's DAO, or null signed out.
template <class Repo>
std::shared_ptr<Repo> overDao(Ref& ref) {
    // Watched, not read, so that a new DAO after a change of session rebuilds the repository over
    // it.
    auto dao = ref.watch(ledgerDaoProvider);
    if (!dao) return nullptr;
    return std::make_shared<Repo>(std::shared_ptr<const LedgerDao>(dao));
}

// Lets a provider's signed-out branch publish its value and leave in one `return` statement. `T`
// comes from the controller, so a caller may pass plain `{}`.
template <class T>
void emptyValue(AsyncController<T>& controller, T value) {
    controller.setValue(std::move(value));
}

// Shop "s1" and user "u7" give "s1/u7". Signed out gives an empty string, which cannot equal a
// signed-in scope because that one contains the slash.
QString ledgerSessionScope(const std::optional<Session>& session) {
    return session ? session->shop.id + QLatin1Char('/') + session->user.id : QString();
}

// Runs `forget` when another user or shop takes the session: what one user
// chose or typed (a customer of their shop, a name searched for) is not the
// next one's. A shop renamed or an email attached keeps it.
void forgetOnSessionChange(Ref& ref, StateNotifier* holder, std::function<void()> forget) {
    ProviderContainer& container = ref.container();
    // Read, not watched: a watch would rebuild the holder on each session change and lose the
    // filter and sort that are meant to stay. The scope sits behind a shared pointer because the
    // listener has to update it between calls.
    auto scope = std::make_shared<QString>(ledgerSessionScope(*ref.read(currentSessionProvider)));
    container.listen(currentSessionProvider, holder, [&container, scope, forget = std::move(forget)] {
        const QString now = ledgerSessionScope(*container.read(currentSessionProvider));
        // Signing out counts as a change too. Going from "s1/u7" to signed out and back runs
        // `forget` twice, and the second run finds nothing to clear unless something was set in
        // between.
        if (now == *scope) return;
        *scope = now;
        forget();
    });
}

}  // namespace

// Depends on the whole session and not just on the two ids, so a signalled change such as a
// renamed shop also makes a new DAO, although `forgetOnSessionChange` ignores it.
const Provider<LedgerDao> ledgerDaoProvider("ledgerDao", [](Ref& ref) -> std::shared_ptr<LedgerDao> {
    const auto session = ref.watch(currentSessionProvider);
    if (!session->has_value()) return nullptr;
    auto database = ref.watch(databaseProvider);
    // The DAO refers to the database; it keeps it alive for as long as it lives.
    return std::shared_ptr<LedgerDao>(new LedgerDao(*database, (*session)->shop.id, (*session)->user.id),
                                      [database](LedgerDao* dao) { delete dao; });
});

// A null repository stays null through the cast, and that null is how the providers below learn
// that nobody is signed in. The same holds for the three repositories that follow.
const Provider<CustomerRepository> customerRepositoryProvider("customerRepository", [](Ref& ref) {
    return std::static_pointer_cast<CustomerRepository>(overDao<LocalCustomerRepository>(ref));
});

const Provider<DebtRepository> debtRepositoryProvider("debtRepository", [](Ref& ref) {
    return std::static_pointer_cast<DebtRepository>(overDao<LocalDebtRepository>(ref));
});

const Provider<PaymentRepository> paymentRepositoryProvider("paymentRepository", [](Ref& ref) {
    return std::static_pointer_cast<PaymentRepository>(overDao<LocalPaymentRepository>(ref));
});

const Provider<DashboardRepository> dashboardRepositoryProvider("dashboardRepository", [](Ref& ref) {
    return std::static_pointer_cast<DashboardRepository>(overDao<LocalDashboardRepository>(ref));
});

const Provider<CustomerQueryController> customerQueryProvider("customerQuery", [](Ref& ref) {
    auto controller = std::make_shared<CustomerQueryController>();
    // The listener gets a raw pointer. A shared one would let the subscription itself keep the
    // controller alive.
    CustomerQueryController* raw = controller.get();
    forgetOnSessionChange(ref, raw, [raw] {
        // Only the search can name the previous user's customers, so filter and sort are left
        // alone. The check spares listeners a signal when there is nothing to clear.
        if (!raw->state().search.isEmpty()) raw->setSearch(QString());
    });
    return controller;
});

const Provider<SelectedCustomerController> selectedCustomerProvider("selectedCustomer", [](Ref& ref) {
    auto controller = std::make_shared<SelectedCustomerController>();
    SelectedCustomerController* raw = controller.get();
    forgetOnSessionChange(ref, raw, [raw] {
        // The selection is a customer's id in the old shop, so it goes with the session; the check
        // again avoids a signal without a change.
        if (raw->state()) raw->setState(std::nullopt);
    });
    return controller;
});

// Takes no notice of the session: the filter names no record, so the choice carries over to the
// next user.
const Provider<DebtFilterController> debtFilterProvider(
    "debtFilter", [](Ref&) { return std::make_shared<DebtFilterController>(DebtFilter::all); });

const StreamProvider<QList<CustomerListItem>> customerListProvider(
    "customerList", [](Ref& ref, AsyncController<QList<CustomerListItem>>& controller) {
        auto repository = ref.watch(customerRepositoryProvider);
        if (!repository) return emptyValue(controller, {});
        // Each change of search, filter or sort rebuilds this provider and starts a new database
        // watch. Signed out, this line is not reached, so query changes rebuild nothing.
        const CustomerQuery query = ref.watch(customerQueryProvider)->state();
        followWatch(ref, controller, repository->watchCustomers(query.filter, query.search, query.sort));
    });

const StreamProvider<QHash<QString, QString>> customerNamesProvider(
    "customerNames", [](Ref& ref, AsyncController<QHash<QString, QString>>& controller) {
        auto repository = ref.watch(customerRepositoryProvider);
        if (!repository) return emptyValue(controller, {});
        // Turns the id and name pairs into a hash for lookup by customer id. If an id came twice,
        // the later row's name would win.
        followWatchMapped(ref, controller, repository->watchCustomerNames(),
                          [](const QList<QPair<QString, QString>>& rows) {
                              QHash<QString, QString> names;
                              names.reserve(rows.size());
                              for (const auto& [id, name] : rows) names.insert(id, name);
                              return names;
                          });
    });

const StreamProvider<DashboardData> dashboardProvider(
    "dashboard", [](Ref& ref, AsyncController<DashboardData>& controller) {
        auto repository = ref.watch(dashboardRepositoryProvider);
        if (!repository) return emptyValue(controller, DashboardData{});
        ref.watch(todayProvider);  // today's and the month's figures
        followWatch(ref, controller, repository->watchDashboard());
    });

namespace {

template <class T>
std::shared_ptr<AsyncController<T>> streamOf(Ref& ref, const std::function<void(Ref&, AsyncController<T>&)>& start) {
    auto controller = std::make_shared<AsyncController<T>>();
    std::optional<T> previous;
    // The cast is unchecked: `T` has to be the type that the earlier build of this same provider
    // stored.
    if (auto snap = ref.previousSnapshot()) previous = *std::static_pointer_cast<T>(snap);
    // Has to come before `start`, which may set a value at once, as the signed-out branches do; a
    // loading state set afterwards would cover that value. The previous value goes along, so a
    // reload can go on showing it.
    controller->setState(AsyncValue<T>::loading(previous));
    start(ref, *controller);
    return controller;
}

template <class T>
std::shared_ptr<AsyncController<T>> futureOf(Ref& ref, std::function<QFuture<T>()> load, T whenSignedOut,
                                             bool signedIn) {
    auto controller = std::make_shared<AsyncController<T>>();
    // `load` must not run signed out, because the caller's closure goes through a repository that
    // is then null. The value for that case is published directly, so the reader is not left
    // loading.
    if (!signedIn) {
        controller->setValue(std::move(whenSignedOut));
        return controller;
    }
    controller->load(ref, load());
    return controller;
}

}  // namespace

namespace {

// A paged list holder over the repository of `holder`: its empty value
// signed out, else the first page of `open`, the previous value kept while
// the first page loads.
template <class Page, class Repo>
std::shared_ptr<LedgerPagedList<Page>> pagedList(
    Ref& ref, const Provider<Repo>& holder,
    std::function<WatchPtr<Page>(const std::shared_ptr<Repo>&, const ListWindow&)> open) {
    auto controller = std::make_shared<LedgerPagedList<Page>>();
    std::optional<Page> previous;
    if (auto snap = ref.previousSnapshot()) previous = *std::static_pointer_cast<Page>(snap);
    auto repository = ref.watch(holder);
    // Signed out, the previous page is dropped and not shown as loading, since no query will
    // follow to replace it.
    if (!repository) {
        controller->setValue(Page{});
        return controller;
    }
    controller->setState(AsyncValue<Page>::loading(previous));
    // The closure holds the repository by shared pointer, so it stays alive for as long as the
    // controller may ask for another window.
    controller->start([repository, open](const ListWindow& window) { return open(repository, window); });
    // A reader may keep the controller past the holder's rebuild: its
    // queries stop with the build that made them.
    QPointer<LedgerPagedList<Page>> stopped(controller.get());
    ref.onDispose([stopped] {
        // The `QPointer` turns null if the controller was destroyed first, and there is then
        // nothing left to stop.
        if (stopped) stopped->stop();
    });
    return controller;
}

}  // namespace

// Each pair of customer and filter is a list of its own, so choosing another filter moves to
// another member and does not reload this one. The key is copied into the closure because windows
// can be asked for after this build has returned.
const ProviderFamily<DebtListKey, DebtListController> debtListProvider(
    "debtList", [](Ref& ref, const DebtListKey& key) {
        ref.watch(todayProvider);  // the overdue filter and the due labels are relative to today
        return pagedList<DebtPage, DebtRepository>(
            ref, debtRepositoryProvider,
            [key](const std::shared_ptr<DebtRepository>& repository, const ListWindow& window) {
                return repository->watchDebts(key.customerId, key.filter, window);
            });
    });

// Does not watch today, unlike the debts: the query takes only a customer and a window.
const ProviderFamily<std::optional<QString>, PaymentListController> paymentListProvider(
    "paymentList", [](Ref& ref, const std::optional<QString>& customerId) {
        return pagedList<PaymentPage, PaymentRepository>(
            ref, paymentRepositoryProvider,
            [customerId](const std::shared_ptr<PaymentRepository>& repository, const ListWindow& window) {
                return repository->watchPayments(customerId, window);
            });
    });

const ProviderFamily<QString, AsyncController<CustomerDetail>> customerDetailProvider(
    "customerDetail", [](Ref& ref, const QString& customerId) {
        return streamOf<CustomerDetail>(ref, [customerId](Ref& r, AsyncController<CustomerDetail>& controller) {
            auto repository = r.watch(customerRepositoryProvider);
            if (!repository) return emptyValue(controller, CustomerDetail{});
            r.watch(todayProvider);  // its debts' filter takes today when the query starts
            followWatch(r, controller, repository->watchDetail(customerId));
        });
    });

// Followed, not read once: a pull that changes the customer while their page
// is open redraws its header.
const ProviderFamily<QString, AsyncController<std::optional<Customer>>> customerByIdProvider(
    "customerById", [](Ref& ref, const QString& id) {
        return streamOf<std::optional<Customer>>(
            ref, [id](Ref& r, AsyncController<std::optional<Customer>>& controller) {
                auto repository = r.watch(customerRepositoryProvider);
                // The type is spelled out because `T` is deduced from both arguments, and a bare
                // `std::nullopt` would clash with the controller's type.
                if (!repository) return emptyValue(controller, std::optional<Customer>{});
                followWatch(r, controller, repository->watchCustomer(id));
            });
    });

const ProviderFamily<QString, AsyncController<std::optional<DebtWithAllocations>>> debtDetailProvider(
    "debtDetail", [](Ref& ref, const QString& id) {
        auto repository = ref.watch(debtRepositoryProvider);
        // Read once, so a later change to the debt shows only when this member is invalidated or
        // the repository is rebuilt. The closure may hold a null repository; the last argument is
        // what keeps `futureOf` from calling it then.
        return futureOf<std::optional<DebtWithAllocations>>(
            ref, [repository, id] { return repository->findWithAllocations(id); }, std::nullopt, bool(repository));
    });

}  // namespace borvik

#include "moc_ledger_providers.cpp"
