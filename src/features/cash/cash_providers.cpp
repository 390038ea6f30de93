/*
 * Holds the cash book's live data as providers that hang on one DAO per signed-in session. A
 * change of session rebuilds the DAO, and the holders watching it start their queries again or
 * settle on an empty value. The filter and month controllers keep the user's choices apart from
 * the data: the lists and the report watch them and reopen their query with the new choice.
 * Rebuilt holders made here begin as loading with their previous value, so a screen can go on
 * showing it meanwhile.
 */
#include "features/cash/cash_providers.h"

#include "core/state/today_provider.h"
#include "core/utils/async_step.h"
#include "core/utils/clock.h"
#include "features/auth/session_providers.h"
#include "features/root/root_providers.h"
#include "features/root/watched_holder.h"

#include <QPointer>

namespace borvik {

namespace {

// A stream holder over the session's DAO: `empty` signed out, else the watch
// that `open` starts.
template <class T, class Open>
void followDao(Ref& ref, AsyncController<T>& controller, T empty, Open open) {
    // Watched rather than read: signing in, signing out or changing shop has to run the holder
    // again with the new DAO.
    const std::shared_ptr<CashDao> dao = ref.watch(cashDaoProvider);
    // Signed out is a settled value, not loading, so a screen shows an empty list instead of
    // waiting for a query that will not start.
    if (!dao) return controller.setValue(std::move(empty));
    followWatch(ref, controller, open(*dao), dao);
}

template <class T>
std::shared_ptr<AsyncController<T>> startingController(Ref& ref) {
    auto controller = std::make_shared<AsyncController<T>>();
    std::optional<T> previous;
    // The cast is unchecked: T must be exactly the value type of the provider being rebuilt, or
    // the snapshot would be read as the wrong type.
    if (auto snap = ref.previousSnapshot()) previous = *std::static_pointer_cast<T>(snap);
    controller->setState(AsyncValue<T>::loading(previous));
    return controller;
}

}  // namespace

const Provider<CashDao> cashDaoProvider("cashDao", [](Ref& ref) -> std::shared_ptr<CashDao> {
    const auto session = ref.watch(currentSessionProvider);
    // The session provider holds a pointer to an optional, so the inner optional is what tells
    // signed in from signed out. Returning here also leaves the database unwatched while nobody is
    // signed in.
    if (!session->has_value()) return nullptr;
    auto database = ref.watch(databaseProvider);
    // The DAO refers to the database; it keeps it alive for as long as it lives.
    return std::shared_ptr<CashDao>(new CashDao(*database, (*session)->shop.id, (*session)->user.id),
                                    [database](CashDao* dao) { delete dao; });
});

// The seeding is started but not waited for. The list may first arrive without the default
// wallets; the watch then brings them once they are written.
const StreamProvider<QList<CashAccount>> cashAccountsProvider(
    "cashAccounts", [](Ref& ref, AsyncController<QList<CashAccount>>& controller) {
        // Whoever lists the wallets (an entry form, a bill's payment) finds
        // the defaults, not only the cash screen.
        ref.read(cashSeedProvider);
        followDao(ref, controller, QList<CashAccount>{}, [](const CashDao& dao) { return dao.watchAccounts(); });
    });

// Income and expense each get a holder and a query of their own, so a form can switch between them
// without disturbing the other.
const ProviderFamily<CashDirection, AsyncController<QList<CashCategory>>> cashCategoriesProvider(
    "cashCategories", [](Ref& ref, const CashDirection& direction) {
        auto controller = startingController<QList<CashCategory>>(ref);
        followDao(ref, *controller, QList<CashCategory>{},
                  [direction](const CashDao& dao) { return dao.watchCategories(direction); });
        return controller;
    });

const ProviderFamily<Currency, AsyncController<std::optional<qint64>>> lastRateProvider(
    "lastRate", [](Ref& ref, const Currency& currency) {
        // Followed, not read once: the rate of the entry just saved is the
        // one the next entry and the next bill payment offer.
        auto controller = startingController<std::optional<qint64>>(ref);
        followDao(ref, *controller, std::optional<qint64>{},
                  [currency](const CashDao& dao) { return dao.watchLastRate(currency); });
        return controller;
    });

const StreamProvider<CashSummary> cashSummaryProvider(
    "cashSummary", [](Ref& ref, AsyncController<CashSummary>& controller) {
        followDao(ref, controller, CashSummary{}, [](const CashDao& dao) { return dao.watchSummary(); });
    });

// Gives false when signed out and true once the defaults are in place. The continuation captures
// the DAO, and through it the database, so both outlive the seeding even if the session's holder
// drops them first.
const FutureProvider<bool> cashSeedProvider("cashSeed", [](Ref& ref) -> QFuture<bool> {
    const std::shared_ptr<CashDao> dao = ref.watch(cashDaoProvider);
    if (!dao) return QtFuture::makeReadyFuture(false);
    // At once, offline too: the defaults' ids are derived from the shop's, so
    // a device that seeds before it pulls another's defaults makes the same
    // rows, and the pull merges them instead of adding a second set.
    return andThen(dao->seedDefaults(), [dao] { return true; });
});

CashQuery CashQueryController::setAccount(const std::optional<QString>& accountId) {
    // Choosing no wallet goes through the explicit clear flag; the direction stays as it was. The
    // state is replaced before the signal, so a listener that reads it sees the new filter.
    m_state = accountId ? m_state.copyWith({.accountId = accountId}) : m_state.copyWith({.clearAccount = true});
    Q_EMIT changed();
    return m_state;
}

CashQuery CashQueryController::setDirection(const std::optional<CashDirection>& direction) {
    m_state = direction ? m_state.copyWith({.direction = direction}) : m_state.copyWith({.clearDirection = true});
    Q_EMIT changed();
    return m_state;
}

void CashQueryController::followSession(const QString& scope) {
    // The first call only records the scope, as there is no earlier session to differ from. Later,
    // going from one user to another in the same shop counts as a change, and so does signing out.
    const bool changedSession = m_scope && *m_scope != scope;
    m_scope = scope;
    // A wallet id belongs to the session it was chosen in and would filter another one's entries
    // down to nothing. Without a chosen wallet there is nothing to clear, and no signal makes the
    // list reload.
    if (!changedSession || !m_state.accountId) return;
    m_state = m_state.copyWith({.clearAccount = true});
    Q_EMIT changed();
}

namespace {
QString sessionScope(const std::optional<Session>& session) {
    // Both ids are in the scope, so a change of either the shop or the user is noticed.
    return session ? session->shop.id + QLatin1Char('/') + session->user.id : QString();
}
}  // namespace

const Provider<CashQueryController> cashQueryProvider("cashQuery", [](Ref& ref) {
    auto controller = std::make_shared<CashQueryController>();
    // Followed, not watched: the filter outlives sessions, only its wallet
    // does not.
    ProviderContainer& container = ref.container();
    CashQueryController* raw = controller.get();
    // Records the present session before listening, so a later notice is compared with a known
    // scope. Watching the session here instead would build a new controller and lose the chosen
    // direction.
    raw->followSession(sessionScope(*ref.read(currentSessionProvider)));
    // The callback holds a plain pointer, so the listener does not share ownership of the
    // controller; the controller itself is given as the listener's context.
    container.listen(currentSessionProvider, raw, [&container, raw] {
        raw->followSession(sessionScope(*container.read(currentSessionProvider)));
    });
    return controller;
});

const Provider<CashEntriesController> cashEntriesProvider("cashEntries", [](Ref& ref) {
    // Watched, so each change of filter builds a new controller whose paging begins afresh for
    // that query.
    const CashQuery query = ref.watch(cashQueryProvider)->state();
    auto controller = std::make_shared<CashEntriesController>();
    const std::shared_ptr<CashDao> dao = ref.watch(cashDaoProvider);
    if (!dao) {
        controller->setValue(CashDayPage{});
        return controller;
    }
    std::optional<CashDayPage> previous;
    if (auto snap = ref.previousSnapshot()) previous = *std::static_pointer_cast<CashDayPage>(snap);
    // Loading is set before `start`, so that it cannot overwrite a page the query has already
    // delivered.
    controller->setState(AsyncValue<CashDayPage>::loading(previous));
    // The DAO refers to the database the holder of the DAO keeps alive.
    controller->start([dao, query](const CashWindow& window) { return dao->watchEntryPage(query, window); });
    // The disposal hook may run after the controller is gone; the QPointer is null by then and the
    // hook does nothing. Capturing the shared pointer would keep the controller alive through its
    // own hook.
    QPointer<CashEntriesController> stopped(controller.get());
    ref.onDispose([stopped] {
        if (stopped) stopped->stop();
    });
    return controller;
});

const ProviderFamily<QString, AsyncController<QList<CashDayGroup>>> orderEntriesProvider(
    "orderEntries", [](Ref& ref, const QString& orderId) {
        auto controller = startingController<QList<CashDayGroup>>(ref);
        followDao(ref, *controller, QList<CashDayGroup>{}, [orderId](const CashDao& dao) {
            // Wallet and direction are left open and just the order is set, so the filter chosen
            // on the cash screen does not narrow an order's entries.
            return dao.watchEntries(CashQuery{std::nullopt, std::nullopt, orderId});
        });
        return controller;
    });

const StreamProvider<qint64> ratelessEntriesProvider(
    "ratelessEntries", [](Ref& ref, AsyncController<qint64>& controller) {
        followDao(ref, controller, qint64(0), [](const CashDao& dao) { return dao.watchRatelessCount(); });
    });

namespace {
QDate firstOfThisMonth() {
    const QDate today = Clock::today();
    // Months are kept as their first day. Two of them then compare correctly with `<`, and
    // `addMonths` never has to shorten a day, as it would from 31 January to 28 February.
    return QDate(today.year(), today.month(), 1);
}
}  // namespace

ReportMonthController::ReportMonthController() : m_month(firstOfThisMonth()) {}

QDate ReportMonthController::shift(int months) {
    // A negative count goes back. The limit is not enforced here; `canGoForward` is the question
    // to ask before moving on.
    m_month = m_month.addMonths(months);
    Q_EMIT changed();
    return m_month;
}

// With today in April, a shown 1 March gives true and 1 April gives false. The clock is read on
// each call, so a new month opens the way forward without a restart.
bool ReportMonthController::canGoForward() const { return m_month < firstOfThisMonth(); }

const Provider<ReportMonthController> reportMonthProvider(
    "reportMonth", [](Ref&) { return std::make_shared<ReportMonthController>(); });

const StreamProvider<CashReport> cashReportProvider(
    "cashReport", [](Ref& ref, AsyncController<CashReport>& controller) {
        // Watching the month makes a shift reopen the report; the query captures its own copy of
        // the date.
        const QDate month = ref.watch(reportMonthProvider)->state();
        followDao(ref, controller, CashReport{}, [month](const CashDao& dao) { return dao.watchReport(month); });
    });

const ProviderFamily<SpendingPeriod, AsyncController<SpendingComparison>> spendingProvider(
    "spending", [](Ref& ref, const SpendingPeriod& period) {
        auto controller = startingController<SpendingComparison>(ref);
        // Does not use `followDao`, which would settle on an empty comparison when signed out.
        const std::shared_ptr<CashDao> dao = ref.watch(cashDaoProvider);
        // Signed out nothing is compared: the holder stays loading.
        if (dao) followWatch(ref, *controller, dao->watchSpending(period), dao);
        return controller;
    });

// Starts with no status chosen. The choice lives apart from the list, so it survives the list's
// rebuilds.
const Provider<OrderFilterController> orderFilterProvider(
    "orderFilter", [](Ref&) { return std::make_shared<OrderFilterController>(std::nullopt); });

const StreamProvider<QList<OrderSummary>> cashOrdersProvider(
    "cashOrders", [](Ref& ref, AsyncController<QList<OrderSummary>>& controller) {
        const std::optional<OrderStatus> status = ref.watch(orderFilterProvider)->state();
        followDao(ref, controller, QList<OrderSummary>{}, [status](const CashDao& dao) { return dao.watchOrders(status); });
    });

// Here none is a settled answer and differs from loading, so a screen can tell "no order" from
// "not known yet".
const ProviderFamily<QString, AsyncController<std::optional<OrderSummary>>> cashOrderProvider(
    "cashOrder", [](Ref& ref, const QString& orderId) {
        auto controller = startingController<std::optional<OrderSummary>>(ref);
        followDao(ref, *controller, std::optional<OrderSummary>{},
                  [orderId](const CashDao& dao) { return dao.watchOrder(orderId); });
        return controller;
    });

const StreamProvider<QList<CashOrder>> openOrdersProvider(
    "openOrders", [](Ref& ref, AsyncController<QList<CashOrder>>& controller) {
        // Independent of `orderFilterProvider`: whoever picks an open order gets the same list
        // whatever the orders page is filtered to.
        followDao(ref, controller, QList<CashOrder>{}, [](const CashDao& dao) { return dao.watchOpenOrders(); });
    });

// `registerCash` binds the reminders' `scheduledPaymentsProvider` to this holder, so a change of
// its value type or its signed-out value reaches them too.
const StreamProvider<QList<ScheduledPaymentView>> cashScheduledPaymentsProvider(
    "scheduledPayments", [](Ref& ref, AsyncController<QList<ScheduledPaymentView>>& controller) {
        followDao(ref, controller, QList<ScheduledPaymentView>{}, [](const CashDao& dao) { return dao.watchScheduled(); });
    });

const StreamProvider<QList<ScheduledPaymentView>> cashUpcomingPaymentsProvider(
    "upcomingPayments", [](Ref& ref, AsyncController<QList<ScheduledPaymentView>>& controller) {
        ref.watch(todayProvider);  // the 30-day cut-off is fixed when the query starts
        followDao(ref, controller, QList<ScheduledPaymentView>{}, [](const CashDao& dao) { return dao.watchUpcoming(); });
    });

}  // namespace borvik

#include "moc_cash_providers.cpp"
