#pragma once

#include "core/state/paged_list_controller.h"
#include "core/state/provider.h"
#include "core/state/provider_family.h"
#include "core/state/value_controller.h"
#include "data/local/cash_dao.h"

#include <QDate>

#include <optional>

namespace borvik {

// The cash book's data-access object of the signed-in session: a new one for
// a new session or database, none signed out.
extern const Provider<CashDao> cashDaoProvider;

// Signed out, each of these gives its empty value at once (an empty list, the
// empty summary or report, 0, no rate).
extern const StreamProvider<QList<CashAccount>> cashAccountsProvider;
extern const ProviderFamily<CashDirection, AsyncController<QList<CashCategory>>> cashCategoriesProvider;
// The rate of the newest entry with one, following every write.
extern const ProviderFamily<Currency, AsyncController<std::optional<qint64>>> lastRateProvider;
// The wallets and this month's figures. Invalidating it starts again with a
// new now (the cash screen's refresh).
extern const StreamProvider<CashSummary> cashSummaryProvider;
// Gives the session's shop its default wallets and categories at once,
// offline too (CashDao::seedDefaults: derived ids, insert or keep), so a new
// shop can record cash before any sync. True once a seed has run.
extern const FutureProvider<bool> cashSeedProvider;

// The filter of the cash screen's entries; kept for the life of the process,
// but the wallet is forgotten when the session changes: another session's
// wallet id would empty the list with no chip to clear it.
class CashQueryController : public StateNotifier {
    Q_OBJECT
public:
    const CashQuery& state() const { return m_state; }
    // None clears the filter; each keeps the other fields.
    CashQuery setAccount(const std::optional<QString>& accountId);
    CashQuery setDirection(const std::optional<CashDirection>& direction);
    // The shop and user of the session now (empty signed out).
    void followSession(const QString& scope);

private:
    CashQuery m_state;
    std::optional<QString> m_scope;
};
extern const Provider<CashQueryController> cashQueryProvider;
// The entries of the filter by day, a page of days at a time.
using CashEntriesController = PagedListController<CashDayPage, CashWindow, Watch<CashDayPage>>;
extern const Provider<CashEntriesController> cashEntriesProvider;
// The entries linked to one order, by day.
extern const ProviderFamily<QString, AsyncController<QList<CashDayGroup>>> orderEntriesProvider;
// Live entries of foreign wallets that no so'm figure counts.
extern const StreamProvider<qint64> ratelessEntriesProvider;

// The month the cash report shows: the first day of a month. It starts at
// the current month and keeps the owner's choice for the life of the process.
class ReportMonthController : public StateNotifier {
    Q_OBJECT
public:
    ReportMonthController();
    const QDate& state() const { return m_month; }
    // The month `months` away (negative: back); the future is not refused here.
    QDate shift(int months);
    // Whether the month shown lies before the current month, as of now.
    bool canGoForward() const;

private:
    QDate m_month;
};
extern const Provider<ReportMonthController> reportMonthProvider;
extern const StreamProvider<CashReport> cashReportProvider;

// This week's or month's spending against the same span before it. Signed
// out it stays loading.
extern const ProviderFamily<SpendingPeriod, AsyncController<SpendingComparison>> spendingProvider;

// The orders list's status filter: none lists every order.
using OrderFilterController = ValueController<std::optional<OrderStatus>>;
extern const Provider<OrderFilterController> orderFilterProvider;
extern const StreamProvider<QList<OrderSummary>> cashOrdersProvider;
// One order with its figures; none when it does not exist (any more).
extern const ProviderFamily<QString, AsyncController<std::optional<OrderSummary>>> cashOrderProvider;
extern const StreamProvider<QList<CashOrder>> openOrdersProvider;

// Every bill, unpaid first; and the unpaid ones due within 30 days.
extern const StreamProvider<QList<ScheduledPaymentView>> cashScheduledPaymentsProvider;
extern const StreamProvider<QList<ScheduledPaymentView>> cashUpcomingPaymentsProvider;

}  // namespace borvik
