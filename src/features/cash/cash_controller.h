#pragma once

#include "core/state/provider.h"
#include "data/local/cash_dao.h"

#include <QFuture>

#include <functional>
#include <memory>
#include <optional>

namespace borvik {

/**
 * The cash book's writes: the one way a screen changes wallets' entries,
 * orders and bills. Each method is one transaction of the DAO and returns
 * its future; a screen continues on it bound to itself, and the watches
 * over the written tables show the change. The holder is null while nobody
 * is signed in.
 *
 * @code
 *   runWrite<void>(this, cashWrite<void>(m_container, [id](CashController& cash) { return cash.deleteScheduled(id); }),
 *                  [] {});
 * @endcode
 */
class CashController {
public:
    explicit CashController(std::shared_ptr<const CashDao> dao) : m_dao(std::move(dao)) {}

    // A new entry, or `editing` changed to the values (its id, shop,
    // customer and times kept).
    QFuture<CashEntry> saveEntry(const std::optional<CashEntry>& editing, const NewCashEntry& values);
    // True when the entry had paid a bill, which is unpaid again.
    QFuture<bool> deleteEntry(const QString& id);
    // Writes the difference between `actual` and the wallet's balance, which
    // must still be `balance.balance`, the one shown (see CashDao::adjustBalance);
    // nothing when they are equal.
    QFuture<std::optional<CashEntry>> adjustBalance(const AccountBalance& balance, qint64 actual,
                                                    const std::optional<qint64>& rate);
    // A foreign wallet's count given the rate it lacked or put right: the
    // figure counted stays and its so'm figure follows the rate (see
    // CashDao::updateEntry).
    QFuture<std::optional<CashEntry>> correctCountRate(const CashEntry& count, qint64 rate);

    // A new order, or `editing` changed to the values (its status and
    // customer kept).
    QFuture<CashOrder> saveOrder(const std::optional<CashOrder>& editing, const NewCashOrder& values);
    // Writes the row even when the status is the one it has.
    QFuture<CashOrder> setOrderStatus(const CashOrder& order, OrderStatus status);

    QFuture<ScheduledPayment> createScheduled(const NewScheduledPayment& payment);
    QFuture<ScheduledPayment> updateScheduled(const ScheduledPayment& payment);
    // Pays the bill from the wallet; `rate` is the one the user confirmed
    // for a wallet of the other currency (see CashDao::markScheduledPaid).
    QFuture<CashEntry> payScheduled(const ScheduledPayment& payment, const QString& accountId,
                                    const std::optional<qint64>& rate = std::nullopt);
    // The paid bill's expense deleted and the bill unpaid again.
    QFuture<void> undoScheduledPayment(const QString& id);
    QFuture<void> deleteScheduled(const QString& id);
    QFuture<void> keepBillPayment(const QString& billId, const QString& entryId);

private:
    std::shared_ptr<const CashDao> m_dao;
};

// Null signed out.
extern const Provider<CashController> cashControllerProvider;

// A write through the controller of the moment it starts, for runWrite and
// FormSheet::submit: an empty future (nothing written) while nobody is signed in.
template <class T>
std::function<QFuture<T>()> cashWrite(ProviderContainer& container, std::function<QFuture<T>(CashController&)> write) {
    return [&container, write = std::move(write)]() -> QFuture<T> {
        const auto cash = container.read(cashControllerProvider);
        return cash ? write(*cash) : QFuture<T>();
    };
}

}  // namespace borvik
